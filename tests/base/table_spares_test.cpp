// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/table_spares.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t kLargeRows = (size_t{2} << 20) / sizeof(dos::FileEntry);

void KeepRows(dos::TableSpares& spares, size_t rows) {
  std::vector<dos::FileEntry> table(rows);
  spares.KeepRows(table);
}

// The room a new table asking for `count` rows gets from the spares.
size_t RoomTaken(dos::TableSpares& spares, size_t count) {
  std::vector<dos::FileEntry> table;
  spares.TakeRows(table, count);
  return table.capacity();
}

TEST(TableSpares, LargeStorageGoesToTheNextLargeTableThatFitsIt) {
  dos::TableSpares spares;
  std::vector<dos::FileEntry> first(kLargeRows);
  const dos::FileEntry* storage = first.data();
  spares.KeepRows(first);
  EXPECT_EQ(0u, first.capacity());

  std::vector<dos::FileEntry> next;
  spares.TakeRows(next, kLargeRows / 2);
  EXPECT_TRUE(next.empty());
  EXPECT_EQ(storage, next.data());
  EXPECT_GE(next.capacity(), kLargeRows);

  EXPECT_EQ(0u, RoomTaken(spares, kLargeRows / 2));  // the spare was taken: nothing left to give
}

TEST(TableSpares, ASpareTooSmallIsLetGoAndATableWithRoomKeepsItsOwn) {
  dos::TableSpares spares;
  KeepRows(spares, kLargeRows);

  std::vector<dos::FileEntry> roomy;
  roomy.reserve(kLargeRows);
  const dos::FileEntry* own = roomy.data();
  spares.TakeRows(roomy, kLargeRows);
  EXPECT_EQ(own, roomy.data());  // and the spare is still there:

  EXPECT_EQ(0u, RoomTaken(spares, 2 * kLargeRows));
  EXPECT_EQ(0u, RoomTaken(spares, kLargeRows / 2));  // it was let go, not kept for later
}

TEST(TableSpares, SmallAndOversizedStorageIsNotKept) {
  dos::TableSpares spares;
  for (size_t rows : {size_t{100}, 64 * kLargeRows}) {
    SCOPED_TRACE(rows);
    std::vector<dos::FileEntry> table(rows);
    spares.KeepRows(table);
    EXPECT_TRUE(table.empty());
    EXPECT_GE(table.capacity(), rows);  // still its own, for its owner to free
    EXPECT_EQ(0u, RoomTaken(spares, kLargeRows / 2));
  }
}

TEST(TableSpares, ASmallTableLeavesTheSpareToALargeOne) {
  dos::TableSpares spares;
  KeepRows(spares, kLargeRows);
  EXPECT_EQ(0u, RoomTaken(spares, 100));
  EXPECT_GE(RoomTaken(spares, kLargeRows), kLargeRows);
}

}  // namespace
