// Any bytes as a disk image: either no disk, or a file system whose every directory within
// reach lists in bounded time, with well-formed 8.3 names, sizes and a label, and whose free
// space does not exceed its total. A corrupt boot sector, cluster chains that loop or leave
// the image, directories that contain themselves and huge sizes are all fair input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "platform/disk_image.h"

namespace {

using fuzzing::Require;

constexpr size_t kMostDirs = 64;
constexpr size_t kMostDepth = 8;

bool IsNameByte(uint8_t c) {
  return c > 0x20 && c != 0x7F && std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

// A base of 1..8 name bytes, then "." and 1..3 more when there is an extension.
void CheckName(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  Require(!base.empty() && base.size() <= 8, "an image name has a base of 1 to 8 bytes");
  Require(dot == std::string::npos || (!ext.empty() && ext.size() <= 3),
          "an image name has an extension of 1 to 3 bytes");
  for (char c : base + ext) {
    Require(IsNameByte(static_cast<uint8_t>(c)), "an image name holds only name bytes");
  }
}

void CheckDir(const dos::ImageDir& dir) {
  std::set<std::string> names, stored;
  for (const dos::ImageItem& item : dir.Items) {
    CheckName(item.Entry.Name);
    Require(names.insert(item.Entry.Name).second, "no two entries share an 8.3 name");
    Require(stored.insert(item.Stored).second, "no two entries share a stored name");
    Require(item.Entry.Size >= 0, "a size is never negative");
    Require(!(item.Entry.Attr & dos::kAttrVolume), "a listing holds no volume label");
    Require((item.Entry.Attr & ~0x3F) == 0, "attributes are DOS attribute bits");
  }
}

// Lists the root and the directories below it, breadth first, as far as the bounds allow.
void WalkImage(dos::DiskImage& image) {
  std::deque<std::pair<std::string, size_t>> pending = {{"", 0}};
  for (size_t listed = 0; !pending.empty() && listed < kMostDirs; ++listed) {
    auto [path, depth] = pending.front();
    pending.pop_front();
    std::shared_ptr<const dos::ImageDir> dir;
    if (dos::ListImageDir(image, path, dir) != 0) continue;
    Require(dir != nullptr, "a directory found has a listing");
    CheckDir(*dir);
    if (depth == kMostDepth) continue;
    for (const dos::ImageItem& item : dir->Items) {
      if (!(item.Entry.Attr & dos::kAttrDirectory)) continue;
      pending.emplace_back(path.empty() ? item.Entry.Name : path + "\\" + item.Entry.Name,
                           depth + 1);
    }
  }
}

int ImageFd(const uint8_t* data, size_t size) {
  int fd = memfd_create("image", MFD_CLOEXEC);
  Require(fd >= 0, "an in-memory file can be made");
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    Require(n > 0, "the in-memory file takes the input");
    done += static_cast<size_t>(n);
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<dos::DiskImage> image = dos::OpenDiskImage(ImageFd(data, size));
  if (!image) return 0;
  std::string label = dos::ImageVolumeLabel(*image);
  Require(label.size() <= 11, "a label has at most 11 characters");
  int64_t freeBytes = -1, totalBytes = -1;
  dos::ImageDiskSpace(*image, freeBytes, totalBytes);
  Require(freeBytes >= 0 && freeBytes <= totalBytes, "free space lies within the total");
  WalkImage(*image);
  return 0;
}
