// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_escp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dos {

namespace {

constexpr uint8_t kEsc = 0x1B;
// The print head's first column and the 80 columns of pica a line holds, from the paper's
// left edge; the form's first line, from its top.
constexpr double kLeftEdge = 0.25;
constexpr double kLineWidth = 8.0;
constexpr double kTopOfForm = 0.25;
constexpr int kTabCells = 8;

// The line-spacing and paper-feed unit: 1/216 inch on the FX, 1/180 on the LQ.
double FineUnit(const EpsonModes& m) {
  return m.Lq ? 1.0 / 180 : 1.0 / 216;
}

void ApplyModes(const EpsonModes& m, PageState& page) {
  double pitch = m.BasePitch;
  if (m.Condensed && pitch == 10) pitch = 120.0 / 7;
  if (m.Condensed && pitch == 12) pitch = 20;
  if (m.Wide || m.WideLine) pitch /= 2;
  page.Pitch = pitch;
  page.Bold = m.Emphasized || m.DoubleStrike;
}

void ResetModes(EpsonModes& m, PageState& page) {
  m = EpsonModes{m.Lq};
  page.LineSpacing = 1.0 / 6;
  page.ReachLeft = kLeftEdge;
  page.ReachRight = kLeftEdge + kLineWidth;
  SetMargins(page, page.ReachLeft, page.ReachRight);
  ApplyModes(m, page);
}

// Every line end cancels the one-line double width of SO.
void EndLine(EpsonModes& m, PageState& page) {
  m.WideLine = false;
  ApplyModes(m, page);
}

void Tab(PageState& page) {
  double cell = 1.0 / page.Pitch;
  double cells = std::floor((page.X - page.LeftMargin) / cell + 1e-6);
  double next = (std::floor(cells / kTabCells) + 1) * kTabCells;
  MoveToColumn(page, page.LeftMargin + next * cell);
}

// The single control characters: line ends, pitch and width switches, cancel line.
void ReadControl(EpsonModes& m, PageState& page, uint8_t c) {
  switch (c) {
    case '\r':
      CarriageReturn(page);
      return;
    case '\n':
    case 0x0B:  // VT: a line feed while no vertical tabs are set
      CarriageReturn(page);
      AdvanceLines(page, page.LineSpacing);
      EndLine(m, page);
      return;
    case 0x0C:
      CarriageReturn(page);
      FormFeed(page);
      EndLine(m, page);
      return;
    case '\t':
      Tab(page);
      return;
    case 0x08:
      MoveToColumn(page, page.X - 1.0 / page.Pitch);
      return;
    case 0x0E:
      m.WideLine = true;
      break;
    case 0x0F:
      m.Condensed = true;
      break;
    case 0x12:
      m.Condensed = false;
      break;
    case 0x14:
      m.WideLine = false;
      break;
    case 0x18:
      CancelLine(page);
      return;
    default:
      return;  // NUL, BEL, DC1, DC3, DEL and the rest print nothing
  }
  ApplyModes(m, page);
}

// Parameter bytes of the fixed-length sequences ESC c ..., as ESC/P defines them; -1 for a
// sequence whose length depends on its parameters, read by VariableLength.
int FixedParameters(uint8_t c) {
  static const char kNone[] = "@EFGHMPg0124567<=>#8O9T\x0e\x0f";
  static const char kOne[] = "3AJjlQW!xk-SUtRpwqaIis+N/%r \x19";
  static const char kTwo[] = "$\\efc?";
  if (c != 0 && std::strchr(kNone, c)) return 0;
  if (c != 0 && std::strchr(kOne, c)) return 1;
  if (c != 0 && std::strchr(kTwo, c)) return 2;
  if (c == ':' || c == 'X') return 3;
  return -1;
}

// The length of a variable sequence (header only) and the data bytes after it; 0 while `in`
// is too short to tell.
size_t VariableLength(std::string_view in, size_t& skip) {
  uint8_t c = InputByte(in, 1);
  auto count = [&](size_t at) { return InputByte(in, at) + 256u * InputByte(in, at + 1); };
  switch (c) {
    case 'C':  // ESC C n (lines) or ESC C 0 n (inches)
      if (in.size() < 3) return 0;
      return InputByte(in, 2) != 0 ? 3 : (in.size() < 4 ? 0 : 4);
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      if (in.size() < 4) return 0;
      skip = count(2);
      return 4;
    case '*':
    case '^':
      if (in.size() < 5) return 0;
      // Bytes a column: 1 for 8-dot modes, 2 for 9-dot, 3 for 24-dot, 6 for 48-dot.
      skip = count(3) * (c == '^'                 ? 2
                         : InputByte(in, 2) >= 64 ? 6
                         : InputByte(in, 2) >= 32 ? 3
                                                  : 1);
      return 5;
    case '(':
      if (in.size() < 5) return 0;
      skip = count(3);
      return 5;
    case '&':
      return in.size() < 5 ? 0 : 5;
    case 'D':
    case 'B':
    case 'b': {
      // Tab stops, ended by a NUL; at most 32 of them.
      size_t from = c == 'b' ? 3 : 2;
      for (size_t i = from; i < in.size() && i < from + 33; ++i) {
        if (InputByte(in, i) == 0) return i + 1;
      }
      return in.size() < from + 33 ? 0 : from + 33;
    }
    default:
      return 2;  // an unknown command: ESC and its letter print nothing
  }
}

// Commands without parameters that change the print modes or the line spacing.
void ApplySimple(EpsonModes& m, PageState& page, uint8_t c) {
  switch (c) {
    case '@':
      ResetModes(m, page);
      return;
    case 'E':
      m.Emphasized = true;
      break;
    case 'F':
      m.Emphasized = false;
      break;
    case 'G':
      m.DoubleStrike = true;
      break;
    case 'H':
      m.DoubleStrike = false;
      break;
    case 'M':
      m.BasePitch = 12;
      break;
    case 'P':
      m.BasePitch = 10;
      break;
    case 'g':
      if (m.Lq) m.BasePitch = 15;
      break;
    case 0x0E:
      m.WideLine = true;
      break;
    case 0x0F:
      m.Condensed = true;
      break;
    case '0':
      page.LineSpacing = 1.0 / 8;
      return;
    case '1':
      page.LineSpacing = 7.0 / 72;
      return;
    case '2':
      page.LineSpacing = 1.0 / 6;
      return;
    default:
      return;
  }
  ApplyModes(m, page);
}

void MasterSelect(EpsonModes& m, PageState& page, uint8_t n) {
  m.BasePitch = (n & 0x01) ? 12 : 10;
  m.Condensed = (n & 0x04) != 0;
  m.Emphasized = (n & 0x08) != 0;
  m.DoubleStrike = (n & 0x10) != 0;
  m.Wide = (n & 0x20) != 0;
  ApplyModes(m, page);
}

// Commands with one parameter byte that the page shows: spacing, feeds, margins, width.
void ApplyOne(EpsonModes& m, PageState& page, uint8_t c, uint8_t n) {
  switch (c) {
    case '3':
      page.LineSpacing = n * FineUnit(m);
      return;
    case 'A':
      page.LineSpacing = n / (m.Lq ? 60.0 : 72.0);
      return;
    case '+':
      if (m.Lq) page.LineSpacing = n / 360.0;
      return;
    case 'J':
      AdvanceLines(page, n * FineUnit(m));
      return;
    case 'l':
      SetMargins(page, kLeftEdge + n / page.Pitch, page.RightMargin);
      return;
    case 'Q':
      SetMargins(page, page.LeftMargin, kLeftEdge + n / page.Pitch);
      return;
    case 'W':
      m.Wide = n == 1 || n == '1';
      ApplyModes(m, page);
      return;
    case '!':
      MasterSelect(m, page, n);
      return;
    default:
      return;
  }
}

void ApplyTwo(EpsonModes& m, PageState& page, uint8_t c, unsigned value) {
  if (c == '$') MoveToColumn(page, page.LeftMargin + value / 60.0);
  if (c == '\\') {
    double unit = m.Lq ? 1.0 / 180 : 1.0 / 120;
    MoveToColumn(page, page.X + static_cast<int16_t>(value) * unit);
  }
}

size_t ReadEscape(EpsonModes& m, PageState& page, std::string_view in, size_t& skip) {
  if (in.size() < 2) return 0;
  uint8_t c = InputByte(in, 1);
  int params = FixedParameters(c);
  if (params < 0) return VariableLength(in, skip);
  if (in.size() < 2 + static_cast<size_t>(params)) return 0;
  if (params == 0) ApplySimple(m, page, c);
  if (params == 1) ApplyOne(m, page, c, InputByte(in, 2));
  if (params == 2) ApplyTwo(m, page, c, InputByte(in, 2) + 256u * InputByte(in, 3));
  return 2 + static_cast<size_t>(params);
}

}  // namespace

void StartEpson(EpsonModes& modes, PageState& page, bool lq) {
  modes.Lq = lq;
  ResetModes(modes, page);
  page.WrapLines = true;
  page.TopY = kTopOfForm;
  page.BottomY = page.Out.Height;
  page.X = page.LeftMargin;
  page.Y = page.TopY;
}

size_t ReadEpsonItem(EpsonModes& modes, PageState& page, std::string_view in, size_t& skip) {
  uint8_t c = InputByte(in, 0);
  if (c == kEsc) return ReadEscape(modes, page, in, skip);
  if (!IsPrintedByte(c)) {
    ReadControl(modes, page, c);
    return 1;
  }
  size_t n = PrintedStretch(in);
  PutCharacters(page, in.substr(0, n));
  return n;
}

}  // namespace dos
