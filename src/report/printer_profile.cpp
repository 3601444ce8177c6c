// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/printer_profile.h"

#include "report/output_channel.h"
#include "report/report.h"
#include "screen/console.h"

namespace {

// One destination's control strings, PageEject and IndexColumns. The rows fill every field of
// the profile in its order, the page geometry (LeftMargin, PageLines) left empty: that is
// SetPageGeometry's. Octal escapes keep a following digit or letter from being read as part of
// the escape.
struct ControlSet {
  char Destination;
  PrinterProfile Codes;
};

const ControlSet kControlSets[] = {
    // InitCode, CompressOn, CompressOff, EnlargeOn, EnlargeOff, Pitch12, BoldOn, BoldOff,
    // LeftMargin, Lpi6, Lpi8, PitchCondensed, PageEject, PageLines, IndexColumns
    {kDestinationEpsonFx,
     {"\030", "\017", "\022", "\016", "\024", "\022\033M", "\033E", "\033F", "", "\0332", "\0330",
      "\017", "\014", 0, 5}},
    {kDestinationEpsonLq,
     {"\030", "\017", "\022", "\016", "\024", "\033M", "\033E", "\033F", "", "\0332", "\0330",
      "\033g", "\014", 0, 5}},
    {kDestinationHp,
     {"", "\033&k2S", "\033&k4S", "\033&k0S", "\033&k4S", "\033(s12H", "\033(s3B", "\033(s0B", "",
      "\033&l6D", "\033&l8D", "\033(s15H", "\014\r\r\r", 0, 5}},
    {kDestinationScreen,
     {"", "", "", "", "", "", "", "", "", "", "", "", "Press <ENTER> to continue", 0, 4}},
    {kDestinationTextFile, {"", "", "", "", "", "", "", "", "", "", "", "", "", 0, 4}},
};

// PageLines and the width of LeftMargin of a printer page, by layout.
struct PrinterPage {
  char ListingType;
  int PageLines;
  int MarginWidth;
};

const PrinterPage kPrinterPages[] = {
    {kListingWithSubdirs, 54, 18}, {kListingWithoutSubdirs, 54, 18}, {kListingIndex, 72, 18},
    {kListingLabel, 72, 0},        {kListingTree, 54, 17},           {kListingTagWide, 6, 0},
    {kListingTagNarrow, 6, 0},
};

// The text-file page is the largest 16-bit line count, so a file never breaks a page.
constexpr int kScreenPageLines = 23;
constexpr int kFilePageLines = 32767;

void SetPrinterPage(PrinterProfile& profile, char listingType) {
  for (const PrinterPage& page : kPrinterPages) {
    if (page.ListingType != listingType) continue;
    profile.PageLines = page.PageLines;
    profile.LeftMargin = std::string(page.MarginWidth, ' ');
  }
}

}  // namespace

dos::PrinterLanguage PrinterLanguageOf(char destination) {
  switch (destination) {
    case kDestinationEpsonFx:
      return dos::PrinterLanguage::EpsonFx;
    case kDestinationEpsonLq:
      return dos::PrinterLanguage::EpsonLq;
    case kDestinationHp:
      return dos::PrinterLanguage::Hp;
    default:
      return dos::PrinterLanguage::PlainText;
  }
}

void SelectPrinterProfile(PrinterProfile& profile, char destination) {
  for (const ControlSet& set : kControlSets) {
    if (set.Destination != destination) continue;
    PrinterProfile chosen = set.Codes;
    chosen.LeftMargin = profile.LeftMargin;
    chosen.PageLines = profile.PageLines;
    profile = chosen;
  }
}

void SetPageGeometry(PrinterProfile& profile, char listingType, char destination) {
  if (IsPrinterDestination(destination)) {
    SetPrinterPage(profile, listingType);
  } else if (destination == kDestinationScreen) {
    profile.PageLines = kScreenPageLines;
    profile.LeftMargin.clear();
  } else if (destination == kDestinationTextFile) {
    profile.PageLines = kFilePageLines;
    profile.LeftMargin.clear();
  }
}

void SelectLineSpacing(Report& report) {
  const PrinterProfile& profile = report.Profile;
  // The index and label layouts print at 8 lines an inch; all others, both tags included, at 6.
  OutWrite(report, IsIndexLayout(report.Set->ListingType) ? profile.Lpi8 : profile.Lpi6);
  if (report.Set->Destination == kDestinationScreen) return;
  dos::Console& con = report.Plat->con;
  dos::MoveCursor(con, 35, 12);
  dos::WriteText(con, "Working...");
  dos::WriteLineEnd(con);
  // Shown now: a printer that is slow to take the text may hold the run in its first write.
  dos::Present(con);
}
