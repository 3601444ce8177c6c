// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pick_list.h"

#include <cstdint>

#include "base/ascii.h"
#include "widgets/screen_primitives.h"

namespace {

// Draws a boxed menu and runs its key loop: PickList checks the count, has the frame drawn, fills
// in the items and leaves the choice to SelectItem. Items are numbered from 1, which leaves 0 free
// to mean that nothing was chosen. DrawPickBox and ItemRow each work out the row layout, so a
// change to one must be matched in the other.
constexpr int kWhite = 15;
constexpr int kLongHelpWidth = 56;

// A repeat count that is never negative, for boxes too narrow for their contents.
size_t Span(int n) {
  // Without this a negative width would turn into a huge size_t and the string constructors would
  // throw.
  return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string Cut(const std::string& text, int n) {
  return text.substr(0, Span(n));
}

char ItemLetter(int item) {
  // 64 is the code just before 'A', so item 1 gives 'A' and item 26 gives 'Z'.
  return static_cast<char>(64 + item);
}

std::string BoxRow(char left, char fill, char right, int Width) {
  return std::string(1, left) + std::string(Span(Width - 2), fill) + right;
}

std::string TitleRow(const std::string& Title, int Width) {
  std::string title = Cut(Title, Width - 2);
  int room = Width - 2 - static_cast<int>(title.size());
  // An odd blank goes to the right: Width 20 and a title of 5 leave room for 13, split into 6
  // before and 7 after.
  int before = room / 2;
  return "\xBA" + std::string(Span(before), ' ') + title + std::string(Span(room - before), ' ') +
         "\xBA";
}

// The help text for a box of Width columns whose last item is item Count.
std::string PickHelpLine(int Width, int Count) {
  std::string help = std::string("Use ARROWs, A to ") + ItemLetter(Count);
  help += Width >= kLongHelpWidth ? ", <ENTER> to select, or <ESC> to exit" : ", <ENTER>, or <ESC>";
  return Cut(help, Width - 2);
}

std::string HelpRow(int Width, int Count) {
  std::string help = PickHelpLine(Width, Count);
  // Padding keeps the right border in the box's last column when the help is shorter than the
  // inside.
  return "\xBA" + help + std::string(Span(Width - 2 - static_cast<int>(help.size())), ' ') + "\xBA";
}

// The letter, ") " and as much of the item as leaves a blank before the right border.
std::string ItemRowText(int item, const std::string& text, int Width) {
  // The 7 columns are two borders, a blank on each side, the letter and ") ", so a box 30 wide
  // shows 23 characters of the item.
  return std::string(1, ItemLetter(item)) + ") " + Cut(text, Width - 7);
}

struct PickBox {
  int Left, Top, Width, Count;
  // Borrowed from PickList's caller, and read again at every repaint.
  const std::string* Items;
};

int ItemRow(const PickBox& box, int item) {
  // The top border, title and divider take rows Top to Top + 2, so item 1 is on Top + 3.
  return box.Top + 2 + item;
}

void WriteItem(dos::Console& con, const PickBox& box, int item) {
  WriteAt(con, box.Left + 2, ItemRow(box, item), ItemRowText(item, box.Items[item - 1], box.Width));
}

// Rewrites the row of `item` with or without the intensity bit; the cursor goes to column 1 of
// the row below, where a line end would put it, without the scroll one would cause on row 25.
void PaintItem(dos::Console& con, const PickBox& box, int item, bool highlight) {
  dos::SetIntensity(con, highlight);
  WriteItem(con, box, item);
  dos::MoveCursor(con, 1, ItemRow(box, item) + 1);
}

void WriteItems(dos::Console& con, const PickBox& box) {
  for (int i = 1; i <= box.Count; ++i) WriteItem(con, box, i);
}

struct Selection {
  int CurrentItem = 1;
  bool Done = false;
  int Result = 0;
};

void ActOnExtendedKey(dos::Console& con, Selection& sel, int Count, uint8_t scan) {
  if (scan == dos::kScanDown || scan == dos::kScanRight) {
    // Both directions wrap: Down on the last item goes to 1, and Up on item 1 goes to Count.
    sel.CurrentItem = sel.CurrentItem < Count ? sel.CurrentItem + 1 : 1;
  } else if (scan == dos::kScanUp || scan == dos::kScanLeft) {
    sel.CurrentItem = sel.CurrentItem > 1 ? sel.CurrentItem - 1 : Count;
  } else {
    dos::Beep(con);
  }
}

void ActOnKey(dos::Console& con, Selection& sel, int Count, uint8_t key) {
  if (key == 0) {
    // The second read fetches the scan code that follows a 0.
    ActOnExtendedKey(con, sel, Count, dos::ReadKey(con));
    return;
  }
  key = dos::UpperAscii(key);
  if (key == dos::kKeyEnter) {
    sel.Result = sel.CurrentItem;
    sel.Done = true;
  } else if (key == dos::kKeyEsc) {
    sel.Result = 0;
    sel.Done = true;
  } else if (key >= 'A' && key <= ItemLetter(Count)) {
    // A letter only moves the highlight, 'B' (66) to item 2; Enter is still needed to choose it.
    sel.CurrentItem = key - 64;
  } else {
    dos::Beep(con);
  }
}

int SelectItem(dos::Console& con, const PickBox& box) {
  Selection sel;
  HideCursor(con);
  while (!sel.Done) {
    PaintItem(con, box, sel.CurrentItem, true);
    dos::MoveCursor(con, box.Left + 2, ItemRow(box, sel.CurrentItem));
    uint8_t key = dos::ReadKey(con);
    // The highlight has to come off before ActOnKey changes CurrentItem, or the old row would stay
    // bright; it also leaves the last row plain when the loop ends.
    PaintItem(con, box, sel.CurrentItem, false);
    ActOnKey(con, sel, box.Count, key);
  }
  ShowCursor(con);
  return sel.Result;
}

}  // namespace

void DrawPickBox(dos::Console& con, int Left, int Top, int Width, const std::string& Title,
                 int Count) {
  dos::SetForeground(con, kWhite);
  dos::SetIntensity(con, true);
  // The box takes Count + 6 rows: with Top 5 and Count 3 the items are on rows 8..10 and the
  // bottom border is on row 13.
  int row = Top;
  WriteAt(con, Left, row++, BoxRow('\xC9', '\xCD', '\xBB', Width));
  WriteAt(con, Left, row++, TitleRow(Title, Width));
  WriteAt(con, Left, row++, BoxRow('\xCC', '\xCD', '\xB9', Width));
  for (int i = 1; i <= Count; ++i) WriteAt(con, Left, row++, BoxRow('\xBA', ' ', '\xBA', Width));
  WriteAt(con, Left, row++, BoxRow('\xCC', '\xCD', '\xB9', Width));
  WriteAt(con, Left, row++, HelpRow(Width, Count));
  WriteAt(con, Left, row, BoxRow('\xC8', '\xCD', '\xBC', Width));
}

int PickList(dos::Console& con, int Left, int Top, int Background, int Foreground, int Width,
             const std::string& Title, int Count, const std::string* Items) {
  if (Count < 1 || Items == nullptr) return 0;
  // Item letters end at Z, so the cap comes before the count is used for the box, the help or the
  // keys.
  if (Count > kMaxPickItems) Count = kMaxPickItems;
  PickBox box{Left, Top, Width, Count, Items};
  dos::SetBackground(con, Background);
  DrawPickBox(con, Left, Top, Width, Title, Count);
  dos::SetForeground(con, Foreground);
  // Every item is written once here, since SelectItem repaints only the current row.
  WriteItems(con, box);
  return SelectItem(con, box);
}
