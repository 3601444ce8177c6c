// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/dos_errors.h"
#include "dos/dos_drives.h"
#include "dos/dos_find.h"
#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::PermissionBitsHold;
using testing_support::TestPlatform;

// The fixture gives each test its own `TestPlatform`, whose `Root` is the host directory behind
// drive C:. Tests act through DOS names and check the bytes through host names, so a wrong name
// mapping shows as well as wrong content.
class DosFiles : public ::testing::Test {
 protected:
  int Open(dos::TextChannel& ch, const std::string& name, dos::OpenMode mode) {
    return dos::OpenText(t.Plat.dos, t.Plat.con, ch, name, mode);
  }
  // Writes `text` to a new or appended channel and closes it; the first failing code.
  int WriteFile(const std::string& name, dos::OpenMode mode, const std::string& text) {
    // The channel is closed even after a failed open or write, so nothing stays open for the next
    // step. The earlier code wins; the code of the close counts only when all before it went well,
    // as when text still held back fails to go out.
    dos::TextChannel ch;
    int rc = Open(ch, name, mode);
    if (rc == dos::kOk) rc = dos::WriteText(ch, text);
    int closeRc = dos::CloseText(ch);
    return rc != dos::kOk ? rc : closeRc;
  }
  // `target` is a host path, or a command line when it starts with a bar. Entries are added at the
  // end without a look for the same port, so a test maps each port once.
  void MapPort(const std::string& port, const std::string& target) {
    t.Plat.dos.Ports.push_back(dos::PortMap{port, target});
  }
  TestPlatform t;
};

TEST_F(DosFiles, CreatedFilesHoldCrLfLinesAndAreFoundByTheirName) {
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "out.txt", dos::OpenMode::Create), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "AB"), dos::kOk);
  EXPECT_EQ(dos::WriteLineEnd(ch), dos::kOk);
  // 204800 bytes in one call, to show that a long write arrives whole and in order after the short
  // ones.
  const std::string big(200 * 1024, 'x');
  EXPECT_EQ(dos::WriteText(ch, big), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
  EXPECT_EQ(t.Root.ReadFile("out.txt"), "AB\r\n" + big);
  dos::DirSearch s;
  dos::FileEntry e;
  // Mask 0 is enough, as a newly created file is a plain one.
  ASSERT_EQ(dos::FindFirst(t.Plat.dos, "C:\\*.*", 0, s, e), dos::kOk);
  EXPECT_EQ(e.Name, "OUT.TXT");
  // The 4 extra bytes are "AB" and its CR LF, so the size is 204804.
  EXPECT_EQ(e.Size, static_cast<int64_t>(big.size() + 4));
  // The upper-case name must reach the host file out.txt and empty it, not make a second file
  // beside it.
  EXPECT_EQ(WriteFile("OUT.TXT", dos::OpenMode::Create, ""), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("out.txt"), "");
}

TEST_F(DosFiles, AppendCutsAtTheFirstEndMarkAmongTheLast128Bytes) {
  const std::string a72(72, 'a'), a71(71, 'a'), b127(127, 'b'), b128(128, 'b');
  // Each pair is the content before and after appending "+". The last two are both 200 bytes long,
  // so the last 128 start at offset 72: a mark there cuts the file to 72 bytes, while one at
  // offset 71 stays as ordinary text. In "x\x1Ay\x1Az" the earlier of two marks counts. A letter
  // right after \x1A must not be a hex digit, or it would become part of the escape.
  const std::pair<std::string, std::string> cases[] = {
      {"abc\x1A", "abc+"},
      {"abc", "abc+"},
      {"x\x1Ay\x1Az", "x+"},
      {"", "+"},
      {a72 + "\x1A" + b127, a72 + "+"},                  // the mark opens the last 128 bytes
      {a71 + "\x1A" + b128, a71 + "\x1A" + b128 + "+"},  // one byte too early to count
  };
  for (const auto& c : cases) {
    // Written afresh for each case, because the case before left its own result in the file.
    t.Root.WriteFile("LOG.TXT", c.first);
    EXPECT_EQ(WriteFile("LOG.TXT", dos::OpenMode::Append, "+"), dos::kOk);
    EXPECT_EQ(t.Root.ReadFile("LOG.TXT"), c.second) << c.first.size();
  }
}

TEST_F(DosFiles, ReadOnlyMissingAndSpecialEntriesAreNotWritten) {
  t.Root.WriteFile("ro.txt", "keep");
  // There is no `PermissionBitsHold` guard here, so the refusal is expected even for a user whom
  // the host's mode bits do not stop.
  chmod((t.Root / "ro.txt").c_str(), 0444);
  t.Root.MakeDir("dir");
  // A plain open of a FIFO for reading waits for a writer, and this one has none, so the open has
  // to come back with a code instead of hanging.
  ASSERT_EQ(mkfifo((t.Root / "fifo").c_str(), 0644), 0);
  t.Root.WriteFile("target.txt", "t");
  // The link leads to an ordinary file in the same directory, so it is refused for being a link
  // and not for where it points.
  ASSERT_EQ(symlink("target.txt", (t.Root / "link.txt").c_str()), 0);
  struct Case {
    const char* Name;
    dos::OpenMode Mode;
    int Result;
  };
  // A missing file in a directory that exists gives `kFileNotFound`, while a missing directory on
  // the way gives `kPathNotFound`. Entries that exist but are not ordinary writable files give
  // `kAccessDenied`.
  const Case cases[] = {
      {"RO.TXT", dos::OpenMode::Append, dos::kAccessDenied},
      {"RO.TXT", dos::OpenMode::Create, dos::kAccessDenied},
      {"NONE.TXT", dos::OpenMode::Append, dos::kFileNotFound},
      {"NONE.TXT", dos::OpenMode::Read, dos::kFileNotFound},
      {"NODIR\\NEW.TXT", dos::OpenMode::Create, dos::kPathNotFound},
      {"DIR", dos::OpenMode::Create, dos::kAccessDenied},
      {"FIFO", dos::OpenMode::Read, dos::kAccessDenied},
      {"FIFO", dos::OpenMode::Create, dos::kAccessDenied},
      {"LINK.TXT", dos::OpenMode::Read, dos::kAccessDenied},
      {"LINK.TXT", dos::OpenMode::Create, dos::kAccessDenied},
      {"A:\\X.TXT", dos::OpenMode::Create, dos::kDriveNotReady},
  };
  for (const Case& c : cases) {
    dos::TextChannel ch;
    EXPECT_EQ(Open(ch, c.Name, c.Mode), c.Result) << c.Name;
    // A failed open must leave the channel closed, whatever the reason for the failure.
    EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
  }
  // The codes alone would not show a file emptied before the refusal, so the contents are checked
  // too.
  EXPECT_EQ(t.Root.ReadFile("ro.txt"), "keep");
  EXPECT_EQ(t.Root.ReadFile("target.txt"), "t");
}

TEST_F(DosFiles, ReadingFollowsTextFileRules) {
  // The text has a CR LF line, a longer CR LF line, a lone LF, a lone CR, and an end mark with a
  // byte after it. The reads below depend on each other, as each starts where the last one
  // stopped.
  t.Root.WriteFile("IN.TXT", "A\r\nBCDEF\r\n\n\rG\x1AH");
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "IN.TXT", dos::OpenMode::Read), dos::kOk);
  char c = 0;
  std::string text;
  EXPECT_EQ(dos::ReadChar(ch, c), dos::kOk);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(dos::SkipLineEnd(ch), dos::kOk);
  // The limit of 3 stops the read inside "BCDEF" and leaves "EF" in the channel for the next skip.
  EXPECT_EQ(dos::ReadToCR(ch, text, 3), dos::kOk);
  EXPECT_EQ(text, "BCD");
  EXPECT_EQ(dos::SkipLineEnd(ch), dos::kOk);  // the rest of the line and CR LF
  EXPECT_EQ(dos::ReadChar(ch, c), dos::kOk);
  EXPECT_EQ(c, '\n');                         // LF alone ends no line
  EXPECT_EQ(dos::SkipLineEnd(ch), dos::kOk);  // CR, and no LF follows it
  // The read stops at the end mark as it would at a CR, and neither the mark nor the H behind it
  // gets into `text`.
  EXPECT_EQ(dos::ReadToCR(ch, text, 255), dos::kOk);
  EXPECT_EQ(text, "G");
  // Two reads show that the mark is not used up: the second gives it again instead of H.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dos::ReadChar(ch, c), dos::kOk);
    EXPECT_EQ(c, '\x1A');  // the end mark ends the text for good
  }
  // Skipping a line at the end of the text is no error, so a caller gets no code that tells it to
  // stop.
  EXPECT_EQ(dos::SkipLineEnd(ch), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
}

TEST_F(DosFiles, LinesEndedByLfAloneReadAsOneLine) {
  t.Root.WriteFile("LF.TXT", "C\nA\nLPT2\n");
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "LF.TXT", dos::OpenMode::Read), dos::kOk);
  char c = 0;
  EXPECT_EQ(dos::ReadChar(ch, c), dos::kOk);
  // With no CR in the file, the skip finds no line end and runs through "A" and "LPT2" to the end
  // of the data.
  EXPECT_EQ(dos::SkipLineEnd(ch), dos::kOk);
  EXPECT_EQ(dos::ReadChar(ch, c), dos::kOk);
  // The file holds no such byte: running out of data reads as an end mark, so callers have one end
  // to test for.
  EXPECT_EQ(c, '\x1A');
  (void)dos::CloseText(ch);
}

TEST_F(DosFiles, ChannelsRefuseTheWrongDirection) {
  t.Root.WriteFile("IN.TXT", "x");
  dos::TextChannel reader, writer, closed;
  ASSERT_EQ(Open(reader, "IN.TXT", dos::OpenMode::Read), dos::kOk);
  ASSERT_EQ(Open(writer, "OUT.TXT", dos::OpenMode::Create), dos::kOk);
  char c;
  std::string text;
  // An open channel used the wrong way gets a code that names the missing direction, while one
  // that was never opened gets `kFileNotOpen`.
  EXPECT_EQ(dos::WriteText(reader, "y"), dos::kFileNotOpenForOutput);
  EXPECT_EQ(dos::ReadChar(writer, c), dos::kFileNotOpenForInput);
  EXPECT_EQ(dos::ReadToCR(writer, text, 9), dos::kFileNotOpenForInput);
  EXPECT_EQ(dos::WriteText(closed, "y"), dos::kFileNotOpen);
  EXPECT_EQ(dos::ReadChar(closed, c), dos::kFileNotOpen);
  (void)dos::CloseText(reader);
  (void)dos::CloseText(writer);
  // Checked after the close, so that text wrongly accepted by the reader would have had its chance
  // to reach the file.
  EXPECT_EQ(t.Root.ReadFile("IN.TXT"), "x");
}

TEST_F(DosFiles, TheConsoleDeviceWritesToTheScreen) {
  // The empty name means the console too. Letter case, a trailing colon, a directory and an
  // extension make no difference, and the directory ANY need not exist.
  for (const char* name : {"", "CON", "con:", "C:\\ANY\\CON.TXT"}) {
    dos::TextChannel ch;
    ASSERT_EQ(Open(ch, name, dos::OpenMode::Create), dos::kOk) << name;
    EXPECT_EQ(ch.Kind, dos::ChannelKind::Console);
    (void)dos::CloseText(ch);
  }
  dos::TextChannel ch;
  // The console has no content to add to, so Append opens it just as Create does.
  ASSERT_EQ(Open(ch, "CON", dos::OpenMode::Append), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "Hello"), dos::kOk);
  EXPECT_EQ(dos::WriteLineEnd(ch), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "there"), dos::kOk);
  // Rows count from 1. The sixth character is a blank, which shows that nothing follows the word,
  // and "there" at the start of row 2 shows that the line end also went back to the first column.
  EXPECT_EQ(dos::ScreenRow(t.Plat.con, 1).substr(0, 6), "Hello ");
  EXPECT_EQ(dos::ScreenRow(t.Plat.con, 2).substr(0, 6), "there ");
  (void)dos::CloseText(ch);
  EXPECT_EQ(Open(ch, "CON", dos::OpenMode::Read), dos::kAccessDenied);
}

TEST_F(DosFiles, TheConsoleDeviceScrollsTheWholeScreen) {
  dos::Console& con = t.Plat.con;
  dos::MoveCursor(con, 1, 1);
  // A marker in the first row, outside the window set next, so that a scroll of the window alone
  // would leave it standing.
  dos::WriteText(con, "top row");
  dos::SetWindow(con, 10, 5, 40, 8);
  // The cursor is placed through the fields, on the last row of the screen and not of the window,
  // so that the next line end has to scroll.
  con.Screen.CursorCol = 1;
  con.Screen.CursorRow = dos::kScreenRows;
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "CON", dos::OpenMode::Create), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "last line"), dos::kOk);
  EXPECT_EQ(dos::WriteLineEnd(ch), dos::kOk);
  (void)dos::CloseText(ch);
  // The line end moved everything up by one row, so the text written on the last row is now on the
  // row above it.
  EXPECT_EQ(dos::ScreenRow(con, dos::kScreenRows - 1).substr(0, 10), "last line ");
  EXPECT_EQ(dos::ScreenRow(con, 1).substr(0, 8), std::string(8, ' '));  // scrolled away
  // The window is still the program's own after the device has written across the whole screen.
  EXPECT_EQ(con.Screen.WinLeft, 10);
  EXPECT_EQ(con.Screen.WinBottom, 8);
}

TEST_F(DosFiles, PortsPassEveryWriteOnAtOnce) {
  // Old content in the target shows that Create on a port does not empty the file behind it, but
  // adds to it.
  t.Root.WriteFile("printer.out", "old");
  MapPort("LPT1", t.Root / "printer.out");
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "lpt1:", dos::OpenMode::Create), dos::kOk);
  EXPECT_EQ(ch.Kind, dos::ChannelKind::Device);
  EXPECT_EQ(dos::WriteText(ch, "\x18new"), dos::kOk);
  // Read before the channel is flushed or closed, so the text must have gone out within the write
  // itself.
  EXPECT_EQ(t.Root.ReadFile("printer.out"), "old\x18new");
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
}

TEST_F(DosFiles, APortIntoAPlainFileHoldsItsTextOnlyWhileAskedTo) {
  MapPort("LPT1", t.Root / "printer.out");
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "LPT1", dos::OpenMode::Create), dos::kOk);
  // Holding changes when text leaves, not its order: from here it stays in the channel until a
  // flush, a close, or the first write after the hold is lifted.
  dos::HoldPortText(ch, true);
  EXPECT_EQ(dos::WriteText(ch, "held"), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("printer.out"), "");
  EXPECT_EQ(dos::FlushText(ch), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("printer.out"), "held");
  EXPECT_EQ(dos::WriteText(ch, " again"), dos::kOk);
  dos::HoldPortText(ch, false);
  // Lifting the hold writes nothing by itself, so " again" is still waiting.
  EXPECT_EQ(t.Root.ReadFile("printer.out"), "held");
  // Released, the port passes the held text on before the next write, and that write at once.
  EXPECT_EQ(dos::WriteText(ch, ", then"), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("printer.out"), "held again, then");
  // Held again so that the close has something left to pass on.
  dos::HoldPortText(ch, true);
  EXPECT_EQ(dos::WriteText(ch, " closed"), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("printer.out"), "held again, then closed");
}

TEST_F(DosFiles, PortsThatAreNotAvailable) {
  // The directory "unplugged" does not exist, so this port already fails when it is opened.
  MapPort("LPT2", t.Root / "unplugged/lp0");
  // /dev/full opens normally and refuses each write for want of space, so this fault can only show
  // at the write.
  MapPort("COM2", "/dev/full");
  dos::TextChannel ch;
  EXPECT_EQ(Open(ch, "LPT2", dos::OpenMode::Create), dos::kDeviceWriteFault);
  EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
  // Reading from a port is refused as such, with another code than the missing target gives for
  // writing.
  EXPECT_EQ(Open(ch, "LPT2", dos::OpenMode::Read), dos::kAccessDenied);
  ASSERT_EQ(Open(ch, "COM2", dos::OpenMode::Create), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "x"), dos::kDeviceWriteFault);
  (void)dos::CloseText(ch);
}

TEST_F(DosFiles, CommandPortsPipeTheBytesToAProgram) {
  // The bar makes the rest a command that gets the port's bytes on its standard input; `tee`
  // copies them to a file the test can read.
  MapPort("LPT3", "|tee " + (t.Root / "piped.out"));
  EXPECT_EQ(WriteFile("LPT3", dos::OpenMode::Create, "x\r\n"), dos::kOk);
  // The file is read right after the close, so `CloseText` has to wait until the program is done
  // with its input.
  EXPECT_EQ(t.Root.ReadFile("piped.out"), "x\r\n");
  MapPort("COM1", "|/nonexistent/program --raw");
  dos::TextChannel ch;
  // A program that cannot be started is reported by the open, before any text is accepted for it.
  EXPECT_EQ(Open(ch, "COM1", dos::OpenMode::Create), dos::kDeviceWriteFault);
  EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
}

TEST_F(DosFiles, ACommandThatGivesUpIsAWriteFaultNotTheEnd) {
  MapPort("LPT1", "|false");
  dos::TextChannel ch;
  // The open succeeds because `false` does start; it exits without reading, which only a later
  // write can notice.
  ASSERT_EQ(Open(ch, "LPT1", dos::OpenMode::Create), dos::kOk);
  // More than a pipe holds, so the write meets the closed pipe whatever the timing.
  EXPECT_EQ(dos::WriteText(ch, std::string(1 << 20, 'x')), dos::kDeviceWriteFault);
  // The failure is not used up by the write: the close reports it again, so a caller that checks
  // only the close learns of it. By default, writing to a pipe without a reader ends the process
  // with SIGPIPE, so reaching this line also shows that the signal did not stop the program.
  EXPECT_EQ(dos::CloseText(ch), dos::kDeviceWriteFault);
}

// The number of descriptors this process has open.
size_t OpenDescriptors() {
  // The count takes in "." and ".." and the descriptor of this listing, so it only means something
  // when compared with another count taken the same way.
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (d && readdir(d)) ++n;
  if (d) closedir(d);
  return n;
}

// Another process holding `path` open for writing under its lock until the returned pipe is
// closed; -1 when it could not be set up.
struct OtherWriter {
  // Stays -1 on failure, so a caller must check it before it relies on the lock.
  pid_t Pid = -1;
  int Release = -1;
};
OtherWriter HoldElsewhere(const std::string& path) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    // The answer goes out only after the lock attempt, so the parent cannot go on before the lock
    // is held. A failed open gives -1, on which `flock` fails too and the answer is 'n'.
    char c = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    ssize_t ignored = write(ready[1], &c, 1);
    ignored = read(release[0], &c, 1);  // until the test closes its end
    (void)ignored;
    // `_exit` skips the exit handlers and the output buffers copied by the fork, which would
    // otherwise print test output twice.
    _exit(0);
  }
  // With the parent's copy closed, the read below returns 0 when the child dies without an answer,
  // instead of waiting for ever.
  close(ready[1]);
  close(release[0]);
  char c = 0;
  bool held = read(ready[0], &c, 1) == 1 && c == 'y';
  close(ready[0]);
  return held ? OtherWriter{pid, release[1]} : OtherWriter{};
}

void LetGo(const OtherWriter& other) {
  close(other.Release);
  // Once the child has been reaped its lock is gone, so the file can be opened for writing right
  // afterwards.
  waitpid(other.Pid, nullptr, 0);
}

TEST_F(DosFiles, AFileAnotherProgramWritesIsNeitherEmptiedNorCutNorWritten) {
  MapPort("LPT1", t.Root / "printer.prn");
  const struct {
    const char* Name;
    dos::OpenMode Mode;
    // `CreateNew` fails because the file exists, lock or no lock. A port on a locked file gives a
    // write fault, the same code as a port that cannot be reached.
    int Code;
  } cases[] = {
      {"CAT.TXT", dos::OpenMode::Create, dos::kAccessDenied},
      {"CAT.TXT", dos::OpenMode::Append, dos::kAccessDenied},
      {"CAT.TXT", dos::OpenMode::AppendOrCreate, dos::kAccessDenied},
      {"CAT.TXT", dos::OpenMode::CreateNew, dos::kFileExists},
      {"LPT1", dos::OpenMode::Create, dos::kDeviceWriteFault},  // a port on a file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + std::string(" ") + std::to_string(static_cast<int>(c.Mode)));
    // Both files are set up again because the case before wrote "new". The end mark gives Append
    // something to cut, so a cut made before the lock is checked would show.
    t.Root.WriteFile("CAT.TXT", "old catalogue\r\n\x1a");
    t.Root.WriteFile("printer.prn", "old page\f");
    const std::string host = c.Name == std::string("LPT1") ? "printer.prn" : "CAT.TXT";
    const std::string before = t.Root.ReadFile(host);
    OtherWriter other = HoldElsewhere(t.Root / host);
    ASSERT_GT(other.Pid, 0);
    dos::TextChannel ch;
    EXPECT_EQ(Open(ch, c.Name, c.Mode), c.Code);
    EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
    // Compared while the other process still holds the file, so a change made by the refused open
    // cannot be missed.
    EXPECT_EQ(t.Root.ReadFile(host), before);
    LetGo(other);
    // Once the other program is done, the file is there to be written again.
    if (c.Mode != dos::OpenMode::CreateNew) {
      EXPECT_EQ(WriteFile(c.Name, c.Mode, "new"), dos::kOk);
    }
  }
}

TEST_F(DosFiles, AppendingWritesAfterWhatAnotherProgramAddedMeanwhile) {
  t.Root.WriteFile("CAT.TXT", "old\r\n");
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "CAT.TXT", dos::OpenMode::Append), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "mine 1;"), dos::kOk);
  // The flush puts "mine 1;" into the file now, which fixes its place before the other writer's
  // text.
  EXPECT_EQ(dos::FlushText(ch), dos::kOk);
  // A writer that takes no lock at all, between two writes of the channel.
  int fd = open((t.Root / "CAT.TXT").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "theirs;", 7), 7);
  close(fd);
  EXPECT_EQ(dos::WriteText(ch, "mine 2"), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  // Each write must go to the end as it is at that moment. A position remembered from the flush,
  // offset 12, would put "mine 2" over "theirs;" and leave "mine 2;".
  EXPECT_EQ(t.Root.ReadFile("CAT.TXT"), "old\r\nmine 1;theirs;mine 2");
}

TEST_F(DosFiles, CreateNewNeverOpensAnEntryThatIsThere) {
  t.Root.WriteFile("VICTIM.TXT", "precious");
  // A hard link makes both names one file, so emptying NEW.$$$ would empty VICTIM.TXT as well.
  ASSERT_EQ(link((t.Root / "VICTIM.TXT").c_str(), (t.Root / "NEW.$$$").c_str()), 0);
  EXPECT_EQ(WriteFile("NEW.$$$", dos::OpenMode::CreateNew, "x"), dos::kFileExists);
  EXPECT_EQ(t.Root.ReadFile("VICTIM.TXT"), "precious");
  dos::TextChannel ch;
  ASSERT_EQ(Open(ch, "FRESH.$$$", dos::OpenMode::CreateNew), dos::kOk);
  // `Created` tells that this open made the file, which is surely so after a `CreateNew` that
  // succeeded.
  EXPECT_TRUE(ch.Created);
  EXPECT_EQ(dos::WriteText(ch, "x"), dos::kOk);
  EXPECT_EQ(dos::SyncText(ch), dos::kOk);
  // Read before the close, so it is the sync that has brought the text to the file.
  EXPECT_EQ(t.Root.ReadFile("FRESH.$$$"), "x");
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
}

TEST_F(DosFiles, AChannelOwnsItsFileAndAMoveHandsItOn) {
  // The drive holds its root open from its first use on.
  EXPECT_EQ(WriteFile("FIRST.TXT", dos::OpenMode::Create, ""), dos::kOk);
  // Counted after the first write, so the descriptor that the drive keeps is in both counts.
  size_t before = OpenDescriptors();
  {
    dos::TextChannel first;
    ASSERT_EQ(Open(first, "REPORT.TXT", dos::OpenMode::Create), dos::kOk);
    EXPECT_EQ(dos::WriteText(first, "line one"), dos::kOk);
    // "line one" has not been flushed, so the move must hand on any waiting text along with the
    // descriptor.
    dos::TextChannel second(std::move(first));
    EXPECT_EQ(first.Kind, dos::ChannelKind::Closed);
    // The old channel must give up the descriptor, or both would close it when they go out of
    // scope.
    EXPECT_EQ(first.Fd.get(), -1);
    EXPECT_EQ(dos::WriteLineEnd(second), dos::kOk);
    dos::TextChannel third;
    ASSERT_EQ(Open(third, "OTHER.TXT", dos::OpenMode::Create), dos::kOk);
    EXPECT_EQ(dos::WriteText(third, "other"), dos::kOk);
    // The file `third` held is flushed and closed before it takes REPORT.TXT over.
    third = std::move(second);
    EXPECT_EQ(t.Root.ReadFile("OTHER.TXT"), "other");
    EXPECT_EQ(dos::WriteText(third, "end"), dos::kOk);
    // Dropped without a close, as on the way out after a stop.
  }
  // Text from before the first move, between the moves and after the second is all there in order,
  // so the destructor wrote out what was waiting.
  EXPECT_EQ(t.Root.ReadFile("REPORT.TXT"), "line one\r\nend");
  // Equal counts show that no move, assignment or destructor left a file open.
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DosFiles, UnreadableEntriesGiveCodesNotStops) {
  chmod(t.Root.Path().c_str(), 0755);
  t.Root.WriteFile("open.txt", "o");
  t.Root.WriteFile("closed.txt", "c");
  chmod((t.Root / "closed.txt").c_str(), 0);
  // The file inside has to be made first, as mode 0 then shuts the directory to listing and entry
  // alike.
  t.Root.WriteFile("shut/inside.txt", "");
  chmod((t.Root / "shut").c_str(), 0);
  PermissionBitsHold hold;
  // The superuser passes over mode bits, so the refusals below cannot be expected where the bits
  // have no effect.
  if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
  dos::TextChannel good;
  dos::TextChannel bad;
  // A readable file in the same root shows that the refusals come from the entries and not from
  // the drive.
  EXPECT_EQ(Open(good, "OPEN.TXT", dos::OpenMode::Read), dos::kOk);
  EXPECT_EQ(Open(bad, "CLOSED.TXT", dos::OpenMode::Read), dos::kAccessDenied);
  dos::DirSearch search;
  dos::FileEntry entry;
  EXPECT_EQ(dos::FindFirst(t.Plat.dos, "C:\\SHUT\\*.*", 63, search, entry), dos::kAccessDenied);
  (void)dos::CloseText(good);
}

}  // namespace
