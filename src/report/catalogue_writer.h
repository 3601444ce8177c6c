// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's directory sections: each directory's heading (or tree line) and its entry
// lines, with the page breaks and the listed totals. CatalogueSink writes them as the walk
// hands the directories on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_entry.h"
#include "catalogue/dir_listing.h"

struct Report;

// Number of "\" characters in `text` (a path's depth; StartDepth of the start path).
int CountBackslashes(const std::string& text);

// The heading of directory `dir`: layouts A to D an empty line and the bold path (LineCount
// + 2); layout E the tree line, indented four blanks a level below Report.StartDepth and
// showing "\" and the last name below the start path (LineCount + 1).
void WriteDirHeader(Report& report, const std::string& dir);

// The entry lines of `rows` for the layout of Settings.ListingType, with a page break naming
// Settings.StartPath whenever the page is full; adds every row's size to ListedBytes, also in
// the tree layout, which writes no entry lines. When `prepared` holds the rows' texts
// (FormatRows made them) they are written as they are, else each row is formatted here.
void WriteSection(Report& report, const std::vector<dos::FileEntry>& rows,
                  const dos::DirListing* prepared = nullptr);

// The text of rows [first, last) of a section, one after another into `chunk`, the end of
// each in `ends` (ends[0] for row `first`): all that a row writes (but the line end of an
// index line), which depends only on the row, its place in the section and the layout,
// destination and profile.
// Reads `report` only, so it may run on several threads while the writer goes on.
void FormatRows(const Report& report, const std::vector<dos::FileEntry>& rows, size_t first,
                size_t last, std::string& chunk, uint32_t* ends);

// In place of the entries of a directory that could not be entered or searched: one counted
// line saying so, in the layout's place for a name (indented one level in the tree layout).
void WriteUnreadableNote(Report& report, const std::string& dir);

// One directory's whole section: a page break naming it when the heading would not fit, the
// heading, then its entry lines or the note; its rows are counted into ListedFiles.
void WriteDirListing(Report& report, const dos::DirListing& listing);

// Appends the 12 columns of a name: base to 9 columns and extension to 3 (the "." not
// written), or a name without "." to 12; a longer part takes the room it needs.
void AppendNameColumn(std::string& line, std::string_view name);

// Appends the details of a full entry line after the name column: size or "<DIR>", date,
// 12-hour time and attribute letters; `tabs` (the text file) parts size and date by tabs.
void AppendEntryDetails(std::string& line, const dos::FileEntry& entry, bool tabs);

// The walk's sink for a catalogue: writes each directory's section as it comes and drops its
// listing at once, so memory follows the largest directory. A failed write ends the program.
// The rows' texts may be formatted ahead, on the walk's worker threads.
class CatalogueSink : public dos::ListingSink {
 public:
  // Holds the sections' text while the walk lasts (HoldOutText); FinishReport passes it on.
  explicit CatalogueSink(Report& report);
  ~CatalogueSink() override;
  CatalogueSink(const CatalogueSink&) = delete;
  CatalogueSink& operator=(const CatalogueSink&) = delete;
  void TakeListing(dos::DirListing&& listing) override;
  bool PreparesRows() const override { return true; }
  void PrepareRows(dos::DirListing& listing, size_t first, size_t last) const override;

 private:
  Report& report_;
};
