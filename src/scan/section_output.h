// One directory's section of the catalogue: its heading (or tree line) and its entry lines.
#pragma once

#include <string>

#include "platform/file_entry.h"

struct Report;
struct FileTable;

// The heading of directory `dir`: layouts A to D an empty line and the bold path (LineCount
// + 2); layout E the tree line, indented four blanks a level below `startDepth` and showing
// "\" and the last name below the start path (LineCount + 1).
void WriteDirHeader(Report& report, int startDepth, const std::string& dir);

// The entry lines of the table's rows for the layout of Settings.ListingType, with a page
// break naming Settings.StartPath whenever the page is full; adds every row's size to
// ListedBytes, also in the tree layout, which writes no entry lines.
void WriteSection(Report& report, const FileTable& table);

// In place of the entries of a directory that could not be entered or searched: one counted
// line saying so, in the layout's place for a name (indented one level in the tree layout).
void WriteUnreadableNote(Report& report, int startDepth, const std::string& dir);

// Appends the 12 columns of a name: base to 9 columns and extension to 3 (the "." not
// written), or a name without "." to 12; a longer part takes the room it needs.
void AppendNameColumn(std::string& line, const std::string& name);

// Appends the details of a full entry line after the name column: size or "<DIR>", date,
// 12-hour time and attribute letters; `tabs` (the text file) parts size and date by tabs.
void AppendEntryDetails(std::string& line, const dos::FileEntry& entry, bool tabs);
