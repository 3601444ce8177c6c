// SPDX-License-Identifier: GPL-3.0-or-later
// Where an image's file system reads its bytes: the image file itself, or the disk a
// container file (VHD, VMDK, E01) holds, read by the program (VHD) or through The Sleuth
// Kit's image layer. The FAT,
// ISO 9660 and other file system readers see only the disk's bytes, never the container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct TSK_IMG_INFO;

namespace dos {

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // The disk's size in bytes.
  virtual int64_t Size() const = 0;
  // Reads up to `len` bytes at `offset`, as ReadWholeAt does: the count read, short at the
  // disk's end or on an error (errno set then).
  virtual size_t ReadAt(uint64_t offset, void* buf, size_t len) = 0;
  // The container's name, "VHD", "VMDK", "E01"; "" for a raw image file.
  virtual const char* Container() const = 0;
};

// The image file open as `fd` (`size` bytes) as it is: its bytes are the disk's. The caller
// keeps the descriptor open while the source lives.
std::unique_ptr<SectorSource> RawFileSource(int fd, int64_t size);

// The disk inside the container file open as `fd`, found by the container's own signature:
// "conectix" (VHD, at the end or the start), "KDMV" (a sparse VMDK), "EVF" (E01). A VHD is
// read through `fd` (vhd_image.h); for the others the container's library opens the file
// again by `hostPath`, the path the drive was given, and the source is refused unless that
// opens the very file `fd` holds. Null when the file is no
// container, or one this build of The Sleuth Kit cannot read or that cannot be opened; then
// `why`, when given and the file is a container, says so ("VHD container that cannot be read").
std::unique_ptr<SectorSource> OpenContainerSource(int fd, const std::string& hostPath,
                                                  std::string* why);

// The source as an image of The Sleuth Kit, for its volume and file system layers; null when it
// cannot be made. tsk_img_close releases it and leaves the source alone, which must outlive it.
TSK_IMG_INFO* TskImageOf(SectorSource& source, unsigned sectorBytes);

}  // namespace dos
