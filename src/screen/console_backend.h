// SPDX-License-Identifier: GPL-3.0-or-later
// What presents the console model and delivers keys: the terminal or a test script.
#pragma once

#include <cstdint>

#include "screen/console.h"

namespace dos {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Shows the model; `force` asks for an immediate redraw, otherwise it may be rate-limited.
  virtual void Present(const ScreenModel& screen, bool force) = 0;
  virtual bool KeyWaiting() = 0;
  // Blocks until a key arrives (the headless backend fails the test when none is scripted).
  virtual PcKey ReadKey() = 0;
  virtual void Beep() = 0;
  // The attribute of the cell under the cursor at start-up, and the video mode (3 or 7).
  virtual uint8_t StartAttribute() = 0;
  virtual uint8_t StartVideoMode() = 0;
  // Gives the terminal back; safe to call more than once.
  virtual void Shutdown() = 0;
};

}  // namespace dos
