// SPDX-License-Identifier: GPL-3.0-or-later
// The walk tree alone, on one thread: the walk order of jobs attached in any order, the set of
// unstarted jobs, and which jobs retire when the consumer is done with one.
#include "scan/walk_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct NamedRead : DirRead {
  explicit NamedRead(std::string name) : Name(std::move(name)) {}
  std::string Name;
};

std::string NameOf(const ReadJob* job) {
  return static_cast<const NamedRead&>(*job->Read).Name;
}

// A tree grown by attaching sub-directories by name, e.g. {"", {"A", "B"}} attaches A and B
// below the root; the jobs are found again by name.
class Grown {
 public:
  Grown() : tree(std::make_unique<NamedRead>("R"), spares) { jobs["R"] = tree.Root(); }

  void Attach(const std::string& parent, const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<DirRead>> reads;
    for (const std::string& name : names) reads.push_back(std::make_unique<NamedRead>(name));
    ReadJob* job = jobs.at(parent);
    size_t before = job->Subdirs.size();
    tree.Attach(job, reads);
    EXPECT_TRUE(reads.empty());
    for (size_t i = before; i < job->Subdirs.size(); ++i) {
      jobs[NameOf(job->Subdirs[i].get())] = job->Subdirs[i].get();
    }
  }

  std::string Unstarted() const {
    std::string names;
    for (const ReadJob* job : tree.Unstarted()) names += NameOf(job) + " ";
    return names;
  }

  // The walk from the root by NextInWalk.
  std::string Walk() const {
    std::string names;
    for (ReadJob* job = tree.Root(); job; job = NextInWalk(job)) names += NameOf(job) + " ";
    return names;
  }

  // True while the job of that name is reachable from the root.
  bool Holds(const std::string& name) const {
    const ReadJob* wanted = jobs.at(name);
    std::vector<const ReadJob*> pending;
    if (tree.Root()) pending.push_back(tree.Root());
    while (!pending.empty()) {
      const ReadJob* job = pending.back();
      pending.pop_back();
      if (job == wanted) return true;
      for (const auto& sub : job->Subdirs) {
        if (sub) pending.push_back(sub.get());
      }
    }
    return false;
  }

  // A job's name, kept while its read is gone (the consumer has it).
  std::string KnownName(const ReadJob* job) const {
    for (const auto& [name, known] : jobs) {
      if (known == job) return name;
    }
    return "?";
  }

  WalkSpares spares;
  WalkTree tree;
  std::map<std::string, ReadJob*> jobs;
};

// R has A (with A1, A2 (with A2x)) and B (with B1); attached in an order unlike the walk's.
void GrowSample(Grown& g) {
  g.Attach("R", {"A"});
  g.Attach("A", {"A1"});
  g.Attach("R", {"B"});
  g.Attach("B", {"B1"});
  g.Attach("A", {"A2"});
  g.Attach("A2", {"A2x"});
}

TEST(WalkTree, JobsAttachedInAnyOrderKeepTheWalksOrder) {
  Grown g;
  GrowSample(g);
  EXPECT_EQ(g.Walk(), "R A A1 A2 A2x B B1 ");
  EXPECT_EQ(g.Unstarted(), "R A A1 A2 A2x B B1 ");
  struct Case {
    const char *a, *b;
    bool before;
  } cases[] = {
      {"R", "A", true},    {"A", "R", false},  {"A1", "A2", true},  {"A2x", "B", true},
      {"B", "A2x", false}, {"A", "A2x", true}, {"B1", "B1", false}, {"A1", "B1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Before(g.jobs.at(c.a), g.jobs.at(c.b)), c.before) << c.a << " before " << c.b;
  }
}

TEST(WalkTree, StartedJobsLeaveTheUnstartedSetAndGivenUpOnesStayOut) {
  Grown g;
  GrowSample(g);
  g.tree.Start(g.jobs.at("R"));
  g.tree.Start(g.jobs.at("A2"));  // neither first nor second: found by a search
  g.tree.Start(g.jobs.at("A"));
  EXPECT_EQ(g.Unstarted(), "A1 A2x B B1 ");
  g.tree.GiveUp(g.jobs.at("A2"));
  EXPECT_FALSE(HasStarted(g.jobs.at("A2")));
  EXPECT_EQ(g.Unstarted(), "A1 A2x B B1 ");
  g.tree.Start(g.jobs.at("A2"));
  EXPECT_EQ(g.jobs.at("A2")->State, JobState::kRunning);
}

TEST(WalkTree, AJobRetiresWithTheAncestorsItLeavesWithNothingBelow) {
  // Consumed in walk order: each line is a job the consumer is done with and the jobs that
  // retire with it, leaf first.
  struct Case {
    const char* consumed;
    std::vector<std::string> retired;
  } cases[] = {
      {"R", {}},
      {"A", {}},
      {"A1", {"A1"}},
      {"A2", {}},
      {"A2x", {"A2x", "A2", "A"}},
      {"B", {}},
      {"B1", {"B1", "B", "R"}},
  };
  Grown g;
  GrowSample(g);
  // Retired jobs within the spares kept are not handed back: the ones retiring are told by
  // the tree they leave.
  for (const Case& c : cases) {
    ReadJob* job = g.jobs.at(c.consumed);
    std::vector<std::string> names;
    for (ReadJob* p = job; p; p = p->Parent) names.push_back(g.KnownName(p));
    std::vector<std::unique_ptr<ReadJob>> freed;
    std::unique_ptr<DirRead> read = g.tree.Consume(job, freed);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<NamedRead&>(*read).Name, c.consumed);
    EXPECT_TRUE(freed.empty()) << c.consumed;
    std::vector<std::string> retired;
    for (const std::string& name : names) {
      if (!g.Holds(name)) retired.push_back(name);
    }
    EXPECT_EQ(retired, c.retired) << c.consumed;
  }
  EXPECT_EQ(g.tree.Root(), nullptr);
}

TEST(WalkTree, RetiredJobsAreMadeAgainFresh) {
  Grown g;
  g.Attach("R", {"A"});
  ReadJob* a = g.jobs.at("A");
  std::vector<std::unique_ptr<ReadJob>> freed;
  g.tree.Start(a);
  a->Charged = 5;
  a->Parts.PartsLeft = 2;
  g.tree.Consume(a, freed);
  g.Attach("R", {"B"});
  ReadJob* b = g.jobs.at("B");
  EXPECT_EQ(b, a);  // the spare is used again
  EXPECT_EQ(b->State, JobState::kUnstarted);
  EXPECT_EQ(b->Charged, 0u);
  EXPECT_EQ(b->Parts.PartsLeft, 0u);
  EXPECT_EQ(b->Index, 1u);
  EXPECT_EQ(b->Depth, 1u);
  EXPECT_EQ(g.Unstarted(), "R B ");
}

TEST(WalkTree, ADeepChainIsFreedWithoutRecursion) {
  WalkSpares spares;
  WalkTree tree(std::make_unique<NamedRead>("R"), spares);
  ReadJob* job = tree.Root();
  for (int i = 0; i < 200000; ++i) {
    tree.Start(job);  // so that the set of unstarted jobs stays short
    std::vector<std::unique_ptr<DirRead>> reads;
    reads.push_back(std::make_unique<NamedRead>("D"));
    tree.Attach(job, reads);
    job = job->Subdirs.front().get();
  }
  tree.Clear();
  EXPECT_EQ(tree.Root(), nullptr);
}

TEST(WalkTree, JobsRetiredBeyondTheSparesAreHandedBackToFree) {
  WalkSpares spares;
  WalkTree tree(std::make_unique<NamedRead>("R"), spares);
  std::vector<std::unique_ptr<DirRead>> reads;
  for (size_t i = 0; i < kSpareJobsMax + 10; ++i) reads.push_back(std::make_unique<NamedRead>("D"));
  ReadJob* root = tree.Root();
  tree.Attach(root, reads);
  std::vector<ReadJob*> subs;
  for (auto& sub : root->Subdirs) subs.push_back(sub.get());
  std::vector<std::unique_ptr<ReadJob>> freed;
  tree.Consume(root, freed);
  for (ReadJob* sub : subs) tree.Consume(sub, freed);
  // The spares take the first kSpareJobsMax; the root and the rest are handed back.
  EXPECT_EQ(freed.size(), 11u);
  EXPECT_EQ(tree.Root(), nullptr);
}

TEST(WalkSpares, KeepsRecordsUpToItsBoundAndHandsThemOutAgain) {
  WalkSpares spares;
  EXPECT_EQ(spares.TakeDir(), nullptr);
  std::vector<DirRead*> kept;
  for (size_t i = 0; i < kSpareDirsMax + 1; ++i) {
    std::unique_ptr<DirRead> dir = std::make_unique<NamedRead>("D");
    DirRead* at = dir.get();
    spares.KeepDir(dir);
    EXPECT_EQ(dir == nullptr, i < kSpareDirsMax) << i;  // the last is left to its owner
    if (!dir) kept.push_back(at);
  }
  for (size_t i = 0; i < kSpareDirsMax; ++i) {
    std::unique_ptr<DirRead> dir = spares.TakeDir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir.get(), kept[kSpareDirsMax - 1 - i]);
  }
  EXPECT_EQ(spares.TakeDir(), nullptr);
}

}  // namespace
