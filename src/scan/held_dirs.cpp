// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/held_dirs.h"

// Counts holds by compare-exchange; a failure reloads `held`, so every retry rechecks the bound.
bool HeldDirs::TryHold() {
  size_t held = held_.load();
  do {
    if (held >= kHeldDirsMax) return false;
  } while (!held_.compare_exchange_weak(held, held + 1));
  return true;
}

void HeldDirs::Release() {
  --held_;
}
