// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/entry_sort.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "base/program_stop.h"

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

// The sort as first written: both parts by recursion, smaller or not. False (and the rows
// left part sorted) once it meets a part below more than `limit` partitions.
bool ReferenceSort(std::vector<dos::FileEntry>& rows, long lo, long hi, char option, int depth = 0,
                   int limit = 1 << 30) {
  if (lo >= hi) return true;
  if (depth > limit) return false;
  long i = lo, j = hi;
  dos::FileEntry pivot = rows[static_cast<size_t>((lo + hi) / 2)];
  do {
    while (EntryLess(pivot, rows[static_cast<size_t>(j)], option)) --j;
    while (EntryLess(rows[static_cast<size_t>(i)], pivot, option)) ++i;
    if (i <= j) std::swap(rows[static_cast<size_t>(i++)], rows[static_cast<size_t>(j--)]);
  } while (i <= j);
  return ReferenceSort(rows, lo, j, option, depth + 1, limit) &&
         ReferenceSort(rows, i, hi, option, depth + 1, limit);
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
    uint32_t time =
        Packed(1980 + static_cast<int>(rng() % 128), 1 + static_cast<int>(rng() % 12), 1, 0, 0);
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

bool SameRows(const dos::FileEntry& a, const dos::FileEntry& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Time == b.Time && a.Attr == b.Attr;
}

bool ByFields(const dos::FileEntry& a, const dos::FileEntry& b) {
  return std::tie(a.Name, a.Size, a.Time, a.Attr) < std::tie(b.Name, b.Size, b.Time, b.Attr);
}

// Rows whose sort key under `option` follows `keyOf(row)`, with a field outside the key that
// tells rows of equal keys apart.
std::vector<dos::FileEntry> ShapedRows(size_t count, char option, long (*keyOf)(size_t, size_t)) {
  std::vector<dos::FileEntry> rows;
  for (size_t r = 0; r < count; ++r) {
    long key = keyOf(r, count);
    bool byName = option == 'B' || option == 'C';
    char name[24];
    if (byName) {
      std::snprintf(name, sizeof name, "%07ld.TXT", key);
    } else {
      std::snprintf(name, sizeof name, "R%07zu", r);
    }
    uint32_t time = byName ? static_cast<uint32_t>(r) : static_cast<uint32_t>(key);
    rows.push_back(Entry(name, dos::kAttrArchive, byName ? static_cast<int64_t>(r) : key, time));
  }
  return rows;
}

long RandomKey(size_t r, size_t) {
  uint64_t x = (r + 1) * 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9u;
  return static_cast<long>((x ^ (x >> 29)) % 1000000);
}
long RisingKey(size_t r, size_t) {
  return static_cast<long>(r);
}
long FallingKey(size_t r, size_t n) {
  return static_cast<long>(n - r);
}
long OrganPipeKey(size_t r, size_t n) {
  return static_cast<long>(r < n / 2 ? r : n - 1 - r);
}
long EqualKey(size_t, size_t) {
  return 7;
}
long FewKeys(size_t r, size_t) {
  return static_cast<long>((r * 2654435761u) % 5);
}

// Every shape of input: the same order as the quicksort wherever it keeps within its depth,
// and always the rows in an order where none sorts before the one above it.
TEST(SortEntries, MatchesTheQuicksortWithinItsDepthAndNeverGoesQuadratic) {
  const struct {
    const char* Shape;
    long (*KeyOf)(size_t, size_t);
  } shapes[] = {{"random", RandomKey},        {"sorted", RisingKey},   {"reversed", FallingKey},
                {"organ pipe", OrganPipeKey}, {"all equal", EqualKey}, {"few keys", FewKeys}};
  int beyondDepth = 0, withinDepth = 0;
  for (const auto& shape : shapes) {
    for (size_t count : {size_t{2}, size_t{3}, size_t{17}, size_t{1000}, size_t{20000}}) {
      for (char option : {'B', 'C', 'D', 'E', 'F', 'G'}) {
        SCOPED_TRACE(std::string(shape.Shape) + " option " + option + " rows " +
                     std::to_string(count));
        std::vector<dos::FileEntry> rows = ShapedRows(count, option, shape.KeyOf);
        FileTable t = Table(rows);
        SortAll(t, option);
        std::vector<dos::FileEntry> reference = rows;
        bool within = ReferenceSort(reference, 0, static_cast<long>(count) - 1, option, 0,
                                    SortDepthLimit(count));
        (within ? withinDepth : beyondDepth) += 1;
        if (within) {
          ASSERT_TRUE(std::equal(t.Rows.begin(), t.Rows.end(), reference.begin(), SameRows));
        }
        for (size_t r = 0; r + 1 < count; ++r) {
          ASSERT_FALSE(EntryLess(t.Rows[r + 1], t.Rows[r], option)) << "row " << r;
        }
        std::vector<dos::FileEntry> a = t.Rows, b = rows;
        std::sort(a.begin(), a.end(), ByFields);
        std::sort(b.begin(), b.end(), ByFields);
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), SameRows));
      }
    }
  }
  // Both ways are taken: organ pipes go beyond the depth, the others stay within it.
  EXPECT_GT(beyondDepth, 0);
  EXPECT_GT(withinDepth, beyondDepth);
}

// Long names (no platform name is longer than 12 bytes) still sort by every byte.
TEST(SortEntries, NamesLongerThanTheKeySortByEveryByte) {
  std::vector<dos::FileEntry> rows;
  for (const char* n : {"SAME BEGINNING B", "SAME BEGINNING A", "SAME BEGINNIN", "SAME BEGINNING",
                        "SAME BEGINNING\0", "SAME BEGINNING A2", "A"}) {
    rows.push_back(Entry(n, dos::kAttrArchive, 0, 0));
  }
  rows[4].Name = std::string("SAME BEGINNING") + '\0';
  FileTable t = Table(rows);
  SortAll(t, 'B');
  EXPECT_EQ(Names(t),
            (std::vector<std::string>{"A", "SAME BEGINNIN", "SAME BEGINNING",
                                      std::string("SAME BEGINNING") + '\0', "SAME BEGINNING A",
                                      "SAME BEGINNING A2", "SAME BEGINNING B"}));
}

// A Ctrl-C or a termination during a long sort ends it, the rows as they came.
TEST(SortEntries, APendingBreakOrTerminationStopsTheSort) {
  const std::vector<dos::FileEntry> rows = ShapedRows(200000, 'F', OrganPipeKey);
  const std::pair<void (*)(), int> stops[] = {{dos::RequestBreak, 255},
                                              {[] { dos::RequestTermination(SIGTERM); }, 143},
                                              {[] { dos::RequestTermination(SIGHUP); }, 129}};
  for (const auto& [request, exitCode] : stops) {
    FileTable t = Table(rows);
    request();
    EXPECT_EQ(testing_support::StopOf([&t] { SortAll(t, 'F'); }).ExitCode, exitCode);
    EXPECT_TRUE(std::equal(t.Rows.begin(), t.Rows.end(), rows.begin(), SameRows));
  }
  dos::ClearInterrupts();
}

}  // namespace
