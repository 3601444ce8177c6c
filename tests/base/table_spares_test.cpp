// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/table_spares.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr size_t kLargeRows = (size_t{2} << 20) / sizeof(dos::FileEntry);

// A take that no spare can serve lets go of whatever is kept.
void DropSpareRows() {
  std::vector<dos::FileEntry> none;
  dos::TakeSpareRows(none, SIZE_MAX / sizeof(dos::FileEntry));
}

void KeepRows(size_t rows) {
  std::vector<dos::FileEntry> table(rows);
  dos::KeepSpareRows(table);
}

// The room a new table asking for `count` rows gets from the spares.
size_t RoomTaken(size_t count) {
  std::vector<dos::FileEntry> table;
  dos::TakeSpareRows(table, count);
  return table.capacity();
}

TEST(TableSpares, LargeStorageGoesToTheNextLargeTableThatFitsIt) {
  DropSpareRows();
  std::vector<dos::FileEntry> first(kLargeRows);
  const dos::FileEntry* storage = first.data();
  dos::KeepSpareRows(first);
  EXPECT_EQ(0u, first.capacity());

  std::vector<dos::FileEntry> next;
  dos::TakeSpareRows(next, kLargeRows / 2);
  EXPECT_TRUE(next.empty());
  EXPECT_EQ(storage, next.data());
  EXPECT_GE(next.capacity(), kLargeRows);

  EXPECT_EQ(0u, RoomTaken(kLargeRows / 2));  // the spare was taken: nothing left to give
}

TEST(TableSpares, ASpareTooSmallIsLetGoAndATableWithRoomKeepsItsOwn) {
  DropSpareRows();
  KeepRows(kLargeRows);

  std::vector<dos::FileEntry> roomy;
  roomy.reserve(kLargeRows);
  const dos::FileEntry* own = roomy.data();
  dos::TakeSpareRows(roomy, kLargeRows);
  EXPECT_EQ(own, roomy.data());  // and the spare is still there:

  EXPECT_EQ(0u, RoomTaken(2 * kLargeRows));
  EXPECT_EQ(0u, RoomTaken(kLargeRows / 2));  // it was let go, not kept for later
}

TEST(TableSpares, SmallAndOversizedStorageIsNotKept) {
  DropSpareRows();
  for (size_t rows : {size_t{100}, 64 * kLargeRows}) {
    SCOPED_TRACE(rows);
    std::vector<dos::FileEntry> table(rows);
    dos::KeepSpareRows(table);
    EXPECT_TRUE(table.empty());
    EXPECT_GE(table.capacity(), rows);  // still its own, for its owner to free
    EXPECT_EQ(0u, RoomTaken(kLargeRows / 2));
  }
}

TEST(TableSpares, ASmallTableLeavesTheSpareToALargeOne) {
  DropSpareRows();
  KeepRows(kLargeRows);
  EXPECT_EQ(0u, RoomTaken(100));
  EXPECT_GE(RoomTaken(kLargeRows), kLargeRows);
}

}  // namespace
