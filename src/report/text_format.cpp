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

std::string KValue(int64_t bytes, int width) {
  // Integer rounding of bytes / 1024: exact for every 64-bit size, halves go up.
  int64_t k = bytes >= 0 ? (bytes + 512) / 1024 : -((-bytes + 511) / 1024);
  return RightAligned(k, width);
}
