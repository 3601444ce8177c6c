// SPDX-License-Identifier: GPL-3.0-or-later
// A drive holding disk images: one image file, or a series of them that go into the drive one
// after another, read-only, as the Medium every DOS service reaches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/medium.h"

namespace dos {

// A drive made from `source` (as configured: an image file, or a pattern that named a series)
// holding the images `images` (host paths, in the order they go in). One image stays in the
// drive; a series has its first image in until the user is first asked for a disk (ChangeDisk),
// and the next one at every later time, and after the last none: the drive is then not ready.
// An image that holds no FAT or ISO 9660 file system, or is gone, is a drive with no disk; one
// that did and is changed in place so that it holds none (truncated, say) is a damaged disk
// still in the drive: Check finds it there, nothing on it can be opened, and its free and
// total space are 0. Nothing is opened here.
std::shared_ptr<Medium> MakeImageDrive(const std::string& source,
                                       const std::vector<std::string>& images, bool series);

}  // namespace dos
