// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dos {

namespace {

constexpr double kMillimetre = 1 / 25.4;
// Comparisons of distances made of sums and of millimetres turned into inches.
constexpr double kSlack = 1e-6;
// The height of one printed line, for a piece's last line: 6 lines an inch, as tags print.
constexpr double kLineHeight = 1.0 / 6;
// Comes to one inch. A tag of kTagLines lines measures 5 × 1/6 = 0.83 inch in MakeItem, so it
// leaves one line of room in a slot of this height.
constexpr double kTagHeight = 6 * kLineHeight;
constexpr double kNarrowTag = 2.75;
constexpr double kWideTag = 3.5;

constexpr double Mm(double mm) {
  return mm * kMillimetre;
}

// The makers' own figures: Avery's templates for its US (inch) and European (millimetre)
// sheets. Margins and pitches are as published; the right and bottom margins follow from them.
const std::vector<LabelStock> kStocks = {
    {"5160", "Avery 5160, 30 address labels 2 5/8\" x 1\"", PaperSize::Letter, 3, 10, 0.1875, 0.5,
     2.75, 1, 2.625, 1},
    {"5161", "Avery 5161, 20 address labels 4\" x 1\"", PaperSize::Letter, 2, 10, 0.15625, 0.5,
     4.1875, 1, 4, 1},
    {"5163", "Avery 5163, 10 shipping labels 4\" x 2\"", PaperSize::Letter, 2, 5, 0.15625, 0.5,
     4.1875, 2, 4, 2},
    {"L7159", "Avery L7159, 24 labels 63.5 x 33.9 mm", PaperSize::A4, 3, 8, Mm(7.2), Mm(12.9),
     Mm(66.0), Mm(33.9), Mm(63.5), Mm(33.9)},
    {"L7163", "Avery L7163, 14 labels 99.1 x 38.1 mm", PaperSize::A4, 2, 7, Mm(4.65), Mm(15.15),
     Mm(101.6), Mm(38.1), Mm(99.1), Mm(38.1)},
    {"L7173", "Avery L7173, 10 labels 99.1 x 57 mm", PaperSize::A4, 2, 5, Mm(4.65), Mm(6.0),
     Mm(101.6), Mm(57.0), Mm(99.1), Mm(57.0)},
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds ASCII letters only, so "l7163" matches "L7163" whatever the locale.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Takes the blanks at `at`; true when there was at least one.
bool SkipBlanks(std::string_view text, size_t& at) {
  size_t from = at;
  while (at < text.size() && text[at] == ' ') ++at;
  return at > from;
}

// Takes digits and then `word` at `at` ("350K free").
bool TakeAmount(std::string_view text, size_t& at, std::string_view word) {
  size_t from = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  // At least one digit is required. `at` never passes the end of the text, so substr cannot throw,
  // and a remainder shorter than `word` just compares unequal. After a failure `at` may already
  // stand past the digits; the caller gives up then.
  if (at == from || text.substr(at, word.size()) != word) return false;
  at += word.size();
  return true;
}

// The runs of one printed line, [First, End) of the pages' runs.
struct PrintedLine {
  size_t First = 0, End = 0;
  int Page = 0, Line = 0;
  bool EndsTag = false;
};

std::vector<PrintedLine> SplitLines(const std::vector<TextRun>& runs) {
  std::vector<PrintedLine> lines;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (lines.empty() || lines.back().Page != runs[i].Page || lines.back().Line != runs[i].Line) {
      lines.push_back(PrintedLine{i, i, runs[i].Page, runs[i].Line, false});
    }
    lines.back().End = i + 1;
  }
  // A second pass, because a line's text is complete only once its last run is known. Runs are
  // joined by a blank so that a space line printed as several runs is still recognised.
  for (PrintedLine& line : lines) {
    std::string text;
    for (size_t i = line.First; i < line.End; ++i)
      text += (i > line.First ? " " : "") + runs[i].Text;
    line.EndsTag = IsTagSpaceLine(text);
  }
  return lines;
}

// Where a run lies on the pages as one long strip, so a piece can span a page break.
double StripY(const PrintedPages& pages, const TextRun& run) {
  // On pages 11 inches high, a run at 0.5 on page 1 lies at 11.5.
  return run.Page * pages.Height + run.Y;
}

// Needs first < end, since the bounds start from the first run. They are found in one pass and the
// runs moved in another, because any run may turn out to be the leftmost or topmost. A run's width
// is its characters over its pitch: 25 characters at 10 pitch take 2.5 inches.
SheetItem MakeItem(const PrintedPages& pages, size_t first, size_t end) {
  SheetItem item;
  double left = pages.Runs[first].X, top = StripY(pages, pages.Runs[first]);
  double right = left, bottom = top;
  for (size_t i = first; i < end; ++i) {
    const TextRun& run = pages.Runs[i];
    left = std::min(left, run.X);
    right = std::max(right, run.X + static_cast<double>(run.Text.size()) / run.Pitch);
    top = std::min(top, StripY(pages, run));
    bottom = std::max(bottom, StripY(pages, run) + kLineHeight);
  }
  for (size_t i = first; i < end; ++i) {
    TextRun run = pages.Runs[i];
    // Must come before Page is cleared below, as StripY reads the page.
    run.Y = StripY(pages, run) - top;
    run.X -= left;
    run.Page = 0;
    item.Runs.push_back(std::move(run));
  }
  item.Width = right - left;
  item.Height = bottom - top;
  return item;
}

// The lines [from, to) as pieces no taller than `maxHeight` (0: one piece), cut between lines.
void AddStretch(const PrintedPages& pages, const std::vector<PrintedLine>& lines, size_t from,
                size_t to, double maxHeight, std::vector<SheetItem>& items) {
  while (from < to) {
    size_t end = from + 1;
    double top = StripY(pages, pages.Runs[lines[from].First]);
    while (end < to &&
           (maxHeight <= 0 || StripY(pages, pages.Runs[lines[end].First]) - top + kLineHeight <=
                                  maxHeight + kSlack)) {
      ++end;
    }
    items.push_back(MakeItem(pages, lines[from].First, lines[end - 1].End));
    from = end;
  }
}

// The first of the lines before `space` (and from `from` on) that belong to its tag.
size_t TagStart(const std::vector<PrintedLine>& lines, size_t from, size_t space) {
  size_t start = space;
  while (start > from && lines[start - 1].Page == lines[space].Page &&
         lines[start - 1].Line > lines[space].Line - kTagLines) {
    --start;
  }
  return start;
}

// The slots side by side a piece takes: as many as its width needs, a whole row at most.
int SlotSpan(const SheetLayout& layout, const SheetItem& item) {
  double beyond = item.Width - layout.SlotWidth;
  // Each further slot adds one pitch, gap included. A 4 inch piece on 2.625 inch slots with a 2.75
  // pitch is 1.375 beyond, half a pitch, and takes 2 slots. Subtracting the slack keeps an exact
  // multiple from rounding up to one slot more.
  int more = beyond > kSlack ? static_cast<int>(std::ceil(beyond / layout.PitchX - kSlack)) : 0;
  return std::clamp(1 + more, 1, std::max(1, layout.Across));
}

std::string Inches(double inches) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", inches);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The point stops the loop above, so "10.000" ends as 10 and not as 1.
  if (s.back() == '.') s.pop_back();
  return s + "\"";
}

}  // namespace

const std::vector<LabelStock>& LabelStocks() {
  return kStocks;
}

const LabelStock* FindLabelStock(std::string_view name) {
  for (const LabelStock& stock : kStocks) {
    if (SameNoCase(stock.Name, name)) return &stock;
  }
  return nullptr;
}

SheetItemSize TagSize(double width) {
  return SheetItemSize{width, kTagHeight};
}

// A 3.1 x 0.83 piece gets the 3.5 x 1 tag; one of 4 x 0.5 keeps its width and becomes 4 x 1.
SheetItemSize TagSizeHolding(SheetItemSize size) {
  if (size.Height <= kTagHeight + kSlack) {
    if (size.Width <= kNarrowTag + kSlack) return TagSize(kNarrowTag);
    if (size.Width <= kWideTag + kSlack) return TagSize(kWideTag);
  }
  return SheetItemSize{size.Width, std::max(size.Height, kTagHeight)};
}

SheetLayout StockLayout(const LabelStock& stock) {
  SheetLayout layout;
  PaperInches(stock.Paper, layout.PageWidth, layout.PageHeight);
  layout.Across = stock.Across;
  layout.Down = stock.Down;
  layout.Left = stock.Left;
  layout.Top = stock.Top;
  layout.PitchX = stock.PitchX;
  layout.PitchY = stock.PitchY;
  layout.SlotWidth = stock.Width;
  layout.SlotHeight = stock.Height;
  return layout;
}

SheetLayout ItemLayout(PaperSize paper, SheetItemSize item) {
  SheetLayout layout;
  PaperInches(paper, layout.PageWidth, layout.PageHeight);
  // A size of 0 x 0 would otherwise divide by zero in `fit`.
  double width = std::max(item.Width, kLineHeight), height = std::max(item.Height, kLineHeight);
  auto fit = [](double room, double size) {
    // The slack keeps a quotient just under a whole number from losing a slot. A 2.75 x 1 tag on
    // 8.5 x 11 paper gives 8.25 / 2.75 = 3 across and 10 down, with Left 0.125 and Top 0.5. An
    // item larger than the page still gets one slot.
    return std::max(1, static_cast<int>(std::floor((room - 2 * kSheetEdge) / size + kSlack)));
  };
  layout.Across = fit(layout.PageWidth, width);
  layout.Down = fit(layout.PageHeight, height);
  layout.Left = (layout.PageWidth - layout.Across * width) / 2;
  layout.Top = (layout.PageHeight - layout.Down * height) / 2;
  layout.PitchX = layout.SlotWidth = width;
  layout.PitchY = layout.SlotHeight = height;
  return layout;
}

bool IsTagSpaceLine(std::string_view text) {
  size_t at = 0;
  SkipBlanks(text, at);
  if (!TakeAmount(text, at, "K free") || !SkipBlanks(text, at)) return false;
  if (!TakeAmount(text, at, "K used")) return false;
  SkipBlanks(text, at);
  return at == text.size();
}

std::vector<SheetItem> FindSheetItems(const PrintedPages& pages, double maxHeight) {
  std::vector<PrintedLine> lines = SplitLines(pages.Runs);
  std::vector<SheetItem> items;
  size_t from = 0;  // the first line not in a piece yet
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].EndsTag) continue;
    size_t start = TagStart(lines, from, i);
    // Whatever was printed between the previous tag and this one goes first, to keep the printed
    // order. Only these stretches are cut to `maxHeight`; a tag stays whole.
    AddStretch(pages, lines, from, start, maxHeight, items);
    items.push_back(MakeItem(pages, lines[start].First, lines[i].End));
    from = i + 1;
  }
  AddStretch(pages, lines, from, lines.size(), maxHeight, items);
  return items;
}

std::vector<int> SheetSlots(const SheetLayout& layout, const std::vector<SheetItem>& items,
                            int& next) {
  std::vector<int> slots;
  next = 0;
  for (const SheetItem& item : items) {
    int span = SlotSpan(layout, item);
    int column = next % layout.Across;
    // The slots left over in the row stay empty. With 3 across, pieces spanning 2, 2 and 1 start
    // in slots 0, 3 and 5, and `next` ends at 6. SlotSpan never exceeds a row, so a fresh row has
    // room.
    if (column + span > layout.Across) next += layout.Across - column;
    slots.push_back(next);
    next += span;
  }
  return slots;
}

PrintedPages PlaceSheetItems(const SheetLayout& layout, const std::vector<SheetItem>& items,
                             bool cutLines) {
  PrintedPages out;
  out.Width = layout.PageWidth;
  out.Height = layout.PageHeight;
  int perPage = std::max(1, layout.Across * layout.Down), next = 0;
  std::vector<int> slots = SheetSlots(layout, items, next);
  for (size_t k = 0; k < items.size(); ++k) {
    const SheetItem& item = items[k];
    // A piece never crosses a row, so it never crosses a page either.
    int page = slots[k] / perPage, slot = slots[k] % perPage;
    double x = layout.Left + (slot % layout.Across) * layout.PitchX;
    double y = layout.Top + (slot / layout.Across) * layout.PitchY;
    double width = (SlotSpan(layout, item) - 1) * layout.PitchX + layout.SlotWidth;
    if (cutLines) out.Boxes.push_back(PageBox{page, x, y, width, layout.SlotHeight});
    // A piece larger than its slots starts at their top-left corner and runs over to the right and
    // below.
    double dx = x + std::max(0.0, (width - item.Width) / 2);
    double dy = y + std::max(0.0, (layout.SlotHeight - item.Height) / 2);
    for (TextRun run : item.Runs) {
      run.Page = page;
      run.X += dx;
      run.Y += dy;
      out.Runs.push_back(std::move(run));
    }
  }
  // Rounds up: with 30 slots a page, `next` = 31 gives 2 pages. No items still give one empty
  // page.
  out.PageCount = std::max(1, (next + perPage - 1) / perPage);
  return out;
}

// Measures against a single slot, so it is stricter than SlotSpan, which spreads a wide piece over
// several.
std::string SheetRefusal(const SheetLayout& layout, SheetItemSize item) {
  if (item.Width <= layout.SlotWidth + kSlack && item.Height <= layout.SlotHeight + kSlack) {
    return "";
  }
  return "a " + Inches(item.Width) + " x " + Inches(item.Height) + " tag is larger than the " +
         Inches(layout.SlotWidth) + " x " + Inches(layout.SlotHeight) + " labels of the sheet";
}

}  // namespace dos
