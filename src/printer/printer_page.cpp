// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "printer/printer_sheet.h"

namespace dos {

namespace {

// Positions come from sums of cell widths; this absorbs their rounding.
constexpr double kSlack = 1e-6;

double CellWidth(const PageState& page) {
  return 1.0 / page.Pitch;
}

// The run a character at the current position joins: the last one, when it is on this line
// in this style and the character falls a whole number of cells after its end.
TextRun* RunToExtend(PageState& page, size_t& blanks) {
  if (page.Out.Runs.size() <= page.LineStartRun) return nullptr;
  TextRun& last = page.Out.Runs.back();
  if (last.Page != page.Page || last.Line != page.Line || last.Pitch != page.Pitch ||
      last.Bold != page.Bold) {
    return nullptr;
  }
  double cells = (page.X - last.X) * page.Pitch - static_cast<double>(last.Text.size());
  double whole = std::round(cells);
  if (whole < 0 || std::fabs(cells - whole) > 1e-3) return nullptr;
  blanks = static_cast<size_t>(whole);
  return &last;
}

void StoreCharacter(PageState& page, uint8_t c) {
  size_t blanks = 0;
  TextRun* run = RunToExtend(page, blanks);
  if (run == nullptr) {
    page.Out.Runs.push_back(
        TextRun{page.Page, page.Line, page.X, page.Y, page.Pitch, page.Bold, ""});
    run = &page.Out.Runs.back();
  }
  run->Text.append(blanks, ' ');
  run->Text += static_cast<char>(c);
  page.PageHasText = true;
}

void NextPage(PageState& page) {
  page.LinesBeforeBreak = 0;
  page.Out.PageCount = page.Page + 1;
  ++page.Page;
  page.Line = 1;
  page.Y = page.TopY;
  page.PageHasText = false;
  page.LineStartRun = page.Out.Runs.size();
}

// The text of the current line's runs, joined by blanks.
std::string CurrentLineText(const PageState& page) {
  std::string text;
  for (size_t i = page.Out.Runs.size(); i > 0; --i) {
    const TextRun& run = page.Out.Runs[i - 1];
    if (run.Page != page.Page || run.Line != page.Line) break;
    text = run.Text + (text.empty() ? "" : " ") + text;
  }
  return text;
}

// The current line ends a tag whose first lines are the last of the page before: they move to
// the top of this page, and the tag's lines here move down below them.
void MoveSplitTag(PageState& page) {
  if (page.LinesBeforeBreak == 0 || page.Line >= kTagLines) return;
  if (!IsTagSpaceLine(CurrentLineText(page))) return;
  int moved = kTagLines - page.Line;  // lines of the tag on the page before
  int first = page.LinesBeforeBreak - moved + 1;
  for (TextRun& run : page.Out.Runs) {
    if (run.Page == page.Page) {
      run.Line += moved;
      run.Y += moved * page.LineSpacing;
    } else if (run.Page == page.Page - 1 && run.Line >= first) {
      run.Page = page.Page;
      run.Line -= first - 1;
      run.Y = page.TopY + (run.Line - 1) * page.LineSpacing;
    }
  }
  // Runs are kept in page order; those moved were the last of the page before.
  page.Line += moved;
  page.Y += moved * page.LineSpacing;
  page.LinesBeforeBreak = 0;
}

}  // namespace

void PaperInches(PaperSize paper, double& width, double& height) {
  if (paper == PaperSize::A4) {
    width = 210 / 25.4;
    height = 297 / 25.4;
  } else {
    width = 8.5;
    height = 11;
  }
}

void StartPages(PageState& page, PaperSize paper) {
  page = PageState();
  PaperInches(paper, page.Out.Width, page.Out.Height);
  page.RightMargin = page.Out.Width;
  page.BottomY = page.Out.Height;
}

void PutCharacter(PageState& page, uint8_t c) {
  double width = CellWidth(page);
  if (page.X + width > page.RightMargin + kSlack) {
    if (!page.WrapLines) return;
    CarriageReturn(page);
    AdvanceLines(page, page.LineSpacing);
    // Margins that leave no room for the character: it is not printed at all.
    if (page.X + width > page.RightMargin + kSlack) return;
  }
  if (c != ' ') StoreCharacter(page, c);
  page.X += width;
}

void PutCharacters(PageState& page, std::string_view text) {
  double width = CellWidth(page);
  double right = page.RightMargin + kSlack;
  // Once a character of the stretch is stored, the next ones join its run: they are on its
  // line in its style, a whole number of cells on. A word is added whole, as far as it fits.
  TextRun* run = nullptr;
  size_t blanks = 0;
  for (size_t i = 0; i < text.size();) {
    if (page.X + width > right) {
      PutCharacter(page, InputByte(text, i++));
      run = nullptr;
      continue;
    }
    // The blanks before a word only move on, as far as they fit.
    double x = page.X;
    size_t end = i;
    for (; end < text.size() && text[end] == ' ' && x + width <= right; ++end) x += width;
    blanks += end - i;
    page.X = x;
    if (end > i) {
      i = end;
      continue;
    }
    for (; end < text.size() && text[end] != ' ' && x + width <= right; ++end) x += width;
    if (run == nullptr) {
      StoreCharacter(page, InputByte(text, i));
      run = &page.Out.Runs.back();
      run->Text.append(text.substr(i + 1, end - i - 1));
    } else {
      run->Text.append(blanks, ' ');
      run->Text.append(text.substr(i, end - i));
    }
    page.X = x;
    blanks = 0;
    i = end;
  }
}

size_t PrintedStretch(std::string_view in) {
  size_t n = 0;
  while (n < in.size() && IsPrintedByte(InputByte(in, n))) ++n;
  return n;
}

void CarriageReturn(PageState& page) {
  page.X = page.LeftMargin;
  page.LineStartRun = page.Out.Runs.size();
}

void AdvanceLines(PageState& page, double inches) {
  page.LineStartRun = page.Out.Runs.size();
  if (inches <= 0) {
    page.Y = std::max(page.TopY, page.Y + inches);
    return;
  }
  if (page.KeepTagsWhole) MoveSplitTag(page);
  page.Y += inches;
  ++page.Line;
  if (page.Y + page.LineSpacing > page.BottomY + kSlack) {
    int lines = page.Line - 1;
    NextPage(page);
    page.LinesBeforeBreak = lines;
  }
}

void FormFeed(PageState& page) {
  NextPage(page);
}

void EjectIfPrinted(PageState& page) {
  if (page.PageHasText) NextPage(page);
}

void SetMargins(PageState& page, double left, double right) {
  page.LeftMargin = std::clamp(left, page.ReachLeft, page.ReachRight);
  page.RightMargin = std::clamp(right, page.LeftMargin, page.ReachRight);
  MoveToColumn(page, page.X);
}

void MoveToColumn(PageState& page, double x) {
  page.X = std::clamp(x, page.LeftMargin, std::max(page.LeftMargin, page.RightMargin));
}

void CancelLine(PageState& page) {
  page.Out.Runs.resize(page.LineStartRun);
  page.X = page.LeftMargin;
}

void PrintOnRoll(PageState& page) {
  page.BottomY = std::numeric_limits<double>::max() / 4;
}

void FinishPages(PageState& page) {
  if (page.PageHasText) page.Out.PageCount = page.Page + 1;
  page.Out.PageCount = std::max(page.Out.PageCount, 1);
}

PrintedPages TakeEndedPages(PageState& page) {
  PrintedPages ended;
  ended.Width = page.Out.Width;
  ended.Height = page.Out.Height;
  ended.FirstPage = page.Out.FirstPage;
  bool holdLast = page.KeepTagsWhole && page.LinesBeforeBreak > 0;
  ended.PageCount = std::max(page.Out.FirstPage, holdLast ? page.Page - 1 : page.Page);
  std::vector<TextRun>& runs = page.Out.Runs;
  // Runs are held in the order printed, and no page is ever printed on again once it ends.
  auto kept = std::find_if(runs.begin(), runs.end(),
                           [&](const TextRun& run) { return run.Page >= ended.PageCount; });
  ended.Runs.assign(std::make_move_iterator(runs.begin()), std::make_move_iterator(kept));
  size_t taken = ended.Runs.size();
  runs.erase(runs.begin(), kept);
  page.LineStartRun -= std::min(page.LineStartRun, taken);
  page.Out.FirstPage = ended.PageCount;
  return ended;
}

}  // namespace dos
