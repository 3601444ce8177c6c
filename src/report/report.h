// SPDX-License-Identifier: GPL-3.0-or-later
// The output side of one run: printer profile, output channel, line count and report values.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/settings.h"
#include "dos/dos_files.h"
#include "dos/platform.h"
#include "report/printer_profile.h"

struct ReportValues {
  std::string RunDate;      // "Sun Jan 05, 1992"
  std::string RunTime;      // "03:07Pm"
  std::string VolumeLabel;  // or "No label"
  int64_t DiskFree = 0, DiskUsed = 0, DiskTotal = 0;
  int64_t ListedBytes = 0;
  int64_t ListedFiles = 0;
  std::string TagComments[2];  // a disk tag's two comment lines, as the user typed them
};

struct Report {
  dos::Platform* Plat = nullptr;
  Settings* Set = nullptr;
  PrinterProfile Profile;
  dos::TextChannel OutChannel;
  int LineCount = 0;
  int StartDepth = 0;  // CountBackslashes(StartPath), set by the run before the walk
  ReportValues Values;
  // The row WriteSection is composing, kept from one section to the next so that a walk of
  // many small directories does not allocate it for each.
  std::string RowText;
};
