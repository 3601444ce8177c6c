// SPDX-License-Identifier: GPL-3.0-or-later
// The pick-list at any place and size, with any title, items and keys (Esc at the end): the
// result is one of the items offered or 0, 0 exactly when Esc came before any Enter, nothing
// is drawn outside the box, and the cursor and colours are left as the list promises.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "widgets/pick_list.h"

namespace {

using fuzzing::Require;

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSentinel = 0x01;

struct Call {
  int Left = 1, Top = 1, Background = 1, Foreground = 3, Width = 40;
  std::string Title;
  std::vector<std::string> Items;
  std::vector<dos::PcKey> Keys;
};

Call TakeCall(fuzzing::ByteReader& in) {
  Call call;
  call.Left = fuzzing::TakeInt(in, -10, 90);
  call.Top = fuzzing::TakeInt(in, -10, 30);
  call.Background = fuzzing::TakeInt(in, 0, 7);
  call.Foreground = fuzzing::TakeInt(in, 0, 15);
  call.Width = fuzzing::TakeInt(in, -2, 100);
  call.Title = fuzzing::TakeText(in, 255);
  int count = fuzzing::TakeInt(in, 1, 30);
  for (int i = 0; i < count; ++i) call.Items.push_back(fuzzing::TakeText(in, 255));
  call.Keys = fuzzing::TakeKeys(in);
  call.Keys.push_back(dos::PcKey{kEsc, 0});
  return call;
}

// Esc or Enter, whichever comes first, ends the list.
bool EndsWithEsc(const std::vector<dos::PcKey>& keys) {
  for (const dos::PcKey& key : keys) {
    if (key.Char == kEsc) return true;
    if (key.Char == kEnter) return false;
  }
  return true;
}

// Rows Top..Top+Count+5; the columns of the borders, or at least those of an item's letter
// and ") " in a box too narrow for them.
bool InsideBox(const Call& call, int count, int col, int row) {
  int right = call.Left + std::max(call.Width, 5) - 1;
  return row >= call.Top && row <= call.Top + count + 5 && col >= call.Left && col <= right;
}

void CheckDrawnInsideBox(const dos::Console& con, const Call& call, int count) {
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    for (int col = 1; col <= dos::kScreenCols; ++col) {
      if (InsideBox(call, count, col, row)) continue;
      Require(con.Screen.Chars[row - 1][col - 1] == kSentinel, "nothing is drawn outside the box");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ByteReader in = fuzzing::ReadBytes(data, size);
  Call call = TakeCall(in);
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  dos::Console& con = fp.Plat.con;
  std::memset(con.Screen.Chars, kSentinel, sizeof con.Screen.Chars);
  for (const dos::PcKey& key : call.Keys) fp.Keys.Press(key);
  uint8_t shapeStart = 0, shapeEnd = 0;
  dos::GetCursorShape(con, shapeStart, shapeEnd);

  int count = static_cast<int>(call.Items.size());
  int result = PickList(con, call.Left, call.Top, call.Background, call.Foreground, call.Width,
                        call.Title, count, call.Items.data());

  int offered = std::min(count, kMaxPickItems);
  Require(result >= 0 && result <= offered, "the result is 0 or an item offered");
  Require((result == 0) == EndsWithEsc(call.Keys), "0 exactly when Esc comes before Enter");
  CheckDrawnInsideBox(con, call, offered);
  uint8_t start = 0, end = 0;
  dos::GetCursorShape(con, start, end);
  Require(start == shapeStart && end == shapeEnd, "the cursor is shown again in its own shape");
  Require(con.Screen.TextAttr == ((call.Background << 4) | (call.Foreground & 0x07)),
          "the colours are left at Foreground on Background without intensity");
  return 0;
}
