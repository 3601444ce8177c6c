// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/sector_source.h"

#include <sys/stat.h>
#include <tsk/libtsk.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/whole_io.h"
#include "media/vhd_image.h"

namespace dos {

namespace {

class RawFile : public SectorSource {
 public:
  RawFile(int fd, int64_t size) : fd_(fd), size_(size) {}
  int64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    return ReadWholeAt(fd_, offset, buf, len);
  }
  const char* Container() const override { return ""; }

 private:
  int fd_;
  int64_t size_;
};

// A disk read through The Sleuth Kit's image layer, which owns the container's library.
class TskContainer : public SectorSource {
 public:
  TskContainer(TSK_IMG_INFO* img, const char* name) : img_(img), name_(name) {}
  ~TskContainer() override { tsk_img_close(img_); }
  TskContainer(const TskContainer&) = delete;
  TskContainer& operator=(const TskContainer&) = delete;

  int64_t Size() const override { return img_->size; }
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    if (offset >= static_cast<uint64_t>(img_->size)) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, static_cast<uint64_t>(img_->size) - offset));
    ssize_t got = tsk_img_read(img_, static_cast<TSK_OFF_T>(offset), static_cast<char*>(buf), len);
    tsk_error_reset();
    if (got < 0) {
      errno = EIO;
      return 0;
    }
    return static_cast<size_t>(got);
  }
  const char* Container() const override { return name_; }

 private:
  TSK_IMG_INFO* img_;
  const char* name_;
};

struct ContainerKind {
  const char* Name;
  TSK_IMG_TYPE_ENUM Type;
};

constexpr char kVhdCookie[] = "conectix";
constexpr char kVmdkMagic[] = "KDMV";
constexpr unsigned char kEwfMagic[] = {'E', 'V', 'F', 0x09, 0x0D, 0x0A, 0xFF, 0x00};
constexpr uint64_t kVhdFooterBytes = 512;
constexpr size_t kVhdChecksumAt = 64;

bool StartsWith(const unsigned char* bytes, size_t n, const void* magic, size_t magicBytes) {
  return n >= magicBytes && std::memcmp(bytes, magic, magicBytes) == 0;
}

// A VHD footer at `at` whose checksum holds: the one's complement of the sum of its bytes with
// the checksum's own taken as 0.
bool IsVhdFooter(int fd, uint64_t at) {
  unsigned char foot[kVhdFooterBytes];
  if (ReadWholeAt(fd, at, foot, sizeof foot) != sizeof foot) return false;
  if (!StartsWith(foot, sizeof foot, kVhdCookie, 8)) return false;
  uint32_t sum = 0;
  for (size_t i = 0; i < sizeof foot; ++i) {
    if (i < kVhdChecksumAt || i >= kVhdChecksumAt + 4) sum += foot[i];
  }
  uint32_t stored = static_cast<uint32_t>(foot[kVhdChecksumAt]) << 24 |
                    static_cast<uint32_t>(foot[kVhdChecksumAt + 1]) << 16 |
                    static_cast<uint32_t>(foot[kVhdChecksumAt + 2]) << 8 | foot[kVhdChecksumAt + 3];
  return stored == ~sum;
}

// The container the file is by its signature; Name null for none.
ContainerKind ContainerOf(int fd, int64_t size) {
  unsigned char head[8] = {};
  size_t n = ReadWholeAt(fd, 0, head, sizeof head);
  if (StartsWith(head, n, kEwfMagic, sizeof kEwfMagic)) return {"E01", TSK_IMG_TYPE_EWF_EWF};
  if (StartsWith(head, n, kVmdkMagic, 4)) return {"VMDK", TSK_IMG_TYPE_VMDK_VMDK};
  // A dynamic VHD starts with a copy of its footer; a fixed one has it only at its end.
  if (IsVhdFooter(fd, 0)) return {"VHD", TSK_IMG_TYPE_VHD_VHD};
  if (size >= static_cast<int64_t>(kVhdFooterBytes) &&
      IsVhdFooter(fd, static_cast<uint64_t>(size) - kVhdFooterBytes)) {
    return {"VHD", TSK_IMG_TYPE_VHD_VHD};
  }
  return {nullptr, TSK_IMG_TYPE_UNSUPP};
}

// A sparse VMDK's header: where its embedded descriptor lies, in sectors.
constexpr uint64_t kVmdkDescriptorAt = 28;
constexpr uint64_t kVmdkDescriptorSizeAt = 36;
constexpr uint64_t kVmdkSectorBytes = 512;
constexpr uint64_t kVmdkDescriptorLimit = 64 * 1024;

uint64_t Le64At(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// True for a VMDK whose one extent is the file itself (monolithic sparse or stream-optimized):
// the descriptor of any other names further files, which the library would open by the names
// the file gives.
bool IsSelfContainedVmdk(int fd) {
  unsigned char head[kVmdkDescriptorSizeAt + 8];
  if (ReadWholeAt(fd, 0, head, sizeof head) != sizeof head) return false;
  uint64_t at = Le64At(head + kVmdkDescriptorAt), sectors = Le64At(head + kVmdkDescriptorSizeAt);
  if (at == 0 || sectors == 0 || sectors > kVmdkDescriptorLimit / kVmdkSectorBytes) return false;
  std::string text(static_cast<size_t>(sectors * kVmdkSectorBytes), '\0');
  text.resize(ReadWholeAt(fd, at * kVmdkSectorBytes, text.data(), text.size()));
  text.resize(std::min(text.size(), text.find('\0')));
  bool monolithic = text.find("createType=\"monolithicSparse\"") != std::string::npos ||
                    text.find("createType=\"streamOptimized\"") != std::string::npos;
  size_t extents = 0;
  for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
    for (const char* access : {"RW ", "RDONLY ", "NOACCESS "}) {
      if (text.compare(line, std::strlen(access), access) == 0) ++extents;
    }
    if (text.find('\n', line) == std::string::npos) break;
  }
  return monolithic && extents == 1;
}

bool SameFile(int fd, const std::string& path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

void SetWhy(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// The Sleuth Kit's record of an image must come first in an external image of its own.
struct SourceImage {
  TSK_IMG_INFO Info;
  SectorSource* Source = nullptr;
};

ssize_t ReadSourceImage(TSK_IMG_INFO* img, TSK_OFF_T off, char* buf, size_t len) {
  auto* image = reinterpret_cast<SourceImage*>(img);
  if (off < 0 || off >= img->size) return -1;
  len = static_cast<size_t>(std::min<TSK_OFF_T>(static_cast<TSK_OFF_T>(len), img->size - off));
  size_t done = image->Source->ReadAt(static_cast<uint64_t>(off), buf, len);
  return done == 0 && len > 0 ? -1 : static_cast<ssize_t>(done);
}

void CloseSourceImage(TSK_IMG_INFO* img) {
  delete reinterpret_cast<SourceImage*>(img);
}

void StatSourceImage(TSK_IMG_INFO*, FILE*) {}

}  // namespace

std::unique_ptr<SectorSource> RawFileSource(int fd, int64_t size) {
  return std::make_unique<RawFile>(fd, size);
}

std::unique_ptr<SectorSource> OpenContainerSource(int fd, const std::string& hostPath,
                                                  std::string* why) {
  struct stat st;
  if (fstat(fd, &st) != 0) return nullptr;
  ContainerKind kind = ContainerOf(fd, st.st_size);
  if (!kind.Name) return nullptr;
  std::string name = kind.Name;
  if (kind.Type == TSK_IMG_TYPE_VHD_VHD) {
    std::string vhdWhy;
    std::unique_ptr<SectorSource> vhd = OpenVhdSource(fd, st.st_size, vhdWhy);
    if (!vhd) SetWhy(why, vhdWhy);
    return vhd;
  }
  if (!(tsk_img_type_supported() & kind.Type)) {
    SetWhy(why, name + " container, which this build of The Sleuth Kit cannot read");
    return nullptr;
  }
  if (kind.Type == TSK_IMG_TYPE_VMDK_VMDK && !IsSelfContainedVmdk(fd)) {
    SetWhy(why, "VMDK container whose disk lies in other files, which are not opened");
    return nullptr;
  }
  // The container's library reads by path: it gets the path the drive was given, and what it
  // opened there must be the file the drive holds open, not one put in its place meanwhile.
  TSK_IMG_INFO* img =
      hostPath.empty() ? nullptr : tsk_img_open_sing(hostPath.c_str(), kind.Type, 0);
  tsk_error_reset();
  if (!img || !SameFile(fd, hostPath)) {
    if (img) tsk_img_close(img);
    SetWhy(why, name + " container that cannot be read");
    return nullptr;
  }
  return std::make_unique<TskContainer>(img, kind.Name);
}

TSK_IMG_INFO* TskImageOf(SectorSource& source, unsigned sectorBytes) {
  auto* image = new SourceImage();
  image->Source = &source;
  TSK_IMG_INFO* img = tsk_img_open_external(image, source.Size(), sectorBytes, ReadSourceImage,
                                            CloseSourceImage, StatSourceImage);
  if (!img) {
    delete image;
    tsk_error_reset();
  }
  return img;
}

}  // namespace dos
