// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/name_text.h"

#include <ostream>

namespace dos {

// Stores text in place or in an owned block, with the last byte telling which. Set overwrites that
// state without freeing, so assign and the move assignment release the old block first. Text that
// lies in this object's own storage is copied out before that storage is reused.
void NameText::Set(std::string_view text) {
  if (text.size() <= kInlineMax) {
    std::memcpy(bytes_, text.data(), text.size());
    bytes_[text.size()] = 0;
    bytes_[kLast] = static_cast<char>(text.size());
    return;
  }
  char* p = new char[text.size() + 1];
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  uint32_t n = static_cast<uint32_t>(text.size());
  std::memcpy(bytes_, &p, sizeof p);
  std::memcpy(bytes_ + kHeapSizeAt, &n, sizeof n);
  bytes_[kLast] = static_cast<char>(kOnHeap);
}

void NameText::assign(std::string_view text) {
  // The text may be this one's own, or a part of it.
  if (OnHeap() && text.size() <= HeapSize() && text.data() >= Heap() &&
      text.data() <= Heap() + HeapSize()) {
    // Free() first would delete the bytes `text` points at.
    NameText copy(text);
    *this = std::move(copy);
    return;
  }
  if (!OnHeap() && text.data() >= bytes_ && text.data() < bytes_ + sizeof bytes_) {
    // In-place text is at most kInlineMax bytes, so it fits.
    char in[kInlineMax];
    std::memcpy(in, text.data(), text.size());
    Set(std::string_view(in, text.size()));
    return;
  }
  Free();
  Set(text);
}

NameText& NameText::operator=(const NameText& other) {
  if (this != &other) assign(other.view());
  return *this;
}

NameText& NameText::operator=(NameText&& other) noexcept {
  if (this == &other) return *this;
  Free();
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // Else both would delete the same block.
  other.Clear();
  return *this;
}

std::ostream& operator<<(std::ostream& out, const NameText& name) {
  return out << name.view();
}

}  // namespace dos
