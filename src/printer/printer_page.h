// SPDX-License-Identifier: GPL-3.0-or-later
// The page a printer builds from its bytes: where each character cell falls, in what pitch and
// weight, on which line and page. The Epson and HP readers move this model; it knows no codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// How the bytes of a port are read: the printer chosen in the program, or plain text.
enum class PrinterLanguage { PlainText, EpsonFx, EpsonLq, Hp };
enum class PaperSize { Letter, A4 };

// A stretch of characters on one line in one pitch and weight; blanks between them are part
// of it, blanks before or after it are not. Positions are in inches from the page's top-left.
struct TextRun {
  int Page = 0;       // 0 = the first page
  int Line = 1;       // line on its page: 1, then one more for every line advance
  double X = 0;       // left edge of the first cell
  double Y = 0;       // top of the line
  double Pitch = 10;  // characters per inch: a cell is 1 / Pitch inch wide
  bool Bold = false;
  std::string Text;  // code page 437, one byte a cell
};

// A rectangle outlined on a page, such as a label sheet's cut line; inches from the top-left.
struct PageBox {
  int Page = 0;
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// Everything printed: the paper, the number of pages and the runs in the order printed. Pages
// before FirstPage were handed on as they ended (TakeEndedPages) and are no longer held.
struct PrintedPages {
  double Width = 8.5, Height = 11;  // inches
  int FirstPage = 0;
  int PageCount = 0;  // pages from the first printed, those handed on included
  std::vector<TextRun> Runs;
  std::vector<PageBox> Boxes;  // in page order, drawn under the text
};

// Draws printed pages as a PDF document appended to `pdf`; false with `error` when it cannot.
// The program that links the drawing code hands it to the platform (Dos::RenderPdf).
using PdfRenderer = bool (*)(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
                             std::string& error);

// Draws printed pages as PDF documents one after another, keeping what every document needs
// (its fonts) from one to the next: for a port that draws a page again after every tag.
class PageDrawer {
 public:
  virtual ~PageDrawer() = default;
  // As a PdfRenderer does.
  virtual bool Draw(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
                    std::string& error) = 0;
};
using PageDrawerMaker = std::unique_ptr<PageDrawer> (*)();

// The printer's state between bytes. Distances are in inches from the paper's edges.
struct PageState {
  PrintedPages Out;
  int Page = 0;
  int Line = 1;
  double X = 0, Y = 0;
  double LeftMargin = 0, RightMargin = 0;  // where a line starts, where it must end
  double ReachLeft = 0, ReachRight = 0;    // the widest line the printer can print
  double TopY = 0, BottomY = 0;            // the first line's top; no line's cell passes BottomY
  double LineSpacing = 1.0 / 6;
  double Pitch = 10;  // of the next character, enlarged and condensed included
  bool Bold = false;
  bool WrapLines = true;     // a character past the right margin starts a new line (Epson)
  bool PageHasText = false;  // the current page holds a character, or was begun by a form feed
  size_t LineStartRun = 0;   // Out.Runs index where the current unprinted line begins
  // A disk tag that a page break would split (its space line among the new page's first
  // lines) moves whole to the new page; the page before is held until that cannot happen.
  bool KeepTagsWhole = false;
  int LinesBeforeBreak = 0;  // the lines of the page a line advance last ended (0: a form feed)
};

// The paper's size in inches.
void PaperInches(PaperSize paper, double& width, double& height);

// Starts an empty document on `paper`, with margins and first line set by the caller after.
void StartPages(PageState& page, PaperSize paper);

// The byte at `i` of printer input, as the unsigned code the printer reads.
inline uint8_t InputByte(std::string_view in, size_t i) {
  return static_cast<uint8_t>(in[i]);
}

// True for the bytes a printer prints as characters: 20h and up, but DEL.
inline bool IsPrintedByte(uint8_t c) {
  return c >= 0x20 && c != 0x7F;
}

// Prints one code page 437 character (20h and up) at the current position in the current
// pitch and weight and moves one cell on; a blank only moves. Past the right margin the line
// wraps first (WrapLines) or the character is dropped, as it is when even a new line has no
// room for it.
void PutCharacter(PageState& page, uint8_t c);

// PutCharacter for each byte of `text` in turn, all of them printed bytes (IsPrintedByte).
void PutCharacters(PageState& page, std::string_view text);

// The length of the stretch of printed bytes that `in` starts with.
size_t PrintedStretch(std::string_view in);

// Carriage return: back to the left margin.
void CarriageReturn(PageState& page);
// Moves down by `inches` (one line spacing for a line feed), to the next page's first line
// when the line would pass the bottom. A negative distance moves up, never above TopY.
void AdvanceLines(PageState& page, double inches);
// Form feed: ends the page (a blank one too) and goes to the first line of the next.
void FormFeed(PageState& page);
// Ends a page that holds text, as a printer reset does; an empty one is left as it is.
void EjectIfPrinted(PageState& page);
// Sets the margins, held within the printer's reach and in order; a position left of the new
// left margin moves to it.
void SetMargins(PageState& page, double left, double right);
// Moves to horizontal position `x` (clamped to the margins).
void MoveToColumn(PageState& page, double x);
// Drops what was printed on the current line since the last line end or carriage return.
void CancelLine(PageState& page);
// Ends the document: the last page counts when it holds text; a document never has no page.
void FinishPages(PageState& page);
// Paper without page ends, for pieces that go onto label sheets: no line passes the bottom, so
// no page break cuts one (a form feed still starts a page).
void PrintOnRoll(PageState& page);

// Hands on the pages that have ended since the last call (every page before the current one,
// which nothing can change any more; with KeepTagsWhole the page before it too while a tag
// ending on the current page may still take lines from it): FirstPage to PageCount - 1 with
// their runs, which the page no longer holds.
PrintedPages TakeEndedPages(PageState& page);

}  // namespace dos
