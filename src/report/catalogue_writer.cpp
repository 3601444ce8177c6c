// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/catalogue_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "report/output_channel.h"
#include "report/report.h"

namespace {

const char kUnreadable[] = "(cannot be read)";
constexpr int kTreeIndent = 4;
constexpr size_t kBaseColumns = 9;
constexpr size_t kExtColumns = 3;
constexpr size_t kNameColumns = 12;
constexpr size_t kSizeColumns = 9;
constexpr size_t kChunkSlack = 64;

bool IsTextFile(const Report& report) {
  return report.Set->Destination == kDestinationTextFile;
}

int IndexColumns(const Report& report) {
  return std::max(1, report.Profile.IndexColumns);
}

void AppendBlanks(std::string& line, int count) {
  if (count > 0) line.append(static_cast<size_t>(count), ' ');
}

// The channel sees no empty writes, which would reach a printer as nothing at all anyway.
void Emit(Report& report, std::string_view text) {
  if (!text.empty()) OutWrite(report, text);
}

void EndCountedLine(Report& report, std::string_view text) {
  Emit(report, text);
  OutLineEnd(report);
  ++report.LineCount;
}

// Inside a section a printer's continuation heading names the start path.
void TestPageInSection(Report& report) {
  if (report.LineCount >= report.Profile.PageLines) PageBreak(report, report.Set->StartPath);
}

// What every row begins with: the pitch and compression resets, then the margin and the
// layout's own pitch; the index layouts set the margin only before a line's first name.
void AppendRowPrefix(const Report& report, int cellCount, std::string& line) {
  const PrinterProfile& profile = report.Profile;
  char layout = report.Set->ListingType;
  line += profile.Pitch12;
  line += profile.CompressOff;
  if (IsEntryLineLayout(layout)) line += profile.LeftMargin;
  if (IsIndexLayout(layout) && cellCount % IndexColumns(report) == 0) line += profile.LeftMargin;
  if (layout == kListingIndex) line += profile.PitchCondensed;
  if (layout == kListingLabel) line += profile.CompressOn;
}

void PutTwoDigits(char* at, int n) {
  at[0] = static_cast<char>('0' + n / 10 % 10);
  at[1] = static_cast<char>('0' + n % 10);
}

constexpr size_t kDateTimeAttrLen = 26;

// Date, 12-hour time and attribute letters, as 03-01-1992   11:30Pm  A..R, put at `out`
// (kDateTimeAttrLen bytes). The year of a packed date-time always has four digits (1980 to
// 2107). The 12-hour clock shows both midnight and noon as 0.
void PutDateTimeAttributes(char* out, uint32_t packed, uint8_t attr) {
  dos::DosDateTime t = dos::UnpackDateTime(packed);
  std::memcpy(out, "MM-DD-YYYY   HH:MMXm  ASHR", kDateTimeAttrLen);
  PutTwoDigits(out, t.Month);
  PutTwoDigits(out + 3, t.Day);
  PutTwoDigits(out + 6, t.Year / 100);
  PutTwoDigits(out + 8, t.Year % 100);
  int hour = t.Hour % 12;
  out[13] = hour >= 10 ? '1' : ' ';
  out[14] = static_cast<char>('0' + hour % 10);
  PutTwoDigits(out + 16, t.Minute);
  out[18] = static_cast<char>('A' + 15 * (t.Hour / 12));
  out[22] = (attr & dos::kAttrArchive) ? 'A' : '.';
  out[23] = (attr & dos::kAttrSystem) ? 'S' : '.';
  out[24] = (attr & dos::kAttrHidden) ? 'H' : '.';
  out[25] = (attr & dos::kAttrReadOnly) ? 'R' : '.';
}

// `number` right-aligned in `width` columns (at most 20) put at `out`; a longer number takes
// the room it needs. Returns the bytes put, at most 20.
size_t PutRightAligned(char* out, int64_t number, size_t width) {
  char digits[20];
  size_t len = 0;
  uint64_t u = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  do {
    digits[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u > 0);
  if (number < 0) digits[len++] = '-';
  size_t pad = width > len ? width - len : 0;
  std::memset(out, ' ', pad);
  for (size_t k = 0; k < len; ++k) out[pad + k] = digits[len - 1 - k];
  return pad + len;
}

// Sparse files can claim sizes whose sum passes 63 bits; the total then stays at the largest
// count it can hold instead of wrapping round to a negative one.
void AddListedBytes(int64_t& total, int64_t size) {
  if (__builtin_add_overflow(total, size, &total)) total = INT64_MAX;
}

// True when row `index` of an index or label section ends its line: the last name that fits.
bool EndsIndexLine(const Report& report, size_t index) {
  return (index + 1) % static_cast<size_t>(IndexColumns(report)) == 0;
}

// Everything row `index` of a section writes: the prefix (`fullPrefix`, the same for every
// row, in layouts A and B), then the name column and the details and the line end, which a
// full entry line carries in its one write (layouts A, B); or the name and, when the line goes
// on, the separator (index layouts); the tree layout writes the prefix alone.
void ComposeRow(const Report& report, const dos::FileEntry& entry, size_t index,
                const std::string& fullPrefix, std::string& line) {
  char layout = report.Set->ListingType;
  if (IsEntryLineLayout(layout)) {
    line += fullPrefix;
    AppendNameColumn(line, entry.Name);
    AppendEntryDetails(line, entry, IsTextFile(report));
    line += "\r\n";
    return;
  }
  AppendRowPrefix(report, static_cast<int>(index % static_cast<size_t>(IndexColumns(report))),
                  line);
  if (layout == kListingTree) return;
  AppendNameColumn(line, entry.Name);
  if (IsIndexLayout(layout) && !EndsIndexLine(report, index)) {
    line += IsTextFile(report) ? "\t" : "      ";
  }
}

void WriteRow(Report& report, const dos::FileEntry& entry, size_t index, std::string_view text) {
  TestPageInSection(report);
  AddListedBytes(report.Values.ListedBytes, entry.Size);
  char layout = report.Set->ListingType;
  if (IsEntryLineLayout(layout)) {
    OutWrite(report, text);
    ++report.LineCount;
  } else if (IsIndexLayout(layout) && EndsIndexLine(report, index)) {
    EndCountedLine(report, text);
  } else {
    Emit(report, text);
  }
}

// The prepared entry lines of the chunk that begins at row `first`, in one write, when no page
// can end inside it (each line is one counted line): false, and nothing written, otherwise.
bool WriteWholeChunk(Report& report, const dos::DirListing& listing, size_t first) {
  size_t last = std::min(first + listing.RowsPerChunk, listing.Entries.size());
  if (report.LineCount + static_cast<int64_t>(last - first) > report.Profile.PageLines) {
    return false;
  }
  for (size_t i = first; i < last; ++i) {
    AddListedBytes(report.Values.ListedBytes, listing.Entries[i].Size);
  }
  const std::string& chunk = listing.RowChunks[first / listing.RowsPerChunk];
  OutWrite(report, std::string_view(chunk).substr(0, listing.RowEnds[last - 1]));
  report.LineCount += static_cast<int>(last - first);
  return true;
}

// The tree line names the start path whole and every directory below it by "\" and its name.
std::string TreeName(const std::string& dir, int depth, int startDepth) {
  if (depth == startDepth) return dir;
  size_t from = dir.find_last_of("\\:");
  return from == std::string::npos ? dir : dir.substr(from);
}

// A name with a part longer than its columns: each part takes the room it needs.
void AppendWideNameColumn(std::string& line, std::string_view name, size_t dot) {
  if (dot == std::string::npos) {
    line += name;
    AppendBlanks(line, static_cast<int>(kNameColumns) - static_cast<int>(name.size()));
    return;
  }
  line.append(name, 0, dot);
  AppendBlanks(line, static_cast<int>(kBaseColumns) - static_cast<int>(dot));
  line.append(name, dot + 1, std::string::npos);
  AppendBlanks(line, static_cast<int>(kExtColumns) - static_cast<int>(name.size() - dot - 1));
}

}  // namespace

int CountBackslashes(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\\'));
}

void WriteDirHeader(Report& report, const std::string& dir) {
  const PrinterProfile& profile = report.Profile;
  int startDepth = report.StartDepth;
  if (report.Set->ListingType == kListingTree) {
    int depth = CountBackslashes(dir);
    std::string line = profile.LeftMargin;
    AppendBlanks(line, kTreeIndent * (depth - startDepth));
    line += TreeName(dir, depth, startDepth);
    EndCountedLine(report, line);
    return;
  }
  OutLineEnd(report);
  OutWrite(report, profile.Pitch12 + profile.LeftMargin + profile.BoldOn + dir + profile.BoldOff);
  OutLineEnd(report);
  report.LineCount += 2;
}

void WriteSection(Report& report, const std::vector<dos::FileEntry>& rows,
                  const dos::DirListing* prepared) {
  bool ready = prepared && prepared->RowsPerChunk > 0;
  bool chunks = ready && IsEntryLineLayout(report.Set->ListingType);
  std::string& line = report.RowText;
  std::string prefix;
  AppendRowPrefix(report, 0, prefix);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (chunks && i % prepared->RowsPerChunk == 0 && WriteWholeChunk(report, *prepared, i)) {
      i += prepared->RowsPerChunk - 1;
      continue;
    }
    if (ready) {
      WriteRow(report, rows[i], i, PreparedRow(*prepared, i));
    } else {
      line.clear();
      ComposeRow(report, rows[i], i, prefix, line);
      WriteRow(report, rows[i], i, line);
    }
  }
  char layout = report.Set->ListingType;
  // A partial last line keeps the separator written after its last name.
  if (IsIndexLayout(layout) && rows.size() % static_cast<size_t>(IndexColumns(report)) > 0) {
    OutLineEnd(report);
    ++report.LineCount;
  }
  if (layout == kListingLabel) Emit(report, report.Profile.CompressOff);
}

void FormatRows(const Report& report, const std::vector<dos::FileEntry>& rows, size_t first,
                size_t last, std::string& chunk, uint32_t* ends) {
  std::string prefix;
  AppendRowPrefix(report, 0, prefix);
  chunk.clear();
  for (size_t i = first; i < last; ++i) {
    ComposeRow(report, rows[i], i, prefix, chunk);
    ends[i - first] = static_cast<uint32_t>(chunk.size());
    // Rows of a section are mostly as long as its first: room for them all at once.
    if (i == first) chunk.reserve(chunk.size() * (last - first) + kChunkSlack);
  }
}

void WriteUnreadableNote(Report& report, const std::string& dir) {
  char layout = report.Set->ListingType;
  int startDepth = report.StartDepth;
  TestPageInSection(report);
  std::string line;
  AppendRowPrefix(report, 0, line);
  if (layout == kListingTree) {
    line += report.Profile.LeftMargin;
    AppendBlanks(line, kTreeIndent * (CountBackslashes(dir) - startDepth + 1));
  }
  line += kUnreadable;
  EndCountedLine(report, line);
  if (layout == kListingLabel) Emit(report, report.Profile.CompressOff);
}

void WriteDirListing(Report& report, const dos::DirListing& listing) {
  // A printer's continuation heading then names the directory about to be listed.
  if (report.LineCount + 1 >= report.Profile.PageLines) PageBreak(report, listing.Path);
  WriteDirHeader(report, listing.Path);
  if (!listing.Readable) {
    WriteUnreadableNote(report, listing.Path);
    return;
  }
  report.Values.ListedFiles += static_cast<int64_t>(listing.Entries.size());
  WriteSection(report, listing.Entries, &listing);
}

CatalogueSink::CatalogueSink(Report& report) : report_(report) {
  HoldOutText(report_);
}

// A hold left by a walk that stopped is passed on by the channel's close.
CatalogueSink::~CatalogueSink() {
  dos::HoldPortText(report_.OutChannel, false);
}

void CatalogueSink::TakeListing(dos::DirListing&& listing) {
  WriteDirListing(report_, listing);
}

void CatalogueSink::PrepareRows(dos::DirListing& listing, size_t first, size_t last) const {
  std::string& chunk = listing.RowChunks[first / listing.RowsPerChunk];
  FormatRows(report_, listing.Entries, first, last, chunk, listing.RowEnds.data() + first);
}

void AppendNameColumn(std::string& line, std::string_view name) {
  size_t dot = name.find('.');
  size_t extLen = dot == std::string::npos ? 0 : name.size() - dot - 1;
  if (dot == std::string::npos ? name.size() <= kNameColumns
                               : dot <= kBaseColumns && extLen <= kExtColumns) {
    char cell[kNameColumns];
    std::memset(cell, ' ', sizeof cell);
    std::memcpy(cell, name.data(), std::min(dot, name.size()));
    if (extLen > 0) std::memcpy(cell + kBaseColumns, name.data() + dot + 1, extLen);
    line.append(cell, sizeof cell);
    return;
  }
  AppendWideNameColumn(line, name, dot);
}

void AppendEntryDetails(std::string& line, const dos::FileEntry& entry, bool tabs) {
  char out[64];
  size_t len;
  if (entry.Attr & dos::kAttrDirectory) {
    std::string_view dir = tabs ? "\t<DIR>\t" : "  <DIR>   ";
    std::memcpy(out, dir.data(), dir.size());
    len = dir.size();
  } else {
    len = PutRightAligned(out, entry.Size, kSizeColumns);
    out[len++] = tabs ? '\t' : ' ';
  }
  PutDateTimeAttributes(out + len, entry.Time, entry.Attr);
  line.append(out, len + kDateTimeAttrLen);
}
