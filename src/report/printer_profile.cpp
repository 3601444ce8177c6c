#include "report/printer_profile.h"

#include "platform/console.h"
#include "report/output_channel.h"
#include "report/report.h"

namespace {

// One destination's control strings. Octal escapes keep a following digit or letter from being
// read as part of the escape.
struct ControlSet {
  char Destination;
  const char *InitCode, *Pitch12, *PitchCondensed, *BoldOn, *BoldOff, *Lpi6, *Lpi8;
  const char *CompressOn, *CompressOff, *EnlargeOn, *EnlargeOff, *PageEject;
  int IndexColumns;
};

const ControlSet kControlSets[] = {
    {'A', "\030", "\022\033M", "\017", "\033E", "\033F", "\0332", "\0330", "\017", "\022", "\016",
     "\024", "\014", 5},
    {'B', "\030", "\033M", "\033g", "\033E", "\033F", "\0332", "\0330", "\017", "\022", "\016",
     "\024", "\014", 5},
    {'C', "", "\033(s12H", "\033(s15H", "\033(s3B", "\033(s0B", "\033&l6D", "\033&l8D", "\033&k2S",
     "\033&k4S", "\033&k0S", "\033&k4S", "\014\r\r\r", 5},
    {'D', "", "", "", "", "", "", "", "", "", "", "", "Press <ENTER> to continue", 4},
    {'E', "", "", "", "", "", "", "", "", "", "", "", "", 4},
};

// PageLines and the width of LeftMargin of a printer page, by layout.
struct PrinterPage {
  char ListingType;
  int PageLines;
  int MarginWidth;
};

const PrinterPage kPrinterPages[] = {
    {'A', 54, 18}, {'B', 54, 18}, {'C', 72, 18}, {'D', 72, 0},
    {'E', 54, 17}, {'F', 6, 0},   {'G', 6, 0},
};

// The text-file page is the largest 16-bit line count, so a file never breaks a page.
constexpr int kScreenPageLines = 23;
constexpr int kFilePageLines = 32767;

bool IsPrinter(char destination) {
  return destination == 'A' || destination == 'B' || destination == 'C';
}

void ApplyControlSet(PrinterProfile& profile, const ControlSet& set) {
  profile.InitCode = set.InitCode;
  profile.Pitch12 = set.Pitch12;
  profile.PitchCondensed = set.PitchCondensed;
  profile.BoldOn = set.BoldOn;
  profile.BoldOff = set.BoldOff;
  profile.Lpi6 = set.Lpi6;
  profile.Lpi8 = set.Lpi8;
  profile.CompressOn = set.CompressOn;
  profile.CompressOff = set.CompressOff;
  profile.EnlargeOn = set.EnlargeOn;
  profile.EnlargeOff = set.EnlargeOff;
  profile.PageEject = set.PageEject;
  profile.IndexColumns = set.IndexColumns;
}

void SetPrinterPage(PrinterProfile& profile, char listingType) {
  for (const PrinterPage& page : kPrinterPages) {
    if (page.ListingType != listingType) continue;
    profile.PageLines = page.PageLines;
    profile.LeftMargin = std::string(page.MarginWidth, ' ');
  }
}

// The index and label layouts print at 8 lines an inch; all others, both tags included, at 6.
bool UsesEightLpi(char listingType) {
  return listingType == 'C' || listingType == 'D';
}

}  // namespace

void SelectPrinterProfile(PrinterProfile& profile, char destination) {
  for (const ControlSet& set : kControlSets) {
    if (set.Destination == destination) ApplyControlSet(profile, set);
  }
}

void SetPageGeometry(PrinterProfile& profile, char listingType, char destination) {
  if (IsPrinter(destination)) {
    SetPrinterPage(profile, listingType);
  } else if (destination == 'D') {
    profile.PageLines = kScreenPageLines;
    profile.LeftMargin.clear();
  } else if (destination == 'E') {
    profile.PageLines = kFilePageLines;
    profile.LeftMargin.clear();
  }
}

void SelectLineSpacing(Report& report) {
  const PrinterProfile& profile = report.Profile;
  OutWrite(report, UsesEightLpi(report.Set->ListingType) ? profile.Lpi8 : profile.Lpi6);
  if (report.Set->Destination == 'D') return;
  dos::Console& con = report.Plat->con;
  dos::MoveCursor(con, 35, 12);
  dos::WriteText(con, "Working...");
  dos::WriteLineEnd(con);
  // Shown now: a printer that is slow to take the text may hold the run in its first write.
  dos::Present(con);
}
