#include "scan/traversal.h"

#include <algorithm>

#include "platform/dos_errors.h"
#include "platform/dos_find.h"
#include "platform/program_stop.h"
#include "report/output_channel.h"
#include "report/report.h"
#include "scan/entry_sort.h"
#include "scan/scan_state.h"
#include "scan/section_output.h"

namespace {

const char kAllNames[] = "*.*";
constexpr uint8_t kAllAttributes = 63;

// Collects the entries of the current directory into the table and the queue. False when the
// directory cannot be searched at all; a failure after the first entry only ends the loop.
bool CollectEntries(Report& report, ScanState& scan, const std::string& dir) {
  dos::DirSearch search;
  dos::FileEntry entry;
  int code = dos::FindFirst(report.Plat->dos, kAllNames, kAllAttributes, search, entry);
  if (code != dos::kOk) return code == dos::kNoMoreFiles;
  do {
    if (entry.Attr & dos::kAttrVolume) continue;
    if (entry.Attr & dos::kAttrDirectory) {
      DiscoverSubdir(report, scan, dir, entry);
    } else {
      AddEntry(report, scan.Table, entry);
    }
  } while (dos::FindNext(report.Plat->dos, search, entry) == dos::kOk);
  return true;
}

bool EnterAndCollect(Report& report, ScanState& scan, const std::string& dir) {
  return dos::ChangeDir(report.Plat->dos, dir) == dos::kOk && CollectEntries(report, scan, dir);
}

void SortTable(FileTable& table, char option) {
  if (option == 'A' || table.EntryCount < 2) return;
  SortEntries(table, 0, static_cast<std::ptrdiff_t>(table.EntryCount) - 1, option);
}

}  // namespace

int CountBackslashes(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\\'));
}

void AscendPath(std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut != std::string::npos) path.resize(cut);
}

void ListDirectory(Report& report, ScanState& scan, const std::string& dir) {
  // A directory may take long and write nothing (the tree layout, a filter that drops all).
  dos::CheckInterrupts();
  // A printer's continuation heading then names the directory about to be listed.
  if (report.LineCount + 1 >= report.Profile.PageLines) PageBreak(report, dir);
  WriteDirHeader(report, scan.StartDepth, dir);
  ClearFileTable(scan.Table);
  if (EnterAndCollect(report, scan, dir)) {
    SortTable(scan.Table, report.Set->SortOption);
    WriteSection(report, scan.Table);
  } else {
    WriteUnreadableNote(report, scan.StartDepth, dir);
  }
  RemoveDirNode(scan.Queue, dir);
}

void DiscoverSubdir(Report& report, ScanState& scan, const std::string& dir,
                    const dos::FileEntry& entry) {
  if (!entry.Name.empty() && entry.Name[0] == '.') return;
  char layout = report.Set->ListingType;
  if (layout == 'A' || layout == 'C' || layout == 'D' || layout == 'E') {
    AppendDirNode(scan.Queue, dir, dir + "\\" + entry.Name);
  } else if (layout == 'B') {
    AddEntry(report, scan.Table, entry);
  }
}

void TraverseTree(Report& report, ScanState& scan, const std::string& startPath) {
  std::string cursor = startPath;
  AppendDirNode(scan.Queue, "", startPath);
  do {
    const DirNode* next = SelectNextDir(scan.Queue, cursor);
    if (next) {
      cursor = next->Path;
      ListDirectory(report, scan, cursor);
    } else {
      AscendPath(cursor);
    }
  } while (!DirQueueEmpty(scan.Queue));
}
