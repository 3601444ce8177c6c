// SPDX-License-Identifier: GPL-3.0-or-later
// A report and scan state bound to a test platform, and a one-call catalogue of a start path
// (the walk into the catalogue writer) to a text file or to an Epson FX printer on LPT1 (a
// host file).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/dos_errors.h"
#include "base/file_entry.h"
#include "dos/dos_drives.h"
#include "dos/dos_find.h"
#include "report/catalogue_writer.h"
#include "report/output_channel.h"
#include "report/printer_profile.h"
#include "report/report.h"
#include "scan/scan_state.h"
#include "scan/traversal.h"
#include "support/entry_builders.h"
#include "support/test_platform.h"

namespace catalogue_testing {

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

using testing_support::Entry;
using testing_support::Packed;

struct CatalogueFixture {
  CatalogueFixture() {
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
    Rep.StartDepth = CountBackslashes(startPath);
    return OpenOutChannel(Rep);
  }

  // Closes the channel and returns every byte it received.
  std::string Close() {
    CloseOutChannel(Rep);
    return Set.ToTextFile ? tp.ProgramDir.ReadFile("OUT.TXT") : Host.ReadFile("lpt1");
  }

  // The walk of `walkFrom` into the catalogue writer.
  void Walk(const std::string& walkFrom) {
    CatalogueSink sink(Rep);
    TraverseTree(tp.Plat.dos, Set, Scan, walkFrom, sink);
  }

  // The whole walk between Open and Close.
  std::string Catalogue(char layout, char destination, const std::string& startPath) {
    if (!Open(layout, destination, startPath)) return "(channel not opened)";
    Walk(startPath);
    return Close();
  }

  testing_support::TestPlatform tp;
  testing_support::TempDir Host;  // outside every drive: the printer's file lives here
  Settings Set;
  Report Rep;
  ScanState Scan;
  int PageLines = 0;
};

}  // namespace catalogue_testing
