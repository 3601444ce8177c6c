// SPDX-License-Identifier: GPL-3.0-or-later
// "torviks run" beside the menu's Process disk: every layout on every destination gives the
// same bytes both ways; a box of images, one of them no disk; the exit statuses of a run.
#include "shell/run_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "dos/dos_config.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/run_options.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TestPlatform;

const char kFirst[] = "Box 7, side A";
const char kSecond[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // the 40 a field holds

// A floppy image "RUNDISK" with a README and a directory of 70 files, enough for page breaks
// in every printer layout; an image's free space does not change between two runs.
std::string MakeDiskImage(const TempDir& work) {
  work.WriteFile("disk/README.TXT", "hello");
  work.SetTime("disk/README.TXT", 1991, 4, 9, 17, 30);
  // Sizes rise by 37 bytes from an empty F0.DAT to 2553 bytes for F69.DAT, so the rows differ in
  // size as well as name.
  for (int i = 0; i < 70; ++i) {
    std::string name = "disk/SUB/F" + std::to_string(i) + ".DAT";
    work.WriteFile(name, std::string(static_cast<size_t>(i * 37), 'x'));
    // The remainders keep each date valid: the day stays within 28, which every month has. F69.DAT
    // gets month 10, day 14, 21:09.
    work.SetTime(name, 1990, 1 + i % 12, 1 + i % 28, i % 24, i % 60);
  }
  std::string img = work / "disk.img";
  // With -C mkfs.fat creates the image itself, its size given in units of 1024 bytes. EXPECT is
  // used because ASSERT cannot return from a function that has a result.
  EXPECT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "RUNDISK", img, "1440"}));
  // -s copies SUB with its files and -m keeps the times set above, which would otherwise become
  // the time of the copy.
  EXPECT_TRUE(RunTool({"mcopy", "-s", "-m", "-i", img, work / "disk/README.TXT",
                       work / "disk/SUB", "::/"}));
  return img;
}

void Map(TestPlatform& tp, const std::string& lines) {
  std::string error;
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, lines, tp.Root.Path(), error)) << error;
}

// A host file's bytes; "" when it is not there.
std::string ReadHost(const std::string& path) {
  std::string text;
  dos::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char buf[4096];
  // A failed open skips the loop and gives "", which CommandRun relies on when it reads outputs
  // that a run did not create. End of file and a read error both end the loop.
  for (ssize_t n; fd.IsOpen() && (n = read(fd.get(), buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

// One destination of the table: how the menu is set for it and what the run is given.
struct Destination {
  char Letter;
  const char* Word;  // --destination
  bool Stdout;       // the run writes to standard output what the menu writes to a new file
};
const Destination kDestinations[] = {
    {'E', "file", false}, {'D', "screen", true}, {'A', "fx", false},
    {'B', "lq", false},   {'C', "hp", false},
};

// The menu's Process disk with the disk image in A:; the bytes its output received.
std::string MenuRun(const std::string& img, char layout, const Destination& d) {
  TestPlatform tp;
  // The screen row also goes through the menu as a text file, since its bytes can then be read
  // back and compared with the run's standard output.
  bool toFile = d.Letter == 'E' || d.Stdout;
  tp.Root.WriteFile("lpt1.bin", "");
  Map(tp, "A: = " + img + "\nLPT1 = " + tp.Root / "lpt1.bin" + "\n");
  Program prog(tp.Plat);
  prog.Set.ListingType = layout;
  prog.Set.Destination = toFile ? 'E' : d.Letter;
  prog.Set.PortName = toFile ? "C:\\CAT.TXT" : "LPT1";
  prog.Set.ToTextFile = toFile;
  prog.Set.StartPath = "A:";
  // Only the tag layouts ask for comments; with any other layout these keys would stay queued and
  // fail the KeysLeft check below.
  if (IsTagLayout(layout)) tp.Keys.Type(std::string(kFirst) + "\r" + kSecond + "\r");
  ProcessDisk(prog);
  EXPECT_EQ(tp.Keys.KeysLeft(), 0u);
  return ReadHost(tp.Root / (toFile ? "CAT.TXT" : "lpt1.bin"));
}

struct RunResult {
  int Status = -1;
  std::string Output, Err;
};

// `args` read as "torviks run" reads them and run on a fresh platform whose current folder is
// its C:; standard output and error are files.
RunResult CommandRun(const std::vector<std::string>& args, const std::string& dosmap = "") {
  TestPlatform tp;
  if (!dosmap.empty()) Map(tp, dosmap);
  RunOptions opts;
  std::string why;
  RunResult r;
  // Refused arguments end here with the reason in Err, before RunCommand is called.
  if (!ReadRunOptions(args, opts, why)) {
    r.Status = kRunBadUsage;
    r.Err = why;
    return r;
  }
  RunIo io;
  // A relative port name such as "port.bin" is resolved against this folder, which is why the
  // output is read back from Root below.
  io.BaseDir = tp.Root.Path();
  dos::UniqueFd out(open((tp.ProgramDir / "stdout").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  dos::UniqueFd err(open((tp.ProgramDir / "stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  io.Out = out.get();
  io.Err = err.get();
  r.Status = RunCommand(tp.Plat, opts, io);
  // Each run has one destination, and files that are not there read as "", so the sum is that
  // destination's bytes. Output that strayed into a second place would lengthen it and break the
  // comparison.
  r.Output = ReadHost(tp.ProgramDir / "stdout") + ReadHost(tp.Root / "CAT.TXT") +
             ReadHost(tp.Root / "port.bin");
  r.Err = ReadHost(tp.ProgramDir / "stderr");
  return r;
}

// Seven layouts on five destinations give 35 pairs. Each side of a pair gets a fresh platform, so
// no output or setting carries over from the run before; only the disk image is shared.
TEST(RunCommand, EveryLayoutOnEveryDestinationWritesWhatTheMenuWrites) {
  TempDir work;
  std::string img = MakeDiskImage(work);
  for (char layout = 'A'; layout <= 'G'; ++layout) {
    for (const Destination& d : kDestinations) {
      std::vector<std::string> args = {"--type", std::string(1, layout), "--destination", d.Word,
                                       "--comment", kFirst, "--comment", kSecond, img};
      // The screen takes no --port, so the option is added just for the text file and the
      // printers.
      if (d.Letter == 'E') args.insert(args.begin(), {"--port", "C:\\CAT.TXT"});
      if (IsPrinterDestination(d.Letter)) args.insert(args.begin(), {"--port", "port.bin"});
      RunResult run = CommandRun(args);
      std::string menu = MenuRun(img, layout, d);
      SCOPED_TRACE(std::string("layout ") + layout + ", " + d.Word);
      EXPECT_EQ(run.Status, kRunDone) << run.Err;
      EXPECT_EQ(run.Err, "");
      // Two empty outputs would be equal too, so the menu's must hold something first.
      EXPECT_GT(menu.size(), 40u);
      EXPECT_EQ(run.Output, menu);
    }
  }
}

TEST(RunCommand, ASeriesGivesEveryImageAndNamesTheOneThatIsNoDisk) {
  TempDir work;
  for (int n = 1; n <= 4; ++n) {
    std::string img = work / ("box/disk" + std::to_string(n) + ".img");
    work.MakeDir("box");
    if (n == 3) {
      // 1474560 is 1440 times 1024, the size of a 1.44 MB floppy, so the content and not the
      // length makes this file no disk.
      work.WriteFile("box/disk3.img", std::string(1474560, 'R'));
    } else {
      ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "BOX" + std::to_string(n), img, "720"}));
    }
  }
  // Without a source, the series drive of DOSMAP.INI steps through its images.
  RunResult r = CommandRun({"--type", "tag", "--destination", "file", "--port", "C:\\CAT.TXT",
                            "--path", "B:", "--comment", "one"},
                           "B: = " + work / "box/disk*.img" + "\n");
  EXPECT_EQ(r.Status, kRunDiskUnread);
  EXPECT_EQ(r.Err, "torviks: " + work / "box/disk3.img" + ": not a FAT or ISO 9660 image\n");
  std::vector<std::string> labels;
  // A label is "BOX" and one digit, so each find resumes 4 characters on. BOX4 in the result shows
  // that the series went on after the third image failed.
  for (size_t at = 0; (at = r.Output.find("BOX", at)) != std::string::npos; at += 4) {
    labels.push_back(r.Output.substr(at, 4));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"BOX1", "BOX2", "BOX4"}));
}

TEST(RunCommand, CommentsComeFromTheirLineOfTheFileByImageNameOrLabel) {
  TempDir work;
  work.MakeDir("box");
  for (int n = 1; n <= 3; ++n) {
    std::string img = work / ("box/d" + std::to_string(n) + ".img");
    ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "LBL" + std::to_string(n), img, "720"}));
  }
  // The first row matches by image name, has a comma inside quotes and ends in CR LF; the second
  // matches label LBL2 despite its lower case and ends in LF alone. The third image has no row and
  // falls back to --comment.
  work.WriteFile("c.csv", "d1.img,first one,\"second, quoted\"\r\nlbl2,by label,x\n");
  RunResult r = CommandRun({"--type", "G", "--destination", "file", "--port", "C:\\CAT.TXT",
                            "--comments", work / "c.csv", "--comment", "other", work / "box/*.img"});
  ASSERT_EQ(r.Status, kRunDone) << r.Err;
  for (const char* line : {"LBL1\r\n\r\nfirst one\r\nsecond, quoted\r\n",
                           "LBL2\r\n\r\nby label\r\nx\r\n", "LBL3\r\n\r\nother\r\n\r\n"}) {
    EXPECT_NE(r.Output.find(line), std::string::npos) << line;
  }
}

TEST(RunCommand, AnOutputThatCannotBeOpenedWritesNothing) {
  TempDir work;
  std::string img = MakeDiskImage(work);
  // Each port lies in a folder that does not exist: on a DOS drive, on the host and behind "pdf:".
  // Element 3 is the port itself, used in the failure message.
  const std::vector<std::string> ports[] = {
      {"--destination", "file", "--port", "C:\\NO\\SUCH\\CAT.TXT"},
      {"--destination", "fx", "--port", "no/such/folder/port.bin"},
      {"--destination", "lq", "--port", "pdf:no/such/folder/tags.pdf"},
  };
  for (const std::vector<std::string>& port : ports) {
    std::vector<std::string> args = port;
    args.push_back(img);
    RunResult r = CommandRun(args);
    EXPECT_EQ(r.Status, kRunOutputRefused) << port[3];
    EXPECT_EQ(r.Output, "");
    EXPECT_NE(r.Err.find("the output cannot be opened"), std::string::npos) << r.Err;
  }
}

TEST(RunOptions, BadUsageIsRefusedWithItsReason) {
  struct Case {
    std::vector<std::string> Args;
    const char* Why;
  };
  // A lone --port is refused because the destination defaults to the screen. Args must not be
  // empty, as its first element labels a failure.
  const Case cases[] = {
      {{"--type", "H"}, "--type \"H\" is none of"},
      {{"--sort"}, "--sort needs a value"},
      {{"--destination", "file"}, "a text file needs --port"},
      {{"--port", "LPT1"}, "--port is for a printer or a text file"},
      {{"--comment", "a", "--comment", "b", "--comment", "c"}, "--comment at most twice"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--path", "\\DIR"}, "names no drive"},
  };
  for (const Case& c : cases) {
    RunOptions opts;
    std::string why;
    EXPECT_FALSE(ReadRunOptions(c.Args, opts, why)) << c.Args[0];
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
  }
}

TEST(RunOptions, ValuesAreTheListsWordsLettersOrShortWords) {
  struct Case {
    std::vector<std::string> Args;
    char Type, Destination, Sort;
    const char* Port;
    const char* PortValue;
    const char* Path;
  };
  // The first row gives the defaults. An image argument moves the path to A:, "pdf:box7.pdf"
  // becomes LPT1 with the text kept in PortValue, "com2" is raised to COM2, and "b:\" loses its
  // backslash but keeps its case.
  const Case cases[] = {
      {{}, 'A', 'D', 'A', "CON", "", "C:"},
      {{"--type", "tag", "--destination", "lq", "--port", "pdf:box7.pdf", "x.img"},
       'F', 'B', 'A', "LPT1", "pdf:box7.pdf", "A:"},
      {{"--type=directory TREE", "--destination", "Epson FX printer", "--port", "com2",
        "--sort", "size (decreasing)"},
       'E', 'A', 'G', "COM2", "", "C:"},
      {{"--type", "g", "--destination", "E", "--port", "D:\\CAT.TXT", "--sort", "newest",
        "--path", "b:\\"},
       'G', 'E', 'E', "D:\\CAT.TXT", "", "b:"},
  };
  for (const Case& c : cases) {
    RunOptions opts;
    std::string why;
    ASSERT_TRUE(ReadRunOptions(c.Args, opts, why)) << why;
    EXPECT_EQ(opts.Set.ListingType, c.Type);
    EXPECT_EQ(opts.Set.Destination, c.Destination);
    EXPECT_EQ(opts.Set.SortOption, c.Sort);
    EXPECT_EQ(opts.Set.PortName, c.Port);
    EXPECT_EQ(opts.PortValue, c.PortValue);
    EXPECT_EQ(opts.Set.StartPath, c.Path);
  }
}

}  // namespace
