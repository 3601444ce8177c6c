// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_interpreter.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using dos::PaperSize;
using dos::PrinterLanguage;

const PrinterLanguage kFx = PrinterLanguage::EpsonFx;
const PrinterLanguage kLq = PrinterLanguage::EpsonLq;
const PrinterLanguage kHp = PrinterLanguage::Hp;
const PrinterLanguage kPlain = PrinterLanguage::PlainText;

// A run as "page line x y pitch [bold] text", inches to a thousandth.
std::string Describe(const dos::TextRun& run) {
  // The buffer holds only the numbers at the front of the line. The text is appended afterwards as
  // a std::string, so a long run is never cut at 96 bytes.
  char buf[96];
  // Pages count from 0 and lines from 1. Rounding to fixed decimals lets positions made by adding
  // up fractions be compared exactly as strings: one line down at 6 lpi is 0.25 + 1/6 and shows as
  // y0.417.
  std::snprintf(buf, sizeof buf, "p%d l%d x%.3f y%.3f %.2fcpi%s ", run.Page, run.Line, run.X, run.Y,
                run.Pitch, run.Bold ? " bold" : "");
  return buf + run.Text;
}

// The order of the runs is kept, so comparing two of these lists also checks the order in which
// the interpreter gave them out.
std::vector<std::string> Describe(const dos::PrintedPages& pages) {
  std::vector<std::string> out;
  for (const dos::TextRun& run : pages.Runs) out.push_back(Describe(run));
  return out;
}

std::vector<std::string> Read(PrinterLanguage language, const std::string& bytes) {
  return Describe(dos::InterpretPrinterBytes(language, PaperSize::Letter, bytes));
}

// At 12 cpi these 18 blanks are 1.5 inches, which with the quarter-inch start gives the x1.750 of
// the heading samples; leading blanks move a run and are not part of its text. This must stay
// defined above kSamples, whose initializer reads it: globals of one file are set up in the order
// they are written.
const std::string kMargin18(18, ' ');

// Bytes is a std::string so that a sample can hold zero bytes; such a row needs the s suffix on
// its literal, or the text would end at the first zero. Literals are split after a hex escape
// where the next character is itself a hex digit, since "\x1b" followed directly by "2" would be
// read as one longer escape.
struct Sample {
  const char* What;
  PrinterLanguage Language;
  std::string Bytes;
  std::vector<std::string> Runs;
};

// Epson lines start a quarter inch in, the first a quarter inch down; HP's first line is half
// an inch down. Bytes are those the program sends for its headings, entries and tags.
const Sample kSamples[] = {
    {"FX heading: reset, 6 lpi, elite, margin, bold",
     kFx,
     "\x18\x1b"
     "2\x12\x1bM" +
         kMargin18 +
         "\x1b"
         "EC:\\W\x1b"
         "F\r\n",
     {"p0 l1 x1.750 y0.250 12.00cpi bold C:\\W"}},
    {"FX condensed from elite is 20 cpi, from pica 17.14",
     kFx,
     "\x12\x1bM\x0f"
     "AB\r\n\x1bP\x0f"
     "CD",
     {"p0 l1 x0.250 y0.250 20.00cpi AB", "p0 l2 x0.250 y0.417 17.14cpi CD"}},
    {"FX DC2 ends condensed; blanks inside a run are kept",
     kFx,
     "\x0f"
     "A\x12"
     "B  C",
     {"p0 l1 x0.250 y0.250 17.14cpi A", "p0 l1 x0.308 y0.250 10.00cpi B  C"}},
    {"FX tag label: SO doubles the width until the line ends",
     kFx,
     "\x12\x1bM\x0e\x1b"
     "ELABEL\r\n\r\n\x0f"
     "comment",
     {"p0 l1 x0.250 y0.250 6.00cpi bold LABEL", "p0 l3 x0.250 y0.583 20.00cpi bold comment"}},
    {"FX DC4 ends SO within the line",
     kFx,
     "\x0e"
     "A\x14"
     "B",
     {"p0 l1 x0.250 y0.250 5.00cpi A", "p0 l1 x0.450 y0.250 10.00cpi B"}},
    {"FX 8 lpi",
     kFx,
     "\x1b"
     "0A\r\nB\r\nC",
     {"p0 l1 x0.250 y0.250 10.00cpi A", "p0 l2 x0.250 y0.375 10.00cpi B",
      "p0 l3 x0.250 y0.500 10.00cpi C"}},
    {"FX LF alone also returns the carriage",
     kFx,
     "AB\nC",
     {"p0 l1 x0.250 y0.250 10.00cpi AB", "p0 l2 x0.250 y0.417 10.00cpi C"}},
    {"FX form feed starts the next page at its first line",
     kFx,
     "A\r\n\x0c"
     "B",
     {"p0 l1 x0.250 y0.250 10.00cpi A", "p1 l1 x0.250 y0.250 10.00cpi B"}},
    {"FX other control bytes and unknown sequences print nothing",
     kFx,
     "A\x07\x01\x7f\x1b\x99\x00\x1bgB"s,
     {"p0 l1 x0.250 y0.250 10.00cpi AB"}},
    {"FX graphics data is passed over",
     kFx,
     "\x1bK\x03\x00xyzA\x1b*\x21\x02\x00......B"s,
     {"p0 l1 x0.250 y0.250 10.00cpi AB"}},
    {"FX CAN drops the unprinted line",
     kFx,
     "X\r\nJUNK\x18OK",
     {"p0 l1 x0.250 y0.250 10.00cpi X", "p0 l2 x0.250 y0.417 10.00cpi OK"}},
    {"FX left margin, n/216 spacing, emphasis off",
     kFx,
     "\x1bl\x05\x1b"
     "3\x24\x1b"
     "EA\x1b"
     "F\r\nB",
     {"p0 l1 x0.750 y0.250 10.00cpi bold A", "p0 l2 x0.750 y0.417 10.00cpi B"}},
    {"FX master select: elite, emphasized, double width",
     kFx,
     "\x1b!\x29"
     "A",
     {"p0 l1 x0.250 y0.250 6.00cpi bold A"}},
    {"FX a word past the right margin goes on at the next line",
     kFx,
     std::string(78, 'A') + " BCDE",
     {"p0 l1 x0.250 y0.250 10.00cpi " + std::string(78, 'A') + " B",
      "p0 l2 x0.250 y0.417 10.00cpi CDE"}},
    {"FX a blank past a margin of 5 columns moves the next line's start",
     kFx,
     "\x1bQ\x05"
     "ABCDE FG",
     {"p0 l1 x0.250 y0.250 10.00cpi ABCDE", "p0 l2 x0.350 y0.417 10.00cpi FG"}},
    {"FX code page 437 characters above 7Fh print",
     kFx,
     "\xc9\xcd\xbb \x81",
     {"p0 l1 x0.250 y0.250 10.00cpi \xc9\xcd\xbb \x81"}},
    {"LQ elite, ESC g 15 cpi, SI after elite 20",
     kLq,
     "\x1bM"
     "A\x1bg"
     "B\r\n\x1bM\x12\x0f"
     "C",
     {"p0 l1 x0.250 y0.250 12.00cpi A", "p0 l1 x0.333 y0.250 15.00cpi B",
      "p0 l2 x0.250 y0.417 20.00cpi C"}},
    {"LQ spacing is in 1/180 inch",
     kLq,
     "\x1b"
     "3\x5a"
     "A\r\nB",
     {"p0 l1 x0.250 y0.250 10.00cpi A", "p0 l2 x0.250 y0.750 10.00cpi B"}},
    {"HP heading: 6 lpi, 12 pitch, margin, bold",
     kHp,
     "\x1b&l6D\x1b(s12H" + kMargin18 + "\x1b(s3BC:\\W\x1b(s0B\r\n",
     {"p0 l1 x1.750 y0.500 12.00cpi bold C:\\W"}},
    {"HP pitch modes and 15 pitch",
     kHp,
     "\x1b&k2SA\x1b&k4SB\x1b&k0SC\x1b(s15HD",
     {"p0 l1 x0.250 y0.500 16.67cpi A", "p0 l1 x0.310 y0.500 12.00cpi B",
      "p0 l1 x0.393 y0.500 10.00cpi C", "p0 l1 x0.493 y0.500 15.00cpi D"}},
    {"HP LF keeps the column, CR returns",
     kHp,
     "AB\nC\rD",
     {"p0 l1 x0.250 y0.500 10.00cpi AB", "p0 l2 x0.450 y0.667 10.00cpi C",
      "p0 l2 x0.250 y0.667 10.00cpi D"}},
    {"HP page eject FF CR CR CR",
     kHp,
     "A\x0c\r\r\rB",
     {"p0 l1 x0.250 y0.500 10.00cpi A", "p1 l1 x0.250 y0.500 10.00cpi B"}},
    {"HP 8 lpi",
     kHp,
     "\x1b&l8DA\r\nB",
     {"p0 l1 x0.250 y0.500 10.00cpi A", "p0 l2 x0.250 y0.625 10.00cpi B"}},
    {"HP combined parameters",
     kHp,
     "\x1b(s3b12HX\x1b(s0b10HY",
     {"p0 l1 x0.250 y0.500 12.00cpi bold X", "p0 l1 x0.333 y0.500 10.00cpi Y"}},
    {"HP binary data and unknown commands print nothing",
     kHp,
     "\x1b*b3WabcA\x1b&p2Xqq\x1b%-12345X\x1b&l1O\x1bzB\x0e\x0f\x07",
     {"p0 l1 x0.250 y0.500 10.00cpi AB"}},
    {"HP reset ends a printed page and clears bold",
     kHp,
     "\x1b(s3BA\x1b"
     "EB",
     {"p0 l1 x0.250 y0.500 10.00cpi bold A", "p1 l1 x0.250 y0.500 10.00cpi B"}},
    {"HP characters past the right margin are dropped",
     kHp,
     "\x1b&a4MABCDE FG\r\nXY",
     {"p0 l1 x0.250 y0.500 10.00cpi ABCDE", "p0 l2 x0.250 y0.667 10.00cpi XY"}},
    {"HP left margin and column",
     kHp,
     "\x1b&a5L\rA\x1b&a20CB",
     {"p0 l1 x0.750 y0.500 10.00cpi A              B"}},
    {"Plain text reads no escape sequences",
     kPlain,
     "A\x1b(s3BB\r\nC",
     {"p0 l1 x0.250 y0.250 10.00cpi A(s3BB", "p0 l2 x0.250 y0.417 10.00cpi C"}},
};

// Expected positions can be worked out by hand. LQ spacing of 5Ah is 90/180 inch, so the second
// line is at 0.25 + 0.5 = 0.750. With a right margin of 5 columns, ABCDE fills the line, the blank
// takes the first column of the next one, and FG starts at 0.25 + 0.1 = 0.350.
TEST(PrinterInterpreter, ByteSequencesGiveTextRuns) {
  for (const Sample& s : kSamples) {
    EXPECT_EQ(Read(s.Language, s.Bytes), s.Runs) << s.What;
  }
}

// Whatever a sequence has read so far must live in PrinterState between calls: after ESC K 03 00,
// the count of three data bytes still to pass over has to outlast the call that read it.
TEST(PrinterInterpreter, SequencesSplitAtAnyByteReadTheSame) {
  for (const Sample& s : kSamples) {
    dos::PrinterState printer;
    // A fresh state for each sample keeps the pitch, bold or margins of one from reaching the
    // next.
    dos::StartPrinter(printer, s.Language, PaperSize::Letter);
    // The length is given explicitly so that a zero byte is fed as a piece of one byte and not as
    // an empty string.
    for (char c : s.Bytes) dos::FeedPrinter(printer, std::string(1, c));
    EXPECT_EQ(Describe(dos::FinishPrinter(printer)), s.Runs) << s.What;
  }
}

int PagesOf(PrinterLanguage language, PaperSize paper, const std::string& bytes) {
  return dos::InterpretPrinterBytes(language, paper, bytes).PageCount;
}

// Each line ends in CR LF, so the position afterwards is one line below the last x. Lines(64) can
// therefore fill a page exactly and still count as one, because nothing is printed after it.
std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "x\r\n";
  return text;
}

TEST(PrinterInterpreter, PagesComeFromFormFeedsAndThePageLength) {
  EXPECT_EQ(PagesOf(kFx, PaperSize::Letter, ""), 1);
  // The form feed moves to a second page, but a last page with nothing on it is not counted.
  EXPECT_EQ(PagesOf(kFx, PaperSize::Letter, "A\x0c"), 1);
  EXPECT_EQ(PagesOf(kFx, PaperSize::Letter, "A\x0c\x0c"), 2);  // a blank page is fed too
  EXPECT_EQ(PagesOf(kHp, PaperSize::Letter, "A\x0c\r\r\r"), 1);
  // An Epson form holds 64 lines from its first; HP prints 60 between its half-inch margins,
  // A4 holds a few more.
  EXPECT_EQ(PagesOf(kFx, PaperSize::Letter, Lines(64)), 1);
  EXPECT_EQ(PagesOf(kFx, PaperSize::Letter, Lines(65)), 2);
  EXPECT_EQ(PagesOf(kHp, PaperSize::Letter, Lines(60)), 1);
  EXPECT_EQ(PagesOf(kHp, PaperSize::Letter, Lines(61)), 2);
  // A4 is about 11.69 inches high; less two half-inch margins, at 6 lpi, that is room for 64 whole
  // lines.
  EXPECT_EQ(PagesOf(kHp, PaperSize::A4, Lines(64)), 1);
  // Ten printable inches at 8 lpi hold 80 lines, so the 81st begins page two.
  EXPECT_EQ(PagesOf(kHp, PaperSize::Letter, "\x1b&l8D" + Lines(80)), 1);
  EXPECT_EQ(PagesOf(kHp, PaperSize::Letter, "\x1b&l8D" + Lines(81)), 2);
}

// Pages handed on as they end, with the input fed in pieces, are the pages of the whole input
// read at once; the printer keeps only the runs of the page it is on.
TEST(PrinterInterpreter, EndedPagesAreHandedOnAsTheyEnd) {
  // In the first case CAN removes THREE and the double form feed leaves a blank page. FIVE and the
  // 70 lines after it make 71, of which 64 fit on the fourth page, so LAST ends up on a fifth.
  const struct {
    const char* What;
    PrinterLanguage Language;
    std::string Bytes;
  } cases[] = {
      {"pages of text, a line cancelled", kFx,
       "ONE\r\n\x0cTWO\r\nTHREE\x18\r\n\x0c\x0cFIVE\r\n" + Lines(70) + "LAST"},
      {"HP, a page ended by its length", kHp, "\x1b(s3BHEAD\x1b(s0B\r\n" + Lines(61) + "\x0c\x0c"},
      {"nothing at all", kLq, ""},
  };
  for (const auto& c : cases) {
    // One byte splits every sequence, seven splits them at shifting places, and 4096 is longer
    // than any case, so it feeds the whole input at once.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.What) + ", pieces of " + std::to_string(piece));
      dos::PrinterState printer;
      dos::StartPrinter(printer, c.Language, PaperSize::Letter);
      std::vector<std::string> runs;
      int pages = 0;
      // PageCount is the running total and not the size of a batch, so each batch must begin at
      // the total of the one before. That catches a page skipped or handed over twice, even a
      // blank one that has no runs to show it.
      auto handOn = [&](const dos::PrintedPages& ended) {
        EXPECT_EQ(ended.FirstPage, pages);
        for (const std::string& run : Describe(ended)) runs.push_back(run);
        pages = ended.PageCount;
      };
      for (size_t at = 0; at < c.Bytes.size(); at += piece) {
        // substr shortens the last piece to what is left, and the loop condition keeps the start
        // inside the string.
        dos::FeedPrinter(printer, std::string_view(c.Bytes).substr(at, piece));
        handOn(dos::TakeEndedPages(printer));
        for (const dos::TextRun& run : printer.Page.Out.Runs) {
          EXPECT_EQ(run.Page, printer.Page.Page);
        }
      }
      // Finishing gives only the pages not yet taken, so adding them to the earlier batches
      // completes the document. For the empty input the loop never runs, and its single page comes
      // from here.
      handOn(dos::FinishPrinter(printer));
      dos::PrintedPages whole = dos::InterpretPrinterBytes(c.Language, PaperSize::Letter, c.Bytes);
      EXPECT_EQ(runs, Describe(whole));
      EXPECT_EQ(pages, whole.PageCount);
    }
  }
}

TEST(PrinterInterpreter, PaperSizeAndLineEnds) {
  dos::PrintedPages a4 = dos::InterpretPrinterBytes(kHp, PaperSize::A4, "");
  // Sizes are in inches; times 72 they are points, and 210 mm / 25.4 * 72 = 595.28.
  EXPECT_NEAR(a4.Width * 72, 595.28, 0.01);
  EXPECT_NEAR(a4.Height * 72, 841.89, 0.01);
  // An Epson line that reaches the right margin (80 columns of pica) goes on on the next
  // line; an HP line is cut at the edge of its logical page.
  std::string long_line(85, 'w');
  // The five characters past column 80 are carried over to the next line, not lost.
  EXPECT_EQ(Read(kFx, long_line),
            (std::vector<std::string>{"p0 l1 x0.250 y0.250 10.00cpi " + std::string(80, 'w'),
                                      "p0 l2 x0.250 y0.417 10.00cpi wwwww"}));
  EXPECT_EQ(Read(kHp, long_line),
            (std::vector<std::string>{"p0 l1 x0.250 y0.500 10.00cpi " + std::string(80, 'w')}));
}

}  // namespace
