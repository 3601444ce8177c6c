#include "platform/table_spares.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A take that no spare can serve lets go of whatever is kept.
void DropSpareRows() {
  std::vector<dos::FileEntry> none;
  dos::TakeSpareRows(none, SIZE_MAX / sizeof(dos::FileEntry));
}

constexpr size_t kLargeRows = (size_t{2} << 20) / sizeof(dos::FileEntry);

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

  std::vector<dos::FileEntry> another;  // the spare was taken: nothing left to give
  dos::TakeSpareRows(another, kLargeRows / 2);
  EXPECT_EQ(0u, another.capacity());
}

TEST(TableSpares, ASpareTooSmallIsLetGoAndATableWithRoomKeepsItsOwn) {
  DropSpareRows();
  std::vector<dos::FileEntry> kept(kLargeRows);
  dos::KeepSpareRows(kept);

  std::vector<dos::FileEntry> roomy;
  roomy.reserve(kLargeRows);
  const dos::FileEntry* own = roomy.data();
  dos::TakeSpareRows(roomy, kLargeRows);
  EXPECT_EQ(own, roomy.data());  // and the spare is still there:

  std::vector<dos::FileEntry> bigger;
  dos::TakeSpareRows(bigger, 2 * kLargeRows);
  EXPECT_EQ(0u, bigger.capacity());
  std::vector<dos::FileEntry> after;  // it was let go, not kept for later
  dos::TakeSpareRows(after, kLargeRows / 2);
  EXPECT_EQ(0u, after.capacity());
}

TEST(TableSpares, SmallAndOversizedStorageIsNotKept) {
  DropSpareRows();
  for (size_t rows : {size_t{100}, 64 * kLargeRows}) {
    SCOPED_TRACE(rows);
    std::vector<dos::FileEntry> table(rows);
    dos::KeepSpareRows(table);
    EXPECT_TRUE(table.empty());
    EXPECT_GE(table.capacity(), rows);  // still its own, for its owner to free
    std::vector<dos::FileEntry> next;
    dos::TakeSpareRows(next, kLargeRows / 2);
    EXPECT_EQ(0u, next.capacity());
  }
}

TEST(TableSpares, ASmallTableLeavesTheSpareToALargeOne) {
  DropSpareRows();
  std::vector<dos::FileEntry> kept(kLargeRows);
  dos::KeepSpareRows(kept);
  std::vector<dos::FileEntry> small;
  dos::TakeSpareRows(small, 100);
  EXPECT_EQ(0u, small.capacity());
  std::vector<dos::FileEntry> large;
  dos::TakeSpareRows(large, kLargeRows);
  EXPECT_GE(large.capacity(), kLargeRows);
}

}  // namespace
