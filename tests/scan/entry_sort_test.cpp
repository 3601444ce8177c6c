#include "scan/entry_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "scan/file_table.h"
#include "scan_fixture.h"

namespace {

using scan_testing::Entry;
using scan_testing::Packed;

FileTable Table(const std::vector<dos::FileEntry>& entries) {
  FileTable t;
  t.Rows = entries;
  t.EntryCount = entries.size();
  return t;
}

std::vector<std::string> Names(const FileTable& t) {
  std::vector<std::string> names;
  for (size_t i = 0; i < t.EntryCount; ++i) names.push_back(t.Rows[i].Name);
  return names;
}

void SortAll(FileTable& t, char option) {
  SortEntries(t, 0, static_cast<std::ptrdiff_t>(t.EntryCount) - 1, option);
}

TEST(RebuiltName, PutsTheExtensionFirst) {
  EXPECT_EQ(RebuiltName("README.TXT"), "TXTREADME");
  EXPECT_EQ(RebuiltName("A.C"), "CA");
  EXPECT_EQ(RebuiltName("MAKEFILE"), "   MAKEFILE");
  EXPECT_EQ(RebuiltName("A."), "A");
}

// Equal keys: B.BAT and README share a date-time, so do A.BAT and Z.C, and AB.TXT and A.CA;
// README, MAKEFILE and AB.TXT share a size, as do A.BAT and B.BAT, and DOS and A.CA. Where
// they leave in another order than they came, that is the order the partition gives.
TEST(SortEntries, OrdersByEachOption) {
  const uint8_t file = dos::kAttrArchive, dir = dos::kAttrDirectory;
  FileTable input = Table({
      Entry("README", file, 300, Packed(1992, 1, 5, 10, 0)),
      Entry("A.BAT", file, 100, Packed(1991, 4, 9, 5, 0)),
      Entry("DOS", dir, 0, Packed(1992, 3, 1, 23, 30)),
      Entry("B.BAT", file, 100, Packed(1992, 1, 5, 10, 0)),
      Entry("A.BAK", file, 50, Packed(2044, 1, 1, 0, 0)),
      Entry("MAKEFILE", file, 300, Packed(1985, 6, 1, 12, 0)),
      Entry("Z.C", file, 7, Packed(1991, 4, 9, 5, 0)),
      Entry("AB.TXT", file, 300, Packed(1990, 1, 1, 0, 0)),
      Entry("A.CA", file, 0, Packed(1990, 1, 1, 0, 0)),
  });
  const struct {
    char Option;
    std::vector<std::string> Order;
  } cases[] = {
      {'B', {"A.BAK", "A.BAT", "A.CA", "AB.TXT", "B.BAT", "MAKEFILE", "README", "Z.C", "DOS"}},
      {'C', {"MAKEFILE", "README", "A.BAK", "A.BAT", "B.BAT", "A.CA", "Z.C", "AB.TXT", "DOS"}},
      {'D', {"MAKEFILE", "A.CA", "AB.TXT", "A.BAT", "Z.C", "README", "B.BAT", "DOS", "A.BAK"}},
      {'E', {"A.BAK", "DOS", "README", "B.BAT", "Z.C", "A.BAT", "A.CA", "AB.TXT", "MAKEFILE"}},
      {'F', {"DOS", "A.CA", "Z.C", "A.BAK", "A.BAT", "B.BAT", "README", "AB.TXT", "MAKEFILE"}},
      {'G', {"AB.TXT", "MAKEFILE", "README", "B.BAT", "A.BAT", "A.BAK", "Z.C", "A.CA", "DOS"}},
  };
  for (const auto& c : cases) {
    FileTable t = input;
    SortAll(t, c.Option);
    EXPECT_EQ(Names(t), c.Order) << "option " << c.Option;
  }
}

TEST(EntryLess, ComparesSizesOver2GiBAndDatesFrom2044AsPositive) {
  dos::FileEntry big = Entry("BIG", 0, int64_t{3} << 30, Packed(2044, 2, 3, 0, 7));
  dos::FileEntry small = Entry("SMALL", 0, 1, Packed(2043, 12, 31, 23, 59));
  EXPECT_TRUE(EntryLess(small, big, 'F'));
  EXPECT_TRUE(EntryLess(big, small, 'G'));
  EXPECT_TRUE(EntryLess(small, big, 'D'));
  EXPECT_TRUE(EntryLess(big, small, 'E'));
  EXPECT_FALSE(EntryLess(big, big, 'D'));
}

// The sort as first written: both parts by recursion, smaller or not.
void ReferenceSort(std::vector<dos::FileEntry>& rows, long lo, long hi, char option) {
  if (lo >= hi) return;
  long i = lo, j = hi;
  dos::FileEntry pivot = rows[static_cast<size_t>((lo + hi) / 2)];
  do {
    while (EntryLess(pivot, rows[static_cast<size_t>(j)], option)) --j;
    while (EntryLess(rows[static_cast<size_t>(i)], pivot, option)) ++i;
    if (i <= j) std::swap(rows[static_cast<size_t>(i++)], rows[static_cast<size_t>(j--)]);
  } while (i <= j);
  ReferenceSort(rows, lo, j, option);
  ReferenceSort(rows, i, hi, option);
}

// Many equal keys and runs already in order, where an unstable sort shows every difference.
std::vector<dos::FileEntry> RandomEntries(unsigned seed, size_t count) {
  static const char* const kExts[] = {"", ".C", ".CA", ".TXT", ".T", ".BAT"};
  std::mt19937 rng(seed);
  std::vector<dos::FileEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    std::string name = std::string(1, static_cast<char>('A' + rng() % 4)) +
                       std::to_string(rng() % 50) + kExts[rng() % 6];
    uint8_t attr = rng() % 8 == 0 ? dos::kAttrDirectory : dos::kAttrArchive;
    uint32_t time = Packed(1980 + static_cast<int>(rng() % 128), 1 + rng() % 12, 1, 0, 0);
    int64_t size = i % 7 == 0 ? static_cast<int64_t>(i) : static_cast<int64_t>(rng() % 40);
    entries.push_back(Entry(name, attr, size, time));
  }
  return entries;
}

TEST(SortEntries, GivesTheSameOrderAsBothPartsByRecursion) {
  for (char option : {'B', 'C', 'D', 'E', 'F', 'G'}) {
    std::vector<dos::FileEntry> rows = RandomEntries(static_cast<unsigned>(option), 20000);
    std::vector<dos::FileEntry> expected = rows;
    ReferenceSort(expected, 0, static_cast<long>(expected.size()) - 1, option);
    FileTable t = Table(rows);
    SortAll(t, option);
    ASSERT_EQ(Names(t).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(t.Rows[i].Name, expected[i].Name) << "option " << option << " row " << i;
      ASSERT_EQ(t.Rows[i].Size, expected[i].Size) << "option " << option << " row " << i;
      ASSERT_EQ(t.Rows[i].Time, expected[i].Time) << "option " << option << " row " << i;
    }
  }
}

}  // namespace
