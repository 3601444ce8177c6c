// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/field_editor.h"

#include <algorithm>

#include "widgets/char_class.h"
#include "widgets/screen_primitives.h"

namespace {

// Runs a one-line edit loop: EditField builds a FieldState, then redraws the field, places the
// cursor and passes one key at a time to HandleFieldKey until a handler sets Done. A key goes to
// the control or the extended handler, and whatever is still in Key afterwards is placed as a
// character. CursorPos counts from 1 and FieldBuffer from 0, hence the "- 1" at each access. The
// handlers keep the buffer's length fixed and the cursor no further right than the first
// Placeholder, so the text never gets a gap.
bool OnPlaceholderOrPast(const FieldState& st) {
  // After a full field the index would hit the string's terminating null, which is no Placeholder,
  // so the length test has to catch that position.
  return st.CursorPos > st.FieldLength || st.FieldBuffer[st.CursorPos - 1] == Placeholder;
}

int FirstPlaceholder(const FieldState& st) {
  size_t at = st.FieldBuffer.find(Placeholder);
  // With "ab" in a field of five, find gives 2 and the result is 3, the first free position; a
  // full field gives the position after its end.
  return at == std::string::npos ? st.FieldLength + 1 : static_cast<int>(at) + 1;
}

// Removes the character at 1-based position `pos`; the buffer keeps its length.
void DeleteAt(FieldState& st, int pos) {
  // Needs pos in 1..FieldLength: at FieldLength + 1 nothing would be erased and the push_back
  // would make the buffer one too long.
  st.FieldBuffer.erase(pos - 1, 1);
  st.FieldBuffer.push_back(Placeholder);
}

void EndEditing(FieldState& st, bool escaped, uint8_t pending) {
  st.Escaped = escaped;
  st.PendingKey = pending;
  st.Done = true;
}

void Backspace(dos::Console& con, FieldState& st) {
  if (st.CursorPos == 1) {
    dos::Beep(con);
    return;
  }
  // Stepping left first makes the character before the cursor the one deleted, and brings a cursor
  // standing after a full field back into the buffer.
  --st.CursorPos;
  DeleteAt(st, st.CursorPos);
}

void EraseToEnd(FieldState& st) {
  // The cursor stays put and ends up on the first Placeholder; after a full field the loop does
  // not run.
  for (int i = st.CursorPos; i <= st.FieldLength; ++i) st.FieldBuffer[i - 1] = Placeholder;
}

void FilterChar(dos::Console& con, FieldState& st) {
  if (CharInClass(st.CharClass, st.Key)) return;
  dos::Beep(con);
  st.Key = 0;
}

void HandleControlKey(dos::Console& con, FieldState& st) {
  switch (st.Key) {
    case dos::kKeyBackspace:
      Backspace(con, st);
      break;
    case dos::kKeyEnter:
      EndEditing(st, false, 0);
      break;
    case dos::kKeyEsc:
      EndEditing(st, true, 0);
      break;
    case dos::kKeyCtrlQ:
      EraseToEnd(st);
      break;
    case dos::kKeyTab:
      EndEditing(st, false, dos::kKeyTab);
      break;
    default:
      FilterChar(con, st);
      // Returns without clearing Key, so a character that passed the filter reaches PlaceChar; a
      // refused one was already set to 0.
      return;
  }
  st.Key = 0;
}

void MoveLeft(dos::Console& con, FieldState& st) {
  if (st.CursorPos == 1) {
    dos::Beep(con);
  } else {
    --st.CursorPos;
  }
}

void MoveRight(dos::Console& con, FieldState& st) {
  // Stopping at the first Placeholder keeps a later overwrite from leaving free positions inside
  // the text.
  if (OnPlaceholderOrPast(st)) {
    dos::Beep(con);
  } else {
    ++st.CursorPos;
  }
}

void DeleteUnderCursor(dos::Console& con, FieldState& st) {
  if (OnPlaceholderOrPast(st)) {
    dos::Beep(con);
  } else {
    DeleteAt(st, st.CursorPos);
  }
}

void HandleExtendedKey(dos::Console& con, FieldState& st) {
  // Read before anything is decided, so that even an unknown key's scan code is used up and not
  // taken for a typed character next time.
  uint8_t scan = dos::ReadKey(con);
  st.Key = 0;
  switch (scan) {
    case dos::kScanIns:
      st.InsertMode = !st.InsertMode;
      break;
    case dos::kScanUp:
    case dos::kScanDown:
    case dos::kScanShiftTab:
      EndEditing(st, false, scan);
      break;
    case dos::kScanLeft:
      MoveLeft(con, st);
      break;
    case dos::kScanRight:
      MoveRight(con, st);
      break;
    case dos::kScanHome:
      st.CursorPos = 1;
      break;
    case dos::kScanEnd:
      st.CursorPos = FirstPlaceholder(st);
      break;
    case dos::kScanDel:
      DeleteUnderCursor(con, st);
      break;
    default:
      dos::Beep(con);
  }
}

// A character that passed the class: written over or inserted at the cursor if there is room.
void PlaceChar(dos::Console& con, FieldState& st) {
  // This also covers a field of length 0, where the cursor is at 1, so back() below is never
  // called on an empty buffer.
  if (st.CursorPos > st.FieldLength) {
    dos::Beep(con);
  } else if (!st.InsertMode) {
    st.FieldBuffer[st.CursorPos - 1] = static_cast<char>(st.Key);
    ++st.CursorPos;
  } else if (st.FieldBuffer.back() != Placeholder) {
    dos::Beep(con);
  } else {
    // The last position is known to be free here, so pop_back drops a Placeholder and no text: in
    // a field of four, "ab" with X typed at position 2 becomes "aXb" and one Placeholder.
    st.FieldBuffer.insert(st.FieldBuffer.begin() + (st.CursorPos - 1), static_cast<char>(st.Key));
    st.FieldBuffer.pop_back();
    ++st.CursorPos;
  }
  st.Key = 0;
}

// The field's length as shown from column `first`: the column after a full field, where the
// cursor then stands, must still be on the row.
int FitOnRow(int first, int FieldLength) {
  // On an 80-column row, first = 73 allows 7 characters in columns 73..79 and leaves column 80 for
  // the cursor; a prompt reaching the edge gives 0.
  return std::max(0, std::min(FieldLength, dos::kScreenCols - first));
}

uint8_t NextKey(dos::Console& con, char& PendingKey) {
  if (PendingKey == 0) return dos::ReadKey(con);
  uint8_t key = static_cast<uint8_t>(PendingKey);
  // Cleared so that the key is used once and later passes read the console.
  PendingKey = 0;
  return key;
}

}  // namespace

FieldState StartFieldState(const std::string& Text, int FieldLength, int CharClass, char EditMode) {
  FieldState st;
  st.FieldLength = std::clamp(FieldLength, 0, kMaxFieldLength);
  st.CharClass = CharClass;
  st.InsertMode = EditMode == 'I' || EditMode == 'i';
  std::string text = Text.substr(0, Text.find(Placeholder));
  // Must come before the padding, whose unsigned count would wrap around for a text longer than
  // the field.
  if (static_cast<int>(text.size()) > st.FieldLength) text.resize(st.FieldLength);
  st.FieldBuffer = text + std::string(st.FieldLength - text.size(), Placeholder);
  return st;
}

void HandleFieldKey(dos::Console& con, FieldState& st, uint8_t key) {
  st.Key = key;
  if (st.Key != 0) {
    HandleControlKey(con, st);
  } else {
    HandleExtendedKey(con, st);
  }
  // Tested afresh because the handlers change Key; extended keys always arrive here as 0.
  if (st.Key != 0) PlaceChar(con, st);
}

std::string FieldText(const FieldState& st) {
  return st.FieldBuffer.substr(0, st.FieldBuffer.find(Placeholder));
}

void EditField(dos::Console& con, int Row, int Column, int PromptColor, int PromptBackground,
               const std::string& Prompt, int FieldColor, int FieldBackground, int CharClass,
               int FieldLength, char EditMode, char& PendingKey, std::string& Text, bool& Escaped) {
  Column = std::max(Column, 1);
  int first = Column + static_cast<int>(std::min<size_t>(Prompt.size(), dos::kScreenCols));
  FieldState st = StartFieldState(Text, FitOnRow(first, FieldLength), CharClass, EditMode);
  dos::SetForeground(con, PromptColor);
  dos::SetBackground(con, PromptBackground);
  WriteAt(con, Column, Row, Prompt);
  dos::SetForeground(con, FieldColor);
  dos::SetBackground(con, FieldBackground);
  while (!st.Done) {
    // The whole buffer is written on each pass, so deleted characters are overwritten by
    // placeholders, and the cursor shape follows a change of mode by Ins.
    WriteAt(con, first, Row, st.FieldBuffer);
    if (st.InsertMode) {
      NormalCursor(con);
    } else {
      BlockCursor(con);
    }
    dos::MoveCursor(con, first + st.CursorPos - 1, Row);
    HandleFieldKey(con, st, NextKey(con, PendingKey));
  }
  Text = FieldText(st);
  Escaped = st.Escaped;
  PendingKey = static_cast<char>(st.PendingKey);
}
