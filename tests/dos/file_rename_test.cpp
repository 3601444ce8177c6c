// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming and deleting files on the DOS drives, as a file is replaced safely: only regular
// files are renamed or replaced, never a read-only file, a directory, a link or a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/dos_errors.h"
#include "dos/dos_files.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// Runs RenameFile against a table of targets, each on a fresh platform with from.txt in its root,
// and DeleteFile against a file and a directory. Both tests look at the host folder as well as at
// the DOS result code, so an operation that reports one thing and does another fails. The DOS
// paths are in upper case for lower-case host files, so finding them must ignore case.
TEST(RenameFile, ReplacesOnlyARegularWritableFileOnTheSameDrive) {
  const struct {
    const char* Name;
    std::function<void(const TempDir&)> MakeTarget;
    const char* To;
    int Result;
  } cases[] = {
      {"no target", [](const TempDir&) {}, "C:\\NEW.TXT", dos::kOk},
      {"plain file", [](const TempDir& d) { d.WriteFile("NEW.TXT", "old"); }, "C:\\NEW.TXT",
       dos::kOk},
      {"read-only file",
       [](const TempDir& d) {
         d.WriteFile("NEW.TXT", "old");
         // The folder itself stays writable, so the host's rename() would replace this file; the
         // refusal has to come from RenameFile.
         chmod((d / "NEW.TXT").c_str(), 0444);
       },
       "C:\\NEW.TXT", dos::kAccessDenied},
      {"link",
       [](const TempDir& d) { ASSERT_EQ(symlink("/etc/passwd", (d / "NEW.TXT").c_str()), 0); },
       "C:\\NEW.TXT", dos::kAccessDenied},
      {"pipe", [](const TempDir& d) { mkfifo((d / "NEW.TXT").c_str(), 0644); }, "C:\\NEW.TXT",
       dos::kAccessDenied},
      {"directory", [](const TempDir& d) { d.MakeDir("NEW.TXT"); }, "C:\\NEW.TXT",
       dos::kAccessDenied},
      {"other drive", [](const TempDir&) {}, "Z:\\NEW.TXT", dos::kAccessDenied},
      {"missing folder", [](const TempDir&) {}, "C:\\NONE\\NEW.TXT", dos::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPlatform tp;
    tp.Root.WriteFile("from.txt", "fresh");
    c.MakeTarget(tp.Root);
    EXPECT_EQ(dos::RenameFile(tp.Plat.dos, "C:\\FROM.TXT", c.To), c.Result);
    bool renamed = c.Result == dos::kOk;
    // The source is gone exactly when the rename succeeded; a refused one must leave it under its
    // old name.
    EXPECT_EQ(access((tp.Root / "from.txt").c_str(), F_OK) == 0, !renamed);
    if (renamed) {
      EXPECT_EQ(tp.Root.ReadFile("NEW.TXT"), "fresh");
    }
  }
}

TEST(DeleteFile, RemovesFilesButNoDirectory) {
  TestPlatform tp;
  tp.Root.WriteFile("gone.txt", "x");
  tp.Root.MakeDir("DIR");
  EXPECT_EQ(dos::DeleteFile(tp.Plat.dos, "C:\\GONE.TXT"), dos::kOk);
  EXPECT_NE(access((tp.Root / "gone.txt").c_str(), F_OK), 0);
  // The name was there a moment ago, so this also shows through DOS that the first delete took
  // effect.
  EXPECT_EQ(dos::DeleteFile(tp.Plat.dos, "C:\\GONE.TXT"), dos::kFileNotFound);
  EXPECT_EQ(dos::DeleteFile(tp.Plat.dos, "C:\\DIR"), dos::kAccessDenied);
}

}  // namespace
