// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a name in 16 bytes, half a std::string: a directory of millions of entries holds
// two names an entry (its host name and its 8.3 name), and their strings were much of its
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace dos {

// Up to kInlineMax bytes are held in place (every 8.3 name and most host names), a longer text
// in one allocation of its own. The text may hold any byte; c_str() ends it with a 0.
class NameText {
 public:
  static constexpr size_t kInlineMax = 14;

  NameText() noexcept { Clear(); }
  NameText(std::string_view text) { Set(text); }    // NOLINT: a name is given as text
  NameText(const char* text) { Set(text); }         // NOLINT
  NameText(const std::string& text) { Set(text); }  // NOLINT
  NameText(const NameText& other) { Set(other.view()); }
  NameText(NameText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.Clear();
  }
  ~NameText() { Free(); }

  NameText& operator=(const NameText& other);
  NameText& operator=(NameText&& other) noexcept;
  NameText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  NameText& operator=(const char* text) { return *this = std::string_view(text); }
  NameText& operator=(const std::string& text) { return *this = std::string_view(text); }

  void assign(std::string_view text);
  void assign(const char* text, size_t len) { assign(std::string_view(text, len)); }
  void clear() {
    Free();
    Clear();
  }

  const char* data() const { return OnHeap() ? Heap() : bytes_; }
  const char* c_str() const { return data(); }
  size_t size() const { return OnHeap() ? HeapSize() : static_cast<uint8_t>(bytes_[kLast]); }
  bool empty() const { return size() == 0; }
  char operator[](size_t i) const { return data()[i]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }

  std::string_view view() const { return std::string_view(data(), size()); }
  std::string str() const { return std::string(data(), size()); }
  operator std::string_view() const { return view(); }  // NOLINT
  operator std::string() const { return str(); }        // NOLINT

  size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  std::string substr(size_t from, size_t len = std::string::npos) const {
    return std::string(view().substr(from, len));
  }
  int compare(std::string_view other) const { return view().compare(other); }

  // Found only beside a NameText, so that no other comparison of texts meets them.
  friend bool operator==(const NameText& a, const NameText& b) { return a.view() == b.view(); }
  friend bool operator==(const NameText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(std::string_view a, const NameText& b) { return a == b.view(); }
  friend bool operator==(const NameText& a, const std::string& b) {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const std::string& a, const NameText& b) {
    return std::string_view(a) == b.view();
  }
  friend bool operator==(const NameText& a, const char* b) {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const char* a, const NameText& b) {
    return std::string_view(a) == b.view();
  }
  template <typename T>
  friend bool operator!=(const NameText& a, const T& b) {
    return !(a == b);
  }
  friend bool operator!=(const std::string& a, const NameText& b) { return !(a == b); }
  friend bool operator!=(std::string_view a, const NameText& b) { return !(a == b); }
  friend bool operator!=(const char* a, const NameText& b) { return !(a == b); }
  // For test messages.
  friend std::ostream& operator<<(std::ostream& out, const NameText& name);
  friend bool operator<(const NameText& a, const NameText& b) { return a.view() < b.view(); }
  friend bool operator>=(const NameText& a, const NameText& b) { return a.view() >= b.view(); }
  friend std::string operator+(const std::string& a, const NameText& b) {
    std::string s = a;
    s.append(b.data(), b.size());
    return s;
  }
  friend std::string operator+(const char* a, const NameText& b) { return std::string(a) + b; }

 private:
  static constexpr size_t kLast = 15;       // the length in place, or kOnHeap
  static constexpr uint8_t kOnHeap = 0xFF;  // the pointer in bytes 0..7, the length in 8..11
  static constexpr size_t kHeapSizeAt = 8;

  bool OnHeap() const { return static_cast<uint8_t>(bytes_[kLast]) == kOnHeap; }
  char* Heap() const {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  size_t HeapSize() const {
    uint32_t n;
    std::memcpy(&n, bytes_ + kHeapSizeAt, sizeof n);
    return n;
  }
  void Clear() {
    bytes_[0] = 0;
    bytes_[kLast] = 0;
  }
  void Free() {
    if (OnHeap()) delete[] Heap();
  }
  // On a NameText without storage of its own (just made, or freed).
  void Set(std::string_view text);

  alignas(8) char bytes_[16];
};

}  // namespace dos
