// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/split_raw.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/unique_fd.h"
#include "base/whole_io.h"
#include "media/little_endian.h"
#include "media/medium.h"

namespace dos {

namespace {

// Decides whether an image named ".001" is the first piece of a larger disk and, if so, joins the
// pieces. The size recorded in the first segment's file system or partition table is compared with
// the segment's own size. Only when more is recorded are the following names tried in turn, until
// one cannot be opened as a regular file. The joined source then maps each disk offset to a
// segment and an offset within it.
constexpr size_t kBootBytes = 512;
constexpr uint64_t kExtSuperAt = 1024;
constexpr size_t kExtSuperBytes = 0x160;
constexpr uint64_t kIsoPrimaryAt = 16 * 2048;
constexpr uint64_t kIsoBlockBytes = 2048;
constexpr size_t kMbrTableAt = 446;
constexpr uint64_t kMbrSectorBytes = 512;
constexpr char kFirstSegment[] = ".001";
constexpr size_t kDigitLimit = 18;  // a segment number that fits a 64-bit count

uint64_t Le64(const uint8_t* p) {
  return static_cast<uint64_t>(Le32(p + 4)) << 32 | Le32(p);
}

bool HasBootSignature(const uint8_t* boot) {
  return boot[510] == 0x55 && boot[511] == 0xAA;
}

// A FAT BIOS parameter block: a sector size FAT takes, a power-of-two cluster, reserved
// sectors and FATs.
uint64_t FatBytes(const uint8_t* boot) {
  uint32_t sectorBytes = Le16(boot + 11);
  uint32_t perCluster = boot[13];
  bool plausible =
      (sectorBytes == 512 || sectorBytes == 1024 || sectorBytes == 2048 || sectorBytes == 4096) &&
      perCluster != 0 && (perCluster & (perCluster - 1)) == 0 && Le16(boot + 14) != 0 &&
      boot[16] != 0;
  // Zero sends the caller on to the other formats, since a partition table sector ends in the same
  // signature.
  if (!plausible) return 0;
  // The 16-bit count is used unless it is zero, then the 32-bit one: 2880 sectors of 512 bytes
  // give 1474560.
  uint32_t sectors = Le16(boot + 19) != 0 ? Le16(boot + 19) : Le32(boot + 32);
  return uint64_t{sectors} * sectorBytes;
}

uint64_t NtfsBytes(const uint8_t* boot) {
  if (std::memcmp(boot + 3, "NTFS    ", 8) != 0) return 0;
  // The copy of the boot sector lies just after the sectors the volume counts.
  return (Le64(boot + 0x28) + 1) * Le16(boot + 11);
}

uint64_t ExfatBytes(const uint8_t* boot) {
  if (std::memcmp(boot + 3, "EXFAT   ", 8) != 0 || boot[108] > 12) return 0;
  // The byte at 108 is a shift: 9 means 512-byte sectors, so 1000 sectors give 512000 bytes.
  return Le64(boot + 72) << boot[108];
}

uint64_t ExtBytes(int fd) {
  uint8_t sb[kExtSuperBytes];
  if (ReadWholeAt(fd, kExtSuperAt, sb, sizeof sb) != sizeof sb || Le16(sb + 56) != 0xEF53) return 0;
  uint32_t logBlock = Le32(sb + 24);
  // The block size is 1024 shifted by this value, so 6 allows at most 65536 bytes.
  if (logBlock > 6) return 0;
  uint64_t blocks = Le32(sb + 4);
  if (Le32(sb + 0x60) & 0x80) blocks |= uint64_t{Le32(sb + 0x150)} << 32;  // 64-bit
  return blocks * (uint64_t{1024} << logBlock);
}

uint64_t IsoBytes(int fd) {
  uint8_t pvd[88];
  if (ReadWholeAt(fd, kIsoPrimaryAt, pvd, sizeof pvd) != sizeof pvd || pvd[0] != 1 ||
      std::memcmp(pvd + 1, "CD001", 5) != 0) {
    return 0;
  }
  return uint64_t{Le32(pvd + 80)} * kIsoBlockBytes;
}

uint64_t MbrBytes(const uint8_t* boot) {
  uint64_t end = 0;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t* part = boot + kMbrTableAt + 16 * i;
    if (part[4] == 0) continue;
    // Widening before the addition keeps start plus count from wrapping at 32 bits. A partition at
    // 2048 with 20480 sectors ends at 22528 * 512 = 11534336. Taking the maximum makes the order
    // of table entries irrelevant.
    end = std::max(end, (uint64_t{Le32(part + 8)} + Le32(part + 12)) * kMbrSectorBytes);
  }
  return end;
}

// Segments read one after another as one disk; the first is the drive's own descriptor.
class SplitRaw : public SectorSource {
 public:
  SplitRaw(int first, int64_t firstSize) { segments_.push_back({first, firstSize, {}}); }

  void Add(UniqueFd fd, int64_t size) {
    // The number is kept apart from its owner so that reads treat every segment alike, including
    // the first, which has no owner here.
    int raw = fd.get();
    segments_.push_back({raw, size, std::move(fd)});
  }

  int64_t Size() const override {
    int64_t total = 0;
    for (const Segment& s : segments_) total += s.Size;
    return total;
  }

  // Walks the segments with their running start. With segments of 1000 and 500 bytes, 200 bytes at
  // 900 take 100 from offset 900 of the first, then 100 from offset 0 of the second. An offset
  // past the end matches no segment and gives 0.
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    size_t done = 0;
    uint64_t start = 0;
    for (const Segment& s : segments_) {
      uint64_t end = start + static_cast<uint64_t>(s.Size);
      if (offset + done < end && done < len) {
        uint64_t at = offset + done - start;
        size_t want = static_cast<size_t>(std::min<uint64_t>(len - done, end - (offset + done)));
        size_t got = ReadWholeAt(s.Fd, at, static_cast<char*>(buf) + done, want);
        done += got;
        // Going on after a short read would put the next segment's bytes in the wrong place.
        if (got < want) return done;
      }
      start = end;
    }
    return done;
  }

  const char* Container() const override { return "split raw"; }

 private:
  struct Segment {
    int Fd;
    int64_t Size;
    UniqueFd Owned;  // none for the first, which the drive holds
  };
  std::vector<Segment> segments_;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The segment's number as its name ends: ".003".
std::string SegmentSuffix(const std::string& path) {
  return path.substr(path.rfind('.'));
}

}  // namespace

uint64_t RecordedDiskBytes(int fd) {
  uint8_t boot[kBootBytes];
  if (ReadWholeAt(fd, 0, boot, sizeof boot) == sizeof boot) {
    if (uint64_t ntfs = NtfsBytes(boot)) return ntfs;
    if (uint64_t exfat = ExfatBytes(boot)) return exfat;
    if (HasBootSignature(boot)) {
      if (uint64_t fat = FatBytes(boot)) return fat;
    }
  }
  if (uint64_t ext = ExtBytes(fd)) return ext;
  // ISO 9660 is tried before the partition table, so a disc that also carries a boot signature is
  // measured by its volume descriptor.
  if (uint64_t iso = IsoBytes(fd)) return iso;
  return HasBootSignature(boot) ? MbrBytes(boot) : 0;
}

std::string NextSegmentPath(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot + 1 == path.size()) return "";
  std::string digits = path.substr(dot + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > kDigitLimit) {
    return "";
  }
  std::string next = std::to_string(std::stoull(digits) + 1);
  // Padding keeps the width: "001" becomes "2", then "002". "999" simply grows to "1000".
  if (next.size() < digits.size()) next.insert(0, digits.size() - next.size(), '0');
  return path.substr(0, dot + 1) + next;
}

std::unique_ptr<SectorSource> OpenSplitRawSource(int fd, int64_t size, const std::string& hostPath,
                                                 std::string& why) {
  if (!EndsWith(hostPath, kFirstSegment)) return nullptr;
  uint64_t recorded = RecordedDiskBytes(fd);
  // A recorded size of 0, meaning nothing was recognised, also ends here, so the image is not
  // treated as split.
  if (recorded <= static_cast<uint64_t>(size)) return nullptr;
  auto split = std::make_unique<SplitRaw>(fd, size);
  for (std::string path = NextSegmentPath(hostPath);; path = NextSegmentPath(path)) {
    // O_NONBLOCK keeps the open from waiting on a FIFO of that name; the regular file test below
    // then rejects it.
    UniqueFd next(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    int err = !next.IsOpen() ? errno : fstat(next.get(), &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) err = EISDIR;
    if (err != 0) {
      // A first segment alone is an image cut short, not a series.
      if (split->Size() == size) return nullptr;
      // The series may end once the recorded size is covered. With 2500 bytes recorded and
      // segments of 1000, a missing .004 is fine at 3000, but a missing .003 leaves 2000 and is
      // reported.
      if (static_cast<uint64_t>(split->Size()) >= recorded) return split;
      why = "split raw image: segment " + SegmentSuffix(path) +
            (err == ENOENT ? " missing" : " cannot be read: " + HostErrorWords(err));
      return nullptr;
    }
    split->Add(std::move(next), st.st_size);
  }
}

}  // namespace dos
