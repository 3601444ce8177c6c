// SPDX-License-Identifier: GPL-3.0-or-later
// Key scripts for the headless console: typed characters and extended keys in one list.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "screen/headless_backend.h"

namespace console_test {

const dos::PcKey Up = dos::ExtKey(dos::kScanUp);
const dos::PcKey Down = dos::ExtKey(dos::kScanDown);
const dos::PcKey Left = dos::ExtKey(dos::kScanLeft);
const dos::PcKey Right = dos::ExtKey(dos::kScanRight);
const dos::PcKey Home = dos::ExtKey(dos::kScanHome);
const dos::PcKey End = dos::ExtKey(dos::kScanEnd);
const dos::PcKey Ins = dos::ExtKey(dos::kScanIns);
const dos::PcKey Del = dos::ExtKey(dos::kScanDel);
const dos::PcKey ShiftTab = dos::ExtKey(dos::kScanShiftTab);
const dos::PcKey F1 = dos::ExtKey(0x3B);

// One piece of a script: a run of typed characters, or one extended key.
struct KeyPiece {
  KeyPiece(const char* typed) : Typed(typed) {}
  KeyPiece(const std::string& typed) : Typed(typed) {}
  KeyPiece(dos::PcKey key) : Key(key), IsKey(true) {}
  std::string Typed;
  dos::PcKey Key;
  bool IsKey = false;
};

using KeyScript = std::vector<KeyPiece>;

inline void Feed(dos::HeadlessBackend& keys, const KeyScript& script) {
  for (const KeyPiece& piece : script) {
    if (piece.IsKey) {
      keys.Press(piece.Key);
    } else {
      keys.Type(piece.Typed);
    }
  }
}

}  // namespace console_test
