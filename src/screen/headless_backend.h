// SPDX-License-Identifier: GPL-3.0-or-later
// A console backend for tests: keys from a script, the screen kept in memory.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>

#include "screen/console_backend.h"

namespace dos {

// Thrown when the program waits for a key that the script does not hold, so no test hangs.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the program waits for a key the script does not hold") {}
};

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(uint8_t startAttr = 0x07, uint8_t videoMode = 3);
  // Script: characters as typed; Press(ExtKey(scan)) for extended keys.
  void Type(const std::string& chars);
  void Press(PcKey key);
  // Keys of the script not read yet.
  size_t KeysLeft() const { return keys_.size(); }
  // How often the console asked for the screen to be shown, by writes and key waits alike.
  long Presented() const { return presented_; }

  void Present(const ScreenModel& screen, bool force) override;
  bool KeyWaiting() override;
  PcKey ReadKey() override;
  void Beep() override {}
  uint8_t StartAttribute() override { return startAttr_; }
  uint8_t StartVideoMode() override { return videoMode_; }
  void Shutdown() override {}

 private:
  std::deque<PcKey> keys_;
  uint8_t startAttr_;
  uint8_t videoMode_;
  long presented_ = 0;
};

// Convenience for scripts.
inline PcKey ExtKey(uint8_t scan) {
  return PcKey{0, scan};
}

// One screen row as text (code page 437 bytes), and a cell's attribute; 1-based.
std::string ScreenRow(const Console& con, int row);
uint8_t CellAttr(const Console& con, int col, int row);

}  // namespace dos
