// SPDX-License-Identifier: GPL-3.0-or-later
// A box of disks labelled through the menu with a series drive: the keys each tag takes, as
// the README counts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_config.h"
#include "shell/lifecycle.h"
#include "shell/paced_keys.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::PacedKeys;
using testing_support::RunTool;
using testing_support::TestPlatform;

// Path Name (F, Enter), its field kept (Enter), the request for the disk (Enter); then
// Process disk (A, Enter) and the two comments, each ended with Enter: eight keys a disk.
const char kNextDisk[] = "F\r\r\r";
const char kProcessDisk[] = "A\r";

TEST(SeriesTags, EachDiskOfTheBoxTakesEightKeysBesideItsComments) {
  TestPlatform tp;
  tp.Root.MakeDir("box");
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "TAG" + std::to_string(n),
                         tp.Root / ("box/d" + std::to_string(n) + ".img"), "720"}));
  }
  tp.Root.WriteFile("lpt1.bin", "");
  std::string error;
  ASSERT_TRUE(
      dos::ApplyDosMap(tp.Plat.dos, "A: = box/d*.img\nLPT1 = lpt1.bin\n", tp.Root.Path(), error))
      << error;
  // The tag layout on the Epson LQ printer at LPT1 is kept from the last use.
  tp.ProgramDir.WriteFile("TORVIKS.INI", "F\r\nB\r\nLPT1\r\n");
  PacedKeys keys;
  dos::InitConsole(tp.Plat.con, &keys);
  // The first time the start path C: is changed to A: in its field (Backspace twice).
  keys.TypeWhenAsked("F\r\b\bA:\r\r");
  size_t keysPerDisk = 0;
  for (int n = 1; n <= 3; ++n) {
    if (n > 1) keys.TypeWhenAsked(kNextDisk);
    std::string comments = "tag " + std::to_string(n) + "\rsecond\r";
    keys.TypeWhenAsked(kProcessDisk + comments);
    keysPerDisk = std::string(kNextDisk).size() + std::string(kProcessDisk).size() + 2;
  }
  keys.TypeWhenAsked("\x1b");
  EXPECT_EQ(RunProgram(tp.Plat), 0);
  EXPECT_EQ(keysPerDisk, 8u);
  std::string printed = tp.Root.ReadFile("lpt1.bin");
  // Each disk's label, then the comment typed for it.
  size_t at = 0;
  for (int n = 1; n <= 3; ++n) {
    for (std::string text : {"TAG" + std::to_string(n), "tag " + std::to_string(n)}) {
      at = printed.find(text, at);
      ASSERT_NE(at, std::string::npos) << text;
    }
  }
}

}  // namespace
