// SPDX-License-Identifier: GPL-3.0-or-later
// The tags' comments of a run from the command line: a CSV file with a line a disk (its file
// name or volume label, the first comment, the second), and the two given for every disk.
#pragma once

#include <string>
#include <vector>

struct CommentRow {
  std::string Disk;  // an image's or folder's file name, or a volume label
  std::string First, Second;
};

// The rows of a CSV text: fields parted by commas, a field in double quotes may hold commas,
// line ends and "" for a quote; lines end in LF or CR LF; an empty line is no row. A row's
// missing fields are empty. False with `why` for a quote that is never closed.
bool ReadCommentRows(const std::string& text, std::vector<CommentRow>& rows, std::string& why);

// ReadCommentRows of host file `path`; false with `why` (the host's words) when it cannot be
// read.
bool ReadCommentsFile(const std::string& path, std::vector<CommentRow>& rows, std::string& why);

// The row for a disk: the first whose Disk is `fileName` (the last name of its source), else
// the first whose Disk is `volumeLabel` in any case; nullptr when none is.
const CommentRow* FindCommentRow(const std::vector<CommentRow>& rows, const std::string& fileName,
                                 const std::string& volumeLabel);
