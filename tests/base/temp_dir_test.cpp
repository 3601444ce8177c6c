// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary folders every test works in: a tree full of links to what lies outside it is
// made, changed and removed without one link being followed. Another temporary folder stands
// for the system's files ("/", "/etc/passwd") that such links name in the other tests.
#include "support/test_platform.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using testing_support::TempDir;

// A folder with a private file and a directory, their modes and times set apart from a fresh
// folder's.
void MakeOutside(const TempDir& outside) {
  outside.WriteFile("secret.txt", "secret");
  outside.MakeDir("dir");
  outside.SetMode("secret.txt", 0600);
  outside.SetMode("dir", 0750);
  outside.SetTime("secret.txt", 1991, 4, 9, 5, 0);
  outside.SetTime("dir", 1991, 4, 9, 5, 0);
}

// The type and mode, the modification time and the size of the folder and its two entries, and
// the bytes of the file: anything made in one of the directories changes its time.
std::string StateOf(const TempDir& outside) {
  std::string state;
  for (const char* rel : {"", "dir", "secret.txt"}) {
    struct stat st;
    if (lstat((outside / rel).c_str(), &st) != 0) return "(" + std::string(rel) + " is gone)";
    char line[160];
    std::snprintf(line, sizeof line, "'%s' mode %o, time %lld.%09ld, %lld bytes\n", rel,
                  static_cast<unsigned>(st.st_mode), static_cast<long long>(st.st_mtim.tv_sec),
                  st.st_mtim.tv_nsec, static_cast<long long>(st.st_size));
    state += line;
  }
  return state + outside.ReadFile("secret.txt");
}

// Links in `tree` to the folder, its file and its directory, and one back up the tree.
void MakeLinks(const TempDir& tree, const TempDir& outside) {
  tree.MakeDir("w");
  ASSERT_EQ(symlink(outside.Path().c_str(), (tree / "root").c_str()), 0);
  ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (tree / "passwd").c_str()), 0);
  ASSERT_EQ(symlink((outside / "dir").c_str(), (tree / "w/in").c_str()), 0);
  ASSERT_EQ(symlink("..", (tree / "w/up").c_str()), 0);
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(TempDir, ChangesNeverPassThroughALink) {
  const struct {
    const char* Name;
    std::function<void(const TempDir&)> Change;
    bool Refused;  // thrown out rather than left undone
  } cases[] = {
      {"a file written through a linked directory",
       [](const TempDir& t) { t.WriteFile("w/in/new.txt", "x"); }, true},
      {"a file written through a link up the tree",
       [](const TempDir& t) { t.WriteFile("w/up/root/new.txt", "x"); }, true},
      {"a link written over", [](const TempDir& t) { t.WriteFile("passwd", "x"); }, true},
      {"a directory made through a link", [](const TempDir& t) { t.MakeDir("root/dir/sub"); },
       true},
      {"a path that climbs out", [](const TempDir& t) { t.WriteFile("w/../../new.txt", "x"); },
       true},
      {"a link's mode", [](const TempDir& t) { t.SetMode("passwd", 0777); }, false},
      {"a linked directory's mode", [](const TempDir& t) { t.SetMode("w/in", 0); }, false},
      {"a mode through a link", [](const TempDir& t) { t.SetMode("root/secret.txt", 0); }, true},
      {"a link's time", [](const TempDir& t) { t.SetTime("passwd", 2001, 2, 3, 4, 5); }, false},
      {"a time through a link",
       [](const TempDir& t) { t.SetTime("w/up/root/dir", 2001, 2, 3, 4, 5); }, true},
  };
  TempDir outside;
  MakeOutside(outside);
  const std::string before = StateOf(outside);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir tree;
    MakeLinks(tree, outside);
    bool refused = false;
    try {
      c.Change(tree);
    } catch (const std::runtime_error&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.Refused);
    EXPECT_EQ(StateOf(outside), before);
    for (const char* link : {"root", "passwd", "w/in", "w/up"}) EXPECT_TRUE(IsLink(tree / link));
  }
}

// The removal reads one directory at a time: with a few dozen descriptors left to the process
// it still goes to the bottom of a chain hundreds deep.
TEST(TempDir, RemovalFollowsNoLinkAndReachesAnyDepth) {
  TempDir outside;
  MakeOutside(outside);
  const std::string before = StateOf(outside);
  auto tree = std::make_unique<TempDir>();
  MakeLinks(*tree, outside);
  tree->WriteFile("shut/inner/f.txt", "");
  tree->SetMode("shut/inner", 0);
  tree->SetMode("shut", 0);
  tree->WriteFile("w/ro/f.txt", "");
  tree->SetMode("w/ro", 0555);
  std::string chain = "deep";
  for (int i = 0; i < 300; ++i) chain += "/d";
  tree->WriteFile(chain + "/bottom.txt", "");
  const std::string path = tree->Path();
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit few = saved;
  few.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  tree.reset();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  struct stat st;
  EXPECT_NE(lstat(path.c_str(), &st), 0) << path << " is still there";
  EXPECT_EQ(StateOf(outside), before);
}

}  // namespace
