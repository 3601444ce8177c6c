// SPDX-License-Identifier: GPL-3.0-or-later
// The read-ahead engine on made-up trees read by a reader that holds nothing but counts: the
// order the consumer takes directories in, which work a worker takes, the window's cap,
// large directories cut into parts, stops and failures.
#include "scan/read_ahead.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FakeDir {
  std::string Name;
  size_t Files = 0;
  std::vector<FakeDir> Subdirs;
};

FakeDir Dir(const std::string& name, size_t files, std::vector<FakeDir> subdirs = {}) {
  return FakeDir{name, files, std::move(subdirs)};
}

// A directory's names are its files f0, f1, ... and then its sub-directories.
std::string NameAt(const FakeDir& dir, size_t i) {
  return i < dir.Files ? "f" + std::to_string(i) : dir.Subdirs[i - dir.Files].Name;
}

size_t Detail(const std::string& path, size_t i) {
  return (std::hash<std::string>{}(path) + i * 7919) % 1000;
}

struct FakeRead : DirRead {
  const FakeDir* Dir = nullptr;
  std::string Path;
  size_t Names = 0;
  std::vector<size_t> Details;
  std::vector<std::string> Rows;
  std::atomic<int> StatsUnderWay{0};
};

// Reads FakeDirs, reserving room for its names a batch at a time as a real listing does, and
// offering them for their stats as they come (their room is made at the start).
class FakeReader : public DirReader {
 public:
  static constexpr size_t kBatch = 100;

  bool ListNames(DirRead& d, ReadControl& control, size_t& names) override {
    auto& dir = static_cast<FakeRead&>(d);
    Note(dir.Path);
    if (OnList) OnList(dir.Path, control);
    size_t total = dir.Dir->Files + dir.Dir->Subdirs.size();
    dir.Details.assign(total, 0);
    for (size_t done = 0; done < total; done += kBatch) {
      size_t listed = std::min(done + kBatch, total);
      if (!ReserveEntries(control, listed - done)) {
        DropNames(dir);
        return false;
      }
      OfferNames(control, listed);
      if (OnListed) OnListed(dir.Path, listed);
    }
    dir.Names = names = total;
    return true;
  }

  void DropNames(DirRead& d) override {
    auto& dir = static_cast<FakeRead&>(d);
    // What the listing offered is no longer read once it is dropped.
    if (dir.StatsUnderWay != 0) ADD_FAILURE() << dir.Path << " dropped under a stat";
    dir.Names = 0;
    dir.Details.clear();
    dir.Rows.clear();
  }

  void StatNames(DirRead& d, size_t first, size_t last) override {
    auto& dir = static_cast<FakeRead&>(d);
    ++dir.StatsUnderWay;
    if (OnStat) OnStat(dir.Path);
    for (size_t i = first; i < last; ++i) dir.Details[i] = Detail(dir.Path, i);
    --dir.StatsUnderWay;
  }

  size_t SettleDir(DirRead& d, ReadControl& control,
                   std::vector<std::unique_ptr<DirRead>>& subdirs) override {
    auto& dir = static_cast<FakeRead&>(d);
    for (const FakeDir& sub : dir.Dir->Subdirs) {
      subdirs.push_back(ListingOf(sub, dir.Path));
      if (subdirs.size() < 2) continue;
      HandOnSubdirs(control, subdirs);  // workers may start on them
      if (OnHandedOn) OnHandedOn(dir.Path);
    }
    dir.Rows.assign(dir.Names, std::string());
    return dir.Names;
  }

  void FormatRows(DirRead& d, size_t first, size_t last) override {
    auto& dir = static_cast<FakeRead&>(d);
    for (size_t i = first; i < last; ++i) {
      dir.Rows[i] = NameAt(*dir.Dir, i) + " " + std::to_string(dir.Details[i]);
    }
  }

  static std::unique_ptr<DirRead> ListingOf(const FakeDir& dir, const std::string& parent) {
    auto listing = std::make_unique<FakeRead>();
    listing->Dir = &dir;
    listing->Path = parent.empty() ? dir.Name : parent + "\\" + dir.Name;
    return listing;
  }

  // The directories listed so far, in the order the listings began.
  std::vector<std::string> Listed() {
    std::lock_guard<std::mutex> guard(mutex_);
    return listed_;
  }

  // Test hooks, called on whichever thread runs the step.
  std::function<void(const std::string&, ReadControl&)> OnList;
  std::function<void(const std::string&)> OnStat;
  std::function<void(const std::string&, size_t listed)> OnListed;
  std::function<void(const std::string&)> OnHandedOn;

 private:
  void Note(const std::string& path) {
    std::lock_guard<std::mutex> guard(mutex_);
    listed_.push_back(path);
  }

  std::mutex mutex_;
  std::vector<std::string> listed_;
};

void AppendSection(std::string& out, const std::string& path,
                   const std::vector<std::string>& rows) {
  out += path + "\n";
  for (const std::string& row : rows) out += "  " + row + "\n";
}

// What the walk must give: a plain recursive pre-order of the tree.
void ReferenceWalk(const FakeDir& dir, const std::string& parent, std::string& out) {
  std::string path = parent.empty() ? dir.Name : parent + "\\" + dir.Name;
  std::vector<std::string> rows;
  size_t names = dir.Files + dir.Subdirs.size();
  for (size_t i = 0; i < names; ++i) {
    rows.push_back(NameAt(dir, i) + " " + std::to_string(Detail(path, i)));
  }
  AppendSection(out, path, rows);
  for (const FakeDir& sub : dir.Subdirs) ReferenceWalk(sub, path, out);
}

std::string Reference(const FakeDir& root) {
  std::string out;
  ReferenceWalk(root, "", out);
  return out;
}

// The consumer: takes every directory in turn, calling `pace` before each release.
std::string Consume(ReadAhead& ahead, const std::function<void()>& pace = nullptr) {
  std::string out;
  DirRead* d = nullptr;
  while (TakeNextDir(ahead, d) == TakeResult::kDir) {
    auto& dir = static_cast<FakeRead&>(*d);
    AppendSection(out, dir.Path, dir.Rows);
    if (pace) pace();
    ReleaseDir(ahead);
  }
  return out;
}

FakeDir RandomTree(std::mt19937& rng, int depth, const std::string& name) {
  FakeDir dir{name, std::uniform_int_distribution<size_t>(0, 40)(rng), {}};
  if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) dir.Files = 3000;  // cut into parts
  int subdirs = depth <= 0 ? 0 : std::uniform_int_distribution<int>(0, 5)(rng);
  for (int i = 0; i < subdirs; ++i) {
    dir.Subdirs.push_back(RandomTree(rng, depth - 1, name.substr(0, 1) + std::to_string(i)));
  }
  return dir;
}

void Pause(int microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

struct RunSetup {
  const char* What;
  int Workers;
  ReadAheadLimits Limits;
  bool SlowWorker;  // every stat of some directories drags, so the consumer must wait
  bool SlowWriter;  // the consumer drags, so the window fills
};

TEST(ReadAhead, TakesEveryDirectoryInWalkOrderWhateverTheThreadsAndTheirPace) {
  const ReadAheadLimits tight{400, 3, 64};
  const ReadAheadLimits small{50, 4096, 7};
  const RunSetup setups[] = {
      {"no workers", 0, {}, false, false},
      {"one worker", 1, {}, false, false},
      {"two workers", 2, {}, false, false},
      {"eight workers", 8, {}, false, false},
      {"eight workers, small parts, tiny window", 8, small, false, false},
      {"two workers, tight window", 2, tight, false, false},
      {"eight workers, slow worker", 8, {}, true, false},
      {"two workers, slow writer, tight window", 2, tight, false, true},
      {"eight workers, slow writer", 8, {}, false, true},
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    FakeDir root = RandomTree(rng, 4, "C:");
    std::string expected = Reference(root);
    for (const RunSetup& setup : setups) {
      SCOPED_TRACE(std::string(setup.What) + ", seed " + std::to_string(seed));
      FakeReader reader;
      if (setup.SlowWorker) {
        reader.OnStat = [](const std::string& path) {
          if (path.back() == '1') Pause(300);
        };
      }
      ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), setup.Workers, setup.Limits);
      std::function<void()> pace;
      if (setup.SlowWriter) pace = [] { Pause(100); };
      EXPECT_EQ(expected, Consume(ahead, pace));
      EXPECT_EQ(0u, EntriesHeld(ahead));
      EXPECT_LE(StatsOf(ahead).PeakEntriesAhead, setup.Limits.EntryCap);
    }
  }
}

// The last name of a path, "C:" for the root.
std::string LastName(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// With no worker threads the test plays a worker, one step at a time.
struct Played {
  FakeReader Reader;
  std::unique_ptr<ReadAhead> Ahead;

  Played(const FakeDir& root, const ReadAheadLimits& limits = ReadAheadLimits{}) {
    Ahead = std::make_unique<ReadAhead>(Reader, FakeReader::ListingOf(root, ""), 0, limits);
  }
  // The name of the consumer's next directory, after reading it when no one has.
  std::string Take() {
    DirRead* d = nullptr;
    if (TakeNextDir(*Ahead, d) != TakeResult::kDir) return "(none)";
    return LastName(static_cast<FakeRead&>(*d).Path);
  }
  // The name of the directory one worker step began to list, "(part)" for a part, "(none)" for no
  // work.
  std::string Step() {
    size_t before = Reader.Listed().size();
    if (!RunWorkerStep(*Ahead)) return "(none)";
    std::vector<std::string> listed = Reader.Listed();
    return listed.size() > before ? LastName(listed.back()) : "(part)";
  }
};

TEST(ReadAhead, WorkerTakesTheNearestDirectoryButLeavesTheConsumersNextOneToIt) {
  FakeDir root = Dir("C:", 2, {Dir("A", 1, {Dir("A1", 1), Dir("A2", 1)}), Dir("B", 1)});
  Played p(root);
  EXPECT_EQ("C:", p.Step());  // nothing else is known: a worker may take the next one
  EXPECT_EQ("C:", p.Take());
  EXPECT_EQ("A", p.Step());
  EXPECT_EQ("A1", p.Step());  // A's sub-directories come before its sibling B
  ReleaseDir(*p.Ahead);       // C: written; A, read already, is next
  EXPECT_EQ("A", p.Take());
  ReleaseDir(*p.Ahead);  // A1, read, is next
  EXPECT_EQ("A2", p.Step());
  EXPECT_EQ("A1", p.Take());
  ReleaseDir(*p.Ahead);  // A2 is next, then B: the worker takes B
  EXPECT_EQ("B", p.Step());
  EXPECT_EQ("(none)", p.Step());
  EXPECT_EQ("A2", p.Take());
  ReleaseDir(*p.Ahead);
  EXPECT_EQ("B", p.Take());
  ReleaseDir(*p.Ahead);
  EXPECT_EQ("(none)", p.Take());
  EXPECT_EQ(0u, StatsOf(*p.Ahead).DirsReadByConsumer);
}

TEST(ReadAhead, ConsumerReadsItsNextDirectoryItselfWhileTheWorkerReadsFurtherOn) {
  FakeDir root = Dir("C:", 0, {Dir("A", 1), Dir("B", 1), Dir("C", 1)});
  Played p(root);
  EXPECT_EQ("C:", p.Take());  // read by the consumer: no worker had started it
  ReleaseDir(*p.Ahead);       // A is next and unread: a worker leaves it
  EXPECT_EQ("B", p.Step());
  EXPECT_EQ("C", p.Step());
  EXPECT_EQ("A", p.Step());  // now nothing else is left
  EXPECT_EQ("A", p.Take());
  ReleaseDir(*p.Ahead);
  ReleaseDir(*p.Ahead);  // B, read
  ReleaseDir(*p.Ahead);  // C, read
  EXPECT_EQ("(none)", p.Take());
  EXPECT_EQ(1u, StatsOf(*p.Ahead).DirsReadByConsumer);
}

TEST(ReadAhead, FullWindowStartsNothingNewUntilTheConsumerMovesOn) {
  // The window holds 10 entries beyond the consumer's directory.
  FakeDir root = Dir("C:", 0, {Dir("A", 4), Dir("B", 4), Dir("C", 4), Dir("D", 4), Dir("E", 0)});
  Played p(root, ReadAheadLimits{10, 4096, 2048});
  EXPECT_EQ("C:", p.Take());
  ReleaseDir(*p.Ahead);  // A is next
  EXPECT_EQ("B", p.Step());
  EXPECT_EQ("C", p.Step());
  EXPECT_EQ("D", p.Step());  // starts with 8 held, is refused room for its 4 and given up
  EXPECT_EQ(1u, StatsOf(*p.Ahead).DirsGivenUp);
  EXPECT_EQ("E", p.Step());  // an empty directory still fits
  EXPECT_EQ("A", p.Step());  // nothing else is left, and the consumer's next one needs no room
  EXPECT_EQ("(none)", p.Step());
  EXPECT_EQ(12u, EntriesHeld(*p.Ahead));
  EXPECT_EQ(8u, StatsOf(*p.Ahead).PeakEntriesAhead);
  for (const char* done : {"A", "B", "C"}) {
    EXPECT_EQ(done, p.Take());
    ReleaseDir(*p.Ahead);
  }
  EXPECT_EQ("D", p.Take());  // read again, from the start, now that it is next
  EXPECT_EQ(2u, StatsOf(*p.Ahead).DirsReadByConsumer);
  EXPECT_EQ(4u, EntriesHeld(*p.Ahead));  // D alone: E holds no entries
}

TEST(ReadAhead, LargeDirectoryIsCutIntoPartsThatWorkersAndConsumerShare) {
  FakeDir root = Dir("C:", 10);
  Played p(root, ReadAheadLimits{65536, 4096, 3});
  EXPECT_EQ("C:", p.Step());  // lists, then leaves its naming part and 4 parts of stats
  EXPECT_EQ("(part)", p.Step());
  EXPECT_EQ("(part)", p.Step());
  EXPECT_EQ("C:", p.Take());  // the consumer runs the other three, then all parts of formatting
  EXPECT_EQ(9u, StatsOf(*p.Ahead).PartsRun);
  DirRead* d = nullptr;
  ASSERT_EQ(TakeResult::kDir, TakeNextDir(*p.Ahead, d));
  EXPECT_EQ("f9 " + std::to_string(Detail("C:", 9)), static_cast<FakeRead&>(*d).Rows[9]);
}

// Something one thread marks and another waits for, a long while at most.
class Happening {
 public:
  void Mark() {
    std::lock_guard<std::mutex> guard(mutex_);
    marked_ = true;
    changed_.notify_all();
  }
  // True once marked; false when the wait ran out first.
  bool Awaited() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return marked_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool marked_ = false;
};

TEST(ReadAhead, LargeDirectoryIsStatedInPartsWhileItIsStillListed) {
  FakeDir root = Dir("C:", 1, {Dir("BIG", 1000)});
  FakeReader reader;
  Happening bigStatted;
  bool statBeforeListed = false;
  reader.OnStat = [&](const std::string& path) {
    if (path == "C:\\BIG") bigStatted.Mark();
  };
  // Half listed, the listing waits for another thread to stat its first part.
  reader.OnListed = [&](const std::string& path, size_t listed) {
    if (path == "C:\\BIG" && listed == 500) statBeforeListed = bigStatted.Awaited();
  };
  ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), 2, ReadAheadLimits{65536, 4096, 200});
  EXPECT_EQ(Reference(root), Consume(ahead));
  EXPECT_TRUE(statBeforeListed);
  EXPECT_EQ(11u, StatsOf(ahead).PartsRun);  // BIG: 5 parts of stats, its naming, 5 of rows
}

// Names every directory read in parts in three rounds of five pieces, and notes a piece or a
// settling that starts before every stat of its directory and every piece of the round
// before it have ended.
class RoundsReader : public FakeReader {
 public:
  static constexpr size_t kRounds = 3, kPieces = 5;

  bool NamesInRounds(DirRead&) override { return true; }

  size_t NamingRound(DirRead& d, size_t round) override {
    CheckEnded(d, round);
    return round < kRounds ? kPieces : 0;
  }

  void NamePiece(DirRead& d, size_t round, size_t /*piece*/) override {
    CheckEnded(d, round);
    std::lock_guard<std::mutex> guard(mutex_);
    ++ended_[static_cast<FakeRead&>(d).Path][round];
  }

  size_t SettleDir(DirRead& d, ReadControl& control,
                   std::vector<std::unique_ptr<DirRead>>& subdirs) override {
    auto& dir = static_cast<FakeRead&>(d);
    if (dir.Names > ReadAheadLimits{}.PartSize) CheckEnded(d, kRounds);  // read in parts
    return FakeReader::SettleDir(d, control, subdirs);
  }

  size_t PiecesRun() {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t run = 0;
    for (const auto& dir : ended_) run += dir.second[0] + dir.second[1] + dir.second[2];
    return run;
  }

 private:
  void CheckEnded(DirRead& d, size_t round) {
    auto& dir = static_cast<FakeRead&>(d);
    if (dir.StatsUnderWay != 0) ADD_FAILURE() << dir.Path << " named during a stat";
    if (round == 0) return;
    std::lock_guard<std::mutex> guard(mutex_);
    size_t before = ended_[dir.Path][round - 1];
    if (before != kPieces) ADD_FAILURE() << dir.Path << " round " << round << " after " << before;
  }

  std::mutex mutex_;
  std::map<std::string, std::array<size_t, kRounds>> ended_;
};

TEST(ReadAhead, DirectoryNamedInRoundsRunsEachRoundAfterItsStatsAndTheRoundBefore) {
  std::mt19937 rng(7);
  FakeDir root = RandomTree(rng, 3, "C:");
  root.Files = 3000;
  std::string expected = Reference(root);
  for (int workers : {0, 2, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    RoundsReader reader;
    ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), workers, ReadAheadLimits{});
    EXPECT_EQ(expected, Consume(ahead));
    EXPECT_GE(reader.PiecesRun(), RoundsReader::kRounds * RoundsReader::kPieces);
  }
}

TEST(ReadAhead, SubdirectoriesOfALargeDirectoryAreReadWhileItStillSettles) {
  std::vector<FakeDir> subdirs;
  for (int i = 0; i < 6; ++i) subdirs.push_back(Dir("S" + std::to_string(i), 3));
  FakeDir root = Dir("C:", 500, subdirs);
  FakeReader reader;
  Happening firstListed;
  bool waited = false;  // only the settling thread looks at it
  bool listedWhileSettling = false;
  reader.OnList = [&](const std::string& path, ReadControl&) {
    if (path == "C:\\S0") firstListed.Mark();
  };
  // With the first two handed on, the settling waits for another thread to list the first.
  reader.OnHandedOn = [&](const std::string& path) {
    if (path != "C:" || waited) return;
    waited = true;
    listedWhileSettling = firstListed.Awaited();
  };
  ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), 2, ReadAheadLimits{65536, 4096, 100});
  EXPECT_EQ(Reference(root), Consume(ahead));
  EXPECT_TRUE(listedWhileSettling);
}

TEST(ReadAhead, WindowHoldsAtMostItsCapOnAMillionEntryDirectory) {
  std::vector<FakeDir> subdirs;
  for (int i = 0; i < 20; ++i) subdirs.push_back(Dir("S" + std::to_string(i), 50));
  subdirs.insert(subdirs.begin() + 5, Dir("BIG", 1000000));
  FakeDir root = Dir("C:", 3, subdirs);
  FakeReader reader;
  ReadAheadLimits limits;
  ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), 8, limits);
  DirRead* d = nullptr;
  ASSERT_EQ(TakeResult::kDir, TakeNextDir(ahead, d));
  // The writer holds the start directory until the workers, reading ahead, have met the cap
  // (or, were it not kept, read the big directory whole).
  while (StatsOf(ahead).DirsGivenUp == 0 && EntriesHeld(ahead) < 1000000) Pause(100);
  ReleaseDir(ahead);
  size_t bigRows = 0;
  while (TakeNextDir(ahead, d) == TakeResult::kDir) {
    auto& dir = static_cast<FakeRead&>(*d);
    if (dir.Path == "C:\\BIG") bigRows = dir.Rows.size();
    ReleaseDir(ahead);
  }
  EXPECT_EQ(1000000u, bigRows);
  ReadAheadStats stats = StatsOf(ahead);
  EXPECT_LE(stats.PeakEntriesAhead, limits.EntryCap);
  EXPECT_GE(stats.PartsRun, 2 * 1000000 / limits.PartSize);
}

TEST(ReadAhead, StopWhileWorkersAreBusyJoinsThemAndHandsOnNothing) {
  std::vector<FakeDir> subdirs;
  for (int i = 0; i < 64; ++i) subdirs.push_back(Dir("S" + std::to_string(i), 5000));
  FakeDir root = Dir("C:", 1, subdirs);
  FakeReader reader;
  std::atomic<int> busy{0};
  std::atomic<bool> stopped{false};
  std::atomic<int> lateSteps{0};
  reader.OnList = [&](const std::string& path, ReadControl& control) {
    if (stopped) ++lateSteps;
    if (path == "C:") return;
    ++busy;
    while (!StopRequested(control)) Pause(100);  // a read that only a stop ends
  };
  reader.OnStat = [&](const std::string&) {
    if (stopped) ++lateSteps;
  };
  auto ahead = std::make_unique<ReadAhead>(reader, FakeReader::ListingOf(root, ""), 8);
  DirRead* d = nullptr;
  ASSERT_EQ(TakeResult::kDir, TakeNextDir(*ahead, d));
  ReleaseDir(*ahead);
  while (busy < 8) Pause(100);  // every worker is inside a read
  StopReadAhead(*ahead);
  stopped = true;
  EXPECT_EQ(TakeResult::kStopped, TakeNextDir(*ahead, d));
  ahead.reset();
  EXPECT_EQ(0, lateSteps.load());
}

bool AlwaysInterrupted() {
  return true;
}

TEST(ReadAhead, InterruptEndsTheConsumersWaitForADirectoryAWorkerIsReading) {
  FakeDir root = Dir("C:", 1, {Dir("A", 1)});
  FakeReader reader;
  std::atomic<bool> inA{false};
  reader.OnList = [&](const std::string& path, ReadControl& control) {
    if (path != "C:\\A") return;
    inA = true;
    while (!StopRequested(control)) Pause(100);
  };
  ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), 1);
  DirRead* d = nullptr;
  ASSERT_EQ(TakeResult::kDir, TakeNextDir(ahead, d));
  while (!inA) Pause(100);  // the worker took A before the consumer reached it
  ReleaseDir(ahead);
  EXPECT_EQ(TakeResult::kInterrupted, TakeNextDir(ahead, d, AlwaysInterrupted));
}

TEST(ReadAhead, FailureOfAWorkerReachesTheConsumer) {
  FakeDir root = Dir("C:", 1, {Dir("A", 1), Dir("B", 1)});
  FakeReader reader;
  reader.OnStat = [](const std::string& path) {
    if (path == "C:\\B") throw std::runtime_error("no memory for B");
  };
  ReadAhead ahead(reader, FakeReader::ListingOf(root, ""), 2);
  EXPECT_THROW(Consume(ahead), std::runtime_error);
}

TEST(ReadAhead, WorkersFollowTheUsableCpus) {
  const int cases[][2] = {{0, 0}, {1, 0}, {2, 2}, {5, 5}, {16, 16}, {64, 16}};
  for (const auto& c : cases) EXPECT_EQ(c[1], ReadAheadWorkers(c[0])) << c[0] << " CPUs";
}

}  // namespace
