// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue with workers reading ahead of the writer is byte for byte the catalogue of the
// walk on one thread: random trees, every layout, sort and destination, short pages, workers
// slowed down, a writer slowed down, a window too small for the tree; and a break while
// workers are busy leaves exactly what was written before it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "base/program_stop.h"
#include "catalogue_fixture.h"
#include "scan/read_ahead_walk.h"
#include "support/permission_bits.h"

namespace {

using catalogue_testing::CatalogueFixture;
using testing_support::PermissionBitsHold;
using testing_support::TempDir;

void Pause(int microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// Host names as people give them, with clashes: case variants of one name, long names that
// share their first letters, more than nine that need a ~N tail, dots in odd places.
std::string RandomName(std::mt19937& rng, int n) {
  static const char* const kShapes[] = {
      "f%d.txt",
      "F%d.TXT",
      "Report of the year %d.doc",
      "report of the year %d.DOC",
      "data.%d.tar.gz",
      ".hidden%d",
      "name with blanks %d",
      "%d",
      "README",
      "readme",
      "x.%d.",
  };
  char name[64];
  std::snprintf(name, sizeof name, kShapes[rng() % 11], n);
  return name;
}

void MakeFileAt(const TempDir& root, const std::string& rel, std::mt19937& rng) {
  root.WriteFile(rel, "");
  ASSERT_EQ(truncate((root / rel).c_str(),
                     static_cast<off_t>(rng() % 3 == 0 ? rng() % 3000000 : rng() % 900)),
            0);
  root.SetTime(rel, 1980 + static_cast<int>(rng() % 60), 1 + static_cast<int>(rng() % 12),
               1 + static_cast<int>(rng() % 28), static_cast<int>(rng() % 24),
               static_cast<int>(rng() % 60), 2 * static_cast<int>(rng() % 30));
}

// A random tree below `rel`: files, sub-directories, links to directories and files, links
// that lead nowhere, directories nobody may read, and now and then a large directory.
void MakeTree(const TempDir& root, const std::string& rel, int depth, std::mt19937& rng,
              std::vector<std::string>& locked) {
  root.MakeDir(rel);
  int files = rng() % 8 == 0 ? 400 : static_cast<int>(rng() % 25);
  for (int i = 0; i < files; ++i) MakeFileAt(root, rel + "/" + RandomName(rng, i), rng);
  if (rng() % 4 == 0) {
    ASSERT_EQ(symlink("..", (root / (rel + "/up link")).c_str()), 0);
  }
  if (rng() % 4 == 0) {
    ASSERT_EQ(symlink("nowhere", (root / (rel + "/dangling")).c_str()), 0);
  }
  if (rng() % 5 == 0) {
    root.MakeDir(rel + "/locked");
    locked.push_back(root / (rel + "/locked"));
  }
  static const char* const kDirShapes[] = {"dir%d", "DIR%d", "Directory number %d", "sub.%d.d"};
  int subdirs = depth <= 0 ? 0 : static_cast<int>(rng() % 5);
  for (int i = 0; i < subdirs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, kDirShapes[rng() % 4], i);
    MakeTree(root, rel + "/" + name, depth - 1, rng, locked);
  }
}

// Slows the writer: each listing waits a little before it is written.
class SlowSink : public dos::ListingSink {
 public:
  explicit SlowSink(dos::ListingSink& inner) : inner_(inner) {}
  void TakeListing(dos::DirListing&& listing) override {
    Pause(200);
    inner_.TakeListing(std::move(listing));
  }
  bool PreparesRows() const override { return inner_.PreparesRows(); }
  void PrepareRows(dos::DirListing& listing, size_t first, size_t last) const override {
    inner_.PrepareRows(listing, first, last);
  }

 private:
  dos::ListingSink& inner_;
};

struct Pace {
  const char* What;
  int Workers;
  ReadAheadLimits Limits;
  bool SlowWorker;
  bool SlowWriter;
};

// Each catalogue starts a new text file and an empty printer.
void FreshOutput(CatalogueFixture& f) {
  unlink((f.tp.ProgramDir / "OUT.TXT").c_str());
  f.Host.WriteFile("lpt1", "");
}

// The catalogue of C:\T on one thread.
std::string CatalogueSingle(CatalogueFixture& f, char layout, char destination) {
  FreshOutput(f);
  return f.Catalogue(layout, destination, "C:\\T");
}

// The catalogue of C:\T through the walk with `pace`.
std::string CatalogueAhead(CatalogueFixture& f, char layout, char destination, const Pace& pace) {
  FreshOutput(f);
  if (!f.Open(layout, destination, "C:\\T")) return "(channel not opened)";
  CatalogueSink catalogue(f.Rep);
  SlowSink slow(catalogue);
  AheadWalkOptions options;
  options.Workers = pace.Workers;
  options.Limits = pace.Limits;
  if (pace.SlowWorker) {
    options.BeforeRead = [](const std::string& dir) {
      if (dir.size() % 3 == 0) Pause(300);
    };
  }
  dos::ListingSink& sink = pace.SlowWriter ? static_cast<dos::ListingSink&>(slow) : catalogue;
  TraverseTreeAhead(f.tp.Plat.dos, f.Set, f.Scan, "C:\\T", sink, options);
  return f.Close();
}

TEST(ReadAheadCatalogue, BytesOfEveryLayoutSortAndDestinationMatchTheWalkOnOneThread) {
  const ReadAheadLimits parts{65536, 4096, 16};  // large directories cut into many parts
  const ReadAheadLimits tiny{65536, 4096, 4};    // parts that fit a printer page, or end it
  const ReadAheadLimits tight{300, 4, 50};       // a window that fills at once
  const Pace paces[] = {
      {"1 worker", 1, {}, false, false},
      {"2 workers", 2, {}, false, false},
      {"8 workers", 8, {}, false, false},
      {"8 workers, small parts", 8, parts, false, false},
      {"8 workers, parts shorter than a page", 8, tiny, false, false},
      {"2 workers, tight window", 2, tight, false, false},
      {"8 workers, slow worker", 8, parts, true, false},
      {"8 workers, slow writer, tight window", 8, tight, false, true},
  };
  PermissionBitsHold hold;
  for (unsigned seed = 1; seed <= 2; ++seed) {
    CatalogueFixture f;
    std::mt19937 rng(seed);
    std::vector<std::string> locked;
    MakeTree(f.tp.Root, "t", 3, rng, locked);
    for (const std::string& dir : locked) chmod(dir.c_str(), 0);
    for (char layout : {'A', 'B', 'C', 'D', 'E'}) {
      for (char sort : {'A', 'B', 'C', 'D', 'E', 'F', 'G'}) {
        for (char destination : {'A', 'E'}) {
          f.Set.SortOption = sort;
          f.PageLines = destination == 'A' ? 13 : 0;  // many page breaks on the printer
          std::string single = CatalogueSingle(f, layout, destination);
          for (const Pace& pace : paces) {
            // The slow paces once a tree, in one layout and sort, to keep the test short.
            if ((pace.SlowWorker || pace.SlowWriter) && (layout != 'A' || sort != 'B')) continue;
            SCOPED_TRACE(std::string(pace.What) + ", seed " + std::to_string(seed) + ", layout " +
                         layout + ", sort " + sort + ", destination " + destination);
            ASSERT_EQ(single, CatalogueAhead(f, layout, destination, pace));
          }
        }
      }
    }
    for (const std::string& dir : locked) chmod(dir.c_str(), 0755);
  }
}

// A writer that requests a break after it has written its `count`-th listing.
class BreakingSink : public dos::ListingSink {
 public:
  BreakingSink(dos::ListingSink& inner, size_t count) : inner_(inner), count_(count) {}
  void TakeListing(dos::DirListing&& listing) override {
    Paths.push_back(listing.Path);
    inner_.TakeListing(std::move(listing));
    if (Paths.size() == count_) dos::RequestBreak();
  }
  bool PreparesRows() const override { return inner_.PreparesRows(); }
  void PrepareRows(dos::DirListing& listing, size_t first, size_t last) const override {
    inner_.PrepareRows(listing, first, last);
  }
  std::vector<std::string> Paths;

 private:
  dos::ListingSink& inner_;
  size_t count_;
};

TEST(ReadAheadCatalogue, BreakWhileWorkersAreBusyKeepsExactlyWhatWasWrittenBefore) {
  CatalogueFixture f;
  for (int d = 0; d < 40; ++d) {
    for (int i = 0; i < 30; ++i)
      f.tp.Root.WriteFile("t/d" + std::to_string(d) + "/f" + std::to_string(i), "");
  }
  std::string whole = CatalogueSingle(f, 'A', 'E');
  FreshOutput(f);
  ASSERT_TRUE(f.Open('A', 'E', "C:\\T"));
  CatalogueSink catalogue(f.Rep);
  BreakingSink sink(catalogue, 5);
  std::atomic<bool> returned{false};
  std::atomic<int> lateReads{0};
  AheadWalkOptions options;
  options.Workers = 8;
  options.BeforeRead = [&](const std::string&) {
    if (returned) ++lateReads;
    Pause(500);  // the workers are busy reading when the break comes
  };
  dos::ProgramStop stop = testing_support::StopOf(
      [&] { TraverseTreeAhead(f.tp.Plat.dos, f.Set, f.Scan, "C:\\T", sink, options); });
  returned = true;
  EXPECT_EQ(255, stop.ExitCode);
  ASSERT_EQ(5u, sink.Paths.size());
  std::string written = f.Close();
  // What the file holds is the whole catalogue up to the sixth section, exactly.
  size_t fifth = whole.find("\r\n\r\n" + sink.Paths[4] + "\r\n");
  size_t sixth = whole.find("\r\n\r\nC:\\T\\", fifth + 4);
  ASSERT_NE(std::string::npos, sixth);
  EXPECT_EQ(whole.substr(0, sixth + 2), written);
  EXPECT_EQ(0, lateReads.load());
}

}  // namespace
