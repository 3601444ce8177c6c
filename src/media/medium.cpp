// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/medium.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "base/dos_errors.h"
#include "base/short_names.h"

namespace dos {

// Plain moving would leave the source's variant on its old alternative, with an image's Node still
// nonzero, so the exchange resets it and IsOpen turns false.
DirHandle::DirHandle(DirHandle&& other) noexcept
    : state_(std::exchange(other.state_, std::monostate())) {}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  if (this != &other) state_ = std::exchange(other.state_, std::monostate());
  return *this;
}

std::string HostErrorWords(int err) {
  std::string words = std::strerror(err);
  // The cast matters because tolower is undefined for negative char values; "Permission denied"
  // becomes "permission denied".
  if (!words.empty())
    words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

DosError ListNamesInParts(Medium& medium, const DirHandle& dir, DirTable& table,
                          const std::function<bool(size_t count, size_t stable)>& admit,
                          bool& admitted) {
  if (ParallelListing* parallel = medium.AsParallel()) {
    return parallel->ListNames(dir, table, admit, admitted);
  }
  DosError code = medium.ListDir(dir, table);
  // A failed listing skips admit yet counts as admitted, so false means only a refusal, and then
  // the code returned is kOk.
  admitted = code != kOk || admit(table.Items.size(), 0);
  if (!admitted) table.Items.clear();
  return code;
}

}  // namespace dos
