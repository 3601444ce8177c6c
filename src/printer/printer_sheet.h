// SPDX-License-Identifier: GPL-3.0-or-later
// Label sheets: the disk tags (and other small pieces) a printer printed, each placed whole in
// a slot of a page, across and then down, with a thin cut line around each slot. Pure logic on
// printed pages; drawing them is the PDF writer's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_page.h"

namespace dos {

// A sheet of labels as its maker publishes it. Distances in inches from the paper's
// top-left corner: the first label's corner, the pitch from one label to the next across and
// down (label and gap), the label itself.
struct LabelStock {
  const char* Name;  // as written after stock=, e.g. "5163"
  const char* Description;
  PaperSize Paper;
  int Across, Down;
  double Left, Top;
  double PitchX, PitchY;
  double Width, Height;
};

// Every stock the program knows, in the order the manual lists them.
const std::vector<LabelStock>& LabelStocks();

// The stock called `name` (any case), or null.
const LabelStock* FindLabelStock(std::string_view name);

// The slots of every page of a sheet document (inches).
struct SheetLayout {
  double PageWidth = 8.5, PageHeight = 11;
  int Across = 1, Down = 1;
  double Left = 0, Top = 0;
  double PitchX = 0, PitchY = 0;
  double SlotWidth = 0, SlotHeight = 0;
};

// What a piece printed onto a sheet takes: a disk tag is 3 1/2" or 2 3/4" wide and six lines
// of 1/6" high. 0 x 0 when it is not known before it is printed.
struct SheetItemSize {
  double Width = 0, Height = 0;
};

// The size of the disk tag `width` inches wide.
SheetItemSize TagSize(double width);

// The nearest tag size that holds printing of `size`: the narrow tag, else the wide one, else
// `size` itself (never less than a tag's height).
SheetItemSize TagSizeHolding(SheetItemSize size);

// The stock's slots.
SheetLayout StockLayout(const LabelStock& stock);

// Slots of `item`'s size on `paper`, as many across and down as fit within the edge a printer
// cannot reach (1/8"), the whole grid centred, each slot touching the next so that one cut
// parts two.
SheetLayout ItemLayout(PaperSize paper, SheetItemSize item);

// The margin left free at every edge of a default sheet: no printer prints closer to the edge.
constexpr double kSheetEdge = 0.125;

// One piece printed onto a sheet: its runs, with positions from the piece's own top-left corner
// (the left of its leftmost character, the top of its first line), and its printed size.
struct SheetItem {
  std::vector<TextRun> Runs;
  double Width = 0, Height = 0;
};

// True for a line of printed text that ends a disk tag: the space line, "NNNK free NNNK used".
bool IsTagSpaceLine(std::string_view text);

// The lines a disk tag prints, its space line the last: label, empty line, two comments, space.
constexpr int kTagLines = 5;

// Cuts printed pages into sheet pieces in the order printed: every disk tag (its label line to
// its space line, four lines above it) is one, and the printing between two tags, when there is
// any, is one too. Pieces taller than `maxHeight` inches (0: no limit) are cut between lines.
std::vector<SheetItem> FindSheetItems(const PrintedPages& pages, double maxHeight);

// The slot each of `items` starts in, counted on from the first page's first slot, and in
// `next` the first slot after them: a piece takes one slot, or one that is wider as many side
// by side as it needs (a whole row at most), starting the next row when this one has too few.
std::vector<int> SheetSlots(const SheetLayout& layout, const std::vector<SheetItem>& items,
                            int& next);

// Places `items` into the slots of `layout` in order (SheetSlots), each centred in its slots,
// on as many pages as they take; `cutLines` outlines the slots of every piece.
PrintedPages PlaceSheetItems(const SheetLayout& layout, const std::vector<SheetItem>& items,
                             bool cutLines);

// Why a piece of `item`'s size cannot go on a sheet of `layout`, or "" when it fits.
std::string SheetRefusal(const SheetLayout& layout, SheetItemSize item);

}  // namespace dos
