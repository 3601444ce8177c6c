// SPDX-License-Identifier: GPL-3.0-or-later
// The storage of name tables the walk spares lend: a small table's goes back to the lane of
// the thread that kept it and to no other table, a large table's to the largest tables'
// spares, and threads lending at once never share any.
#include "scan/walk_spares.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A table as a listing of `items` entries leaves it, its 8.3 index made.
dos::DirTable FilledTable(size_t items) {
  dos::DirTable table;
  table.Items.resize(items);
  table.Slots.resize(4 * items);
  return table;
}

TEST(WalkSpares, ASmallTablesStorageGoesToTheNextTableTheThreadLends) {
  WalkSpares spares;
  dos::DirTable first;
  spares.LendTable(first);
  EXPECT_EQ(first.Items.capacity(), 0u);  // nothing kept yet
  first = FilledTable(10);
  const dos::DirItem* items = first.Items.data();
  const dos::NameSlot* slots = first.Slots.data();
  spares.KeepTable(first);
  EXPECT_EQ(first.Items.capacity(), 0u);
  EXPECT_EQ(first.Spares, nullptr);  // left as a new table

  dos::DirTable next;
  spares.LendTable(next);
  EXPECT_EQ(next.Items.data(), items);
  EXPECT_EQ(next.Slots.data(), slots);
  EXPECT_TRUE(next.Items.empty());
  EXPECT_TRUE(next.Slots.empty());
  EXPECT_NE(next.Spares, nullptr);  // a large listing takes from the largest tables' spares

  dos::DirTable another;  // while `next` holds the storage, nobody else gets it
  spares.LendTable(another);
  EXPECT_EQ(another.Items.capacity(), 0u);
  EXPECT_EQ(another.Slots.capacity(), 0u);
}

TEST(WalkSpares, EachTableSizeIsKeptWhereItBelongs) {
  struct Case {
    size_t Items;
    size_t Tables;  // lanes holding storage afterwards
    bool Large;     // kept among the largest tables
  };
  const size_t kLarge = (size_t{2} << 20) / sizeof(dos::DirItem);
  const Case cases[] = {
      {1, 1, false},
      {kSpareTableItems, 1, false},
      {kSpareTableItems + 1, 0, false},  // too large for a lane, too small to be worth keeping
      {kLarge, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Items);
    WalkSpares spares;
    dos::DirTable table = FilledTable(c.Items);
    spares.KeepTable(table);
    SparesHeld held = spares.Held();
    EXPECT_EQ(held.Tables, c.Tables);
    EXPECT_EQ(held.LargeBytes > 0, c.Large);
  }
}

// Every thread fills what it was lent with its own mark and finds it unchanged before it gives
// it back: storage lent to two threads at once would show the other's mark (and a data race).
TEST(WalkSpares, ThreadsLendingAtOnceNeverShareATable) {
  WalkSpares spares;
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<int> clashes(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&spares, &clashes, t] {
      std::string mark = "thread " + std::to_string(t) + " wrote this long enough not to be short";
      for (int round = 0; round < kRounds; ++round) {
        dos::DirTable table;
        spares.LendTable(table);
        table.Items.resize(1 + static_cast<size_t>(round % 32));
        for (dos::DirItem& item : table.Items) item.MediumName = mark;
        std::this_thread::yield();
        for (const dos::DirItem& item : table.Items) clashes[t] += item.MediumName != mark;
        spares.KeepTable(table);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(clashes[t], 0) << t;
  SparesHeld held = spares.Held();
  EXPECT_GE(held.Tables, 1u);
  EXPECT_LE(held.Tables, kTableLanes);
}

}  // namespace
