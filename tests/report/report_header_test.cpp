// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_header.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "dos/dos_drives.h"
#include "report/output_channel.h"
#include "report/text_format.h"
#include "report_fixture.h"
#include "support/text_lines.h"

namespace {

using report_testing::Hex;
using report_testing::ReportFixture;
using report_testing::RowText;
using report_testing::StopOf;
using testing_support::CrLfLines;

// A text file run: the catalogue lands in C:\CAT.TXT, which starts empty.
void UseTextFile(ReportFixture& f, char listingType) {
  f.Choose('E', listingType);
  f.tp.Root.WriteFile("CAT.TXT", "");
  f.Set.PortName = "C:\\CAT.TXT";
  f.Set.ToTextFile = true;
}

// The fourth number of each date is the weekday, counted from Sunday as 0, so 2 gives "Tue" and 6
// gives "Sat". The day is padded to two digits, as in "Jan 05".
TEST(FormatRunDate, DayMonthAndFourDigitYear) {
  const struct {
    dos::SystemDate Date;
    const char* Text;
  } cases[] = {
      {{1992, 1, 5, 0}, "Sun Jan 05, 1992"},
      {{2000, 2, 29, 2}, "Tue Feb 29, 2000"},
      {{2099, 12, 31, 4}, "Thu Dec 31, 2099"},
      {{1980, 6, 14, 6}, "Sat Jun 14, 1980"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRunDate(c.Date), c.Text);
}

// The hour is shown modulo 12 and padded to two digits, so noon and midnight both read 00: 12:30
// becomes "00:30Pm", not "12:30Pm". The suffix turns to Pm at hour 12, and 15:07 becomes
// "03:07Pm".
TEST(FormatRunTime, TwelveHourClockWithZeroHour) {
  const struct {
    int Hour, Minute;
    const char* Text;
  } cases[] = {
      {0, 5, "00:05Am"},  {11, 59, "11:59Am"}, {12, 30, "00:30Pm"},
      {15, 7, "03:07Pm"}, {23, 0, "11:00Pm"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRunTime({c.Hour, c.Minute, 0}), c.Text);
}

TEST(ReadReportHeaderData, LabelClockAndRootOfTheStartDrive) {
  const struct {
    const char* Label;
    const char* Stored;
    // The clock holds year, month, day, hour, minute and second but no weekday, so the "Fri"
    // expected for 1 March 2024 has to be worked out from the date.
    dos::DosDateTime Clock;
    const char* Date;
    const char* Time;
  } cases[] = {
      {"", "No label", {1992, 1, 5, 0, 0, 0}, "Sun Jan 05, 1992", "00:00Am"},
      {"ARCHIVE", "ARCHIVE", {1992, 1, 5, 12, 0, 0}, "Sun Jan 05, 1992", "00:00Pm"},
      {"PHOTOS1999", "PHOTOS1999", {1992, 1, 5, 15, 7, 0}, "Sun Jan 05, 1992", "03:07Pm"},
      {"ABCDEFGHIJK", "ABCDEFGHIJK", {2024, 3, 1, 9, 41, 0}, "Fri Mar 01, 2024", "09:41Am"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    ReportFixture f;
    // Drives are indexed from A: as 0, so index 2 is C:, the drive of the start path.
    f.tp.Plat.dos.Drives[2].Label = c.Label;
    f.tp.Plat.dos.FixedClock = c.Clock;
    f.tp.Root.MakeDir("W");
    // The run starts below the root so that the last check can see the move. If it began in C:\,
    // that check would pass even if the directory were left unchanged.
    ASSERT_EQ(dos::ChangeDir(f.tp.Plat.dos, "C:\\W"), 0);
    ReadReportHeaderData(f.Rep, "C:\\W");
    EXPECT_EQ(f.Rep.Values.VolumeLabel, c.Stored);
    EXPECT_EQ(f.Rep.Values.RunDate, c.Date);
    EXPECT_EQ(f.Rep.Values.RunTime, c.Time);
    // Reading the header data leaves the current directory at the root of the start drive, not in
    // the start path itself.
    EXPECT_EQ(dos::GetCurrentDir(f.tp.Plat.dos), "C:\\");
  }
}

TEST(ReadReportHeaderData, UnusableDriveStopsTheRun) {
  const struct {
    const char* StartPath;
    int Code;
  } cases[] = {{"Q:\\X", dos::kInvalidDrive}, {"A:", dos::kDriveNotReady}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.StartPath);
    ReportFixture f;
    // The stop is raised as a ProgramStop, which StopOf hands back so that the exit code and the
    // message can both be checked against the same DOS error code.
    dos::ProgramStop stop = StopOf([&] { ReadReportHeaderData(f.Rep, c.StartPath); });
    EXPECT_EQ(stop.ExitCode, c.Code);
    EXPECT_EQ(stop.Message,
              "Runtime error " + std::to_string(c.Code) + " at ReportHeader.ChangeDir.");
  }
}

TEST(WriteReportHeader, BoldLineOnThePrinterAndCountersReset) {
  ReportFixture f;
  f.Choose('A', 'A');
  // A bare "C:" is accepted as the start path. Label and clock are the fixture's own here, which
  // gives "No label" and 03:07Pm in the expected title.
  ReadReportHeaderData(f.Rep, "C:");
  // The counters start above zero so that the reset made by WriteReportHeader shows in the checks
  // below.
  f.Rep.Values.ListedFiles = 7;
  f.Rep.Values.ListedBytes = 7000;
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  WriteReportHeader(f.Rep);
  CloseOutChannel(f.Rep);
  // The leading 18 comes from opening the channel, since it is also there when no line was
  // written. The 18 blanks of margin stand before the 1B 45 and 1B 46 pair, so the title alone is
  // bold.
  EXPECT_EQ(f.Printed(), Hex("18 12 1B 4D") + std::string(18, ' ') + Hex("1B 45") +
                             "No label -- Sun Jan 05, 1992  03:07Pm" + Hex("1B 46 0D 0A"));
  EXPECT_EQ(f.Rep.LineCount, 1);
  EXPECT_EQ(f.Rep.Values.ListedFiles, 0);
  EXPECT_EQ(f.Rep.Values.ListedBytes, 0);
}

TEST(WriteReportHeader, ScreenIsClearedOnBlack) {
  ReportFixture f;
  f.Choose('D', 'A');
  dos::Console& con = f.tp.Plat.con;
  // A coloured background and some old text are put on the screen first. Without them a header
  // that failed to clear the screen could still pass.
  dos::SetBackground(con, 1);
  dos::WriteText(con, "menu text");
  ReadReportHeaderData(f.Rep, "C:");
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  WriteReportHeader(f.Rep);
  CloseOutChannel(f.Rep);
  EXPECT_EQ(RowText(con.Screen, 1), "No label -- Sun Jan 05, 1992  03:07Pm");
  // The mask 0x70 takes the background bits of the cell's attribute, and 0 is black. Column 60
  // lies beyond the 37 characters of the title, so this looks at a cell that the clearing painted,
  // not the text.
  EXPECT_EQ(dos::CellAttr(con, 60, 1) & 0x70, 0);
  EXPECT_EQ(dos::WhereRow(con), 2);
}

TEST(FinishReport, ListingSummaryRoundsKilobytes) {
  const struct {
    int64_t Files, Bytes;
    const char* Line;
  } cases[] = {
      {0, 0, "This listing:     0  files       0K bytes"},
      {42, 378880, "This listing:    42  files     370K bytes"},
      {1, 1535, "This listing:     1  files       1K bytes"},
      {1, 1536, "This listing:     1  files       2K bytes"},
      // Past the 16- and 32-bit counters: the numbers take the room they need.
      {70000, int64_t{3} << 40, "This listing: 70000  files 3221225472K bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    ReportFixture f;
    UseTextFile(f, 'A');
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    f.Rep.LineCount = 30;
    f.Rep.Values.ListedFiles = c.Files;
    f.Rep.Values.ListedBytes = c.Bytes;
    FinishReport(f.Rep);
    CloseOutChannel(f.Rep);
    const ReportValues& v = f.Rep.Values;
    EXPECT_GT(v.DiskTotal, 0);
    EXPECT_EQ(v.DiskUsed, v.DiskTotal - v.DiskFree);
    // DiskLine is built from the values that FinishReport has just stored, so this checks where
    // the line stands. Its wording and widths are checked in the SummaryLines test.
    std::vector<std::string> expected = {"", "", "", "", c.Line, DiskLine(v), ""};
    EXPECT_EQ(CrLfLines(f.tp.Root.ReadFile("CAT.TXT")), expected);
  }
}

// The widths can be read from the rows: 6 for the files, 8 for the listed kilobytes, 7 for free, 9
// for used and for total. A figure shorter than its width is padded on the left, so 42 gets four
// blanks. One that fills or exceeds it, such as 123456 files, still gets one blank and pushes the
// rest of the line to the right.
TEST(SummaryLines, FiguresThatFillOrOverflowKeepOneBlankBeforeThem) {
  const int64_t K = 1024;
  const struct {
    int64_t Files, Listed, Free, Used;
    const char* Listing;
    const char* Disk;
    const char* Space;
  } cases[] = {
      // Figures that fit are right-aligned as they always were.
      {42, 370 * K, 350 * K, 370 * K, "This listing:    42  files     370K bytes",
       "Entire disk:    350K free      370K used      720K total", "    350K free      370K used"},
      {99999, 9999999 * K, 999999 * K, 99999999 * K - 999999 * K,
       "This listing: 99999  files 9999999K bytes",
       "Entire disk: 999999K free 99000000K used 99999999K total", " 999999K free 99000000K used"},
      // Figures that fill their field exactly.
      {123456, 12345678 * K, 1234567 * K, 123456789 * K - 1234567 * K,
       "This listing: 123456  files 12345678K bytes",
       "Entire disk: 1234567K free 122222222K used 123456789K total",
       " 1234567K free 122222222K used"},
      // Figures wider than their field, as on a disk of a quarter terabyte.
      {1234567, 123456789 * K, 82369572 * K, 1181842512 * K,
       "This listing: 1234567  files 123456789K bytes",
       "Entire disk: 82369572K free 1181842512K used 1264212084K total",
       " 82369572K free 1181842512K used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Listing);
    ReportValues v;
    v.ListedFiles = c.Files;
    v.ListedBytes = c.Listed;
    v.DiskFree = c.Free;
    v.DiskUsed = c.Used;
    // The total is derived from the other two, so each row's Disk text must add up: 350K free and
    // 370K used give 720K.
    v.DiskTotal = c.Free + c.Used;
    EXPECT_EQ(ListedLine(v), c.Listing);
    EXPECT_EQ(DiskLine(v), c.Disk);
    EXPECT_EQ(SpaceLine(v), c.Space);
  }
}

// True when a digit stands right after a letter or a colon: a figure run into its word.
bool FigureTouchesWord(const std::string& text) {
  // The scan starts at 1 because each character is compared with the one before it, and an empty
  // text gives false. "files12345678K" is caught at the 1 after the s, but the K after the 8 is
  // not, since a unit may touch its figure.
  for (size_t i = 1; i < text.size(); ++i) {
    // The character is held as unsigned char because std::isalpha and std::isdigit are undefined
    // for negative values other than EOF.
    unsigned char before = text[i - 1];
    if (std::isdigit(static_cast<unsigned char>(text[i])) &&
        (std::isalpha(before) || before == ':'))
      return true;
  }
  return false;
}

TEST(FinishReport, SummaryFiguresStandApartOnEveryDestination) {
  // The disk's own space may fit its fields or not; the listed figures fill theirs.
  for (char destination : {'A', 'D', 'E'}) {
    for (char listingType : {'A', 'F'}) {
      SCOPED_TRACE(std::string(1, destination) + listingType);
      ReportFixture f;
      if (destination == 'E') {
        UseTextFile(f, listingType);
      } else {
        f.Choose(destination, listingType);
      }
      ASSERT_TRUE(OpenOutChannel(f.Rep));
      f.Rep.Values.ListedFiles = 123456;
      f.Rep.Values.ListedBytes = int64_t{12345678} * 1024;
      // This answers the closing wait of the screen report. The printer shows no prompt, so the
      // key is simply left over there.
      f.Screen.Type("\r");
      FinishReport(f.Rep);
      CloseOutChannel(f.Rep);
      std::string shown;
      if (destination == 'A') shown = f.Printed();
      if (destination == 'E') shown = f.tp.Root.ReadFile("CAT.TXT");
      // The destination is part of the loop condition, so the rows are gathered for the screen
      // alone. Each gets a CR LF so that one search serves all three destinations.
      for (int row = 1; destination == 'D' && row <= dos::kScreenRows; ++row)
        shown += RowText(f.tp.Plat.con.Screen, row) + "\r\n";
      const ReportValues& v = f.Rep.Values;
      std::vector<std::string> lines = {SpaceLine(v)};
      // A listing of type A ends with the listing and disk lines, while type F shows just the free
      // and used space.
      if (listingType == 'A') lines = {"This listing: 123456  files 12345678K bytes", DiskLine(v)};
      for (const std::string& line : lines) {
        EXPECT_NE(shown.find(line + "\r\n"), std::string::npos) << line << "\n" << shown;
        EXPECT_FALSE(FigureTouchesWord(line)) << line;
      }
    }
  }
}

TEST(FinishReport, PrinterListingEndsWithPageEjectAndNoWait) {
  ReportFixture f;
  f.Choose('A', 'A');
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  // More than twenty lines would bring an extra pause on the screen, so this count also shows that
  // the printer does not wait.
  f.Rep.LineCount = 30;
  FinishReport(f.Rep);
  CloseOutChannel(f.Rep);
  std::string printed = f.Printed();
  std::string margin = Hex("12 1B 4D") + std::string(18, ' ');
  // The 3 stands for the bytes 18 0D 0A: the opening byte and one empty line, which carries no
  // margin. The first margin follows them.
  EXPECT_EQ(printed.substr(0, 3 + margin.size()), Hex("18 0D 0A") + margin);
  // The listing ends with a line end, one more empty line and the form feed 0C.
  EXPECT_EQ(printed.substr(printed.size() - 5), Hex("0D 0A 0D 0A 0C"));
  EXPECT_TRUE(f.Screen.ShownAtWaits.empty());
}

TEST(FinishReport, DriveThatCannotTellItsSpaceStopsTheRun) {
  // Unknown space is not printed as an empty disk.
  ReportFixture f;
  f.Choose('A', 'A');
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  f.tp.Plat.dos.CurrentDrive = 0;  // A:, no disk in it
  EXPECT_EQ(StopOf([&] { FinishReport(f.Rep); }).Message, "Runtime error 152 at Summary.DiskFree.");
  CloseOutChannel(f.Rep);
  // Nothing but the opening byte was printed, so the disk space must be read before the first
  // summary line is written.
  EXPECT_EQ(f.Printed(), Hex("18"));
}

TEST(FinishReport, ScreenPausesBeforeTheSummaryOnlyAfterTwentyLines) {
  const struct {
    char ListingType;
    int LineCount;
    size_t Waits;
  } cases[] = {{'A', 20, 1}, {'A', 21, 2}, {'F', 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LineCount);
    ReportFixture f;
    f.Choose('D', c.ListingType);
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    f.Rep.LineCount = c.LineCount;
    // One Enter is typed for each wait expected, as every prompt takes its own key.
    f.Screen.Type(std::string(c.Waits, '\r'));
    FinishReport(f.Rep);
    CloseOutChannel(f.Rep);
    const std::vector<dos::ScreenModel>& waits = f.Screen.ShownAtWaits;
    // This has to be an ASSERT, because the lines below index the waits and call back(), which is
    // undefined on an empty vector.
    ASSERT_EQ(waits.size(), c.Waits);
    if (c.Waits == 2) {
      EXPECT_EQ(RowText(waits[0], 1), "Press <ENTER> to continue");
      EXPECT_EQ(waits[0].CursorCol, 27);  // after the trailing blank
    }
    const dos::ScreenModel& last = waits.back();
    EXPECT_EQ(RowText(last, last.CursorRow), "Press <ENTER> to continue");
    // The prompt is 25 characters long, so the cursor rests in column 26. The closing prompt has
    // no trailing blank, unlike the pause before the summary, which leaves it in column 27.
    EXPECT_EQ(last.CursorCol, 26);
    EXPECT_EQ(RowText(last, last.CursorRow - 1), "");
  }
}

// The first case ends the second comment with Esc and still keeps "World". The second types 45
// characters, of which 40 are kept, and leaves the other comment empty.
TEST(WriteDiskTag, SixLinesOfTheTag) {
  const struct {
    char ListingType;
    std::string Typed;
    std::string First, Second;
  } cases[] = {
      {'F', "Hello\rWorld\x1b", "Hello", "World"},
      {'G', std::string(45, 'c') + "\r\r", std::string(40, 'c'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ListingType);
    ReportFixture f;
    f.Choose('A', c.ListingType);
    ReadReportHeaderData(f.Rep, "C:");
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    f.Screen.Type(c.Typed);
    WriteDiskTag(f.Rep);
    // The label, an empty line and the two comments make four. FinishReport adds the space line
    // and an empty one to reach six.
    EXPECT_EQ(f.Rep.LineCount, 4);
    FinishReport(f.Rep);
    CloseOutChannel(f.Rep);
    const ReportValues& v = f.Rep.Values;
    // Unlike a listing, the tag ends without the form feed 0C.
    EXPECT_EQ(f.Printed(), Hex("18") + Hex("12 1B 4D 0E 1B 45") + "No label\r\n" + "\r\n" +
                               Hex("0F") + c.First + "\r\n" + c.Second + "\r\n" + Hex("12 1B 4D") +
                               SpaceLine(v) + "\r\n" + "\r\n");
    const dos::ScreenModel& asked = f.Screen.ShownAtWaits.at(0);
    EXPECT_EQ(RowText(asked, 1), "Enter comments for the disk: No label");
    EXPECT_EQ(RowText(asked, 2), "");
    EXPECT_EQ(RowText(asked, 3).substr(0, 15), "First comment: ");
    EXPECT_EQ(dos::CellAttr(f.tp.Plat.con, 1, 1) & 0x70, 0);
  }
}

}  // namespace
