// SPDX-License-Identifier: GPL-3.0-or-later
// The single-line field editor: a prompt, then a fixed-length field whose free positions show
// a placeholder, edited in insert or overwrite mode; typed characters pass a character class.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"

// Marks every free position of the field, on the screen and in the buffer; it cannot be typed.
constexpr char Placeholder = '\xB0';
// The longest field, as long as the program's longest text.
constexpr int kMaxFieldLength = 255;

// The working state of one EditField call.
struct FieldState {
  std::string FieldBuffer;  // exactly FieldLength characters: the text without gaps, then
                            // Placeholder up to the end
  int FieldLength = 0;      // 0..kMaxFieldLength
  int CursorPos = 1;        // 1..FieldLength+1, never right of the first Placeholder
  bool InsertMode = false;
  int CharClass = 10;      // as CharInClass takes it
  uint8_t Key = 0;         // the key being handled; 0 once a handler has dealt with it
  uint8_t PendingKey = 0;  // the key that ended editing when it was Tab, Shift-Tab, Up or Down
  bool Escaped = false;    // editing ended with Esc
  bool Done = false;       // an ending key was handled
};

// The state at the start of editing: the first FieldLength characters of Text (cut before any
// Placeholder in it), the cursor on position 1, insert mode for an EditMode of 'I' or 'i'.
// FieldLength is held to 0..kMaxFieldLength.
FieldState StartFieldState(const std::string& Text, int FieldLength, int CharClass, char EditMode);

// Acts on one key as read from the console: a character code, or 0 for an extended key whose
// scan code the console gives on its next read. Keys that cannot act beep and change nothing.
void HandleFieldKey(dos::Console& con, FieldState& st, uint8_t key);

// The edited text: the buffer up to its first Placeholder.
std::string FieldText(const FieldState& st);

// Writes Prompt at Column, Row and edits Text in the field that follows it, until Enter, Esc,
// Tab, Shift-Tab, Up or Down. A PendingKey other than 0 is taken as the first key. On return
// Text holds the field's text (after Esc too), Escaped tells Esc, and PendingKey holds the
// ending key when it was Tab (09h), Shift-Tab (0Fh), Up (48h) or Down (50h), else 0. The field
// is shortened so that it and the cursor after it stay left of column 80 on the screen.
void EditField(dos::Console& con, int Row, int Column, int PromptColor, int PromptBackground,
               const std::string& Prompt, int FieldColor, int FieldBackground, int CharClass,
               int FieldLength, char EditMode, char& PendingKey, std::string& Text, bool& Escaped);
