/*
 * Checks how the folder for settings is chosen and made: UserConfigFolder works out the per-user
 * path, SettingsFolder prefers the program's own folder when it can be written, and MakeFolders
 * creates a path with its parents.
 */
#include "platform/host_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::PermissionBitsHold;
using testing_support::TempDir;

TEST(HostFolders, TheUserConfigFolderFollowsTheBaseDirectoryRules) {
  // XDG_CONFIG_HOME counts only as an absolute path; when it is unset, empty or relative, .config
  // under an absolute home is used. With neither the result is empty. A trailing slash is not
  // doubled.
  const struct {
    const char* XdgConfigHome;
    const char* Home;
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
  EXPECT_EQ(dos::SettingsFolder(program.Path(), "/home/me/.config/torviks"), program.Path());
  chmod(program.Path().c_str(), 0555);
  {
    PermissionBitsHold hold;
    // A process that may ignore mode bits, such as root, can still write to the folder, so the
    // fallback is checked only where the bits hold.
    if (hold.Holds()) {
      EXPECT_EQ(dos::SettingsFolder(program.Path(), "/home/me/.config/torviks"),
                "/home/me/.config/torviks");
    }
  }
  chmod(program.Path().c_str(), 0755);
  // A missing program folder is not created, even though its parent is writable; the user folder
  // is taken.
  EXPECT_EQ(dos::SettingsFolder(program / "gone", "/u"), "/u");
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
  // A plain file at the path or on the way to it makes the call fail, unlike a folder that already
  // exists.
  EXPECT_FALSE(dos::MakeFolders(dir / "file"));
  EXPECT_FALSE(dos::MakeFolders(dir / "file/below"));
  EXPECT_FALSE(dos::MakeFolders("relative/dir"));
  EXPECT_FALSE(dos::MakeFolders(""));
}

}  // namespace
