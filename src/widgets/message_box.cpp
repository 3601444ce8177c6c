// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/message_box.h"

#include "widgets/screen_primitives.h"

namespace {

constexpr int kLeft = 5;
constexpr int kTop = 20;
constexpr int kInner = 2 + kMessageWidth;  // columns between the borders
constexpr int kLightRed = 12;
constexpr int kWhite = 15;
const char kPressEnter[] = "  Press <ENTER> to continue.";
const char kCut[] = "...";

std::string Border(char left, char right) {
  return std::string(1, left) + std::string(kInner, '\xCD') + right;
}

std::string FramedRow(const std::string& inside) {
  std::string row = "\xBA" + inside;
  if (static_cast<int>(inside.size()) < kInner) row.append(kInner - inside.size(), ' ');
  return row + "\xBA";
}

// The text as the message row shows it: Text itself when it fits, else "..." and its end. The
// end is what matters: the messages close with what went wrong (" is an invalid path!") after
// the path that failed, and a path's last directories tell more than its drive.
std::string MessageRowText(const std::string& Text) {
  if (static_cast<int>(Text.size()) <= kMessageWidth) return Text;
  size_t keep = kMessageWidth - (sizeof kCut - 1);
  return kCut + Text.substr(Text.size() - keep);
}

}  // namespace

void MessageBox(dos::Console& con, const std::string& Text) {
  dos::SetForeground(con, kLightRed);
  WriteAt(con, kLeft, kTop, Border('\xC9', '\xBB'));
  WriteAt(con, kLeft, kTop + 1, FramedRow("  " + MessageRowText(Text)));
  WriteAt(con, kLeft, kTop + 2, FramedRow(kPressEnter));
  WriteAt(con, kLeft, kTop + 3, Border('\xC8', '\xBC'));
  WaitForEnter(con);
  dos::SetForeground(con, kWhite);
  ClearFromRow(con, kTop);
}
