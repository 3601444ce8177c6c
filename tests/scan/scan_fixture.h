// A report and scan state bound to a test platform, a one-call catalogue of a start path to a
// text file or to an Epson FX printer on LPT1 (a host file), the plain list walk that the
// queue must agree with, and directory entries made by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/dos_errors.h"
#include "platform/dos_find.h"
#include "platform/file_entry.h"
#include "report/output_channel.h"
#include "report/printer_profile.h"
#include "report/report.h"
#include "scan/scan_state.h"
#include "scan/traversal.h"
#include "support/test_platform.h"

namespace scan_testing {

// Epson FX control strings as they reach the printer.
const std::string kInit = "\x18";
const std::string kPitch12 = "\x12\x1bM";
const std::string kCondensed = "\x0f";
const std::string kCompressOn = "\x0f";
const std::string kCompressOff = "\x12";
const std::string kBoldOn =
    "\x1b"
    "E";
const std::string kBoldOff =
    "\x1b"
    "F";
const std::string kEject = "\x0c";

inline std::string Blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// A packed DOS date-time on a whole minute.
inline uint32_t Packed(int year, int month, int day, int hour, int minute) {
  return dos::PackDateTime(dos::DosDateTime{year, month, day, hour, minute, 0});
}

// An entry as the directory search returns it.
inline dos::FileEntry Entry(const std::string& name, uint8_t attr, int64_t size,
                            uint32_t time = 0) {
  dos::FileEntry e;
  e.Attr = attr;
  e.Size = size;
  e.Time = time;
  e.Name = name;
  return e;
}

struct ScanFixture {
  ScanFixture() {
    Rep.Plat = &tp.Plat;
    Rep.Set = &Set;
    Host.WriteFile("lpt1", "");
    tp.Plat.dos.Ports.push_back(dos::PortMap{"LPT1", Host / "lpt1"});
  }

  // Opens the channel for a catalogue of `startPath` in `layout` on the Epson FX printer
  // (destination 'A') or in the new text file Z:\OUT.TXT ('E'), as after the report header
  // (LineCount 1); `PageLines`, when set, replaces the page length.
  bool Open(char layout, char destination, const std::string& startPath) {
    Set.ListingType = layout;
    Set.Destination = destination;
    Set.ToTextFile = destination == 'E';
    Set.PortName = Set.ToTextFile ? "Z:\\OUT.TXT" : "LPT1";
    Set.StartPath = startPath;
    SelectPrinterProfile(Rep.Profile, destination);
    SetPageGeometry(Rep.Profile, layout, destination);
    if (PageLines > 0) Rep.Profile.PageLines = PageLines;
    Rep.LineCount = 1;
    Scan.StartDepth = CountBackslashes(startPath);
    return OpenOutChannel(Rep);
  }

  // Closes the channel and returns every byte it received.
  std::string Close() {
    CloseOutChannel(Rep);
    return Set.ToTextFile ? tp.ProgramDir.ReadFile("OUT.TXT") : Host.ReadFile("lpt1");
  }

  // The whole walk between Open and Close.
  std::string Catalogue(char layout, char destination, const std::string& startPath) {
    if (!Open(layout, destination, startPath)) return "(channel not opened)";
    TraverseTree(Rep, Scan, startPath);
    return Close();
  }

  testing_support::TestPlatform tp;
  testing_support::TempDir Host;  // outside every drive: the printer's file lives here
  Settings Set;
  Report Rep;
  ScanState Scan;
  int PageLines = 0;
};

// The sub-directory names of DOS directory `dir` in the order the directory search returns
// them, "." and ".." left out.
inline std::vector<std::string> SearchedSubdirs(dos::Dos& dos, const std::string& dir) {
  std::vector<std::string> names;
  dos::DirSearch search;
  dos::FileEntry e;
  for (int code = dos::FindFirst(dos, dir + "\\*.*", 63, search, e); code == dos::kOk;
       code = dos::FindNext(dos, search, e)) {
    if ((e.Attr & dos::kAttrDirectory) && e.Name[0] != '.') names.push_back(e.Name);
  }
  return names;
}

// The walk over one list in discovery order, searched from its first node for every
// selection and removal: the directories in the order they are listed, and in `queues` (when
// given) the list as it stood after each of them.
inline std::vector<std::string> ReferenceWalk(
    const std::string& startPath,
    const std::function<std::vector<std::string>(const std::string&)>& childrenOf,
    std::vector<std::vector<std::string>>* queues = nullptr) {
  std::list<std::string> queue{startPath};
  std::string cursor = startPath;
  std::vector<std::string> listed;
  auto atOrBelow = [&cursor](const std::string& p) {
    return p.compare(0, cursor.size(), cursor) == 0 &&
           (p.size() == cursor.size() || p[cursor.size()] == '\\');
  };
  do {
    auto it = std::find_if(queue.begin(), queue.end(), atOrBelow);
    if (it == queue.end()) {
      cursor.resize(cursor.rfind('\\'));
      continue;
    }
    cursor = *it;
    listed.push_back(cursor);
    for (const std::string& name : childrenOf(cursor)) queue.push_back(cursor + "\\" + name);
    queue.erase(std::find(queue.begin(), queue.end(), cursor));
    if (queues) queues->emplace_back(queue.begin(), queue.end());
  } while (!queue.empty());
  return listed;
}

}  // namespace scan_testing
