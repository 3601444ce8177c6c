// SPDX-License-Identifier: GPL-3.0-or-later
// "torviks run" to a PDF port: every layout on every printer gives the document the menu's
// Process disk gives; a box of twenty floppy images gives twenty tags in one document, and an
// image that is no disk among them is named while the others are written.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "dos/dos_config.h"
#include "printer/pdf/pdf_pages.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/run_command.h"
#include "shell/run_options.h"
#include "support/command_output.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::CommandOutput;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TestPlatform;

// Reads until end of file or a read error. A file that cannot be opened gives an empty string and
// no failure, so callers that compare contents must first check that there are any.
std::string ReadHost(const std::string& path) {
  std::string text;
  dos::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char buf[4096];
  for (ssize_t n; fd.IsOpen() && (n = read(fd.get(), buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

// The document's own time of making is the one part of it that two runs cannot share.
std::string WithoutMakingTime(const std::string& pdf) {
  // The value is matched up to the first closing parenthesis and the key is put back through $1,
  // so "/ModDate (D:1992)" becomes "/ModDate ()" and the rest of the bytes stay as they are.
  return std::regex_replace(pdf, std::regex("/(CreationDate|ModDate) \\([^)]*\\)"), "/$1 ()");
}

// A failed ASSERT here ends only this helper: the test is marked as failed, but the caller goes
// on.
void Map(TestPlatform& tp, const std::string& lines) {
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, lines, tp.Root.Path(), error)) << error;
}

struct RunResult {
  int Status = -1;
  std::string Err;
};

// `args` run as "torviks run" runs them, from the folder `base`.
RunResult CommandRun(const std::vector<std::string>& args, const std::string& base) {
  // Each call builds its own platform, so no port, drive or setting carries over from an earlier
  // run or from MenuPdf.
  TestPlatform tp;
  tp.Plat.dos.RenderPdf = dos::RenderPdf;
  RunOptions opts;
  std::string why;
  RunResult r;
  EXPECT_TRUE(ReadRunOptions(args, opts, why)) << why;
  RunIo io;
  io.BaseDir = base;
  std::string errPath = tp.ProgramDir / "stderr";
  dos::UniqueFd err(open(errPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  io.Err = err.get();
  r.Status = RunCommand(tp.Plat, opts, io);
  // ReadHost opens the file anew and so reads from its start, whatever the position of the
  // descriptor the run wrote through, which stays open until this function returns.
  r.Err = ReadHost(errPath);
  return r;
}

std::string MenuPdf(const std::string& img, char layout, char printer, const std::string& pdf) {
  TestPlatform tp;
  tp.Plat.dos.RenderPdf = dos::RenderPdf;
  Map(tp, "A: = " + img + "\nLPT1 = pdf:" + pdf + "\n");
  Program prog(tp.Plat);
  prog.Set.ListingType = layout;
  prog.Set.Destination = printer;
  prog.Set.PortName = "LPT1";
  prog.Set.StartPath = "A:";
  // The keys must be queued before ProcessDisk asks for them. They are the same two comments the
  // command run is given with --comment, otherwise the tag documents would differ.
  if (IsTagLayout(layout)) tp.Keys.Type("first\rsecond\r");
  ProcessDisk(prog);
  return ReadHost(pdf);
}

TEST(RunCommandPdf, EveryLayoutOnEveryPrinterDrawsTheMenusDocument) {
  TempDir work;
  for (int i = 0; i < 70; ++i) work.WriteFile("disk/F" + std::to_string(i) + ".DAT", "x");
  std::string img = work / "disk.img";
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "PDFDISK", img, "1440"}));
  ASSERT_TRUE(RunTool({"mcopy", "-s", "-i", img, work / "disk", "::/"}));
  const char* printers[] = {"fx", "lq", "hp"};
  for (char layout = 'A'; layout <= 'G'; ++layout) {
    for (int p = 0; p < 3; ++p) {
      std::string name = std::string(1, layout) + printers[p];
      // The index pairs the two ways of naming a printer: p = 1 is 'B' in the menu and "lq" on the
      // command line.
      std::string menu = MenuPdf(img, layout, static_cast<char>('A' + p), work / (name + "-menu.pdf"));
      RunResult run = CommandRun({"--type", std::string(1, layout), "--destination", printers[p],
                                  "--port", "pdf:" + name + "-run.pdf", "--comment", "first",
                                  "--comment", "second", img},
                                 work.Path());
      SCOPED_TRACE(name);
      EXPECT_EQ(run.Status, kRunDone) << run.Err;
      // Without this check, two documents that were both missing would read as empty strings and
      // compare equal.
      ASSERT_EQ(menu.rfind("%PDF-", 0), 0u);
      EXPECT_EQ(WithoutMakingTime(ReadHost(work / (name + "-run.pdf"))), WithoutMakingTime(menu));
    }
  }
}

// Twenty floppies BOX01..BOX20 in "box", the one numbered `noDisk` (when given) random bytes.
void MakeBox(const TempDir& work, int noDisk) {
  // Numbers start at 1, so a noDisk of 0 matches none and all twenty are formatted.
  work.MakeDir("box");
  for (int n = 1; n <= 20; ++n) {
    // The leading zero makes the order of the names the order of the numbers: disk02 sorts before
    // disk10.
    std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    std::string img = work / ("box/disk" + number + ".img");
    if (n == noDisk) {
      std::string bytes(737280, '\0');
      // The bytes come from a formula, so every run gets the same image: it begins 0, 221, 187.
      // Its 737280 bytes are the 720 blocks of 1024 that the real floppies have.
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919u) >> 3);
      work.WriteFile("box/disk" + number + ".img", bytes);
    } else {
      ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "BOX" + number, img, "720"}));
    }
  }
}

// The volume labels the tags of a document show, in order.
std::vector<std::string> TagLabels(const std::string& pdf) {
  std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
  std::vector<std::string> labels;
  std::smatch m;
  // Each search resumes where the last match ended. Repeated labels are kept, so a tag printed
  // twice raises the count.
  for (auto at = text.cbegin(); std::regex_search(at, text.cend(), m, std::regex("BOX[0-9]+"));
       at = m.suffix().first) {
    labels.push_back(m.str());
  }
  return labels;
}

TEST(RunCommandPdf, ABoxOfTwentyImagesGivesTwentyTagsInOneDocument) {
  TempDir work;
  MakeBox(work, 0);
  // No shell expands the pattern here; it reaches the program as written.
  RunResult r = CommandRun({"--type", "tag", "--destination", "lq", "--port", "pdf:box7.pdf",
                            "--comment", "Box 7", work / "box/*.img"},
                           work.Path());
  EXPECT_EQ(r.Status, kRunDone) << r.Err;
  EXPECT_EQ(r.Err, "");
  std::vector<std::string> labels = TagLabels(work / "box7.pdf");
  // This has to stop the test on a wrong count, because front() and back() need a list that is not
  // empty.
  ASSERT_EQ(labels.size(), 20u);
  EXPECT_EQ(labels.front(), "BOX01");
  EXPECT_EQ(labels.back(), "BOX20");
}

TEST(RunCommandPdf, AnImageThatIsNoDiskIsNamedAndTheOtherNineteenAreWritten) {
  TempDir work;
  MakeBox(work, 7);
  RunResult r = CommandRun({"--type", "tag", "--destination", "lq", "--port", "pdf:box7.pdf",
                            work / "box/*.img"},
                           work.Path());
  EXPECT_EQ(r.Status, kRunDiskUnread);
  // Comparing the whole text also shows that none of the other nineteen images was complained
  // about.
  EXPECT_EQ(r.Err, "torviks: " + work / "box/disk07.img" + ": not a FAT or ISO 9660 image\n");
  std::vector<std::string> labels = TagLabels(work / "box7.pdf");
  EXPECT_EQ(labels.size(), 19u);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "BOX07"), 0);
}

}  // namespace
