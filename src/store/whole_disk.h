// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a whole disk from its root, whatever a run's layout or include list: every
// directory and every entry, each with its name on the medium.
#pragma once

#include <functional>
#include <string>

#include "store/generation_writer.h"

namespace dos {
struct Dos;
}

namespace store {

// Called with each directory's DOS path and its number of entries once it is recorded, for a
// progress line.
using DirProgress = std::function<void(const std::string& dosPath, size_t entries)>;

// Walks drive `drive` (0 = A:) depth-first from its root, listing each directory once (a
// directory of an image met again through a damaged tree is not entered twice), and hands
// every directory and entry to `writer`, which has begun. A directory that cannot be read is
// recorded without entries. False with `error` set when the drive cannot be read at its root
// or the database refuses a row.
bool RecordWholeDisk(dos::Dos& dos, int drive, GenerationWriter& writer,
                     const DirProgress& progress, std::string& error);

}  // namespace store
