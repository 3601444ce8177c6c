// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/traversal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "media/host_dir.h"
#include "scan_fixture.h"
#include "support/permission_bits.h"

namespace {

using scan_testing::WalkFixture;
using testing_support::PermissionBitsHold;

std::vector<std::string> ReferenceOrder(WalkFixture& f, const std::string& start) {
  return scan_testing::ReferenceWalk(start, [&f](const std::string& dir) {
    return scan_testing::SearchedSubdirs(f.tp.Plat.dos, dir);
  });
}

void MakeRandomTree(const testing_support::TempDir& root, const std::string& top, unsigned seed) {
  static const char* const kNames[] = {"a", "ab", "a.b", "b", "ab1", "abc", ".hid"};
  std::mt19937 rng(seed);
  std::vector<std::pair<std::string, int>> open = {{top, 0}};
  for (size_t at = 0; at < open.size() && open.size() < 300; ++at) {
    auto [path, depth] = open[at];
    root.MakeDir(path);
    if (depth >= 6) continue;
    for (const char* name : kNames) {
      if (rng() % 3 == 0) open.push_back({path + "/" + name, depth + 1});
    }
  }
  for (const auto& dir : open) root.MakeDir(dir.first);
}

// Runs `check` once with each way of opening beneath a directory, the kernel's own first.
void WithEachBeneathMethod(const std::function<void()>& check) {
  dos::BeneathMethod chosen = dos::ChosenBeneathMethod();
  for (dos::BeneathMethod m : {dos::BeneathMethod::Openat2, dos::BeneathMethod::PerComponent}) {
    if (m == dos::BeneathMethod::Openat2 && chosen != m) continue;  // the kernel has no openat2
    SCOPED_TRACE(m == dos::BeneathMethod::Openat2 ? "openat2" : "one openat per component");
    dos::UseBeneathMethod(m);
    check();
  }
  dos::UseBeneathMethod(chosen);
}

TEST(TraverseTree, ListsEveryDirectoryOnceInTheOrderOfThePlainListWalk) {
  const struct {
    const char* Name;
    std::function<void(const testing_support::TempDir&)> Make;
  } trees[] = {
      {"example",
       [](const testing_support::TempDir& r) {
         r.MakeDir("w/b/b2");
         r.MakeDir("w/b/b1/x");
         r.MakeDir("w/a");
       }},
      {"siblings A and AB",
       [](const testing_support::TempDir& r) {
         r.MakeDir("w/a/x");
         r.MakeDir("w/ab/y");
         r.MakeDir("w/a.b");
       }},
      {"hidden directories",
       [](const testing_support::TempDir& r) {
         r.MakeDir("w/.git/objects");
         r.WriteFile("w/.config/f.txt", "x");
       }},
      {"random", [](const testing_support::TempDir& r) { MakeRandomTree(r, "w", 7); }},
      {"paths over 255 characters",
       [](const testing_support::TempDir& r) {
         std::string path = "w";
         for (int level = 0; level < 32; ++level) path += "/abcdefgh";
         r.MakeDir(path);
         r.MakeDir("w/abcdefgh/side");
       }},
  };
  for (const auto& tree : trees) {
    SCOPED_TRACE(tree.Name);
    WalkFixture f;
    tree.Make(f.tp.Root);
    std::vector<std::string> expected = ReferenceOrder(f, "C:\\W");
    ASSERT_GT(expected.size(), 3u);
    f.Walk("C:\\W");
    EXPECT_EQ(f.Sink.Paths(), expected);
    EXPECT_TRUE(DirQueueEmpty(f.Scan.Queue));
  }
}

TEST(TraverseTree, HiddenDirectoriesAreListedWithTheirEntries) {
  WalkFixture f;
  f.tp.Root.WriteFile("w/.git/head", "ref");
  std::vector<std::string> subdirs = scan_testing::SearchedSubdirs(f.tp.Plat.dos, "C:\\W");
  ASSERT_EQ(subdirs.size(), 1u);
  f.Walk("C:\\W");
  EXPECT_EQ(f.Sink.NamesIn("C:\\W\\" + subdirs[0]), (std::vector<std::string>{"HEAD"}));
}

TEST(TraverseTree, EntriesComeInTheSearchOrderFilteredAndSortedWhenAsked) {
  WalkFixture f;
  for (const char* name : {"m.txt", "b.txt", "z.dat", "a.txt", "q.txt", ".hidden"}) {
    f.tp.Root.WriteFile(std::string("w/") + name, "");
  }
  f.tp.Root.MakeDir("w/sub.txt");
  std::vector<std::string> searched;
  dos::DirSearch search;
  dos::FileEntry e;
  for (int c = dos::FindFirst(f.tp.Plat.dos, "C:\\W\\*.*", 63, search, e); c == dos::kOk;
       c = dos::FindNext(f.tp.Plat.dos, search, e)) {
    if (!(e.Attr & dos::kAttrDirectory)) searched.push_back(e.Name);
  }
  f.Walk("C:\\W");
  EXPECT_EQ(f.Sink.NamesIn("C:\\W"), searched);

  WalkFixture g;
  for (const char* name : {"m.txt", "b.txt", "z.dat", "a.txt"}) {
    g.tp.Root.WriteFile(std::string("w/") + name, "");
  }
  g.tp.Root.MakeDir("w/sub.txt");
  g.Set.IncludeList = "TXT";
  g.Set.SortOption = 'B';
  g.Walk("C:\\W", 'B');
  EXPECT_EQ(g.Sink.NamesIn("C:\\W"),
            (std::vector<std::string>{"A.TXT", "B.TXT", "M.TXT", "SUB.TXT"}));
  EXPECT_EQ(g.Sink.Paths(), (std::vector<std::string>{"C:\\W"}));
}

TEST(TraverseTree, LinksAreEntriesNeverEntered) {
  WalkFixture f;
  f.tp.Root.WriteFile("w/sub/f.txt", "");
  ASSERT_EQ(symlink("..", (f.tp.Root / "w/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("/", (f.tp.Root / "w/out").c_str()), 0);
  f.Walk("C:\\W");
  EXPECT_EQ(f.Sink.Paths(), (std::vector<std::string>{"C:\\W", "C:\\W\\SUB"}));
  EXPECT_EQ(f.Sink.NamesIn("C:\\W"), (std::vector<std::string>{"OUT"}));
}

// Directories of the drive swapped for links between two directories of the walk: to a
// folder outside the drive, to the host's root, or back up the tree. A queued directory that
// has become a link cannot be read; a directory whose parent has become a link is still read
// from the parent the walk holds open, so nothing outside is ever listed.
TEST(TraverseTree, DirectoriesSwappedForLinksDuringTheWalkAreNeverFollowed) {
  testing_support::TempDir outside;
  outside.WriteFile("secret.txt", "");
  outside.WriteFile("x/secret.txt", "");
  const std::string targets[] = {outside.Path(), "/", "..", "../.."};
  WithEachBeneathMethod([&] {
    for (const std::string& target : targets) {
      SCOPED_TRACE(target);
      WalkFixture f;
      f.tp.Root.WriteFile("w/a/x/inner.txt", "");
      f.tp.Root.WriteFile("w/b/x/inner.txt", "");
      std::vector<std::string> order = scan_testing::SearchedSubdirs(f.tp.Plat.dos, "C:\\W");
      ASSERT_EQ(order.size(), 2u);
      std::string first = order[0], second = order[1];
      for (char& c : first) c = static_cast<char>(tolower(c));
      for (char& c : second) c = static_cast<char>(tolower(c));
      // Once W has been read the second child is swapped; once the first child has been read
      // (its X queued) the first child itself is.
      f.Sink.OnListing = [&](const dos::DirListing& l) {
        std::string host = l.Path == "C:\\W" ? second : l.Path == "C:\\W\\" + order[0] ? first : "";
        if (host.empty()) return;
        std::string path = f.tp.Root / ("w/" + host);
        ASSERT_EQ(rename(path.c_str(), (path + ".old").c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
      };
      f.Walk("C:\\W");
      EXPECT_EQ(f.Sink.NamesIn("C:\\W\\" + order[1]),
                (std::vector<std::string>{"(cannot be read)"}));
      EXPECT_EQ(f.Sink.NamesIn("C:\\W\\" + order[0] + "\\X"),
                (std::vector<std::string>{"INNER.TXT"}));
      for (const dos::DirListing& l : f.Sink.Listings) {
        for (const dos::FileEntry& e : l.Entries) EXPECT_NE(e.Name, "SECRET.TXT") << l.Path;
      }
    }
  });
}

TEST(TraverseTree, UnreadableOrMissingDirectoriesAreHandedOnAsSuch) {
  WalkFixture f;
  f.tp.Root.MakeDir("w/locked/inner");
  f.tp.Root.WriteFile("w/open/f.txt", "");
  chmod((f.tp.Root / "w/locked").c_str(), 0);
  {
    PermissionBitsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
    f.Walk("C:\\W");
  }
  chmod((f.tp.Root / "w/locked").c_str(), 0755);
  EXPECT_EQ(f.Sink.NamesIn("C:\\W\\LOCKED"), (std::vector<std::string>{"(cannot be read)"}));
  EXPECT_EQ(f.Sink.NamesIn("C:\\W\\OPEN"), (std::vector<std::string>{"F.TXT"}));

  WalkFixture g;
  g.Walk("C:\\GONE");
  ASSERT_EQ(g.Sink.Listings.size(), 1u);
  EXPECT_FALSE(g.Sink.Listings[0].Readable);
  EXPECT_TRUE(DirQueueEmpty(g.Scan.Queue));
}

TEST(TraverseTree, CurrentDirectoryEndsAtTheLastDirectoryEntered) {
  const struct {
    const char* Start;
    const char* RemovedLast;  // host folder removed while the walk is under way, or ""
    const char* Expected;
  } cases[] = {
      {"C:\\W", "", "C:\\W\\B\\INNER"},   {"c:\\w", "", "C:\\W\\B\\INNER"},
      {"C:\\W", "w/b/inner", "C:\\W\\B"}, {"C:", "", "C:\\W\\B\\INNER"},
      {"C:\\GONE", "", "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Start);
    WalkFixture f;
    f.tp.Root.MakeDir("w/b/inner");
    std::string removed = c.RemovedLast;
    f.Sink.OnListing = [&f, &removed](const dos::DirListing&) {
      if (!removed.empty()) rmdir((f.tp.Root / removed).c_str());
    };
    f.Walk(c.Start);
    EXPECT_EQ(dos::GetCurrentDir(f.tp.Plat.dos), c.Expected);
  }
}

// A chain of nested directories made by descriptor: its paths are longer than the host lets a
// path be. The fixture's removal goes to its bottom one directory at a time.
void MakeChain(const std::string& root, int depth) {
  int fd = open(root.c_str(), O_PATH | O_DIRECTORY);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    mkdirat(fd, "d", 0755);
    int next = openat(fd, "d", O_PATH | O_DIRECTORY | O_NOFOLLOW);
    close(fd);
    fd = next;
  }
  if (fd >= 0) close(fd);
}

TEST(TraverseTree, DeepChainCostsTheSameSystemCallsAtEveryDepth) {
  constexpr int kDepth = 3000;
  WithEachBeneathMethod([&] {
    WalkFixture f;
    MakeChain(f.tp.Root.Path(), kDepth);
    dos::HostCallCounts before = dos::HostCalls();
    f.Walk("C:\\D");
    dos::HostCallCounts after = dos::HostCalls();
    ASSERT_EQ(f.Sink.Listings.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(f.Sink.Listings.back().Path.size(), 2u + 2u * kDepth);
    // Resolving the start path costs a few opens; every directory after it one open and two
    // reads (its entries, then the end). Its one entry, a sub-directory, is not looked at:
    // layout A shows no line for it.
    EXPECT_LE(after.Opens - before.Opens, kDepth + 8);
    EXPECT_LE(after.Reads - before.Reads, 2 * kDepth + 8);
    EXPECT_LE(after.Stats - before.Stats, 8);
  });
}

// A comb: every level holds a leaf beside the way down, so every level waits with a child
// still to list, more levels than the walk holds open.
TEST(TraverseTree, CombDeeperThanTheHeldDirectoriesIsListedWhole) {
  WithEachBeneathMethod([&] {
    WalkFixture f;
    std::string path = "w";
    for (size_t level = 0; level < kHeldDirsMax + 40; ++level) {
      f.tp.Root.MakeDir(path + "/l");
      path += "/a";
    }
    f.tp.Root.MakeDir(path);
    std::vector<std::string> expected = ReferenceOrder(f, "C:\\W");
    size_t mostHeld = 0;
    f.Sink.OnListing = [&f, &mostHeld](const dos::DirListing&) {
      mostHeld = std::max(mostHeld, f.Scan.Queue.Held.Held());
    };
    f.Walk("C:\\W");
    EXPECT_EQ(f.Sink.Paths(), expected);
    EXPECT_LE(mostHeld, kHeldDirsMax);
    for (const dos::DirListing& l : f.Sink.Listings) EXPECT_TRUE(l.Readable) << l.Path;
    EXPECT_EQ(f.Scan.Queue.Held.Held(), 0u);
  });
}

}  // namespace
