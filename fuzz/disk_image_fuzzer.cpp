// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a disk image: either no disk, or a file system with a label and a free space
// within its total, whose whole tree the program's own walk lists, with no bound but the one
// the walk keeps (each directory's records listed once), in well-formed 8.3 names, and
// the same with workers reading ahead as on one thread. A corrupt boot sector, cluster chains
// that loop or leave the image, directories that contain themselves or share their records,
// and huge sizes are all fair input: a walk that does not end is a hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_drives.h"
#include "fuzz_support.h"
#include "media/disk_image.h"
#include "media/image_drive.h"
#include "scan/read_ahead_walk.h"
#include "scan/scan_state.h"

namespace {

using fuzzing::Require;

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

// Every listing of a walk as one text, and each checked as it comes.
struct CheckingSink : dos::ListingSink {
  void TakeListing(dos::DirListing&& listing) override {
    Require(listing.Readable || listing.Entries.empty(), "a directory not read has no entries");
    if (Listed.empty()) {
      Require(listing.Path == "A:", "the walk starts at the root");
    } else {
      CheckName(listing.Path.substr(listing.Path.rfind('\\') + 1));
    }
    Require(paths.insert(listing.Path).second, "the walk lists each path once");
    std::set<std::string> names;
    std::string text = listing.Path + (listing.Readable ? ":" : ": (cannot be read)");
    for (const dos::FileEntry& e : listing.Entries) {
      CheckName(e.Name);
      Require(names.insert(e.Name).second, "no two entries share an 8.3 name");
      Require(e.Size >= 0, "a size is never negative");
      Require((e.Attr & ~0x3F) == 0 && !(e.Attr & dos::kAttrVolume),
              "entries carry DOS attribute bits and are no label");
      text += " " + e.Name + "/" + std::to_string(e.Attr) + "/" + std::to_string(e.Size) + "/" +
              std::to_string(e.Time);
    }
    Listed.push_back(std::move(text));
  }

  std::vector<std::string> Listed;

 private:
  std::set<std::string> paths;
};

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

// The image's tree as the catalogue's walk lists it from A:, with `workers` reading ahead.
std::vector<std::string> WalkDrive(const std::string& image, int workers) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  fp.Plat.dos.Drives[0] =
      dos::Drive{true, true, image, "", "", dos::MakeImageDrive(image, {image}, false)};
  Settings set;
  ScanState scan;
  CheckingSink sink;
  AheadWalkOptions options;
  options.Workers = workers;
  TraverseTreeAhead(fp.Plat.dos, set, scan, "A:", sink, options);
  return sink.Listed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = ImageFd(data, size);
  // The drive reads the image by a name of its own, as it reads one from DOSMAP.INI.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::unique_ptr<dos::DiskImage> image = dos::OpenDiskImage(dos::UniqueFd(dup(fd)));
  if (image) {
    std::string label = dos::ImageVolumeLabel(*image);
    Require(label.size() <= 11, "a label has at most 11 characters");
    int64_t freeBytes = -1, totalBytes = -1;
    dos::ImageDiskSpace(*image, freeBytes, totalBytes);
    Require(freeBytes >= 0 && freeBytes <= totalBytes, "free space lies within the total");
    image.reset();
    std::vector<std::string> single = WalkDrive(path, 0);
    Require(!single.empty(), "a disk's walk lists its root");
    Require(WalkDrive(path, 2) == single, "workers reading ahead list what one thread lists");
  }
  close(fd);
  return 0;
}
