// The catalogue's directory sections: each directory's heading (or tree line) and its entry
// lines, with the page breaks and the listed totals. CatalogueSink writes them as the walk
// hands the directories on.
#pragma once

#include <string>
#include <vector>

#include "platform/dir_listing.h"
#include "platform/file_entry.h"

struct Report;

// Number of "\" characters in `text` (a path's depth; StartDepth of the start path).
int CountBackslashes(const std::string& text);

// The heading of directory `dir`: layouts A to D an empty line and the bold path (LineCount
// + 2); layout E the tree line, indented four blanks a level below Report.StartDepth and
// showing "\" and the last name below the start path (LineCount + 1).
void WriteDirHeader(Report& report, const std::string& dir);

// The entry lines of `rows` for the layout of Settings.ListingType, with a page break naming
// Settings.StartPath whenever the page is full; adds every row's size to ListedBytes, also in
// the tree layout, which writes no entry lines.
void WriteSection(Report& report, const std::vector<dos::FileEntry>& rows);

// In place of the entries of a directory that could not be entered or searched: one counted
// line saying so, in the layout's place for a name (indented one level in the tree layout).
void WriteUnreadableNote(Report& report, const std::string& dir);

// One directory's whole section: a page break naming it when the heading would not fit, the
// heading, then its entry lines or the note; its rows are counted into ListedFiles.
void WriteDirListing(Report& report, const dos::DirListing& listing);

// Appends the 12 columns of a name: base to 9 columns and extension to 3 (the "." not
// written), or a name without "." to 12; a longer part takes the room it needs.
void AppendNameColumn(std::string& line, const std::string& name);

// Appends the details of a full entry line after the name column: size or "<DIR>", date,
// 12-hour time and attribute letters; `tabs` (the text file) parts size and date by tabs.
void AppendEntryDetails(std::string& line, const dos::FileEntry& entry, bool tabs);

// The walk's sink for a catalogue: writes each directory's section as it comes and drops its
// listing at once, so memory follows the largest directory. A failed write ends the program.
class CatalogueSink : public dos::ListingSink {
 public:
  explicit CatalogueSink(Report& report) : report_(report) {}
  void TakeListing(dos::DirListing listing) override;

 private:
  Report& report_;
};
