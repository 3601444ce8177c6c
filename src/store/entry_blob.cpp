// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/entry_blob.h"

#include <cstdint>

namespace store {

namespace {

// Sizes and name lengths are mostly small: seven bits a byte, the high bit saying more follow.
void AppendNumber(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

inline bool ReadNumber(std::string_view& in, uint64_t& value) {
  // Most numbers take one byte: they are read without the loop.
  if (!in.empty() && !(static_cast<unsigned char>(in.front()) & 0x80)) {
    value = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    return true;
  }
  value = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Bits of a packed entry's attribute byte beside the DOS attributes (which never use them):
// its long name is not written, being its 8.3 name as it is, or in lower case.
constexpr uint8_t kLongIsShort = 0x80;
constexpr uint8_t kLongIsLowerShort = 0x40;
constexpr uint8_t kDosAttributes = 0x3F;

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True for a `longName` that is `name` with its ASCII letters in lower case, and not `name`.
bool IsLowerCaseOf(std::string_view longName, std::string_view name) {
  if (longName.size() != name.size() || longName.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (longName[i] != LowerAscii(name[i])) return false;
  }
  return true;
}

inline bool ReadText(std::string_view& in, std::string_view& text) {
  uint64_t length = 0;
  if (!ReadNumber(in, length) || length > in.size()) return false;
  text = in.substr(0, static_cast<size_t>(length));
  in.remove_prefix(static_cast<size_t>(length));
  return true;
}

}  // namespace

void AppendPackedEntry(std::string& packed, const dos::FileEntry& entry,
                       std::string_view longName) {
  uint8_t attr = entry.Attr;
  if (longName == entry.Name) {
    attr |= kLongIsShort;
    longName = {};
  } else if (IsLowerCaseOf(longName, entry.Name)) {
    attr |= kLongIsLowerShort;
    longName = {};
  }
  packed.push_back(static_cast<char>(attr));
  for (int shift = 0; shift < 32; shift += 8) {
    packed.push_back(static_cast<char>((entry.Time >> shift) & 0xFF));
  }
  AppendNumber(packed, static_cast<uint64_t>(entry.Size));
  AppendNumber(packed, entry.Name.size());
  packed += entry.Name;
  AppendNumber(packed, longName.size());
  packed += longName;
}

void AppendPackedDir(std::string& run, std::string_view dosPath, std::string_view entries) {
  AppendNumber(run, dosPath.size());
  run += dosPath;
  AppendNumber(run, entries.size());
  run += entries;
}

namespace {

constexpr size_t kFixedSizeBytes = 5;  // seven bits each: up to 32 GB
constexpr size_t kEntryBytesGuess = 40;

size_t NumberBytes(uint64_t value) {
  size_t bytes = 1;
  for (; value >= 0x80; value >>= 7) ++bytes;
  return bytes;
}

}  // namespace

void BeginPackedDir(std::string& dir, std::string_view dosPath, size_t entries) {
  dir.reserve(dosPath.size() + kFixedSizeBytes + 1 + entries * kEntryBytesGuess);
  AppendNumber(dir, dosPath.size());
  dir += dosPath;
  dir.append(kFixedSizeBytes, '\0');
}

void EndPackedDir(std::string& dir, std::string_view dosPath) {
  size_t at = NumberBytes(dosPath.size()) + dosPath.size();
  uint64_t size = dir.size() - at - kFixedSizeBytes;
  for (size_t i = 0; i < kFixedSizeBytes; ++i, size >>= 7) {
    bool more = i + 1 < kFixedSizeBytes;
    dir[at + i] = static_cast<char>((size & 0x7F) | (more ? 0x80 : 0));
  }
}

void CountPackedRun(std::string_view run, int64_t& entries, int64_t& fileBytes) {
  PackedDirReader dirs(run);
  std::string_view path, packed, name, longName;
  while (dirs.Next(path, packed)) {
    // Only the attributes and the size are read: the names are passed over, not copied.
    uint64_t size = 0;
    while (packed.size() >= 5) {
      bool file = !(static_cast<uint8_t>(packed[0]) & dos::kAttrDirectory);
      packed.remove_prefix(5);
      if (!ReadNumber(packed, size) || !ReadText(packed, name) || !ReadText(packed, longName)) {
        break;
      }
      ++entries;
      if (file) fileBytes += static_cast<int64_t>(size);
    }
  }
}

bool PackedDirReader::Next(std::string_view& dosPath, std::string_view& entries) {
  if (rest_.empty()) return false;
  if (ReadText(rest_, dosPath) && ReadText(rest_, entries)) return true;
  rest_ = {};
  return false;
}

namespace {

// Passes over a number without reading its value: its last byte is the one without the high bit.
inline bool PassNumber(std::string_view& in) {
  for (size_t i = 0; i < in.size() && i < 10; ++i) {
    if (!(static_cast<unsigned char>(in[i]) & 0x80)) {
      in.remove_prefix(i + 1);
      return true;
    }
  }
  return false;
}

inline bool PassText(std::string_view& in) {
  uint64_t length = 0;
  if (!ReadNumber(in, length) || length > in.size()) return false;
  in.remove_prefix(static_cast<size_t>(length));
  return true;
}

}  // namespace

size_t PackedEntryReader::Skip(size_t count) {
  std::string_view rest = rest_;
  size_t skipped = 0;
  for (; skipped < count && rest.size() >= 5; ++skipped) {
    rest.remove_prefix(5);
    if (!PassNumber(rest) || !PassText(rest) || !PassText(rest)) {
      rest_ = {};
      return skipped;
    }
  }
  rest_ = rest;
  return skipped;
}

bool PackedEntryReader::Next(dos::FileEntry& entry, std::string_view& longName) {
  if (rest_.size() < 5) return false;
  auto attr = static_cast<uint8_t>(rest_[0]);
  entry.Attr = attr & kDosAttributes;
  entry.Time = 0;
  for (int i = 0; i < 4; ++i) {
    entry.Time |= static_cast<uint32_t>(static_cast<unsigned char>(rest_[1 + i])) << (8 * i);
  }
  rest_.remove_prefix(5);
  uint64_t size = 0;
  std::string_view name;
  if (!ReadNumber(rest_, size) || !ReadText(rest_, name) || !ReadText(rest_, longName)) {
    rest_ = {};
    return false;
  }
  entry.Size = static_cast<int64_t>(size);
  entry.Name.assign(name);
  if (attr & kLongIsShort) {
    longName = name;
  } else if (attr & kLongIsLowerShort) {
    lower_.assign(name);
    for (char& c : lower_) c = LowerAscii(c);
    longName = lower_;
  }
  return true;
}

}  // namespace store
