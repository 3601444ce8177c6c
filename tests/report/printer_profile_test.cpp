// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/printer_profile.h"

#include <gtest/gtest.h>

#include <tuple>

#include "report/output_channel.h"
#include "report_fixture.h"

namespace {

using report_testing::Hex;
using report_testing::ReportFixture;

// Compares the control codes and page geometry that a PrinterProfile gets for a destination letter
// and a layout letter with tables written out by hand. SelectPrinterProfile supplies the codes
// from the destination, and SetPageGeometry sets the page length and margin from both letters; the
// two can run in either order. The last tests open a channel with such a profile and check what
// choosing the line spacing sends to the printer and shows on the screen.
struct DestinationCase {
  char Destination;
  std::string InitCode, Pitch12, PitchCondensed, BoldOn, BoldOff, Lpi6, Lpi8;
  std::string CompressOn, CompressOff, EnlargeOn, EnlargeOff, PageEject;
  int IndexColumns;
  // For the printers, 54 lines at 6 to the inch and 72 lines at 8 to the inch both fill 9 inches,
  // so layouts C and D depend on the closer spacing being selected.
  int PageLines[7];    // layouts A..G
  int MarginWidth[7];  // blanks of LeftMargin, layouts A..G
};

const std::vector<DestinationCase>& DestinationCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<DestinationCase> cases = {
      {'A',
       Hex("18"),
       Hex("12 1B 4D"),
       Hex("0F"),
       Hex("1B 45"),
       Hex("1B 46"),
       Hex("1B 32"),
       Hex("1B 30"),
       Hex("0F"),
       Hex("12"),
       Hex("0E"),
       Hex("14"),
       Hex("0C"),
       5,
       {54, 54, 72, 72, 54, 6, 6},
       {18, 18, 18, 0, 17, 0, 0}},
      {'B',
       Hex("18"),
       Hex("1B 4D"),
       Hex("1B 67"),
       Hex("1B 45"),
       Hex("1B 46"),
       Hex("1B 32"),
       Hex("1B 30"),
       Hex("0F"),
       Hex("12"),
       Hex("0E"),
       Hex("14"),
       Hex("0C"),
       5,
       {54, 54, 72, 72, 54, 6, 6},
       {18, 18, 18, 0, 17, 0, 0}},
      {'C',
       "",
       "\x1b(s12H",
       "\x1b(s15H",
       "\x1b(s3B",
       "\x1b(s0B",
       "\x1b&l6D",
       "\x1b&l8D",
       "\x1b&k2S",
       "\x1b&k4S",
       "\x1b&k0S",
       "\x1b&k4S",
       Hex("0C 0D 0D 0D"),
       5,
       {54, 54, 72, 72, 54, 6, 6},
       {18, 18, 18, 0, 17, 0, 0}},
      {'D',
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "Press <ENTER> to continue",
       4,
       {23, 23, 23, 23, 23, 23, 23},
       {0, 0, 0, 0, 0, 0, 0}},
      {'E',
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       "",
       4,
       {32767, 32767, 32767, 32767, 32767, 32767, 32767},
       {0, 0, 0, 0, 0, 0, 0}},
  };
  return cases;
}

TEST(PrinterProfile, EveryDestinationAndLayout) {
  for (const DestinationCase& c : DestinationCases()) {
    for (int layout = 0; layout < 7; ++layout) {
      // The letter and the array index must agree: index 4 gives 'E', whose margin on a printer is
      // 17 blanks.
      char listingType = static_cast<char>('A' + layout);
      SCOPED_TRACE(std::string("destination ") + c.Destination + ", layout " + listingType);
      // A fresh profile for each pair, so a field left unset cannot pass on a value from the case
      // before.
      PrinterProfile p;
      SelectPrinterProfile(p, c.Destination);
      SetPageGeometry(p, listingType, c.Destination);
      EXPECT_EQ(p.InitCode, c.InitCode);
      EXPECT_EQ(p.Pitch12, c.Pitch12);
      EXPECT_EQ(p.PitchCondensed, c.PitchCondensed);
      EXPECT_EQ(p.BoldOn, c.BoldOn);
      EXPECT_EQ(p.BoldOff, c.BoldOff);
      EXPECT_EQ(p.Lpi6, c.Lpi6);
      EXPECT_EQ(p.Lpi8, c.Lpi8);
      EXPECT_EQ(p.CompressOn, c.CompressOn);
      EXPECT_EQ(p.CompressOff, c.CompressOff);
      EXPECT_EQ(p.EnlargeOn, c.EnlargeOn);
      EXPECT_EQ(p.EnlargeOff, c.EnlargeOff);
      EXPECT_EQ(p.PageEject, c.PageEject);
      EXPECT_EQ(p.IndexColumns, c.IndexColumns);
      EXPECT_EQ(p.PageLines, c.PageLines[layout]);
      EXPECT_EQ(p.LeftMargin, std::string(c.MarginWidth[layout], ' '));
    }
  }
}

// The tuple holds references, so the profile must outlive it. A field added to PrinterProfile has
// to be added here too, or a change to it goes unnoticed.
auto Fields(const PrinterProfile& p) {
  return std::tie(p.InitCode, p.CompressOn, p.CompressOff, p.EnlargeOn, p.EnlargeOff, p.Pitch12,
                  p.BoldOn, p.BoldOff, p.LeftMargin, p.Lpi6, p.Lpi8, p.PitchCondensed, p.PageEject,
                  p.PageLines, p.IndexColumns);
}

TEST(PrinterProfile, LettersOutOfRangeChangeNothing) {
  PrinterProfile p;
  SelectPrinterProfile(p, 'A');
  // Layout E has a margin of 17 where A has 18, so a bad letter wrongly treated as layout A would
  // show.
  SetPageGeometry(p, 'E', 'A');
  const PrinterProfile before = p;
  // 'F' lies just past the last destination, and 'a' shows that lower case is not accepted as 'A'.
  SelectPrinterProfile(p, 'F');
  SelectPrinterProfile(p, 'a');
  SetPageGeometry(p, 'H', 'B');
  // '@' comes directly before 'A', so without a lower bound it would give index -1.
  SetPageGeometry(p, '@', 'C');
  // A valid layout does not help when the destination is out of range: the geometry still stays as
  // it was.
  SetPageGeometry(p, 'A', 'F');
  EXPECT_TRUE(Fields(p) == Fields(before));
}

TEST(PrinterProfile, ChoosingTheDestinationKeepsThePageGeometry) {
  PrinterProfile p;
  // The geometry is set first here, the reverse of the usual order, so the later call would expose
  // itself if it reset these fields.
  SetPageGeometry(p, 'E', 'A');
  SelectPrinterProfile(p, 'C');
  EXPECT_EQ(p.PageLines, 54);
  EXPECT_EQ(p.LeftMargin, std::string(17, ' '));
  EXPECT_EQ(p.Pitch12, "\x1b(s12H");
}

TEST(SelectLineSpacing, SpacingByLayoutAndWorkingShownOffScreen) {
  const struct {
    char ListingType;
    const char* Spacing;
  } cases[] = {{'A', "1B 32"}, {'B', "1B 32"}, {'C', "1B 30"}, {'D', "1B 30"},
               {'E', "1B 32"}, {'F', "1B 32"}, {'G', "1B 32"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ListingType);
    ReportFixture f;
    f.Choose('A', c.ListingType);
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    SelectLineSpacing(f.Rep);
    CloseOutChannel(f.Rep);
    // The leading 18 is the CAN sent by the open; the spacing code follows it, 1B 30 for layouts C
    // and D and 1B 32 for the others.
    EXPECT_EQ(f.Printed(), Hex("18") + Hex(c.Spacing));
    // Offset 34 counts from 0, so the notice fills columns 35 to 44 of row 12, and the cursor is
    // left on the row below.
    EXPECT_EQ(dos::ScreenRow(f.tp.Plat.con, 12).substr(34, 10), "Working...");
    EXPECT_EQ(dos::WhereRow(f.tp.Plat.con), 13);
  }
}

TEST(SelectLineSpacing, ScreenShowsNothing) {
  ReportFixture f;
  f.Choose('D', 'A');
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  // The report itself goes to the screen here, so a notice would end up among its lines. Every row
  // must stay blank across its full width.
  SelectLineSpacing(f.Rep);
  CloseOutChannel(f.Rep);
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    EXPECT_EQ(dos::ScreenRow(f.tp.Plat.con, row), std::string(dos::kScreenCols, ' '));
  }
}

}  // namespace
