// SPDX-License-Identifier: GPL-3.0-or-later
// The field editor under any stream of keys. Driven a key at a time, the buffer keeps its
// shape after every key (exactly FieldLength characters: the text without gaps, then only
// placeholders), the cursor stays on the text or the first placeholder, and a key that beeps
// changes nothing. EditField on the same keys, with Esc at the end, stops where the key-at-a-
// time editor stops, with the same text, draws only on its own row, and never hands back a
// placeholder or more than FieldLength characters.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "widgets/field_editor.h"

namespace {

using fuzzing::Require;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSentinel = 0x01;

struct Call {
  int FieldLength = 1;
  char EditMode = 'O';
  int CharClass = 10;
  std::string Text;
  char PendingKey = 0;
  int Row = 1;
  int Column = 1;
  std::string Prompt;
  std::vector<dos::PcKey> Keys;
};

Call TakeCall(fuzzing::ByteReader& in) {
  Call call;
  call.FieldLength = fuzzing::TakeInt(in, 1, 80);
  call.EditMode = static_cast<char>(fuzzing::TakeByte(in));
  call.CharClass = fuzzing::TakeByte(in);
  call.Text = fuzzing::TakeText(in, 100);
  call.PendingKey = static_cast<char>(fuzzing::TakeByte(in));
  call.Row = fuzzing::TakeInt(in, 1, 25);
  call.Column = fuzzing::TakeInt(in, 1, 80);
  call.Prompt = fuzzing::TakeText(in, 20);
  call.Keys = fuzzing::TakeKeys(in);
  return call;
}

void CheckShape(const FieldState& st) {
  Require(static_cast<int>(st.FieldBuffer.size()) == st.FieldLength,
          "the buffer holds exactly FieldLength characters");
  size_t end = st.FieldBuffer.find(Placeholder);
  Require(end == std::string::npos ||
              st.FieldBuffer.find_first_not_of(Placeholder, end) == std::string::npos,
          "nothing but placeholders follows the text");
  int textEnd = static_cast<int>(FieldText(st).size());
  Require(st.CursorPos >= 1 && st.CursorPos <= st.FieldLength + 1, "CursorPos is 1..FieldLength+1");
  Require(st.CursorPos <= textEnd + 1, "the cursor never stands right of the first placeholder");
}

void CheckBeepChangedNothing(const FieldState& before, const FieldState& after) {
  Require(after.FieldBuffer == before.FieldBuffer && after.CursorPos == before.CursorPos &&
              after.InsertMode == before.InsertMode && !after.Done,
          "a key that beeps changes nothing");
}

// Feeds one key to the backend and lets the editor read it as the console gives it.
void HandleOneKey(fuzzing::FuzzPlatform& fp, FieldState& st, dos::PcKey key) {
  fp.Keys.Press(key);
  FieldState before = st;
  long beeps = fp.Plat.con.Beeps;
  HandleFieldKey(fp.Plat.con, st, dos::ReadKey(fp.Plat.con));
  CheckShape(st);
  if (fp.Plat.con.Beeps != beeps) CheckBeepChangedNothing(before, st);
}

// The editor a key at a time, as EditField would run it on a field of `length` positions.
FieldState DriveByKeys(const Call& call, int length) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  FieldState st = StartFieldState(call.Text, length, call.CharClass, call.EditMode);
  CheckShape(st);
  Require(FieldText(st) == call.Text.substr(0, call.Text.find(Placeholder)).substr(0, length),
          "editing starts from the text up to its first placeholder, cut to the field");
  if (call.PendingKey != 0)
    HandleOneKey(fp, st, dos::PcKey{static_cast<uint8_t>(call.PendingKey), 0});
  for (size_t i = 0; i < call.Keys.size() && !st.Done; ++i) HandleOneKey(fp, st, call.Keys[i]);
  if (!st.Done) HandleOneKey(fp, st, dos::PcKey{kEsc, 0});
  Require(st.Done, "Esc ends editing");
  return st;
}

struct Edited {
  std::string Text;
  bool Escaped = false;
  char PendingKey = 0;
};

Edited RunEditField(const Call& call) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  std::memset(fp.Plat.con.Screen.Chars, kSentinel, sizeof fp.Plat.con.Screen.Chars);
  for (const dos::PcKey& key : call.Keys) fp.Keys.Press(key);
  fp.Keys.Press(dos::PcKey{kEsc, 0});
  Edited out{call.Text, false, call.PendingKey};
  EditField(fp.Plat.con, call.Row, call.Column, 11, 1, call.Prompt, 15, 1, call.CharClass,
            call.FieldLength, call.EditMode, out.PendingKey, out.Text, out.Escaped);
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    if (row == call.Row) continue;
    Require(dos::ScreenRow(fp.Plat.con, row) == std::string(dos::kScreenCols, kSentinel),
            "EditField draws only on its own row");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ByteReader in = fuzzing::ReadBytes(data, size);
  Call call = TakeCall(in);
  Edited edited = RunEditField(call);
  Require(edited.Text.find(Placeholder) == std::string::npos,
          "the edited text holds no placeholder");
  Require(static_cast<int>(edited.Text.size()) <= call.FieldLength,
          "the edited text is at most FieldLength characters");

  // Where the field fits on its row, EditField is exactly the key-at-a-time editor.
  int first = call.Column + static_cast<int>(call.Prompt.size());
  if (first + call.FieldLength > dos::kScreenCols) return 0;
  FieldState st = DriveByKeys(call, call.FieldLength);
  Require(edited.Text == FieldText(st) && edited.Escaped == st.Escaped &&
              static_cast<uint8_t>(edited.PendingKey) == st.PendingKey,
          "EditField ends as its keys one at a time end");
  return 0;
}
