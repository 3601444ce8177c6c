// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_drives.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "base/dos_errors.h"
#include "dos/dos_files.h"
#include "dos/dos_find.h"
#include "media/host_dir.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// Runs the drive services against real host folders: changing directory, resolving paths,
// attributes, free space, labels, searching and opening. SetUp fills the folder behind C:, and the
// tests then change that tree from the host side, with links, renames and new files, and ask the
// services again. GoogleTest builds a new fixture for each test, so drives, current directories
// and cached names do not carry over. What is checked throughout is that a DOS path stays beneath
// its drive's folder and that the right error code comes back.
class DosDrives : public ::testing::Test {
 protected:
  // W/B gives the tests two levels to climb, and the names with blanks are reachable only by short
  // names such as LONGDI~1.
  void SetUp() override {
    t.Root.WriteFile("W/B/deep.txt", "");
    t.Root.WriteFile("FILE.TXT", "x");
    t.Root.MakeDir("Long Directory Name");
    t.Root.WriteFile("Long Directory Name/inner file.txt", "inner");
  }
  dos::Dos& dos() { return t.Plat.dos; }
  TestPlatform t;
};

// The steps share one Dos and run in order, each starting where the last one ended. A failed step
// must leave the current directory alone, which is why C:\W\B is repeated after every error. From
// C:\W\B, ".." gives C:\W, "b" goes back down, and four times ".." stops at the root.
TEST_F(DosDrives, ChangeDirFollowsTheDosRules) {
  struct Step {
    const char* Path;
    int Result;
    const char* CurrentAfter;
  };
  const Step steps[] = {
      {"", dos::kOk, "C:\\"},
      {"\\W\\B", dos::kOk, "C:\\W\\B"},
      {"", dos::kOk, "C:\\W\\B"},
      {"A:", dos::kDriveNotReady, "C:\\W\\B"},
      {"b:\\", dos::kDriveNotReady, "C:\\W\\B"},
      {"Q:", dos::kInvalidDrive, "C:\\W\\B"},
      {"1:\\", dos::kInvalidDrive, "C:\\W\\B"},
      {"C:\\NODIR", dos::kPathNotFound, "C:\\W\\B"},
      {"C:\\FILE.TXT", dos::kPathNotFound, "C:\\W\\B"},
      {"\\:", dos::kInvalidDrive, "C:\\W\\B"},
      {"C:\\W\\*", dos::kPathNotFound, "C:\\W\\B"},
      {"..", dos::kOk, "C:\\W"},
      {"b", dos::kOk, "C:\\W\\B"},
      {"..\\..\\..\\..", dos::kOk, "C:\\"},
      {"c:\\w\\.\\b\\", dos::kOk, "C:\\W\\B"},
      {"Z:", dos::kOk, "Z:\\"},
      {"C:", dos::kOk, "C:\\W\\B"},  // a drive alone keeps that drive's directory
      {"Z:\\..", dos::kOk, "Z:\\"},
      {"C:\\longdi~1", dos::kOk, "C:\\LONGDI~1"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(dos::ChangeDir(dos(), s.Path), s.Result) << s.Path;
    EXPECT_EQ(dos::GetCurrentDir(dos()), s.CurrentAfter) << s.Path;
  }
}

TEST_F(DosDrives, PathsResolveThroughShortNamesAndNeverLeaveTheDrive) {
  dos::Resolved r;
  ASSERT_EQ(dos::ResolvePath(dos(), "c:\\LongDi~1\\INNERF~1.txt", true, r), dos::kOk);
  // HostPath keeps the host's spelling, while DosPath holds the short names in upper case without
  // the drive.
  EXPECT_EQ(r.HostPath, t.Root / "Long Directory Name/inner file.txt");
  EXPECT_EQ(r.DosPath, "LONGDI~1\\INNERF~1.TXT");
  EXPECT_FALSE(r.IsDirectory);
  ASSERT_EQ(dos::ResolvePath(dos(), "C:\\..\\..\\W\\..\\..", true, r), dos::kOk);
  EXPECT_EQ(r.HostPath, t.Root.Path());
  EXPECT_TRUE(r.IsDirectory);
  // This is the drive folder's own name in its parent. If ".." could climb above the root, the
  // path below would find that folder; instead the name is looked up in the root, where it is
  // missing.
  const std::string outside = t.Root.Path().substr(t.Root.Path().rfind('/') + 1);
  EXPECT_EQ(dos::ResolvePath(dos(), "C:\\..\\" + outside, true, r), dos::kFileNotFound);
}

TEST_F(DosDrives, LinksAreNeverEntered) {
  ASSERT_EQ(symlink("/", (t.Root / "up").c_str()), 0);
  // This link leads back to the drive's own root, where FILE.TXT exists, so the refusal below
  // depends on the link itself and not on where it leads.
  ASSERT_EQ(symlink(t.Root.Path().c_str(), (t.Root / "self").c_str()), 0);
  EXPECT_EQ(dos::ChangeDir(dos(), "C:\\UP"), dos::kPathNotFound);
  dos::Resolved r;
  EXPECT_EQ(dos::ResolvePath(dos(), "C:\\SELF\\FILE.TXT", true, r), dos::kPathNotFound);
}

// Links to the folder above, to the host's root and to a folder outside the drive, standing at
// the root, one level and two levels down: no service goes through one, whatever comes after.
TEST_F(DosDrives, LinksInEveryPositionOfAPathStayBeneathTheDrive) {
  TempDir outside;
  outside.WriteFile("SECRET.TXT", "secret");
  const std::string targets[] = {"..", "../..", "/", outside.Path(), outside / "SECRET.TXT"};
  const std::string places[] = {"", "W/", "W/B/"};
  for (const std::string& target : targets) {
    for (const std::string& place : places) {
      SCOPED_TRACE(place + "LNK -> " + target);
      ASSERT_EQ(symlink(target.c_str(), (t.Root / (place + "LNK")).c_str()), 0);
      // Turns the host place into a DOS path: "W/B/" loses its last slash and becomes C:\W\B, and
      // the link is C:\W\B\LNK. The root already ends in a backslash, so none is added there.
      std::string dosPlace = place.empty() ? "C:\\" : "C:\\" + place.substr(0, place.size() - 1);
      for (char& c : dosPlace) c = c == '/' ? '\\' : c;
      std::string link = dosPlace + (place.empty() ? "" : "\\") + "LNK";
      dos::Resolved r;
      EXPECT_NE(dos::ChangeDir(dos(), link), dos::kOk);
      EXPECT_NE(dos::ResolvePath(dos(), link + "\\SECRET.TXT", true, r), dos::kOk);
      EXPECT_NE(dos::ResolvePath(dos(), link + "\\..\\..\\SECRET.TXT", true, r), dos::kOk);
      dos::DirSearch search;
      dos::FileEntry e;
      EXPECT_NE(dos::FindFirst(dos(), link + "\\*.*", 63, search, e), dos::kOk);
      dos::TextChannel ch;
      for (const std::string& name : {link, link + "\\SECRET.TXT", link + "\\NEW.TXT"}) {
        for (dos::OpenMode mode :
             {dos::OpenMode::Read, dos::OpenMode::Create, dos::OpenMode::Append}) {
          EXPECT_NE(dos::OpenText(dos(), t.Plat.con, ch, name, mode), dos::kOk) << name;
        }
      }
      // An error code alone would not show that nothing happened, since Create could empty the
      // file or leave a new one before failing. The outside folder is therefore looked at from the
      // host in each round.
      EXPECT_EQ(outside.ReadFile("SECRET.TXT"), "secret");
      EXPECT_NE(access((outside / "NEW.TXT").c_str(), F_OK), 0);
      ASSERT_EQ(unlink((t.Root / (place + "LNK")).c_str()), 0);
      // Name tables are cached, so they are dropped once the link is gone and the next round reads
      // the folders afresh.
      dos::ForgetNames(dos());
    }
  }
}

// A folder that was a directory when the path was resolved and is a link by the time the file
// is opened: the open is made from the directories themselves, so it fails.
TEST_F(DosDrives, FolderSwappedForALinkAfterResolvingIsNotFollowed) {
  TempDir outside;
  for (dos::BeneathMethod m : {dos::BeneathMethod::Openat2, dos::BeneathMethod::PerComponent}) {
    dos::BeneathMethod chosen = dos::ChosenBeneathMethod();
    // The Openat2 round runs only where that method was the one chosen; the PerComponent round
    // always runs.
    if (m == dos::BeneathMethod::Openat2 && chosen != m) continue;
    dos::UseBeneathMethod(m);
    dos::Resolved r;
    ASSERT_EQ(dos::ResolvePath(dos(), "C:\\W\\B\\NEW.TXT", false, r), dos::kOk);
    // The real folder is moved aside and a link to the outside takes its name, so the path reads
    // the same but now leads off the drive.
    ASSERT_EQ(rename((t.Root / "W/B").c_str(), (t.Root / "W/B.OLD").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (t.Root / "W/B").c_str()), 0);
    dos::TextChannel ch;
    EXPECT_NE(dos::OpenText(dos(), t.Plat.con, ch, "C:\\W\\B\\NEW.TXT", dos::OpenMode::Create),
              dos::kOk);
    EXPECT_NE(access((outside / "NEW.TXT").c_str(), F_OK), 0);
    // The link has to go first, because rename cannot put a directory over something that is not
    // one.
    ASSERT_EQ(unlink((t.Root / "W/B").c_str()), 0);
    ASSERT_EQ(rename((t.Root / "W/B.OLD").c_str(), (t.Root / "W/B").c_str()), 0);
    // The method is set without naming a Dos, so it would outlast this test if it were not put
    // back.
    dos::UseBeneathMethod(chosen);
  }
}

// With the third argument false, a missing last name is accepted and keeps the case it was given
// in, while the folder takes the host's spelling: w\New.Txt becomes W/New.Txt. The folder itself
// must exist, and a name with a blank or a wildcard is refused as kPathNotFound.
TEST_F(DosDrives, NewEntriesAreNamedAsGiven) {
  dos::Resolved r;
  ASSERT_EQ(dos::ResolvePath(dos(), "w\\New.Txt", false, r), dos::kOk);
  EXPECT_FALSE(r.Exists);
  EXPECT_EQ(r.HostPath, t.Root / "W/New.Txt");
  EXPECT_EQ(dos::ResolvePath(dos(), "w\\New.Txt", true, r), dos::kFileNotFound);
  EXPECT_EQ(dos::ResolvePath(dos(), "NODIR\\NEW.TXT", false, r), dos::kPathNotFound);
  EXPECT_EQ(dos::ResolvePath(dos(), "BAD NAME.TXT", false, r), dos::kPathNotFound);
  EXPECT_EQ(dos::ResolvePath(dos(), "A*.TXT", false, r), dos::kPathNotFound);
}

TEST_F(DosDrives, EntriesMadeOnTheHostAreFoundAfterTheirDirectoryWasRead) {
  uint8_t attr = 0;
  // This miss comes first on purpose: the same question must succeed once the host has made the
  // file, so a name not found may not be remembered as missing.
  EXPECT_EQ(dos::GetFileAttr(dos(), "C:\\LATER.TXT", attr), dos::kFileNotFound);
  t.Root.WriteFile("later.txt", "");
  EXPECT_EQ(dos::GetFileAttr(dos(), "C:\\LATER.TXT", attr), dos::kOk);
  t.Root.WriteFile("W/sub/x", "");
  EXPECT_EQ(dos::ChangeDir(dos(), "C:\\W\\SUB"), dos::kOk);
}

TEST_F(DosDrives, FileAttributesTellWhatExists) {
  struct Case {
    const char* Path;
    int Result;
    uint8_t Attr;
  };
  // A leading dot means hidden on the host, so the file appears as SECRET~1 with the hidden
  // attribute added.
  t.Root.WriteFile(".secret", "");
  const Case cases[] = {
      {"C:\\FILE.TXT", dos::kOk, dos::kAttrArchive},
      {"C:\\.secret", dos::kFileNotFound, 0},  // no DOS name begins with "."
      {"C:\\SECRET~1", dos::kOk, dos::kAttrArchive | dos::kAttrHidden},
      {"C:\\W", dos::kOk, dos::kAttrDirectory},
      {"C:\\", dos::kOk, dos::kAttrDirectory},
      {"C:\\NONE.TXT", dos::kFileNotFound, 0},
      {"C:\\NODIR\\NONE.TXT", dos::kPathNotFound, 0},
      {"A:\\X.TXT", dos::kDriveNotReady, 0},
      {"LPT1", dos::kOk, 0},
      {"", dos::kFileNotFound, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no row expects, so a call that reports success without setting the
    // attribute is noticed.
    uint8_t attr = 0xFF;
    EXPECT_EQ(dos::GetFileAttr(dos(), c.Path, attr), c.Result) << c.Path;
    if (c.Result == dos::kOk) {
      EXPECT_EQ(attr, c.Attr) << c.Path;
    }
  }
}

TEST(DosDriveSetup, DefaultsAndTheProgramPath) {
  TempDir start, program;
  program.WriteFile("my program.bin", "");
  dos::Dos d;
  // The slash added to the start folder must not survive in Source, and the program's long name
  // must come out in its short form.
  dos::InitDefaultDrives(d, start.Path() + "/", program.Path(), "my program.bin");
  EXPECT_EQ(d.ProgramPath, "Z:\\MYPROG~1.BIN");
  EXPECT_EQ(d.Drives[2].Source, start.Path());
  EXPECT_EQ(dos::GetCurrentDir(d), "C:\\");
  EXPECT_EQ(dos::ChangeDir(d, "D:"), dos::kInvalidDrive);
  // No file of this name was made in the program folder; the name fits DOS as it is and is only
  // put in upper case.
  dos::InitDefaultDrives(d, start.Path(), program.Path(), "torviks");
  EXPECT_EQ(d.ProgramPath, "Z:\\TORVIKS");
}

TEST_F(DosDrives, DiskSpaceComesFromTheDrivesFilesystem) {
  int64_t freeBytes = -1, totalBytes = -1;
  // Drive numbers here start with 0 for the current drive, then 1 for A:, so 17 is Q:. This
  // differs from Drives, where A: is 0.
  ASSERT_EQ(dos::DiskFree(dos(), 0, freeBytes, totalBytes), dos::kOk);
  struct statvfs fs;
  ASSERT_EQ(statvfs(t.Root.Path().c_str(), &fs), 0);
  EXPECT_EQ(totalBytes, static_cast<int64_t>(fs.f_blocks) * static_cast<int64_t>(fs.f_frsize));
  // The free space can change between two calls, so it is only held against the total.
  EXPECT_LE(freeBytes, totalBytes);
  EXPECT_EQ(dos::DiskFree(dos(), 1, freeBytes, totalBytes), dos::kDriveNotReady);
  EXPECT_EQ(dos::DiskFree(dos(), 17, freeBytes, totalBytes), dos::kInvalidDrive);
}

TEST_F(DosDrives, VolumeLabels) {
  EXPECT_EQ(dos::VolumeLabelOf(dos(), 2), "");  // a temporary directory is no mount point
  dos().Drives[2].Label = "my disk.1";
  // A label is put in upper case and its dot becomes an underscore, while the blank stays.
  EXPECT_EQ(dos::VolumeLabelOf(dos(), 2), "MY DISK_1");
  EXPECT_EQ(dos::VolumeLabelOf(dos(), 0), "");
}

TEST_F(DosDrives, AMissingRootIsADriveWithoutADisk) {
  // The drive is mapped before its folder exists. It must start to work as soon as the folder
  // appears, without being mapped again.
  dos().Drives[3] = dos::Drive{true, true, t.Root / "floppy", "", ""};
  EXPECT_EQ(dos::ChangeDir(dos(), "D:\\"), dos::kDriveNotReady);
  t.Root.MakeDir("floppy");
  EXPECT_EQ(dos::ChangeDir(dos(), "D:\\"), dos::kOk);
  EXPECT_EQ(dos::GetCurrentDir(dos()), "D:\\");
}

// The medium taken out while the program stands on it: its name tables are still cached, yet
// every service finds the drive without a disk.
TEST_F(DosDrives, ADriveWhoseDirectoryGoesAwayHasNoDisk) {
  t.Root.WriteFile("floppy/SUB/F.TXT", "f");
  dos().Drives[3] = dos::Drive{true, true, t.Root / "floppy", "", ""};
  ASSERT_EQ(dos::ChangeDir(dos(), "D:\\SUB"), dos::kOk);
  dos::DirSearch s;
  dos::FileEntry e;
  // This search succeeds while the folder is still there, so the later failures come from the
  // rename alone.
  ASSERT_EQ(dos::FindFirst(dos(), "*.*", 0, s, e), dos::kOk);
  // The folder is renamed, not deleted, so its files live on and a descriptor still open on it
  // would reach them. The services must notice that the drive's own path is gone.
  ASSERT_EQ(rename((t.Root / "floppy").c_str(), (t.Root / "away").c_str()), 0);
  using Service = std::function<int()>;
  dos::Resolved r;
  uint8_t attr = 0;
  int64_t freeBytes = 0, totalBytes = 0;
  dos::TextChannel ch;
  // The calls are kept as functions so that each runs only in the loop below, after the rename.
  // Relative names such as F.TXT and ".." start from D:\SUB, and DiskFree counts D: as 4.
  const std::pair<const char*, Service> services[] = {
      {"ChangeDir D:", [&] { return dos::ChangeDir(dos(), "D:"); }},
      {"ChangeDir D:\\SUB", [&] { return dos::ChangeDir(dos(), "D:\\SUB"); }},
      {"ChangeDir ..", [&] { return dos::ChangeDir(dos(), ".."); }},
      {"FindFirst *.*", [&] { return dos::FindFirst(dos(), "*.*", 63, s, e); }},
      {"FindFirst D:\\SUB\\*.*", [&] { return dos::FindFirst(dos(), "D:\\SUB\\*.*", 0, s, e); }},
      {"FindFirst label", [&] { return dos::FindFirst(dos(), "D:\\*.*", dos::kAttrVolume, s, e); }},
      {"ResolvePath", [&] { return dos::ResolvePath(dos(), "D:\\SUB\\F.TXT", true, r); }},
      {"GetFileAttr", [&] { return dos::GetFileAttr(dos(), "F.TXT", attr); }},
      {"DiskFree", [&] { return dos::DiskFree(dos(), 4, freeBytes, totalBytes); }},
      {"OpenText",
       [&] { return dos::OpenText(dos(), t.Plat.con, ch, "F.TXT", dos::OpenMode::Read); }},
  };
  for (const auto& [name, service] : services) EXPECT_EQ(service(), dos::kDriveNotReady) << name;
  // The failures do not move the program: it still stands in the directory it had.
  EXPECT_EQ(dos::GetCurrentDir(dos()), "D:\\SUB");
}

}  // namespace
