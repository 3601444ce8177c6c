// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/console.h"

#include "base/program_stop.h"
#include "screen/console_backend.h"

namespace dos {

namespace {

// The BIOS text modes are 0 to 3 and 7; InitConsole puts 3 in place of any other.
bool IsTextMode(uint8_t mode) {
  return mode <= 3 || mode == 7;
}

int WindowWidth(const ScreenModel& s) {
  return s.WinRight - s.WinLeft + 1;
}
int WindowHeight(const ScreenModel& s) {
  return s.WinBottom - s.WinTop + 1;
}

// `row`, `left` and `right` are 1-based with both ends included, hence the - 1 in each index.
// Blanks take TextAttr, so a cleared or scrolled-in row shows the current background.
void BlankRow(ScreenModel& s, int row, int left, int right) {
  for (int col = left; col <= right; ++col) {
    s.Chars[row - 1][col - 1] = ' ';
    s.Attrs[row - 1][col - 1] = s.TextAttr;
  }
}

// The window's rows move up by one and its bottom row becomes blank, as the BIOS scroll does.
void ScrollWindowUp(ScreenModel& s) {
  // Runs top down so that each row is read before it is overwritten. `row` is the 1-based target,
  // and as a bare index it names the row below: row 1 fills index 0 from index 1. A one-row window
  // skips the loop and is only blanked.
  for (int row = s.WinTop; row < s.WinBottom; ++row) {
    for (int col = s.WinLeft; col <= s.WinRight; ++col) {
      s.Chars[row - 1][col - 1] = s.Chars[row][col - 1];
      s.Attrs[row - 1][col - 1] = s.Attrs[row][col - 1];
    }
  }
  BlankRow(s, s.WinBottom, s.WinLeft, s.WinRight);
}

// The column stays as it is; only a CR returns it to the left edge.
void LineFeed(ScreenModel& s) {
  if (s.CursorRow < s.WinBottom) {
    ++s.CursorRow;
  } else {
    ScrollWindowUp(s);
  }
}

// A character cell; the cursor wraps to the next row as soon as it passes the right edge.
void PutCell(ScreenModel& s, uint8_t c) {
  s.Chars[s.CursorRow - 1][s.CursorCol - 1] = c;
  s.Attrs[s.CursorRow - 1][s.CursorCol - 1] = s.TextAttr;
  // The wrap is immediate: 80 characters from column 1 of row 5 in a full-width window leave the
  // cursor at column 1 of row 6, and a WriteLineEnd then moves it to row 7. Filling the bottom
  // right cell scrolls the window at once.
  if (s.CursorCol < s.WinRight) {
    ++s.CursorCol;
    return;
  }
  s.CursorCol = s.WinLeft;
  LineFeed(s);
}

void SoundBell(Console& con) {
  ++con.Beeps;
  if (con.Backend) con.Backend->Beep();
}

void PutByte(Console& con, uint8_t c) {
  ScreenModel& s = con.Screen;
  switch (c) {
    case 0x07:
      SoundBell(con);
      break;
    case 0x08:
      // Moves without erasing, and stops at the left edge instead of going back to the row above.
      if (s.CursorCol > s.WinLeft) --s.CursorCol;
      break;
    case 0x0A:
      LineFeed(s);
      break;
    case 0x0D:
      s.CursorCol = s.WinLeft;
      break;
    default:
      PutCell(s, c);
  }
}

// Lets the terminal catch up now and then; the backend decides how often it really draws.
void Touch(Console& con) {
  if (con.Backend) con.Backend->Present(con.Screen, false);
}

void ResetCursorShape(ScreenModel& s) {
  if (s.VideoMode == 7) {
    s.CursorStart = 11;
    s.CursorEnd = 12;
  } else {
    s.CursorStart = 6;
    s.CursorEnd = 7;
  }
}

}  // namespace

void InitConsole(Console& con, ConsoleBackend* backend) {
  con.Backend = backend;
  con.ScanPending = false;
  con.PendingScan = 0;
  con.Beeps = 0;
  ScreenModel& s = con.Screen;
  uint8_t start = backend ? backend->StartAttribute() : 0x07;
  uint8_t mode = backend ? backend->StartVideoMode() : 3;
  s.VideoMode = IsTextMode(mode) ? mode : 3;
  // Drops the blink bit: a start attribute of 0x9F becomes 0x1F.
  s.NormAttr = start & 0x7F;
  s.TextAttr = s.NormAttr;
  s.WinLeft = 1;
  s.WinTop = 1;
  s.WinRight = kScreenCols;
  s.WinBottom = kScreenRows;
  s.CursorCol = 1;
  s.CursorRow = 1;
  ResetCursorShape(s);
  // What the host screen held before is unknown; the model starts as blanks in the start colour.
  for (int row = 1; row <= kScreenRows; ++row) BlankRow(s, row, 1, kScreenCols);
}

void SetForeground(Console& con, int color) {
  uint8_t& a = con.Screen.TextAttr;
  // Masking `color` keeps a value above 15 out of the background bits: 0x1E with colour 4 gives
  // 0x14.
  a = static_cast<uint8_t>((a & 0xF0) | (color & 0x0F));
}

void SetBackground(Console& con, int color) {
  uint8_t& a = con.Screen.TextAttr;
  // 0x8F keeps the blink bit and the foreground: 0x07 with colour 1 gives 0x17. Colour 9 is masked
  // to 1, so it cannot turn blinking on.
  a = static_cast<uint8_t>((a & 0x8F) | ((color & 0x07) << 4));
}

void SetIntensity(Console& con, bool on) {
  uint8_t& a = con.Screen.TextAttr;
  a = static_cast<uint8_t>(on ? (a | 0x08) : (a & ~0x08));
}

void UseNormalAttribute(Console& con) {
  con.Screen.TextAttr = con.Screen.NormAttr;
}

void SetWindow(Console& con, int left, int top, int right, int bottom) {
  // A rejected rectangle leaves both window and cursor unchanged.
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows) return;
  if (left > right || top > bottom) return;
  ScreenModel& s = con.Screen;
  s.WinLeft = left;
  s.WinTop = top;
  s.WinRight = right;
  s.WinBottom = bottom;
  // The cursor has to lie inside the new window, because PutCell and LineFeed compare it only with
  // the right and bottom edges.
  s.CursorCol = left;
  s.CursorRow = top;
}

void ClearWindow(Console& con) {
  CheckInterrupts();
  ScreenModel& s = con.Screen;
  for (int row = s.WinTop; row <= s.WinBottom; ++row) BlankRow(s, row, s.WinLeft, s.WinRight);
  s.CursorCol = s.WinLeft;
  s.CursorRow = s.WinTop;
  Touch(con);
}

void MoveCursor(Console& con, int col, int row) {
  ScreenModel& s = con.Screen;
  // The limits are the window's size, not the screen's. In a window spanning columns 10 to 20,
  // column 3 becomes screen column 12.
  if (col < 1 || row < 1 || col > WindowWidth(s) || row > WindowHeight(s)) return;
  s.CursorCol = s.WinLeft + col - 1;
  s.CursorRow = s.WinTop + row - 1;
}

int WhereCol(const Console& con) {
  return con.Screen.CursorCol - con.Screen.WinLeft + 1;
}

int WhereRow(const Console& con) {
  return con.Screen.CursorRow - con.Screen.WinTop + 1;
}

void WriteText(Console& con, std::string_view text) {
  CheckInterrupts();
  for (char c : text) PutByte(con, static_cast<uint8_t>(c));
  Touch(con);
}

void WriteField(Console& con, std::string_view text, int width) {
  CheckInterrupts();
  // Text longer than `width` gets no padding and is written whole; "42" in width 5 gets three
  // blanks first.
  for (int i = static_cast<int>(text.size()); i < width; ++i) PutByte(con, ' ');
  for (char c : text) PutByte(con, static_cast<uint8_t>(c));
  Touch(con);
}

void WriteLineEnd(Console& con) {
  CheckInterrupts();
  PutByte(con, 0x0D);
  PutByte(con, 0x0A);
  Touch(con);
}

void Beep(Console& con) {
  CheckInterrupts();
  SoundBell(con);
}

bool KeyWaiting(Console& con) {
  CheckInterrupts();
  if (con.ScanPending) return true;
  return con.Backend && con.Backend->KeyWaiting();
}

uint8_t ReadKey(Console& con) {
  CheckInterrupts();
  if (con.ScanPending) {
    con.ScanPending = false;
    return con.PendingScan;
  }
  // Forced, since the redraws asked for by earlier writes may have been put off and the user
  // should see them before the wait.
  con.Backend->Present(con.Screen, true);
  PcKey key = con.Backend->ReadKey();
  if (key.Char != 0) return key.Char;
  // The Up key, for example, returns 0 now and 0x48 on the next call, which takes it from
  // PendingScan without asking the backend.
  con.ScanPending = true;
  con.PendingScan = key.Scan;
  return 0;
}

void FlushKeys(Console& con) {
  CheckInterrupts();
  // A scan code left pending would otherwise be returned by the next ReadKey as if it were a
  // character.
  con.ScanPending = false;
  if (!con.Backend) return;
  while (con.Backend->KeyWaiting()) con.Backend->ReadKey();
}

void GetCursorShape(const Console& con, uint8_t& start, uint8_t& end) {
  start = con.Screen.CursorStart;
  end = con.Screen.CursorEnd;
}

// Changes the model only; the backend gets the shape with the next Present.
void SetCursorShape(Console& con, uint8_t start, uint8_t end) {
  con.Screen.CursorStart = start;
  con.Screen.CursorEnd = end;
}

uint8_t VideoMode(const Console& con) {
  return con.Screen.VideoMode;
}

void Present(Console& con) {
  if (con.Backend) con.Backend->Present(con.Screen, true);
}

}  // namespace dos
