// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/host_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::PermissionBitsHold;
using testing_support::TempDir;

// Tests how the folder for the settings is chosen and made. UserConfigFolder builds a per-user
// path from two environment values, and IsInstalledProgramFolder picks out the folders of
// installed copies. SettingsFolder then takes either the program's own folder or the user's one,
// and MakeFolders creates a path with its parents. The tests that create or change folders do so
// inside a TempDir of their own.
TEST(HostFolders, TheUserConfigFolderFollowsTheBaseDirectoryRules) {
  const struct {
    const char* XdgConfigHome;
    const char* Home;
    // Empty when neither value is an absolute path. A relative XdgConfigHome is passed over in
    // favour of Home, just as an unset or empty one is.
    const char* Folder;
  } cases[] = {
      {"/cfg", "/home/me", "/cfg/torviks"},
      {"/cfg/", "/home/me", "/cfg/torviks"},
      {nullptr, "/home/me", "/home/me/.config/torviks"},
      {"", "/home/me/", "/home/me/.config/torviks"},
      {"relative/cfg", "/home/me", "/home/me/.config/torviks"},
      {nullptr, "/", "/.config/torviks"},
      {"/", nullptr, "/torviks"},
      {nullptr, nullptr, ""},
      {"cfg", "home", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::UserConfigFolder(c.XdgConfigHome, c.Home), c.Folder)
        << (c.XdgConfigHome ? c.XdgConfigHome : "(unset)") << " " << (c.Home ? c.Home : "(unset)");
  }
}

TEST(HostFolders, SettingsStayBesideAProgramWhoseFolderCanBeWritten) {
  TempDir program;
  EXPECT_EQ(dos::SettingsFolder(program.Path(), "/home/me/.config/torviks", "/usr/local/bin"),
            program.Path());
  chmod(program.Path().c_str(), 0555);
  {
    // The fallback depends on the mode bits being enforced, which they are not for root, so it is
    // checked only when Holds() is true.
    PermissionBitsHold hold;
    if (hold.Holds()) {
      EXPECT_EQ(dos::SettingsFolder(program.Path(), "/home/me/.config/torviks", ""),
                "/home/me/.config/torviks");
    }
  }
  chmod(program.Path().c_str(), 0755);
  // The parent is writable again here, so the fallback comes from "gone" not existing.
  EXPECT_EQ(dos::SettingsFolder(program / "gone", "/u", ""), "/u");
}

// The folders an installed copy runs from are never written to, whoever may write there.
TEST(HostFolders, AnInstalledCopysFolderIsNeverTheSettingsFolder) {
  // System folders match by whole path components: /opt/torviks/bin lies below /opt, while
  // /optical/bin only shares its first letters and gives false.
  const struct {
    const char* ProgramDir;
    // This folder counts as installed only when it is the program's folder itself, trailing
    // slashes aside. Its parent and its subfolders do not: /home/me/.local and
    // /home/me/.local/bin/old both give false.
    const char* InstallBinDir;
    bool Installed;
  } cases[] = {
      {"/usr/bin", "/usr/local/bin", true},
      {"/usr/local/bin", "/usr/local/bin", true},
      {"/usr/games", "", true},
      {"/usr", "", true},
      {"/usr/", "", true},
      {"/opt", "", true},
      {"/opt/torviks/bin", "/usr/local/bin", true},
      {"/snap/torviks/42/bin", "/usr/local/bin", true},
      {"/home/me/.local/bin", "/home/me/.local/bin", true},
      {"/home/me/.local/bin/", "/home/me/.local/bin", true},
      {"/home/me/.local/bin", "/home/me/.local/bin/", true},
      {"/home/me/.local/bin", "/usr/local/bin", false},
      {"/home/me/.local/bin/old", "/home/me/.local/bin", false},
      {"/home/me/.local", "/home/me/.local/bin", false},
      {"/home/me/torviks/build", "/usr/local/bin", false},
      {"/home/me/usr/bin", "", false},
      {"/usrlocal/bin", "", false},
      {"/optical/bin", "", false},
      {"/snapshots/bin", "", false},
      {"/", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::IsInstalledProgramFolder(c.ProgramDir, c.InstallBinDir), c.Installed)
        << c.ProgramDir << " installing into " << c.InstallBinDir;
  }
}

// The whole choice, where writing decides too: a folder the user may write in keeps the
// settings unless it is an installed copy's. /usr/bin is one root may write in.
TEST(HostFolders, OnlyAWritableFolderOfItsOwnKeepsACopysSettings) {
  TempDir top;
  ASSERT_TRUE(dos::MakeFolders(top / "bin"));
  ASSERT_TRUE(dos::MakeFolders(top / "portable"));
  const std::string user = "/home/me/.config/torviks";
  const std::string installBin = top / "bin";
  const struct {
    std::string ProgramDir;
    // True where the program's folder keeps the settings. top.Path() does although it contains the
    // install folder.
    bool WritableHere;
  } cases[] = {
      {top / "portable", true},  {top.Path(), true},    {top / "bin", false},
      {top / "bin/", false},     {top / "gone", false}, {"/usr/bin", false},
      {"/usr/local/bin", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::SettingsFolder(c.ProgramDir, user, installBin),
              c.WritableHere ? c.ProgramDir : user)
        << c.ProgramDir;
  }
}

TEST(HostFolders, MakeFoldersMakesEveryMissingParent) {
  TempDir dir;
  std::string deep = dir / "a/b/torviks";
  EXPECT_TRUE(dos::MakeFolders(deep));
  struct stat st;
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The new folder is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(dos::MakeFolders(deep)) << "an existing folder";
  dir.WriteFile("file", "x");
  // A plain file in the way is a failure, whether it is the last component or a parent.
  EXPECT_FALSE(dos::MakeFolders(dir / "file"));
  EXPECT_FALSE(dos::MakeFolders(dir / "file/below"));
  // Relative paths are refused, so nothing is made below whatever the current directory happens to
  // be.
  EXPECT_FALSE(dos::MakeFolders("relative/dir"));
  EXPECT_FALSE(dos::MakeFolders(""));
}

}  // namespace
