// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/headless_backend.h"

namespace dos {

HeadlessBackend::HeadlessBackend(uint8_t startAttr, uint8_t videoMode)
    : startAttr_(startAttr), videoMode_(videoMode) {}

void HeadlessBackend::Type(const std::string& chars) {
  // Bytes go in as they are, without the decoder's translation, so a newline is queued as 0Ah
  // rather than as the Enter key.
  for (char c : chars) keys_.push_back(PcKey{static_cast<uint8_t>(c), 0});
}

void HeadlessBackend::Press(PcKey key) {
  keys_.push_back(key);
}

void HeadlessBackend::Present(const ScreenModel&, bool) {
  ++presented_;
}

bool HeadlessBackend::KeyWaiting() {
  return !keys_.empty();
}

PcKey HeadlessBackend::ReadKey() {
  // Checked first because front() on an empty deque is undefined.
  if (keys_.empty()) throw KeysExhausted();
  PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string ScreenRow(const Console& con, int row) {
  if (row < 1 || row > kScreenRows) return std::string();
  const uint8_t* cells = con.Screen.Chars[row - 1];
  // The explicit length keeps zero bytes in the row, so a valid row always gives kScreenCols
  // characters.
  return std::string(reinterpret_cast<const char*>(cells), kScreenCols);
}

uint8_t CellAttr(const Console& con, int col, int row) {
  // Outside the screen the result is 0, which a real cell's attribute can also be.
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return 0;
  return con.Screen.Attrs[row - 1][col - 1];
}

}  // namespace dos
