// SPDX-License-Identifier: GPL-3.0-or-later
// The PC text console: an 80 x 25 grid of code page 437 cells with attributes, a text window,
// a cursor with a BIOS cursor shape, the video-mode byte, and a keyboard of PC keys.
// Every operation acts on the model; a backend presents it (terminal or headless).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace dos {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

struct ScreenModel {
  uint8_t Chars[kScreenRows][kScreenCols];
  uint8_t Attrs[kScreenRows][kScreenCols];
  uint8_t TextAttr = 0x07;  // current attribute: fg bits 0-3, bg bits 4-6, blink bit 7
  uint8_t NormAttr = 0x07;  // the attribute at start-up, blink cleared
  int WinLeft = 1, WinTop = 1, WinRight = kScreenCols, WinBottom = kScreenRows;  // 1-based
  int CursorCol = 1, CursorRow = 1;        // 1-based screen coordinates
  uint8_t CursorStart = 6, CursorEnd = 7;  // bit 5 of CursorStart hides the cursor
  uint8_t VideoMode = 3;                   // 7 = monochrome
};

// A PC key: Char, or Char 0 and a Scan code for keys without a character.
struct PcKey {
  uint8_t Char = 0;
  uint8_t Scan = 0;
};

// Character codes of the keys the widgets act on.
enum KeyChar : uint8_t {
  kKeyBackspace = 0x08,
  kKeyTab = 0x09,
  kKeyEnter = 0x0D,
  kKeyCtrlQ = 0x11,
  kKeyEsc = 0x1B,
};

enum Scan : uint8_t {
  kScanShiftTab = 0x0F,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanIns = 0x52,
  kScanDel = 0x53,
};

class ConsoleBackend;

struct Console {
  ScreenModel Screen;
  ConsoleBackend* Backend = nullptr;
  bool ScanPending = false;  // the second read of an extended key
  uint8_t PendingScan = 0;
  long Beeps = 0;  // BEL characters written, for tests
};

// Sets up the model from the backend (normal attribute, video mode) and clears nothing.
void InitConsole(Console& con, ConsoleBackend* backend);

void SetForeground(Console& con, int color);  // 0..15, background kept
void SetBackground(Console& con, int color);  // 0..7, foreground kept
void SetIntensity(Console& con, bool on);     // bit 3 only
void UseNormalAttribute(Console& con);        // current attribute := normal attribute
void SetWindow(Console& con, int left, int top, int right, int bottom);  // cursor to top-left
void ClearWindow(Console& con);                   // blanks in the current attribute, cursor home
void MoveCursor(Console& con, int col, int row);  // window-relative; outside is ignored
// The cursor's column and row, relative to the window's top-left corner (1, 1).
int WhereCol(const Console& con);
int WhereRow(const Console& con);

// Teletype output at the cursor: BEL beeps, CR, LF and BS move the cursor, every other byte is
// a cell; the window scrolls at its bottom row.
void WriteText(Console& con, std::string_view text);
void WriteField(Console& con, std::string_view text, int width);  // right-aligned in width
// CR LF: column 1 of the window's next row, scrolling the window at its bottom row.
void WriteLineEnd(Console& con);
// The BEL of a write, alone: counted in Beeps and sounded by the backend.
void Beep(Console& con);

// True when ReadKey would return at once (including the second read of an extended key).
bool KeyWaiting(Console& con);
// Blocks for a key; an extended key reads as 0, then its scan code on the next call.
uint8_t ReadKey(Console& con);
// Drops every key typed ahead.
void FlushKeys(Console& con);

// Video BIOS: cursor shape (service 03h / 01h) and the video-mode byte.
void GetCursorShape(const Console& con, uint8_t& start, uint8_t& end);
void SetCursorShape(Console& con, uint8_t start, uint8_t end);
uint8_t VideoMode(const Console& con);

// Brings the terminal up to date now (before waits, and now and then during a long run); every
// write also asks for a redraw, which the terminal may put off for a few milliseconds.
void Present(Console& con);

}  // namespace dos
