// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/vhd_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/whole_io.h"

namespace dos {

namespace {

constexpr uint64_t kFooterBytes = 512;
constexpr uint64_t kSectorBytes = 512;
constexpr size_t kDataOffsetAt = 16;   // of the footer: where a dynamic disk's header lies
constexpr size_t kCurrentSizeAt = 48;  // of the footer: the disk's bytes
constexpr size_t kDiskTypeAt = 60;
constexpr size_t kChecksumAt = 64;
constexpr uint32_t kFixedDisk = 2;
constexpr uint32_t kDynamicDisk = 3;
constexpr uint32_t kDifferencingDisk = 4;
constexpr size_t kHeaderBytes = 1024;
constexpr size_t kTableOffsetAt = 16;  // of the dynamic header: the block allocation table
constexpr size_t kTableEntriesAt = 28;
constexpr size_t kBlockSizeAt = 32;
constexpr uint32_t kUnusedBlock = 0xFFFFFFFF;
constexpr uint64_t kBlockLimit = uint64_t{1} << 28;  // larger blocks are a damaged header

// The bytes of the bitmap before each block's data: a bit a sector, in whole sectors.
uint64_t BitmapBytes(uint64_t blockBytes) {
  uint64_t bytes = (blockBytes / kSectorBytes + 7) / 8;
  return (bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
}

uint64_t Be(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The one's complement of the sum of the bytes, the checksum's own taken as 0.
bool ChecksumHolds(const uint8_t* bytes, size_t n, size_t at) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i < at || i >= at + 4) sum += bytes[i];
  }
  return static_cast<uint32_t>(Be(bytes + at, 4)) == ~sum;
}

bool ReadFooter(int fd, uint64_t at, uint8_t (&foot)[kFooterBytes]) {
  return ReadWholeAt(fd, at, foot, sizeof foot) == sizeof foot &&
         std::memcmp(foot, "conectix", 8) == 0 && ChecksumHolds(foot, sizeof foot, kChecksumAt);
}

// A fixed disk: the file's bytes before its footer.
class FixedVhd : public SectorSource {
 public:
  FixedVhd(int fd, int64_t size) : fd_(fd), size_(size) {}
  int64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    if (offset >= static_cast<uint64_t>(size_)) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, static_cast<uint64_t>(size_) - offset));
    return ReadWholeAt(fd_, offset, buf, len);
  }
  const char* Container() const override { return "VHD"; }

 private:
  int fd_;
  int64_t size_;
};

// A dynamic disk: blocks of BlockBytes, each stored where its table entry says (in sectors)
// after a bitmap of the sectors written in it, or nowhere, and then all zeros.
class DynamicVhd : public SectorSource {
 public:
  DynamicVhd(int fd, int64_t size, uint64_t blockBytes, std::vector<uint32_t> table)
      : fd_(fd),
        size_(size),
        blockBytes_(blockBytes),
        bitmapBytes_(BitmapBytes(blockBytes)),
        table_(std::move(table)) {}
  int64_t Size() const override { return size_; }
  const char* Container() const override { return "VHD"; }

  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    if (offset >= static_cast<uint64_t>(size_)) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, static_cast<uint64_t>(size_) - offset));
    auto* to = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < len) {
      uint64_t at = offset + done, block = at / blockBytes_, within = at % blockBytes_;
      size_t part = static_cast<size_t>(std::min<uint64_t>(len - done, blockBytes_ - within));
      if (!ReadInBlock(block, within, to + done, part)) return done;
      done += part;
    }
    return done;
  }

 private:
  // `size` bytes at `within` of block `block`: runs of sectors the bitmap marks as written are
  // read, the others are zeros.
  bool ReadInBlock(uint64_t block, uint64_t within, uint8_t* out, size_t size) {
    if (block >= table_.size() || table_[block] == kUnusedBlock) {
      std::memset(out, 0, size);
      return true;
    }
    const std::vector<uint8_t>* bitmap = BitmapOf(block);
    if (!bitmap) return false;
    uint64_t data = uint64_t{table_[block]} * kSectorBytes + bitmapBytes_;
    size_t done = 0;
    while (done < size) {
      uint64_t sector = (within + done) / kSectorBytes;
      bool written = (*bitmap)[sector / 8] & (0x80 >> (sector % 8));
      // The run of sectors of the same kind, up to the end of the request.
      uint64_t end = sector + 1;
      while (end * kSectorBytes < within + size &&
             (((*bitmap)[end / 8] & (0x80 >> (end % 8))) != 0) == written) {
        ++end;
      }
      size_t part = static_cast<size_t>(std::min<uint64_t>(end * kSectorBytes, within + size) -
                                        within - done);
      if (written) {
        if (ReadWholeAt(fd_, data + within + done, out + done, part) != part) return false;
      } else {
        std::memset(out + done, 0, part);
      }
      done += part;
    }
    return true;
  }

  // The block's sector bitmap, read once; null when it cannot be read.
  const std::vector<uint8_t>* BitmapOf(uint64_t block) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = bitmaps_.find(block);
    if (found != bitmaps_.end()) return &found->second;
    std::vector<uint8_t> bitmap(bitmapBytes_);
    uint64_t at = uint64_t{table_[block]} * kSectorBytes;
    if (ReadWholeAt(fd_, at, bitmap.data(), bitmap.size()) != bitmap.size()) {
      errno = EIO;
      return nullptr;
    }
    return &bitmaps_.emplace(block, std::move(bitmap)).first->second;
  }

  int fd_;
  int64_t size_;
  uint64_t blockBytes_;
  uint64_t bitmapBytes_;
  std::vector<uint32_t> table_;
  std::mutex lock_;  // of the bitmaps: several threads list the image at once
  std::unordered_map<uint64_t, std::vector<uint8_t>> bitmaps_;
};

// The dynamic disk whose header the footer names; null when any of it is not in the file.
std::unique_ptr<SectorSource> OpenDynamic(int fd, int64_t fileBytes, const uint8_t* foot) {
  uint64_t headerAt = Be(foot + kDataOffsetAt, 8), diskBytes = Be(foot + kCurrentSizeAt, 8);
  uint8_t header[kHeaderBytes];
  if (ReadWholeAt(fd, headerAt, header, sizeof header) != sizeof header ||
      std::memcmp(header, "cxsparse", 8) != 0) {
    return nullptr;
  }
  uint64_t tableAt = Be(header + kTableOffsetAt, 8), entries = Be(header + kTableEntriesAt, 4);
  uint64_t blockBytes = Be(header + kBlockSizeAt, 4);
  bool sane = blockBytes >= kSectorBytes && blockBytes <= kBlockLimit &&
              (blockBytes & (blockBytes - 1)) == 0 && entries * blockBytes >= diskBytes &&
              tableAt + entries * 4 <= static_cast<uint64_t>(fileBytes);
  if (!sane || diskBytes > static_cast<uint64_t>(INT64_MAX)) return nullptr;
  std::vector<uint8_t> raw(static_cast<size_t>(entries * 4));
  if (ReadWholeAt(fd, tableAt, raw.data(), raw.size()) != raw.size()) return nullptr;
  std::vector<uint32_t> table(static_cast<size_t>(entries));
  uint64_t bitmapBytes = BitmapBytes(blockBytes);
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<uint32_t>(Be(&raw[4 * i], 4));
    // A block that lies past the end of the file is a container cut short.
    if (table[i] != kUnusedBlock && uint64_t{table[i]} * kSectorBytes + bitmapBytes + blockBytes >
                                        static_cast<uint64_t>(fileBytes)) {
      return nullptr;
    }
  }
  return std::make_unique<DynamicVhd>(fd, static_cast<int64_t>(diskBytes), blockBytes,
                                      std::move(table));
}

}  // namespace

std::unique_ptr<SectorSource> OpenVhdSource(int fd, int64_t size, std::string& why) {
  uint8_t foot[kFooterBytes];
  bool atEnd = size >= static_cast<int64_t>(kFooterBytes) &&
               ReadFooter(fd, static_cast<uint64_t>(size) - kFooterBytes, foot);
  if (!atEnd && !ReadFooter(fd, 0, foot)) return nullptr;
  uint32_t type = static_cast<uint32_t>(Be(foot + kDiskTypeAt, 4));
  uint64_t diskBytes = Be(foot + kCurrentSizeAt, 8);
  std::unique_ptr<SectorSource> source;
  if (type == kFixedDisk && atEnd && diskBytes <= static_cast<uint64_t>(size) - kFooterBytes) {
    source = std::make_unique<FixedVhd>(fd, static_cast<int64_t>(diskBytes));
  } else if (type == kDynamicDisk) {
    source = OpenDynamic(fd, size, foot);
  } else if (type == kDifferencingDisk) {
    why = "VHD differencing disk, whose parent is another file, which is not opened";
    return nullptr;
  }
  if (!source) why = "VHD container that cannot be read";
  return source;
}

}  // namespace dos
