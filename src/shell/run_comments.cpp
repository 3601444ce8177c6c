// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_comments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "base/unique_fd.h"

namespace {

// Turns CSV text into comment rows and finds the row belonging to a disk. ReadCommentsFile loads
// the whole file and gives it to ReadCommentRows, which collects fields character by character and
// calls AddRow at each line end. AddRow skips an empty line, pads or cuts the others to three
// fields, and leaves one empty field ready, so the parser can append to the last field at any
// time.
void AddRow(std::vector<std::string>& fields, std::vector<CommentRow>& rows) {
  bool empty = fields.size() == 1 && fields[0].empty();
  if (!empty) {
    fields.resize(3);
    rows.push_back(CommentRow{fields[0], fields[1], fields[2]});
  }
  fields.assign(1, std::string());
}

}  // namespace

bool ReadCommentRows(const std::string& text, std::vector<CommentRow>& rows, std::string& why) {
  rows.clear();
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        // Two quotes inside a quoted field stand for one, so the second is skipped: "a ""b""" in
        // quotes gives a "b".
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      AddRow(fields, rows);
    } else if (c != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
      // A CR gets here only when no LF follows it; that of a CR LF pair is dropped.
      fields.back() += c;
    }
  }
  if (quoted) {
    why = "a quote is never closed";
    return false;
  }
  // Stores a last line that has no line end; after a final LF the field is empty and no row is
  // added.
  AddRow(fields, rows);
  return true;
}

const CommentRow* FindCommentRow(const std::vector<CommentRow>& rows, const std::string& fileName,
                                 const std::string& volumeLabel) {
  // All rows are tried by file name before any by label, so a later file name beats an earlier
  // label.
  for (const CommentRow& row : rows) {
    if (row.Disk == fileName) return &row;
  }
  std::string label = dos::UpperAscii(volumeLabel);
  for (const CommentRow& row : rows) {
    if (dos::UpperAscii(row.Disk) == label) return &row;
  }
  return nullptr;
}

bool ReadCommentsFile(const std::string& path, std::vector<CommentRow>& rows, std::string& why) {
  dos::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  char buf[4096];
  ssize_t n = fd.IsOpen() ? 0 : -1;
  while (fd.IsOpen() && (n = read(fd.get(), buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  if (n < 0) {
    why = std::strerror(errno);
    return false;
  }
  return ReadCommentRows(text, rows, why);
}
