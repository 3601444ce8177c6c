// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/text_format.h"

std::string TwoDigits(unsigned n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

std::string RightAligned(const std::string& text, int width) {
  int pad = width - static_cast<int>(text.size());
  return pad > 0 ? std::string(pad, ' ') + text : text;
}

std::string RightAligned(int64_t number, int width) {
  return RightAligned(std::to_string(number), width);
}

void AppendRightAligned(std::string& line, int64_t number, int width) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  // Negating in unsigned arithmetic keeps the most negative int64_t well defined; its 19 digits
  // and sign fit the buffer.
  uint64_t u = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  do {
    *--at = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u > 0);
  if (number < 0) *--at = '-';
  int len = static_cast<int>(end - at);
  if (width > len) line.append(static_cast<size_t>(width - len), ' ');
  line.append(at, static_cast<size_t>(len));
}

std::string SummaryFigure(int64_t number, int width) {
  std::string text = std::to_string(number);
  return static_cast<int>(text.size()) < width ? RightAligned(text, width) : " " + text;
}

std::string KValue(int64_t bytes, int width) {
  // Rounded from the quotient and remainder, so that no size overflows on the way, not even
  // the largest a disk may report; halves go up.
  int64_t k = bytes / 1024, rest = bytes % 1024;
  // 1536 bytes give 1 rest 512, so 2; -1536 give -1 rest -512, which stays -1.
  if (rest >= 512) ++k;
  if (rest < -512) --k;
  return SummaryFigure(k, width);
}
