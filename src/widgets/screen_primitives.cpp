// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/screen_primitives.h"

#include <cstdint>
#include <string>

namespace {

constexpr uint8_t kInvisible = 0x20;
constexpr uint8_t kMonochrome = 7;

// The console acts on BEL, BS, LF and CR instead of showing them; in a text placed at a fixed
// spot (a port name from the settings file, say) they would beep or carry the cursor off its
// row, so they are shown as '?'.
std::string Displayable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\a' || c == '\b' || c == '\n' || c == '\r') c = '?';
  }
  return out;
}

}  // namespace

void HideCursor(dos::Console& con) {
  uint8_t start = 0, end = 0;
  dos::GetCursorShape(con, start, end);
  dos::SetCursorShape(con, static_cast<uint8_t>(start | kInvisible),
                      static_cast<uint8_t>(end | kInvisible));
}

void ShowCursor(dos::Console& con) {
  uint8_t start = 0, end = 0;
  dos::GetCursorShape(con, start, end);
  dos::SetCursorShape(con, static_cast<uint8_t>(start & ~kInvisible),
                      static_cast<uint8_t>(end & ~kInvisible));
}

void BlockCursor(dos::Console& con) {
  if (dos::VideoMode(con) == kMonochrome) {
    dos::SetCursorShape(con, 0, 12);
  } else {
    dos::SetCursorShape(con, 0, 7);
  }
}

void NormalCursor(dos::Console& con) {
  if (dos::VideoMode(con) == kMonochrome) {
    dos::SetCursorShape(con, 11, 12);
  } else {
    dos::SetCursorShape(con, 6, 7);
  }
}

void ClearFromRow(dos::Console& con, int Row) {
  if (Row < 1) Row = 1;
  if (Row <= dos::kScreenRows) {
    dos::SetWindow(con, 1, Row, dos::kScreenCols, dos::kScreenRows);
    dos::ClearWindow(con);
  }
  dos::SetWindow(con, 1, 1, dos::kScreenCols, dos::kScreenRows);
}

void WaitForEnter(dos::Console& con) {
  HideCursor(con);
  for (;;) {
    uint8_t key = dos::ReadKey(con);
    if (key == dos::kKeyEnter) break;
    // The scan code of an extended key is read here, so a scan code equal to 0Dh cannot pass
    // for Enter.
    if (key == 0) dos::ReadKey(con);
  }
  ShowCursor(con);
  dos::WriteLineEnd(con);
}

void WriteAt(dos::Console& con, int col, int row, std::string_view text) {
  if (row < 1 || row > dos::kScreenRows) return;
  if (col < 1) {
    size_t cut = static_cast<size_t>(1 - col);
    if (cut >= text.size()) return;
    text.remove_prefix(cut);
    col = 1;
  }
  if (col > dos::kScreenCols) return;
  int room = dos::kScreenCols - col + 1;
  // On the PC a write into the bottom-right cell scrolls the whole screen up by one row.
  if (row == dos::kScreenRows) --room;
  if (static_cast<int>(text.size()) > room) text = text.substr(0, room);
  dos::MoveCursor(con, col, row);
  dos::WriteText(con, Displayable(text));
}
