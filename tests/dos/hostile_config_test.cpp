// SPDX-License-Identifier: GPL-3.0-or-later
// DOSMAP.INI made to hurt: a pipe or an endless device in its place, and bad lines whose text
// would act on the terminal that shows the error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

// LoadDosMap in a child bounded by alarm(), so a read that blocks or never ends fails the test
// instead of hanging it. Returns the error text, or "(hung)" / "(accepted)".
std::string LoadGuarded(const TempDir& programDir) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "(no pipe)";
  pid_t child = fork();
  if (child == 0) {
    alarm(10);
    close(pipeFds[0]);
    dos::Dos d;
    std::string error;
    std::string said = dos::LoadDosMap(d, programDir.Path(), error) ? "(accepted)" : error;
    ssize_t ignored = write(pipeFds[1], said.data(), said.size());
    (void)ignored;
    _exit(0);
  }
  close(pipeFds[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? said : "(hung)";
}

TEST(HostileDosMap, PipeOrDeviceInItsPlaceIsRefusedAtOnce) {
  TempDir pipeDir, deviceDir;
  ASSERT_EQ(mkfifo((pipeDir / "DOSMAP.INI").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (deviceDir / "dosmap.ini").c_str()), 0);
  EXPECT_EQ(LoadGuarded(pipeDir), pipeDir / "DOSMAP.INI: not a regular file");
  EXPECT_EQ(LoadGuarded(deviceDir), deviceDir / "dosmap.ini: not a regular file");
}

TEST(HostileDosMap, UnreadableFileOrUnlistableFolderIsAnErrorWithItsReason) {
  TempDir fileDir, listDir, shutDir;
  fileDir.WriteFile("DOSMAP.INI", "LPT1 = printer.prn\n");
  chmod((fileDir / "DOSMAP.INI").c_str(), 0);
  listDir.WriteFile("DOSMAP.INI", "LPT1 = printer.prn\n");
  chmod(listDir.Path().c_str(), 0311);  // searchable, not listable
  chmod(shutDir.Path().c_str(), 0);
  std::string unreadable, unlistable, shut;
  {
    testing_support::PermissionBitsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
    unreadable = LoadGuarded(fileDir);
    unlistable = LoadGuarded(listDir);
    shut = LoadGuarded(shutDir);
  }
  chmod(listDir.Path().c_str(), 0755);
  chmod(shutDir.Path().c_str(), 0755);
  EXPECT_EQ(unreadable, fileDir / "DOSMAP.INI: Permission denied");
  const char why[] = ": the folder cannot be listed to look for DOSMAP.INI: Permission denied";
  EXPECT_EQ(unlistable, listDir.Path() + why);
  EXPECT_EQ(shut, shutDir.Path() + why);
}

TEST(HostileDosMap, ErrorShowsNoControlCharacters) {
  TempDir dir;
  dir.WriteFile("DOSMAP.INI",
                "C: = .\n\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                "31m = /tmp\n");
  std::string error = LoadGuarded(dir);
  EXPECT_EQ(error, dir /
                       "DOSMAP.INI, line 2: \"?]0;OWNED??[2J??31M\" is neither a drive (A: to "
                       "Z:), a port (LPT1 to LPT3, COM1, COM2) nor CATALOGUE");
}

TEST(PrintableText, ControlCharactersAndMalformedBytesBecomeQuestionMarks) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain /tmp/x", "plain /tmp/x"},
      {"a\x1b[2Jb\x07\r\n\t\x7f", "a?[2Jb?????"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xc2\x9b\xc2\x85\xc2\xa0", "????\xc2\xa0"},           // C1 controls; no-break space kept
      {"\x9b\xff\xc3", "???"},                                // stray bytes, a cut sequence
      {"\xc0\x9b\xe0\x82\x9b\xf0\x80\x82\x9b", "?????????"},  // overlong forms of CSI
      {"\xed\xa0\x80\xf4\x90\x80\x80", "???????"},            // a surrogate, beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(dos::PrintableText(c.first), c.second) << c.first;
}

}  // namespace
