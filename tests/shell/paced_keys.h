// SPDX-License-Identifier: GPL-3.0-or-later
// A keyboard script for tests that go through the main menu, which drops keys typed ahead.
#pragma once

#include <deque>
#include <string>

#include "screen/headless_backend.h"

namespace testing_support {

// Keys in batches: the first is typed ahead, each later one is typed only once the program
// waits on an empty keyboard, as a user answers what the screen shows.
class PacedKeys : public dos::HeadlessBackend {
 public:
  // Keys already waiting when the program starts.
  void TypeAhead(const std::string& keys) { Append(current_, keys); }
  // Keys that arrive together once the program waits and nothing else is left to read.
  void TypeWhenAsked(const std::string& keys) { Append(later_.emplace_back(), keys); }
  // Only the batch being typed is waiting; later batches are not typed yet.
  bool KeyWaiting() override { return !current_.empty(); }
  // Throws KeysExhausted when the program waits after the last batch.
  dos::PcKey ReadKey() override {
    if (current_.empty()) {
      if (later_.empty()) throw dos::KeysExhausted();
      current_ = later_.front();
      later_.pop_front();
    }
    dos::PcKey key = current_.front();
    current_.pop_front();
    return key;
  }

 private:
  static void Append(std::deque<dos::PcKey>& to, const std::string& keys) {
    for (char c : keys) to.push_back(dos::PcKey{static_cast<uint8_t>(c), 0});
  }
  std::deque<dos::PcKey> current_;
  std::deque<std::deque<dos::PcKey>> later_;
};

}  // namespace testing_support
