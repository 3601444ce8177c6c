// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/dir_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "scan/traversal.h"
#include "scan_fixture.h"

namespace {

using Children = std::map<std::string, std::vector<std::string>>;
using Paths = std::vector<std::string>;

// One turn of the walk: list the first waiting directory at or below the cursor (queueing the
// children the script gives it, then removing it) or rise one level. Returns what was listed,
// or "" for a rise.
std::string Turn(DirQueue& queue, std::string& cursor, const Children& children) {
  // Null means that nothing waits at or below the cursor, although directories may still wait
  // elsewhere in the queue.
  const DirNode* next = SelectNextDir(queue, cursor);
  if (!next) {
    AscendPath(cursor);
    return "";
  }
  // The path is copied into the cursor first, because the node it came from is removed from the
  // queue before the turn ends.
  cursor = next->Path;
  auto found = children.find(cursor);
  // A directory absent from the script counts as one without children.
  if (found != children.end()) {
    for (const std::string& name : found->second) {
      AppendDirNode(queue, cursor, cursor + "\\" + name);
    }
  }
  RemoveDirNode(queue, cursor);
  return cursor;
}

struct Step {
  std::string Cursor;  // when selecting
  std::string Listed;  // "" for a rise
  Paths Queue;         // after the step
};

void ExpectSteps(const std::string& start, const Children& children,
                 const std::vector<Step>& steps) {
  DirQueue queue;
  // The start directory has no parent in the queue, so it is added with an empty one.
  AppendDirNode(queue, "", start);
  std::string cursor = start;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    // A wrong cursor makes the later steps meaningless, so the run stops here, while a wrong
    // listing or queue is reported and the run goes on.
    ASSERT_EQ(cursor, steps[i].Cursor);
    EXPECT_EQ(Turn(queue, cursor, children), steps[i].Listed);
    EXPECT_EQ(QueuedPaths(queue), steps[i].Queue);
  }
  // The script must cover the whole walk: steps left out at the end would leave directories
  // waiting.
  EXPECT_TRUE(DirQueueEmpty(queue));
}

// C:\W\A is queued ahead of B2 and B1 but is listed last, because it does not lie below the cursor
// C:\W\B. After B2 the walk rises to C:\W\B, finds B1 there and finishes that branch before it
// returns to C:\W.
TEST(DirQueue, WalksTheExampleTreeStepByStep) {
  Children children = {{"C:\\W", {"B", "A"}}, {"C:\\W\\B", {"B2", "B1"}}, {"C:\\W\\B\\B1", {"X"}}};
  ExpectSteps("C:\\W", children,
              {
                  {"C:\\W", "C:\\W", {"C:\\W\\B", "C:\\W\\A"}},
                  {"C:\\W", "C:\\W\\B", {"C:\\W\\A", "C:\\W\\B\\B2", "C:\\W\\B\\B1"}},
                  {"C:\\W\\B", "C:\\W\\B\\B2", {"C:\\W\\A", "C:\\W\\B\\B1"}},
                  {"C:\\W\\B\\B2", "", {"C:\\W\\A", "C:\\W\\B\\B1"}},
                  {"C:\\W\\B", "C:\\W\\B\\B1", {"C:\\W\\A", "C:\\W\\B\\B1\\X"}},
                  {"C:\\W\\B\\B1", "C:\\W\\B\\B1\\X", {"C:\\W\\A"}},
                  {"C:\\W\\B\\B1\\X", "", {"C:\\W\\A"}},
                  {"C:\\W\\B\\B1", "", {"C:\\W\\A"}},
                  {"C:\\W\\B", "", {"C:\\W\\A"}},
                  {"C:\\W", "C:\\W\\A", {}},
              });
}

// The text "C:\W\A" begins "C:\W\AB" but is not its parent. A plain prefix test would list AB
// while the cursor is still at A, instead of rising first as the third step demands.
TEST(DirQueue, SiblingSharingABeginningWaitsForTheRise) {
  Children children = {{"C:\\W", {"A", "AB"}}, {"C:\\W\\AB", {"C"}}};
  ExpectSteps("C:\\W", children,
              {
                  {"C:\\W", "C:\\W", {"C:\\W\\A", "C:\\W\\AB"}},
                  {"C:\\W", "C:\\W\\A", {"C:\\W\\AB"}},
                  {"C:\\W\\A", "", {"C:\\W\\AB"}},
                  {"C:\\W", "C:\\W\\AB", {"C:\\W\\AB\\C"}},
                  {"C:\\W\\AB", "C:\\W\\AB\\C", {}},
              });
}

TEST(DirQueue, BareDriveQueuesItsChildrenBelowTheRoot) {
  ExpectSteps("C:", {{"C:", {"X", "Y"}}},
              {
                  {"C:", "C:", {"C:\\X", "C:\\Y"}},
                  {"C:", "C:\\X", {"C:\\Y"}},
                  {"C:\\X", "", {"C:\\Y"}},
                  {"C:", "C:\\Y", {}},
              });
}

// Names that begin one another, so that every prefix test has a near miss to reject.
Children RandomTree(unsigned seed, size_t maxDirs) {
  static const char* const kNames[] = {"A", "AB", "A.B", "B", "AB1", "A1", "B.A", "ABC"};
  std::mt19937 rng(seed);
  Children children;
  std::vector<std::pair<std::string, int>> open = {{"C:\\R", 0}};
  size_t dirs = 1;
  // The list grows while it is walked, so the loop goes by index and checks the size afresh on
  // each pass.
  for (size_t at = 0; at < open.size(); ++at) {
    // Path and depth are copied, not referenced, because the push_back below may move the vector's
    // storage while the path is still needed.
    auto [path, depth] = open[at];
    if (depth >= 8) continue;
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    std::shuffle(names.begin(), names.end(), rng);
    // Each directory gets 0 to 4 children, cut to the room left: with 3999 of 4000 directories
    // made, at most one more is added. The inner min keeps the unsigned subtraction from wrapping
    // below zero.
    names.resize(std::min<size_t>(rng() % 5, maxDirs - std::min(maxDirs, dirs)));
    dirs += names.size();
    for (const std::string& n : names) open.push_back({path + "\\" + n, depth + 1});
    children[path] = names;
  }
  return children;
}

TEST(DirQueue, AgreesWithThePlainListWalkOnRandomTrees) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Children children = RandomTree(seed, 4000);
    std::vector<Paths> expectedQueues;
    Paths expected = scan_testing::ReferenceWalk(
        "C:\\R",
        [&children](const std::string& dir) {
          auto found = children.find(dir);
          return found == children.end() ? Paths{} : found->second;
        },
        &expectedQueues);
    DirQueue queue;
    AppendDirNode(queue, "", "C:\\R");
    std::string cursor = "C:\\R";
    Paths listed;
    std::vector<Paths> queues;
    while (!DirQueueEmpty(queue)) {
      std::string dir = Turn(queue, cursor, children);
      // A rise lists nothing, so it is skipped, and the queue is recorded once for each directory
      // listed.
      if (dir.empty()) continue;
      listed.push_back(dir);
      queues.push_back(QueuedPaths(queue));
    }
    ASSERT_EQ(listed, expected);
    EXPECT_EQ(queues, expectedQueues);
  }
}

}  // namespace
