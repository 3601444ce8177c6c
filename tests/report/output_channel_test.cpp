// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/output_channel.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "report_fixture.h"
#include "support/permission_bits.h"

namespace {

using report_testing::Hex;
using report_testing::ReportFixture;
using report_testing::RowText;
using report_testing::StopOf;
using testing_support::PermissionBitsHold;

// Drives the report's output channel through opening, writing, page breaks and closing, with host
// files, device files and piped commands as targets. A test chooses a destination in the fixture,
// opens the channel, writes, closes it and then compares the bytes that arrived or the screen. A
// refusal while opening returns false after a message box, so those tests queue an Enter
// beforehand to dismiss it. A failure while writing or closing ends in a ProgramStop instead,
// which the test catches.
const char kFileMessage[] = "That file cannot be accessed!";
const char kPortMessage[] = "That printer/port is NOT currently available";

// Rows are numbered from 1 and searched one by one, so text that wraps onto a second row is not
// found.
bool Shows(const dos::ScreenModel& screen, const std::string& text) {
  for (int row = 1; row <= dos::kScreenRows; ++row) {
    if (RowText(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// True when the only key wait was a message box showing `text`.
bool ShowedMessage(const ReportFixture& f, const std::string& text) {
  // The count is tested first, so an empty list is never indexed.
  return f.Screen.ShownAtWaits.size() == 1 && Shows(f.Screen.ShownAtWaits[0], text);
}

// Carriage returns and line feeds are kept as they are. A file that cannot be opened reads as an
// empty string.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens the HP printer on LPT1 mapped to `target`. HP sends nothing while opening, so a port
// that fails is only found by the writes and the close that follow.
bool OpenHpPrinter(ReportFixture& f, const std::string& target) {
  f.Choose('C', 'A');
  f.MapLpt1(target);
  return OpenOutChannel(f.Rep);
}

void UseTextFile(ReportFixture& f, const std::string& dosPath) {
  // Choose sets PortName to LPT1 and clears ToTextFile, so it has to run before the two
  // assignments below.
  f.Choose('E', 'A');
  f.Set.PortName = dosPath;
  f.Set.ToTextFile = true;
}

TEST(OpenOutChannel, NewFileStartsWithOneEmptyLine) {
  ReportFixture f;
  UseTextFile(f, "C:\\OUT.TXT");
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  OutWrite(f.Rep, "Line");
  OutLineEnd(f.Rep);
  CloseOutChannel(f.Rep);
  dos::Resolved file;
  ASSERT_EQ(dos::ResolvePath(f.tp.Plat.dos, "C:\\OUT.TXT", true, file), 0);
  EXPECT_EQ(ReadHost(file.HostPath), "\r\nLine\r\n");
  EXPECT_TRUE(f.Screen.ShownAtWaits.empty());
}

// The old text ends at its first 1A byte: that byte and everything after it, such as " junk" in
// the last case, is dropped before the three empty lines are added. Without the cut, the new text
// would stand behind an end-of-file mark.
TEST(OpenOutChannel, ExistingFileGetsThreeEmptyLinesAfterItsText) {
  const struct {
    const char* Old;
    const char* Expected;
  } cases[] = {
      {"old\r\n", "old\r\n\r\n\r\n\r\nnew\r\n"},
      {"old\r\n\x1a", "old\r\n\r\n\r\n\r\nnew\r\n"},
      {"old\r\n\x1a\x1a junk", "old\r\n\r\n\r\n\r\nnew\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Old);
    ReportFixture f;
    f.tp.Root.WriteFile("CAT.TXT", c.Old);
    UseTextFile(f, "C:\\CAT.TXT");
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    OutWrite(f.Rep, "new");
    OutLineEnd(f.Rep);
    CloseOutChannel(f.Rep);
    EXPECT_EQ(f.tp.Root.ReadFile("CAT.TXT"), c.Expected);
  }
}

TEST(OpenOutChannel, ReadOnlyFileIsRefusedAndKeptAsItWas) {
  ReportFixture f;
  f.tp.Root.WriteFile("CAT.TXT", "old\r\n");
  chmod((f.tp.Root / "CAT.TXT").c_str(), 0444);
  UseTextFile(f, "C:\\CAT.TXT");
  f.Screen.Type("\r");
  {
    // Permission bits do not stop a privileged process, so where they have no effect the refusal
    // could not be seen and the test is skipped.
    PermissionBitsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
    uint8_t attr = 0;
    // The host mode 0444 must already show as the DOS read-only attribute before the open is
    // tried.
    EXPECT_EQ(dos::GetFileAttr(f.tp.Plat.dos, "C:\\CAT.TXT", attr), 0);
    EXPECT_NE(attr & dos::kAttrReadOnly, 0);
    EXPECT_FALSE(OpenOutChannel(f.Rep));
    EXPECT_TRUE(ShowedMessage(f, kFileMessage));
  }
  EXPECT_EQ(f.tp.Root.ReadFile("CAT.TXT"), "old\r\n");
}

TEST(OpenOutChannel, FileInMissingDirectoryIsRefused) {
  ReportFixture f;
  UseTextFile(f, "C:\\NODIR\\OUT.TXT");
  f.Screen.Type("\r");
  EXPECT_FALSE(OpenOutChannel(f.Rep));
  EXPECT_TRUE(ShowedMessage(f, kFileMessage));
  EXPECT_EQ(f.Rep.OutChannel.Kind, dos::ChannelKind::Closed);
  struct stat st;
  // The refused open must not have created the missing folder on the host.
  EXPECT_NE(stat((f.tp.Root / "NODIR").c_str(), &st), 0);
}

// The output file's folder is swapped for a link to a folder outside the drive after the path
// was typed and checked and before the run opens the file.
TEST(OpenOutChannel, FolderSwappedForALinkBeforeTheOpenIsRefused) {
  ReportFixture f;
  testing_support::TempDir outside;
  f.tp.Root.MakeDir("OUT");
  UseTextFile(f, "C:\\OUT\\CAT.TXT");
  // Success here shows that the path leads to a real folder inside the drive before the swap.
  ASSERT_EQ(dos::ChangeDir(f.tp.Plat.dos, "C:\\OUT"), 0);
  ASSERT_EQ(rename((f.tp.Root / "OUT").c_str(), (f.tp.Root / "OLD").c_str()), 0);
  ASSERT_EQ(symlink(outside.Path().c_str(), (f.tp.Root / "OUT").c_str()), 0);
  f.Screen.Type("\r");
  EXPECT_FALSE(OpenOutChannel(f.Rep));
  EXPECT_TRUE(ShowedMessage(f, kFileMessage));
  struct stat st;
  // Nothing may have been created through the link in the outside folder.
  EXPECT_NE(stat((outside / "CAT.TXT").c_str(), &st), 0);
}

TEST(OpenOutChannel, UnavailablePortIsRefusedAndLeftClosed) {
  // A port that cannot be opened, a command that cannot be started, and a port that takes the
  // open but refuses the Epson CAN.
  for (const std::string target : {"/nonexistent/lp0", "|/nonexistent/print", "/dev/full"}) {
    SCOPED_TRACE(target);
    ReportFixture f;
    // Destination A sends CAN during the open, which is what makes /dev/full fail here. With C the
    // open would succeed and the error would come at the first write.
    f.Choose('A', 'A');
    f.MapLpt1(target);
    f.Screen.Type("\r");
    EXPECT_FALSE(OpenOutChannel(f.Rep));
    EXPECT_TRUE(ShowedMessage(f, kPortMessage));
    EXPECT_EQ(f.Rep.OutChannel.Kind, dos::ChannelKind::Closed);
  }
}

TEST(OpenOutChannel, EpsonGetsCanHpNothing) {
  const struct {
    char Destination;
    const char* Sent;
  } cases[] = {{'A', "18"}, {'B', "18"}, {'C', ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Destination);
    ReportFixture f;
    f.Choose(c.Destination, 'A');
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    CloseOutChannel(f.Rep);
    // Nothing is written between open and close, so the port file holds just the opening code: one
    // CAN byte for A and B, no bytes for C.
    EXPECT_EQ(f.Printed(), Hex(c.Sent));
  }
}

TEST(OpenOutChannel, ScreenWritesNothingWhileOpening) {
  ReportFixture f;
  f.Choose('D', 'A');
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  OutWrite(f.Rep, "on screen");
  CloseOutChannel(f.Rep);
  // The text stands in row 1, so the open did not put an empty line before it as it does for a
  // text file.
  EXPECT_EQ(RowText(f.tp.Plat.con.Screen, 1), "on screen");
}

TEST(OutWrite, PrinterThatFailsMidRunStopsWithWriteFault) {
  ReportFixture f;
  ASSERT_TRUE(OpenHpPrinter(f, "/dev/full"));
  // /dev/full accepts the open and fails each write for lack of space. One character is enough to
  // stop the run, so the write is not held back in a buffer until the close.
  dos::ProgramStop stop = StopOf([&] { OutWrite(f.Rep, "x"); });
  EXPECT_EQ(stop.ExitCode, dos::kDeviceWriteFault);
  EXPECT_EQ(stop.Message, "Runtime error 160 at OutChannel.Write.");
  (void)dos::CloseText(f.Rep.OutChannel);
}

TEST(OutWrite, CommandThatStopsReadingEndsTheRun) {
  ReportFixture f;
  ASSERT_TRUE(OpenHpPrinter(f, "|true"));
  // More than a pipe holds, so a write must meet the closed end.
  const std::string block(4096, 'x');
  dos::ProgramStop stop = StopOf([&] {
    // 1024 blocks of 4096 bytes make 4 MiB, far above the 64 KiB that a Linux pipe holds by
    // default.
    for (int i = 0; i < 1024; ++i) OutWrite(f.Rep, block);
  });
  EXPECT_EQ(stop.ExitCode, dos::kDeviceWriteFault);
  (void)dos::CloseText(f.Rep.OutChannel);
}

// Nothing is written, so the command's failing exit status is the only error, and it comes to
// light at the close. The channel must end up closed even though the close throws.
TEST(CloseOutChannel, CommandThatFailsEndsTheRun) {
  ReportFixture f;
  ASSERT_TRUE(OpenHpPrinter(f, "|false"));
  dos::ProgramStop stop = StopOf([&] { CloseOutChannel(f.Rep); });
  EXPECT_EQ(stop.Message, "Runtime error 160 at OutChannel.Close.");
  EXPECT_EQ(f.Rep.OutChannel.Kind, dos::ChannelKind::Closed);
}

TEST(OutWrite, BreakStopsTheRunAndKeepsWhatWasWritten) {
  ReportFixture f;
  UseTextFile(f, "C:\\OUT.TXT");
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  OutWrite(f.Rep, "kept");
  OutLineEnd(f.Rep);
  // The request stays pending until the next write, which throws before "lost" reaches the file.
  dos::RequestBreak();
  EXPECT_THROW(OutWrite(f.Rep, "lost"), dos::ProgramStop);
  // The stop leaves the channel open, so it is ended here before the file is read.
  dos::EndText(f.Rep.OutChannel);
  dos::Resolved file;
  ASSERT_EQ(dos::ResolvePath(f.tp.Plat.dos, "C:\\OUT.TXT", true, file), 0);
  EXPECT_EQ(ReadHost(file.HostPath), "\r\nkept\r\n");
}

TEST(PageBreak, PrinterEjectsAndRepeatsTheHeading) {
  const struct {
    char Destination;
    char ListingType;
    // The parts in order are PageEject, BoldOn, Pitch12, CompressOff, the left margin, the
    // heading, BoldOff and a line end. For A that is 0C, 1B 45, 12 1B 4D, 12, then the blanks and
    // text, then 1B 46.
    std::string Bytes;
  } cases[] = {
      {'A', 'A',
       Hex("0C 1B 45 12 1B 4D 12") + std::string(18, ' ') + "C:\\W (Continued)" +
           Hex("1B 46 0D 0A")},
      {'A', 'E',
       Hex("0C 1B 45 12 1B 4D 12") + std::string(17, ' ') + "C:\\W (Continued)" +
           Hex("1B 46 0D 0A")},
      {'B', 'D', Hex("0C 1B 45 1B 4D 12") + "C:\\W (Continued)" + Hex("1B 46 0D 0A")},
      {'C', 'A',
       Hex("0C 0D 0D 0D") + "\x1b(s3B\x1b(s12H\x1b&k4S" + std::string(18, ' ') +
           "C:\\W (Continued)\x1b(s0B\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.Destination) + c.ListingType);
    ReportFixture f;
    f.Choose(c.Destination, c.ListingType);
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    // PageBreak does not ask whether the page is full: layout D has 72 lines a page, yet it breaks
    // at 54 too.
    f.Rep.LineCount = 54;
    PageBreak(f.Rep, "C:\\W");
    CloseOutChannel(f.Rep);
    EXPECT_EQ(f.Printed(), f.Rep.Profile.InitCode + c.Bytes);
    EXPECT_EQ(f.Rep.LineCount, 0);
  }
}

TEST(PageBreak, TextFileWritesNothing) {
  ReportFixture f;
  f.tp.Root.WriteFile("CAT.TXT", "");
  UseTextFile(f, "C:\\CAT.TXT");
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  // 32767 is the page length for a text file. Even there the count goes back to zero, though no
  // byte is written.
  f.Rep.LineCount = 32767;
  PageBreak(f.Rep, "C:\\W");
  CloseOutChannel(f.Rep);
  EXPECT_EQ(f.tp.Root.ReadFile("CAT.TXT"), "\r\n\r\n\r\n");
  EXPECT_EQ(f.Rep.LineCount, 0);
}

TEST(PageBreak, ScreenWaitsForEnter) {
  ReportFixture f;
  f.Choose('D', 'A');
  ASSERT_TRUE(OpenOutChannel(f.Rep));
  f.Rep.LineCount = 23;
  f.Screen.Type("x\r");
  PageBreak(f.Rep, "C:\\W");
  CloseOutChannel(f.Rep);
  // The "x" is read and ignored, so the prompt waits a second time, and the Enter then ends it.
  ASSERT_EQ(f.Screen.ShownAtWaits.size(), 2u);
  EXPECT_EQ(RowText(f.Screen.ShownAtWaits[0], 1), "Press <ENTER> to continue");
  EXPECT_EQ(f.Screen.KeysLeft(), 0u);
  EXPECT_EQ(dos::WhereRow(f.tp.Plat.con), 2);
  EXPECT_EQ(f.Rep.LineCount, 0);
}

}  // namespace
