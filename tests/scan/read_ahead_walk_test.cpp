// SPDX-License-Identifier: GPL-3.0-or-later
// The walk with workers reading ahead hands on the listings of the walk on one thread, in the
// same order, whatever the tree; what changes while a worker reads a directory is what the
// walk on one thread meets when the same change comes just before it lists the directory.
#include "scan/read_ahead_walk.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "dos/dos_config.h"
#include "scan/held_dirs.h"
#include "scan_fixture.h"
#include "support/image_tools.h"
#include "support/permission_bits.h"

namespace {

using scan_testing::RecordingSink;
using scan_testing::WalkFixture;
using testing_support::TempDir;

// Counterpart of WalkFixture::Walk: sets the same two settings and records into the same sink, so
// the two results compare directly. The sink only appends, so callers clear Listings between two
// walks.
void WalkAhead(WalkFixture& f, const std::string& start, char layout,
               const AheadWalkOptions& options) {
  f.Set.ListingType = layout;
  f.Set.StartPath = start;
  TraverseTreeAhead(f.tp.Plat.dos, f.Set, f.Scan, start, f.Sink, options);
}

AheadWalkOptions Workers(int workers) {
  AheadWalkOptions options;
  options.Workers = workers;
  return options;
}

// Everything a listing tells, in one text.
std::string Described(const dos::DirListing& l) {
  std::string text = l.Path + (l.Readable ? ":" : ": (cannot be read)");
  for (const dos::FileEntry& e : l.Entries) {
    text += " " + e.Name + "/" + std::to_string(e.Attr) + "/" + std::to_string(e.Size) + "/" +
            std::to_string(e.Time);
  }
  return text;
}

// Everything the listings tell, one text a directory.
std::vector<std::string> Described(const RecordingSink& sink) {
  std::vector<std::string> out;
  for (const dos::DirListing& l : sink.Listings) out.push_back(Described(l));
  return out;
}

// Keeps what each listing tells and leaves the listing itself to the walk, as the catalogue
// writer does, so that the walk may keep its storage.
struct DescribingSink : dos::ListingSink {
  void TakeListing(dos::DirListing&& listing) override { Texts.push_back(Described(listing)); }
  std::vector<std::string> Texts;
};

void MakeMixedTree(const TempDir& root, unsigned seed) {
  static const char* const kNames[] = {
      "a", "ab", "a.b", "B", "Long directory name", "long directory name 2", ".hid"};
  std::mt19937 rng(seed);
  std::vector<std::pair<std::string, int>> open = {{"w", 0}};
  for (size_t at = 0; at < open.size() && open.size() < 200; ++at) {
    auto [path, depth] = open[at];
    root.MakeDir(path);
    int files = rng() % 10 == 0 ? 700 : static_cast<int>(rng() % 12);
    for (int i = 0; i < files; ++i)
      root.WriteFile(path + "/file " + std::to_string(i) + ".txt", "");
    if (rng() % 3 == 0) {
      ASSERT_EQ(symlink("..", (root / (path + "/up")).c_str()), 0);
    }
    if (depth >= 5) continue;
    for (const char* name : kNames) {
      if (rng() % 3 == 0) open.push_back({path + "/" + name, depth + 1});
    }
  }
}

void MapDrive(WalkFixture& f, const std::string& line) {
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(f.tp.Plat.dos, line, f.tp.Root.Path(), error)) << error;
}

// Names whose stored bytes 80h-FFh are code page 437 letters and signs (ÄÖÜÉ╘X~1.MP3 on FAT,
// ÄÖÜÉ.TXT on ISO 9660), in the root and below it.
void StoreCp437Names(const std::string& image, bool iso) {
  if (iso) {
    testing_support::SetStoredName(image, "ROOT.TXT", "\x8E\x99\x9A\x90");
    testing_support::SetStoredName(image, "DIR3\\FILE3.TXT", "\xE9\xA0\x82\xFE\xB2");
    return;
  }
  testing_support::SetStoredName(image, "ROOT.TXT", "\x8E\x99\x9A\x90\xD4X~1MP3");
  testing_support::SetStoredName(image, "DIR3\\FILE3.TXT", "\xE9\xA0\x82 \xFE\xB2  \xE1\xE1\xE1");
}

TEST(TraverseTreeAhead, HandsOnTheListingsOfTheWalkOnOneThread) {
  const struct {
    const char* Name;
    std::function<std::string(WalkFixture&)> Make;  // returns the start path
  } trees[] = {
      {"mixed 1",
       [](WalkFixture& f) {
         MakeMixedTree(f.tp.Root, 1);
         return "C:\\W";
       }},
      {"mixed 2",
       [](WalkFixture& f) {
         MakeMixedTree(f.tp.Root, 2);
         return "C:\\W";
       }},
      {"wide",
       [](WalkFixture& f) {
         for (int i = 0; i < 300; ++i)
           f.tp.Root.WriteFile("w/d" + std::to_string(i) + "/f.txt", "");
         return "C:\\W";
       }},
      {"large directories, stated in parts while they are listed",
       [](WalkFixture& f) {
         for (int i = 0; i < 3000; ++i)
           f.tp.Root.WriteFile("w/file " + std::to_string(i) + ".txt", "");
         for (int i = 0; i < 2500; ++i) f.tp.Root.WriteFile("w/s/f" + std::to_string(i), "");
         return "C:\\W";
       }},
      {"comb deeper than the directories held open",
       [](WalkFixture& f) {
         std::string path = "w";
         for (size_t level = 0; level < kHeldDirsMax + 40; ++level) {
           f.tp.Root.MakeDir(path + "/l");
           path += "/a";
         }
         return "C:\\W";
       }},
      {"missing start", [](WalkFixture&) { return "C:\\W"; }},
      {"FAT image with names in code page 437",
       [](WalkFixture& f) {
         TempDir work;
         testing_support::MakeFatTree(work, f.tp.Root / "disk.img", 12);
         StoreCp437Names(f.tp.Root / "disk.img", false);
         MapDrive(f, "A: = disk.img\n");
         return "A:\\";
       }},
      {"ISO 9660 image with names in code page 437",
       [](WalkFixture& f) {
         TempDir work;
         std::string iso = testing_support::MakeCdTree(work);
         StoreCp437Names(iso, true);
         rename(iso.c_str(), (f.tp.Root / "cd.iso").c_str());
         MapDrive(f, "D: = cd.iso\n");
         return "D:\\";
       }},
  };
  ReadAheadLimits parts{65536, 4096, 64};
  for (const auto& tree : trees) {
    WalkFixture f;
    std::string start = tree.Make(f);
    f.Set.SortOption = 'C';
    for (char layout : {'A', 'B', 'E'}) {
      f.Walk(start, layout);
      std::vector<std::string> single = Described(f.Sink);
      std::string singleCurrent = dos::GetCurrentDir(f.tp.Plat.dos);
      for (int workers : {1, 2, 8}) {
        SCOPED_TRACE(std::string(tree.Name) + ", layout " + layout + ", " +
                     std::to_string(workers) + " workers");
        f.Sink.Listings.clear();
        (void)dos::ChangeDir(f.tp.Plat.dos, "C:\\");
        AheadWalkOptions options = Workers(workers);
        options.Limits = parts;
        WalkAhead(f, start, layout, options);
        EXPECT_EQ(single, Described(f.Sink));
        EXPECT_EQ(singleCurrent, dos::GetCurrentDir(f.tp.Plat.dos));
      }
      f.Sink.Listings.clear();
    }
  }
}

// A directory read in parts is named and its rows made by several threads at once, split by
// basis and by group of tails: names that share bases, and groups of bases, across every part
// boundary get the names and rows of the walk on one thread, in every order, filter and layout.
TEST(TraverseTreeAhead, NamesSharingBasesAcrossPartsGetTheNamesOfTheWalkOnOneThread) {
  static const char* const kStems[] = {"report of ", "REPORT OF ", "Report", "abcdefg",
                                       "abcdef~",    "con",        ".cfg",   "abcdef~1",
                                       "ab~3",       "x.y",        "zz"};
  static const char* const kExts[] = {".txt", ".TXT", "", ".jpeg", ".c"};
  WalkFixture f;
  std::mt19937 rng(27);
  std::set<std::string> names;
  while (names.size() < 3000) {
    std::string name = kStems[rng() % std::size(kStems)];
    if (rng() % 4 != 0) name += std::to_string(rng() % (rng() % 2 ? 20 : 2000));
    names.insert(name + kExts[rng() % std::size(kExts)]);
  }
  for (const std::string& name : names) f.tp.Root.WriteFile("w/" + name, "");
  for (int i = 0; i < 30; ++i) f.tp.Root.MakeDir("w/report of dir " + std::to_string(i));
  const struct {
    char Layout, Sort;
    const char* Include;
  } kRuns[] = {{'A', kSortNone, ""},
               {'A', 'C', ""},
               {'B', kSortNone, ""},
               {'B', 'G', "TXT"},
               {'A', kSortNone, "C JPE"}};
  for (const auto& run : kRuns) {
    f.Set.SortOption = run.Sort;
    f.Set.IncludeList = run.Include;
    f.Sink.Listings.clear();
    f.Walk("C:\\W", run.Layout);
    std::vector<std::string> single = Described(f.Sink);
    for (int workers : {2, 8}) {
      SCOPED_TRACE(std::string("layout ") + run.Layout + ", sort " + run.Sort + ", include '" +
                   run.Include + "', " + std::to_string(workers) + " workers");
      f.Sink.Listings.clear();
      AheadWalkOptions options = Workers(workers);
      options.Limits = ReadAheadLimits{65536, 4096, 64};
      WalkAhead(f, "C:\\W", run.Layout, options);
      EXPECT_EQ(single, Described(f.Sink));
    }
  }
}

// The stored bytes 80h-FFh of a FAT name are listed as they are stored, by every walk.
TEST(TraverseTreeAhead, FatImageNamesKeepTheirStoredBytes) {
  WalkFixture f;
  TempDir work;
  testing_support::MakeFatTree(work, f.tp.Root / "disk.img", 12);
  StoreCp437Names(f.tp.Root / "disk.img", false);
  MapDrive(f, "A: = disk.img\n");
  for (int workers : {0, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    f.Sink.Listings.clear();
    (void)dos::ChangeDir(f.tp.Plat.dos, "A:\\");
    WalkAhead(f, "A:", 'A', Workers(workers));
    EXPECT_EQ(f.Sink.NamesIn("A:"), std::vector<std::string>{"\x8E\x99\x9A\x90\xD4X~1.MP3"});
    EXPECT_EQ(f.Sink.NamesIn("A:\\DIR3"),
              std::vector<std::string>{"\xE9\xA0\x90_\xFE\xB2.\xE1\xE1\xE1"});
  }
}

// A damaged image holds a directory inside itself, or one directory under two entries: every
// walk ends, listing each directory once, and the one met again cannot be read.
TEST(TraverseTreeAhead, ImageDirectoryMetAgainCannotBeReadAndEveryWalkEnds) {
  const struct {
    const char* What;
    int FatBits;         // 0: an ISO 9660 image
    const char* Dir;     // the directory whose entry is patched
    const char* Onto;    // to hold the place of this one
    const char* Unread;  // the listing that cannot be read
  } cases[] = {
      {"FAT12, DIR2 holding DIR1", 12, "DIR1\\DIR2", "DIR1", "A:\\DIR1\\DIR2"},
      {"FAT12, DIR2 holding the root", 12, "DIR1\\DIR2", "", "A:\\DIR1\\DIR2"},
      {"FAT16, DIR2 holding DIR1", 16, "DIR1\\DIR2", "DIR1", "A:\\DIR1\\DIR2"},
      {"FAT16, DIR2 holding the root", 16, "DIR1\\DIR2", "", "A:\\DIR1\\DIR2"},
      {"FAT32, DIR2 holding DIR1", 32, "DIR1\\DIR2", "DIR1", "A:\\DIR1\\DIR2"},
      {"FAT32, DIR2 holding the root", 32, "DIR1\\DIR2", "", "A:\\DIR1\\DIR2"},
      {"FAT12, DIR3 sharing DIR2", 12, "DIR3", "DIR1\\DIR2", "A:\\DIR3"},
      {"ISO 9660, DIR2 holding the root", 0, "DIR1\\DIR2", "", "A:\\DIR1\\DIR2"},
      {"ISO 9660, DIR2 holding DIR1", 0, "DIR1\\DIR2", "DIR1", "A:\\DIR1\\DIR2"},
      {"ISO 9660, DIR1 holding its sibling DIR3", 0, "DIR1", "DIR3", "A:\\DIR3"},
      {"ISO 9660, DIR3 sharing DIR2", 0, "DIR3", "DIR1\\DIR2", "A:\\DIR3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    WalkFixture f;
    TempDir work;
    std::string image = f.tp.Root / "disk.img";
    if (c.FatBits) {
      testing_support::MakeFatTree(work, image, c.FatBits);
    } else {
      ASSERT_EQ(rename(testing_support::MakeCdTree(work).c_str(), image.c_str()), 0);
    }
    testing_support::SetStoredPlace(image, c.Dir, testing_support::StoredPlace(image, c.Onto));
    MapDrive(f, "A: = disk.img\n");
    f.Walk("A:");
    std::vector<std::string> single = Described(f.Sink);
    EXPECT_EQ(f.Sink.NamesIn(c.Unread), std::vector<std::string>{"(cannot be read)"});
    std::vector<std::string> paths = f.Sink.Paths();
    EXPECT_LE(paths.size(), 5u);  // the tree's own directories, each once
    for (const std::string& path : paths) {
      EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 1) << path;
      EXPECT_NE(path.rfind(std::string(c.Unread) + "\\", 0), 0u) << path;
    }
    // Each walk lists the image afresh; workers reading ahead list what one thread lists, also
    // when a later directory of two that share their records is read before the earlier.
    for (int workers : {0, 1, 2, 8}) {
      for (bool slowDir1 : {false, true}) {
        SCOPED_TRACE(std::to_string(workers) + " workers" + (slowDir1 ? ", DIR1 read late" : ""));
        f.Sink.Listings.clear();
        AheadWalkOptions options = Workers(workers);
        if (slowDir1) {
          options.BeforeRead = [](const std::string& dir) {
            if (dir == "A:\\DIR1") std::this_thread::sleep_for(std::chrono::milliseconds(20));
          };
        }
        (void)dos::ChangeDir(f.tp.Plat.dos, "A:\\");  // each walk starts from the root
        WalkAhead(f, "A:", 'A', options);
        EXPECT_EQ(single, Described(f.Sink));
      }
    }
  }
}

TEST(TraverseTreeAhead, ImageDriveKeepsTheShortNamesItStores) {
  WalkFixture f;
  TempDir work;
  // Its long names were copied on out of order: the ~1 and ~2 it stores are the other way
  // round from the ones a host directory would give, and they are the ones listed.
  testing_support::MakeSampleFloppy(work, f.tp.Root / "floppy.img");
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(f.tp.Plat.dos, "A: = floppy.img\n", f.tp.Root.Path(), error))
      << error;
  f.Walk("A:\\");
  std::vector<std::string> single = Described(f.Sink);
  ASSERT_FALSE(single.empty());
  // The text is name/attributes/size/time, so this asks for attribute 32 and size 2 and leaves the
  // time open.
  EXPECT_NE(std::string::npos, single[0].find("LONGNA~1.TXT/32/2/"));
  for (int workers : {1, 2}) {
    f.Sink.Listings.clear();
    AheadWalkOptions options = Workers(workers);
    options.Limits.PartSize = 2;  // its directories are read in parts too
    WalkAhead(f, "A:\\", 'A', options);
    EXPECT_EQ(single, Described(f.Sink)) << workers << " workers";
  }
}

// Makes `dir` (below the drive's root) unreadable in one of three ways.
struct Fault {
  const char* Name;
  // Called from the BeforeRead hook with the host folder behind the drive and a path relative to
  // it, such as "w/d14".
  std::function<void(const TempDir& root, const std::string& dir)> Strike;
};

TEST(TraverseTreeAhead, DirectoryThatGoesWhileAWorkerReadsItCannotBeRead) {
  TempDir outside;
  outside.WriteFile("secret.txt", "");
  const Fault faults[] = {
      {"removed", [](const TempDir& root, const std::string& dir) { rmdir((root / dir).c_str()); }},
      {"locked",
       [](const TempDir& root, const std::string& dir) { chmod((root / dir).c_str(), 0); }},
      {"swapped for a link",
       [&outside](const TempDir& root, const std::string& dir) {
         rename((root / dir).c_str(), (root / (dir + ".old")).c_str());
         ASSERT_EQ(symlink(outside.Path().c_str(), (root / dir).c_str()), 0);
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.Name);
    WalkFixture f;
    for (int i = 0; i < 20; ++i) f.tp.Root.MakeDir("w/d" + std::to_string(i));
    std::mutex mutex;
    std::set<std::string> struck;
    AheadWalkOptions options = Workers(8);
    // Every other directory goes the moment a worker begins to read it.
    options.BeforeRead = [&](const std::string& dir) {
      if (dir == "C:\\W" || dir.back() % 2 != 0) return;
      std::lock_guard<std::mutex> guard(mutex);
      if (!struck.insert(dir).second) return;
      std::string host = "w/d" + dir.substr(dir.rfind('D') + 1);
      fault.Strike(f.tp.Root, host);
    };
    testing_support::PermissionBitsHold hold;
    WalkAhead(f, "C:\\W", 'A', options);
    if (fault.Name == std::string("locked")) {
      for (int i = 0; i < 20; ++i) f.tp.Root.SetMode("w/d" + std::to_string(i), 0755);
    }
    ASSERT_EQ(21u, f.Sink.Listings.size());
    EXPECT_EQ(10u, struck.size());
    bool bitsHold = fault.Name != std::string("locked") || hold.Holds();
    for (const dos::DirListing& l : f.Sink.Listings) {
      bool hit = struck.count(l.Path) > 0;
      if (bitsHold) {
        EXPECT_EQ(!hit, l.Readable) << l.Path;
      }
      for (const dos::FileEntry& e : l.Entries) EXPECT_NE("SECRET.TXT", e.Name) << l.Path;
    }
  }
}

TEST(TraverseTreeAhead, EntryGoneBeforeItsStatIsLeftOutOfTheNames) {
  WalkFixture f;
  for (int i = 0; i < 40; ++i) f.tp.Root.WriteFile("w/Long name " + std::to_string(i) + ".txt", "");
  AheadWalkOptions options = Workers(4);
  options.Limits = ReadAheadLimits{65536, 4096, 8};  // names and stats in parts side by side
  std::once_flag once;
  options.BeforeStat = [&](const std::string&) {
    // Whichever entry's stat comes first, the file goes before it. Other workers arriving
    // meanwhile wait in call_once until the unlink is done.
    std::call_once(once, [&] { unlink((f.tp.Root / "w/Long name 0.txt").c_str()); });
  };
  WalkAhead(f, "C:\\W", 'A', options);
  std::vector<std::string> ahead = Described(f.Sink);
  f.Sink.Listings.clear();
  f.Walk("C:\\W", 'A');  // the file is gone before this walk lists the directory
  // The texts include the entry names, so the 39 remaining files must be named as if the deleted
  // one had never been there.
  EXPECT_EQ(Described(f.Sink), ahead);
  ASSERT_EQ(1u, f.Sink.Listings.size());
  EXPECT_EQ(39u, f.Sink.Listings[0].Entries.size());
}

// Counts ".", ".." and the descriptor opendir itself uses, three too many. The surplus is the same
// in every count, so comparing two counts is sound. Gives 0 if the directory cannot be opened.
size_t OpenDescriptors() {
  size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++count;
  if (dir) closedir(dir);
  return count;
}

TEST(TraverseTreeAhead, WindowFullOfDirectoriesHoldsFewDescriptorsOpen) {
  WalkFixture f;
  for (int i = 0; i < 3 * static_cast<int>(kHeldDirsMax); ++i) {
    f.tp.Root.MakeDir("w/d" + std::to_string(i) + "/sub");
  }
  f.Walk("C:\\W");
  std::vector<std::string> single = Described(f.Sink);
  f.Sink.Listings.clear();
  size_t before = OpenDescriptors();
  size_t most = 0;
  bool first = true;
  // Set only after the walk on one thread, so that walk neither sleeps nor counts.
  f.Sink.OnListing = [&](const dos::DirListing&) {
    // The writer holds the start directory until the workers have filled the window.
    if (first) usleep(200000);
    first = false;
    // Sampled at each listing, while workers may still be opening and closing directories, so this
    // is the highest count seen, not a strict peak.
    most = std::max(most, OpenDescriptors());
  };
  WalkAhead(f, "C:\\W", 'A', Workers(8));
  EXPECT_EQ(single, Described(f.Sink));
  EXPECT_LE(most, before + kHeldDirsMax + 64);
}

TEST(TraverseTreeAhead, WindowKeepsItsCapOnALargeDirectoryAhead) {
  WalkFixture f;
  // Ten times the EntryCap of 2000 set below, so this directory cannot fit whole in the window.
  for (int i = 0; i < 20000; ++i) f.tp.Root.WriteFile("w/big/f" + std::to_string(i), "");
  for (int i = 0; i < 30; ++i) f.tp.Root.WriteFile("w/s" + std::to_string(i) + "/f", "");
  f.Walk("C:\\W");
  std::vector<std::string> single = Described(f.Sink);
  f.Sink.Listings.clear();
  AheadWalkOptions options = Workers(8);
  options.Limits.EntryCap = 2000;
  ReadAheadStats stats;
  // The walk reports through this pointer, so `stats` has to outlive the call.
  options.Stats = &stats;
  bool first = true;
  f.Sink.OnListing = [&first](const dos::DirListing&) {
    if (first) usleep(200000);  // the workers read ahead while the writer holds the start
    first = false;
  };
  WalkAhead(f, "C:\\W", 'A', options);
  EXPECT_EQ(single, Described(f.Sink));
  // Without entries read ahead the cap below would hold trivially; this shows that the workers did
  // get ahead of the writer.
  EXPECT_GT(stats.PeakEntriesAhead, 0u);
  EXPECT_LE(stats.PeakEntriesAhead, 2000u);
}

// A program hands its spares from one run to the next: the second run lists its large
// directory in the storage the first kept, every run keeps the same, and nothing they hold
// outgrows its bound.
TEST(TraverseTreeAhead, SparesHandedFromRunToRunAreUsedAgainWithinTheirBounds) {
  WalkFixture f;
  // Large enough for every table of the directory to be kept: items, 8.3 index and rows.
  for (int i = 0; i < 40000; ++i) f.tp.Root.WriteFile("w/big/f" + std::to_string(i), "");
  constexpr size_t kSmallDirs = 300;
  for (size_t i = 0; i < kSmallDirs; ++i) f.tp.Root.WriteFile("w/s" + std::to_string(i) + "/f", "");
  f.Walk("C:\\W");
  std::vector<std::string> single = Described(f.Sink);
  ASSERT_EQ(single.size(), kSmallDirs + 2);
  WalkSpares spares;
  AheadWalkOptions options = Workers(4);
  options.Spares = &spares;
  std::vector<SparesHeld> held;
  for (int run = 0; run < 3; ++run) {
    DescribingSink sink;
    f.Set.ListingType = 'A';
    TraverseTreeAhead(f.tp.Plat.dos, f.Set, f.Scan, "C:\\W", sink, options);
    EXPECT_EQ(single, sink.Texts) << run;
    held.push_back(spares.Held());
  }
  // One large directory a run: only a run before can have kept what it takes.
  EXPECT_EQ(held[0].LargeServed, 0u);
  EXPECT_GE(held[1].LargeServed, 2u);
  EXPECT_EQ(held[2].LargeServed - held[1].LargeServed, held[1].LargeServed);
  EXPECT_GT(held[0].LargeBytes, 0u);
  EXPECT_EQ(held[2].LargeBytes, held[1].LargeBytes);
  for (const SparesHeld& h : held) {
    EXPECT_GT(h.Jobs, 0u);
    EXPECT_LE(h.Jobs, single.size());  // no run made a job while the spares had one
    EXPECT_GT(h.Dirs, 0u);
    EXPECT_LE(h.Dirs, kSpareDirsMax);
    EXPECT_GE(h.Tables, 1u);
    EXPECT_LE(h.Tables, kTableLanes);
    EXPECT_LE(h.LargeBytes,
              dos::kSpareItemsMaxBytes + dos::kSpareSlotsMaxBytes + dos::kSpareRowsMaxBytes);
  }
}

}  // namespace
