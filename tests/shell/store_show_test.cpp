// SPDX-License-Identifier: GPL-3.0-or-later
// torviks show writes a recorded disk's catalogue byte for byte as the live run of that
// generation wrote it, in every layout.
#include <fcntl.h>

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "shell/run_command.h"
#include "shell/run_options.h"
#include "shell/store_commands.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// Records a sample floppy, runs the program on it in layouts A to G, then has RunShowCommand write
// the same layouts from the catalogue and compares the two sets of files. Both sides take their
// options from here, so layout, comments and destination agree; the live run adds --path, the show
// puts the disk's label in front. A second test checks that a generation left by an ordinary run
// is refused.
std::vector<std::string> OptionsFor(char type, const std::string& port) {
  return {"--type", std::string(1, type), "--destination", "file",      "--port",     port,
          "-q",     "--comment",          "first line",    "--comment", "second line"};
}

TEST(StoreShow, EveryLayoutOfARecordedDiskIsTheLiveRunsByteForByte) {
  TestPlatform tp;
  TempDir work, data;
  std::string img = work / "floppy.img";
  testing_support::MakeSampleFloppy(work, img);
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "A: = " + img + "\n", "/", error)) << error;
  // The path has to be set before the add, and the add has to come before CatalogueOff, which
  // would refuse it.
  tp.Plat.dos.CataloguePath = data / "catalogue.db";
  std::ostringstream out, err;
  ASSERT_EQ(RunStoreCommand(tp.Plat.dos, "add", {"A:"}, out, err), 0) << err.str();
  tp.Plat.dos.CatalogueOff = true;  // the live runs below are not recorded
  RunIo io;
  io.Out = io.Err = open((work / "messages.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(io.Out, 0);
  io.BaseDir = work.Path();
  // One slot per layout, indexed by type - 'A': A goes to 0 and G to 6.
  std::string live[7];
  for (char type = 'A'; type <= 'G'; ++type) {
    RunOptions opts;
    std::vector<std::string> args = OptionsFor(type, "Z:\\LIVE.TXT");
    args.insert(args.end(), {"--path", "A:"});
    ASSERT_TRUE(ReadRunOptions(args, opts, error)) << error;
    ASSERT_EQ(RunCommand(tp.Plat, opts, io), kRunDone) << type;
    // Z: is the program folder, so Z:\LIVE.TXT is read back from ProgramDir.
    live[type - 'A'] = tp.ProgramDir.ReadFile("LIVE.TXT");
  }
  // Shown later, when the clock says otherwise: the header's date is the recorded run's.
  tp.Plat.dos.FixedClock = dos::DosDateTime{1999, 12, 31, 23, 59, 58};
  for (char type = 'A'; type <= 'G'; ++type) {
    std::vector<std::string> args = OptionsFor(type, "Z:\\SHOWN.TXT");
    args.insert(args.begin(), "MY FLOPPY");
    ASSERT_EQ(RunShowCommand(tp.Plat, args, io, out, err), kRunDone) << type << err.str();
    std::string shown = tp.ProgramDir.ReadFile("SHOWN.TXT");
    EXPECT_EQ(shown, live[type - 'A']) << type;
    // Layouts F and G are exempt from the header check only; their bytes have been compared above
    // like the others.
    if (type != 'F' && type != 'G') {
      EXPECT_NE(shown.find("Sun Jan 05, 1992  03:07Pm"), std::string::npos) << type;
    }
  }
  close(io.Out);
}

TEST(StoreShow, AGenerationARunRecordedIsNotShownAsAWholeDisk) {
  TestPlatform tp;
  TempDir data;
  tp.Root.WriteFile("W/A.TXT", "a");
  // CatalogueOff stays unset here, so the run below records what it listed. That generation is the
  // one disk 1 then offers, and show declines it with status 1.
  tp.Plat.dos.CataloguePath = data / "catalogue.db";
  RunIo io;
  io.Out = io.Err = open((data / "messages.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(io.Out, 0);
  RunOptions opts;
  std::string error;
  ASSERT_TRUE(ReadRunOptions({"--destination", "file", "--port", "Z:\\RUN.TXT", "-q"}, opts, error))
      << error;
  ASSERT_EQ(RunCommand(tp.Plat, opts, io), kRunDone);
  std::ostringstream out, err;
  EXPECT_EQ(
      RunShowCommand(tp.Plat, {"1", "--destination", "file", "--port", "Z:\\S.TXT"}, io, out, err),
      1);
  EXPECT_EQ(err.str(),
            "torviks: that generation holds what a run from C: in layout A listed; torviks add "
            "records a whole disk to show\n");
  // Arguments that cannot be understood, such as a generation that is no number, give 2 instead of
  // the 1 for a refused generation.
  EXPECT_EQ(RunShowCommand(tp.Plat, {"--generation", "x"}, io, out, err), 2);
  close(io.Out);
}

}  // namespace
