// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_sheet.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printer/printer_interpreter.h"

namespace {

constexpr double kPoint = 1.0 / 72;  // inch
constexpr double kMm = 1 / 25.4;

// A piece of `width` x `height` inches, for the slots it is put in.
dos::SheetItem Piece(double width, double height) {
  dos::SheetItem item;
  item.Width = width;
  item.Height = height;
  return item;
}

// The makers' published figures, written out again here: the first label's corner, the pitch
// across and down, the label, and the count.
TEST(LabelStocks, SlotsLieWhereTheMakersPublishThem) {
  struct Case {
    const char* Name;
    double Left, Top, PitchX, PitchY, Width, Height;  // inches
    int Across, Down;
    dos::PaperSize Paper;
  };
  const Case cases[] = {
      {"5160", 3.0 / 16, 0.5, 2.75, 1, 2.625, 1, 3, 10, dos::PaperSize::Letter},
      {"5161", 0.156, 0.5, 4.188, 1, 4, 1, 2, 10, dos::PaperSize::Letter},
      {"5163", 0.156, 0.5, 4.188, 2, 4, 2, 2, 5, dos::PaperSize::Letter},
      {"L7159", 7.2 * kMm, 12.9 * kMm, 66.0 * kMm, 33.9 * kMm, 63.5 * kMm, 33.9 * kMm, 3, 8,
       dos::PaperSize::A4},
      {"l7163", 4.65 * kMm, 15.15 * kMm, 101.6 * kMm, 38.1 * kMm, 99.1 * kMm, 38.1 * kMm, 2, 7,
       dos::PaperSize::A4},
      {"L7173", 4.65 * kMm, 6.0 * kMm, 101.6 * kMm, 57.0 * kMm, 99.1 * kMm, 57.0 * kMm, 2, 5,
       dos::PaperSize::A4},
  };
  EXPECT_EQ(dos::LabelStocks().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const dos::LabelStock* stock = dos::FindLabelStock(c.Name);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->Paper, c.Paper);
    int perPage = c.Across * c.Down;
    std::vector<dos::SheetItem> items(static_cast<size_t>(perPage + 1), Piece(0.5, 0.25));
    dos::PrintedPages pages = dos::PlaceSheetItems(dos::StockLayout(*stock), items, true);
    EXPECT_EQ(pages.PageCount, 2);
    ASSERT_EQ(pages.Boxes.size(), items.size());
    for (int i = 0; i <= perPage; ++i) {
      const dos::PageBox& box = pages.Boxes[static_cast<size_t>(i)];
      int slot = i % perPage;
      EXPECT_EQ(box.Page, i / perPage);
      EXPECT_NEAR(box.X, c.Left + (slot % c.Across) * c.PitchX, 0.5 * kPoint) << "slot " << i;
      EXPECT_NEAR(box.Y, c.Top + (slot / c.Across) * c.PitchY, 0.5 * kPoint) << "slot " << i;
      EXPECT_NEAR(box.Width, c.Width, 0.5 * kPoint);
      EXPECT_NEAR(box.Height, c.Height, 0.5 * kPoint);
    }
    // The last label ends on the paper.
    const dos::PageBox& last = pages.Boxes[static_cast<size_t>(perPage - 1)];
    EXPECT_LE(last.X + last.Width, pages.Width);
    EXPECT_LE(last.Y + last.Height, pages.Height);
  }
}

TEST(LabelSheets, DefaultSlotsAreTheTagsSizeAsManyAsFit) {
  struct Case {
    double Tag;
    dos::PaperSize Paper;
    int Across, Down;
  };
  const Case cases[] = {
      {3.5, dos::PaperSize::Letter, 2, 10},
      {2.75, dos::PaperSize::Letter, 3, 10},
      {3.5, dos::PaperSize::A4, 2, 11},
      {2.75, dos::PaperSize::A4, 2, 11},  // three need 8.25", with the edges more than A4 has
  };
  for (const Case& c : cases) {
    dos::SheetLayout layout = dos::ItemLayout(c.Paper, dos::TagSize(c.Tag));
    EXPECT_EQ(layout.Across, c.Across) << c.Tag;
    EXPECT_EQ(layout.Down, c.Down) << c.Tag;
    EXPECT_DOUBLE_EQ(layout.SlotWidth, c.Tag);
    EXPECT_DOUBLE_EQ(layout.SlotHeight, 1);
    EXPECT_GE(layout.Left, dos::kSheetEdge);
    EXPECT_NEAR(layout.Left * 2 + layout.Across * c.Tag, layout.PageWidth, 1e-9);
  }
  dos::SheetLayout letter = dos::ItemLayout(dos::PaperSize::Letter, dos::TagSize(3.5));
  EXPECT_EQ(dos::SheetRefusal(letter, dos::TagSize(2.75)), "");
  dos::SheetLayout narrow = dos::ItemLayout(dos::PaperSize::Letter, dos::TagSize(2.75));
  EXPECT_EQ(dos::SheetRefusal(narrow, dos::TagSize(3.5)),
            "a 3.5\" x 1\" tag is larger than the 2.75\" x 1\" labels of the sheet");
}

// Slots of 2" across, three to a row, two rows a page: a wider piece takes the slots beside
// too, and starts the next row when its own has too few left.
TEST(LabelSheets, WiderPiecesTakeSlotsSideBySide) {
  dos::SheetLayout layout = dos::ItemLayout(dos::PaperSize::Letter, dos::SheetItemSize{2, 5});
  ASSERT_EQ(layout.Across, 4);
  layout.Across = 3;
  layout.Down = 2;
  const double widths[] = {1.5, 3.9, 4.1, 2, 6, 7, 2};
  const int starts[] = {0, 1, 3, 6, 9, 12, 15};
  std::vector<dos::SheetItem> items;
  for (double w : widths) items.push_back(Piece(w, 0.5));
  int next = 0;
  std::vector<int> slots = dos::SheetSlots(layout, items, next);
  EXPECT_EQ(slots, std::vector<int>(std::begin(starts), std::end(starts)));
  EXPECT_EQ(next, 16);
  dos::PrintedPages pages = dos::PlaceSheetItems(layout, items, true);
  EXPECT_EQ(pages.PageCount, 3);
  ASSERT_EQ(pages.Boxes.size(), items.size());
  EXPECT_DOUBLE_EQ(pages.Boxes[1].Width, 4);  // two slots
  EXPECT_DOUBLE_EQ(pages.Boxes[2].Width, 6);  // the whole row, the next one
  EXPECT_EQ(pages.Boxes[4].Page, 1);          // the rest of the row was too short
  EXPECT_DOUBLE_EQ(pages.Boxes[4].Y, pages.Boxes[2].Y);
  EXPECT_EQ(pages.Boxes[5].Page, 2);
  EXPECT_DOUBLE_EQ(pages.Boxes[5].Width, 6);  // wider than a row: a row, no more
}

TEST(LabelSheets, SpaceLinesEndTags) {
  const std::pair<const char*, bool> cases[] = {
      {"    350K free      370K used", true},
      {"1K free 0K used  ", true},
      {"12345678K free 1K used", true},
      {"Entire disk:    350K free      370K used      720K total", false},
      {"350K free", false},
      {"K free 370K used", false},
      {"350K free370K used", false},
      {"350k free 370K used", false},
  };
  for (auto [text, ends] : cases) EXPECT_EQ(dos::IsTagSpaceLine(text), ends) << text;
}

// Two tags with a line of something else between them, printed on plain paper: three pieces,
// each measured from its own corner, the tags five lines tall.
TEST(LabelSheets, PrintingIsCutIntoTagsAndWhatLiesBetween) {
  std::string tag = "DISK1\r\n\r\nfirst\r\nsecond\r\n  1K free 2K used\r\n\r\n";
  dos::PrintedPages pages = dos::InterpretPrinterBytes(
      dos::PrinterLanguage::PlainText, dos::PaperSize::Letter, tag + "NOTE\r\n" + tag);
  std::vector<dos::SheetItem> items = dos::FindSheetItems(pages, 0);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Runs.front().Text, "DISK1");
  EXPECT_EQ(items[1].Runs.size(), 1u);
  EXPECT_EQ(items[1].Runs.front().Text, "NOTE");
  for (const dos::SheetItem& item : {items[0], items[2]}) {
    EXPECT_DOUBLE_EQ(item.Runs.front().X, 0);
    EXPECT_DOUBLE_EQ(item.Runs.front().Y, 0);
    EXPECT_NEAR(item.Height, 5.0 / 6, 1e-9);
    EXPECT_NEAR(item.Width, 17 / 10.0, 1e-9);  // "  1K free 2K used" at 10 characters an inch
    EXPECT_EQ(item.Runs.back().Text, "1K free 2K used");
  }
  // A piece taller than the slots is cut between lines.
  std::string listing;
  for (int i = 0; i < 9; ++i) listing += "LINE " + std::to_string(i) + "\r\n";
  pages =
      dos::InterpretPrinterBytes(dos::PrinterLanguage::PlainText, dos::PaperSize::Letter, listing);
  items = dos::FindSheetItems(pages, 0.5);
  ASSERT_EQ(items.size(), 3u);
  for (const dos::SheetItem& item : items) EXPECT_EQ(item.Runs.size(), 3u);
}

}  // namespace
