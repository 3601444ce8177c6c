// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_pcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dos {

namespace {

constexpr uint8_t kEsc = 0x1B;
// The logical page begins a quarter inch in from the paper's left and right edges.
constexpr double kLeftEdge = 0.25;
constexpr double kBottomMargin = 0.5;
constexpr int kTabCells = 8;
// A longer parameter is no PCL: the sequence is dropped rather than waited for.
constexpr size_t kMaxSequence = 64;
// The pitch modes of ESC & k # S: 0 is 10 pitch, 2 compressed (16.67), 4 elite (12).
constexpr double kCompressedPitch = 50.0 / 3;
constexpr double kMaxData = 1 << 30;

bool IsParameterised(uint8_t c) {
  return c >= 0x21 && c <= 0x2F;
}

bool IsGroupOrContinue(uint8_t c) {
  return c >= 0x60 && c <= 0x7E;
}

bool IsTerminator(uint8_t c) {
  return c >= 0x40 && c <= 0x5E;
}

// One value and the letter that follows it in a parameterised sequence.
struct PclCommand {
  uint8_t Kind = 0;    // the character after ESC: '&', '(', '*' ...
  uint8_t Group = 0;   // 'l', 'k', 's' ...; 0 when there is none
  uint8_t Letter = 0;  // upper case
  double Value = 0;
  bool Relative = false;  // the value carried a sign
};

void ApplyModes(const HpModes& m, PageState& page) {
  page.Pitch = m.Pitch;
  page.Bold = m.Bold;
}

// The text area stays on the paper, however large the margin or length asked for.
void SetTextArea(HpModes& m, PageState& page) {
  double height = page.Out.Height;
  page.TopY = std::clamp(m.TopMargin, 0.0, height / 2);
  page.BottomY =
      m.PerforationSkip ? std::clamp(page.TopY + m.TextLength, page.TopY, height) : height;
}

void DefaultMargins(PageState& page) {
  page.ReachLeft = kLeftEdge;
  page.ReachRight = page.Out.Width - kLeftEdge;
  SetMargins(page, page.ReachLeft, page.ReachRight);
}

void Reset(HpModes& m, PageState& page) {
  m = HpModes();
  m.TextLength = page.Out.Height - m.TopMargin - kBottomMargin;
  page.LineSpacing = 1.0 / 6;
  DefaultMargins(page);
  SetTextArea(m, page);
  ApplyModes(m, page);
  page.X = page.LeftMargin;
  page.Y = page.TopY;
  page.Line = 1;
}

void SetLinesPerInch(PageState& page, double lpi) {
  static const int kValid[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 48};
  for (int v : kValid) {
    if (lpi == v) page.LineSpacing = 1.0 / v;
  }
}

// PCL knows pitches from 0.1 to 576 characters an inch; others leave the pitch as it was.
void SetPitch(HpModes& m, double pitch) {
  if (pitch >= 0.1 && pitch <= 576) m.Pitch = pitch;
}

void SetPitchMode(HpModes& m, double mode) {
  if (mode == 0) m.Pitch = 10;
  if (mode == 2) m.Pitch = kCompressedPitch;
  if (mode == 4) m.Pitch = 12;
}

// ESC & l: line spacing, margins and text length in lines, perforation skip.
void ApplyPageCommand(HpModes& m, PageState& page, const PclCommand& c) {
  switch (c.Letter) {
    case 'D':
      SetLinesPerInch(page, c.Value);
      return;
    case 'C':
      if (c.Value > 0) page.LineSpacing = c.Value / 48;
      return;
    case 'E':
      m.TopMargin = c.Value * page.LineSpacing;
      m.TextLength = page.Out.Height - m.TopMargin - kBottomMargin;
      break;
    case 'F':
      if (c.Value > 0) m.TextLength = c.Value * page.LineSpacing;
      break;
    case 'L':
      m.PerforationSkip = c.Value != 0;
      break;
    default:
      return;
  }
  SetTextArea(m, page);
}

void MoveDown(PageState& page, double y) {
  if (y != page.Y) AdvanceLines(page, y - page.Y);
}

// ESC & a: margins and the cursor, in columns, rows or decipoints (1/720 inch).
void ApplyPositionCommand(PageState& page, const PclCommand& c) {
  double cell = 1.0 / page.Pitch;
  double x = c.Relative ? page.X : kLeftEdge;
  double y = c.Relative ? page.Y : page.TopY;
  switch (c.Letter) {
    case 'L':
      page.LeftMargin = kLeftEdge + c.Value * cell;
      return;
    case 'M':
      SetMargins(page, page.LeftMargin, kLeftEdge + (c.Value + 1) * cell);
      return;
    case 'C':
      MoveToColumn(page, x + c.Value * cell);
      return;
    case 'H':
      MoveToColumn(page, x + c.Value / 720);
      return;
    case 'R':
      MoveDown(page, y + c.Value * page.LineSpacing);
      return;
    case 'V':
      MoveDown(page, y + c.Value / 720);
      return;
    default:
      return;
  }
}

void ApplyCommand(HpModes& m, PageState& page, const PclCommand& c) {
  if (c.Kind == '(' && c.Group == 's' && c.Letter == 'H') SetPitch(m, c.Value);
  if (c.Kind == '(' && c.Group == 's' && c.Letter == 'B') m.Bold = c.Value > 0;
  if (c.Kind == '&' && c.Group == 'k' && c.Letter == 'S') SetPitchMode(m, c.Value);
  if (c.Kind == '&' && c.Group == 'k' && c.Letter == 'H' && c.Value > 0) SetPitch(m, 120 / c.Value);
  if (c.Kind == '&' && c.Group == 'k' && c.Letter == 'G' && c.Value >= 0 && c.Value <= 3) {
    m.LineTermination = static_cast<int>(c.Value);
  }
  if (c.Kind == '&' && c.Group == 'l') ApplyPageCommand(m, page, c);
  if (c.Kind == '&' && c.Group == 'a') ApplyPositionCommand(page, c);
  ApplyModes(m, page);
}

// Binary data follows "... # W" (fonts, raster, patterns) and ESC & p # X (transparent text).
size_t DataBytes(const PclCommand& c) {
  bool data = c.Letter == 'W' || (c.Kind == '&' && c.Group == 'p' && c.Letter == 'X');
  // No block of PCL data is near a gigabyte; a larger count is no count at all.
  return data && c.Value > 0 && c.Value < kMaxData ? static_cast<size_t>(c.Value) : 0;
}

// A value: an optional sign, digits, an optional fraction. Returns where it ends.
size_t ReadValue(std::string_view in, size_t i, PclCommand& c) {
  size_t start = i;
  bool negative = false;
  if (i < in.size() && (in[i] == '+' || in[i] == '-')) negative = in[i++] == '-';
  c.Relative = i > start;
  double value = 0, scale = 0;
  for (; i < in.size(); ++i) {
    if (in[i] == '.' && scale == 0) {
      scale = 1;
    } else if (in[i] >= '0' && in[i] <= '9') {
      if (scale > 0) scale /= 10;
      value = scale > 0 ? value + (in[i] - '0') * scale : value * 10 + (in[i] - '0');
    } else {
      break;
    }
  }
  c.Value = negative ? -value : value;
  return i;
}

// Finds the end of the sequence and its commands; 0 while `in` holds only its start. A
// sequence that runs past kMaxSequence is no PCL and ends there with no command.
size_t ParseParameterised(std::string_view in, std::vector<PclCommand>& commands) {
  // Only the first kMaxSequence bytes are looked at, so the outcome does not depend on how
  // much of a long sequence has arrived.
  std::string_view head = in.substr(0, kMaxSequence);
  PclCommand c;
  c.Kind = InputByte(head, 1);
  size_t i = 2;
  if (i < head.size() && IsGroupOrContinue(InputByte(head, i))) c.Group = InputByte(head, i++);
  while ((i = ReadValue(head, i, c)) < head.size()) {
    uint8_t letter = InputByte(head, i);
    if (!IsGroupOrContinue(letter) && !IsTerminator(letter)) return i;
    c.Letter = IsGroupOrContinue(letter) ? static_cast<uint8_t>(letter - 0x20) : letter;
    commands.push_back(c);
    ++i;
    // Data follows its command at once, so a data command ends the sequence.
    if (IsTerminator(letter) || DataBytes(c) > 0) return i;
  }
  commands.clear();
  return in.size() >= kMaxSequence ? kMaxSequence : 0;
}

size_t ReadParameterised(HpModes& m, PageState& page, std::string_view in, size_t& skip) {
  std::vector<PclCommand> commands;
  size_t used = ParseParameterised(in, commands);
  for (const PclCommand& c : commands) ApplyCommand(m, page, c);
  if (!commands.empty()) skip = DataBytes(commands.back());
  return used;
}

size_t ReadEscape(HpModes& m, PageState& page, std::string_view in, size_t& skip) {
  if (in.size() < 2) return 0;
  uint8_t c = InputByte(in, 1);
  if (IsParameterised(c)) return ReadParameterised(m, page, in, skip);
  if (c == 'E') {
    EjectIfPrinted(page);
    Reset(m, page);
  } else if (c == '9') {
    DefaultMargins(page);
  } else if (c == '=') {
    AdvanceLines(page, page.LineSpacing / 2);
  }
  return 2;
}

void Tab(PageState& page) {
  double cell = 1.0 / page.Pitch;
  double cells = std::floor((page.X - page.LeftMargin) / cell + 1e-6);
  MoveToColumn(page, page.LeftMargin + (std::floor(cells / kTabCells) + 1) * kTabCells * cell);
}

void ReadControl(HpModes& m, PageState& page, uint8_t c) {
  bool crAddsLf = (m.LineTermination & 1) != 0;
  bool lfAddsCr = (m.LineTermination & 2) != 0;
  switch (c) {
    case '\r':
      CarriageReturn(page);
      if (crAddsLf) AdvanceLines(page, page.LineSpacing);
      return;
    case '\n':
      if (lfAddsCr) CarriageReturn(page);
      AdvanceLines(page, page.LineSpacing);
      return;
    case 0x0C:
      if (lfAddsCr) CarriageReturn(page);
      FormFeed(page);
      return;
    case '\t':
      Tab(page);
      return;
    case 0x08:
      MoveToColumn(page, page.X - 1.0 / page.Pitch);
      return;
    default:
      return;  // SI, SO and the other controls print nothing
  }
}

}  // namespace

void StartHp(HpModes& modes, PageState& page) {
  page.WrapLines = false;
  Reset(modes, page);
}

size_t ReadHpItem(HpModes& modes, PageState& page, std::string_view in, size_t& skip) {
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
