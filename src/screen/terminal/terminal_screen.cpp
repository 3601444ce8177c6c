// SPDX-License-Identifier: GPL-3.0-or-later
#define NCURSES_WIDECHAR 1
#include "screen/terminal/terminal_screen.h"

#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>

#include "base/cp437.h"
#include "base/whole_io.h"

namespace dos {

namespace {

// PC colour numbers in curses' order of the same eight colours.
const short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

const char* const kSizeNotice[] = {
    "TORVIKS needs a terminal of at least 80 columns and 25 rows.",
    "Please make this one larger.",
};

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

void InitColourPairs(TerminalLook& look) {
  int foregrounds = look.BrightColours ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      int pair = 1 + bg * foregrounds + fg;
      if (pair >= COLOR_PAIRS) continue;
      short colour = kCursesColour[fg & 7];
      if (fg & 8) colour = static_cast<short>(colour + 8);
      init_pair(static_cast<short>(pair), colour, kCursesColour[bg]);
    }
  }
}

struct CellStyle {
  attr_t Attr = A_NORMAL;
  short Pair = 0;
};

// A monochrome terminal shows what a PC monochrome adapter would: the intensity bit as bold,
// light grey behind as reverse, blue on black as underline, the blink bit as blink.
CellStyle MonoStyle(uint8_t attr) {
  CellStyle style;
  int fg = attr & 7, bg = (attr >> 4) & 7;
  if (attr & 0x08) style.Attr |= A_BOLD;
  if (bg == 7) style.Attr |= A_REVERSE;
  if (bg == 0 && fg == 1) style.Attr |= A_UNDERLINE;
  if (attr & 0x80) style.Attr |= A_BLINK;
  return style;
}

// NO_COLOR, set and not empty, asks for no colours (no-color.org).
bool ColourRefused() {
  const char* noColour = getenv("NO_COLOR");
  return noColour != nullptr && *noColour != 0;
}

CellStyle StyleOf(const TerminalLook& look, uint8_t attr) {
  if (!look.Colour) return MonoStyle(attr);
  CellStyle style;
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  if (attr & 0x80) style.Attr |= A_BLINK;
  int pair = look.BrightColours ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
  if (!look.BrightColours && (fg & 8)) style.Attr |= A_BOLD;
  style.Pair = static_cast<short>(pair < COLOR_PAIRS ? pair : 0);
  return style;
}

// The line-drawing letters of the terminal's alternate set for bytes B0h..DFh: shades, single
// and double lines all map to the one kind of line it has; a blank where it has no form.
const char kLineDrawingLetters[] =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl0    ";

// The terminal's line-drawing character for a box or block byte, 0 when it has none.
chtype LineDrawing(uint8_t c) {
  if (c < 0xB0 || c > 0xDF) return 0;
  char letter = kLineDrawingLetters[c - 0xB0];
  return letter == ' ' ? 0 : NCURSES_ACS(letter);
}

// The character to show for a cell byte, with any attribute the terminal needs to show it.
void CellCharacter(const TerminalLook& look, uint8_t c, wchar_t& ch, attr_t& extra) {
  extra = A_NORMAL;
  if (look.Utf8) {
    wchar_t u = static_cast<wchar_t>(Cp437ToUnicode(c));
    // A glyph the terminal would draw two cells wide would push the rest of the row over.
    ch = wcwidth(u) == 1 ? u : static_cast<wchar_t>(Cp437ToAscii(c));
    return;
  }
  chtype line = LineDrawing(c);
  if (line != 0) {
    ch = static_cast<wchar_t>(line & A_CHARTEXT);
    extra = line & A_ATTRIBUTES;
    return;
  }
  ch = static_cast<wchar_t>(c >= 0x20 && c < 0x7F ? c : Cp437ToAscii(c));
}

void DrawRow(const TerminalLook& look, const ScreenModel& screen, int row) {
  cchar_t cells[kScreenCols];
  for (int col = 0; col < kScreenCols; ++col) {
    CellStyle style = StyleOf(look, screen.Attrs[row][col]);
    wchar_t text[2] = {0, 0};
    attr_t extra = A_NORMAL;
    CellCharacter(look, screen.Chars[row][col], text[0], extra);
    setcchar(&cells[col], text, style.Attr | extra, style.Pair, nullptr);
  }
  mvadd_wchnstr(row, 0, cells, kScreenCols);
}

std::string* g_stringBytes = nullptr;

int AppendStringByte(int c) {
  g_stringBytes->push_back(static_cast<char>(c));
  return c;
}

// Writes a terminal string to the terminal at once. putp would leave it in stdout's buffer,
// which nothing empties while the screen is taken over, so a cursor shape would arrive only as
// the program ends; ncurses' own output has gone out by the time this is called.
void SendToTerminal(const char* s) {
  std::string bytes = TerminalStringBytes(s);
  // A terminal gone away is noticed at the next key wait.
  (void)WriteWhole(STDOUT_FILENO, bytes.data(), bytes.size());
}

// 0 hidden, 1 underline, 2 block: a shape whose top is in the cell's upper half is a block.
int CursorModeOf(const ScreenModel& screen) {
  if (screen.CursorStart & 0x20) return 0;
  int start = screen.CursorStart & 0x1F, end = screen.CursorEnd & 0x1F;
  return start <= end / 2 ? 2 : 1;
}

// A hidden cursor comes back with cnorm: in some terminals' entries (tmux, screen) the "very
// visible" cvvis does not undo civis. The shape follows, as DECSCUSR where the terminal takes
// it, else as cvvis for the block.
void SetCursorMode(TerminalLook& look, int mode) {
  if (mode == look.CursorMode) return;
  look.CursorMode = mode;
  if (mode == 0) {
    curs_set(0);
    return;
  }
  curs_set(1);
  if (look.CursorStyles) {
    char* style = tigetstr(const_cast<char*>("Ss"));
    SendToTerminal(tiparm(style, mode == 2 ? 1 : 3));
    look.StyleChanged = true;
  } else if (mode == 2) {
    curs_set(2);
  }
}

}  // namespace

void InitTerminalLook(TerminalLook& look) {
  look.Utf8 = LocaleIsUtf8();
  look.Colour = has_colors() && !ColourRefused();
  if (look.Colour) {
    start_color();
    look.BrightColours = COLORS >= 16 && COLOR_PAIRS > 8 * 16;
    InitColourPairs(look);
  }
  char* style = tigetstr(const_cast<char*>("Ss"));
  look.CursorStyles = style != nullptr && style != reinterpret_cast<char*>(-1);
  look.CursorMode = -1;
}

bool TerminalTooSmall() {
  return LINES < kScreenRows || COLS < kScreenCols;
}

void DrawModel(TerminalLook& look, const ScreenModel& screen) {
  for (int row = 0; row < kScreenRows; ++row) DrawRow(look, screen, row);
  int mode = CursorModeOf(screen);
  bool onScreen = screen.CursorCol >= 1 && screen.CursorCol <= kScreenCols &&
                  screen.CursorRow >= 1 && screen.CursorRow <= kScreenRows;
  SetCursorMode(look, onScreen ? mode : 0);
  if (onScreen) move(screen.CursorRow - 1, screen.CursorCol - 1);
  refresh();
}

void DrawSizeNotice(TerminalLook& look) {
  erase();
  int row = 0;
  for (const char* line : kSizeNotice) mvaddnstr(row++, 0, line, COLS);
  SetCursorMode(look, 0);
  refresh();
}

void ResetCursorStyle(TerminalLook& look) {
  if (look.StyleChanged) {
    SendToTerminal(tigetstr(const_cast<char*>("Se")));
  }
  look.StyleChanged = false;
  look.CursorMode = -1;
}

std::string TerminalStringBytes(const char* s) {
  std::string bytes;
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return bytes;
  g_stringBytes = &bytes;
  tputs(s, 1, AppendStringByte);
  g_stringBytes = nullptr;
  return bytes;
}

}  // namespace dos
