#include "scan/entry_sort.h"

#include <utility>
#include <vector>

#include "scan/file_table.h"

namespace {

constexpr size_t kRebuiltMax = 12;

bool IsDirectory(const dos::FileEntry& e) {
  return (e.Attr & dos::kAttrDirectory) != 0;
}

// The key text is the directory bit as one character followed by a name; the bit decides
// first, then the names as unsigned bytes, a name that begins the other one being smaller.
bool KeyLess(const dos::FileEntry& x, const std::string& xName, const dos::FileEntry& y,
             const std::string& yName) {
  if (IsDirectory(x) != IsDirectory(y)) return !IsDirectory(x);
  return xName.compare(yName) < 0;
}

// One pass of Hoare's partition around a copy of the middle row; afterwards rows lo..j and
// i..hi are what is left to sort.
void Partition(std::vector<dos::FileEntry>& rows, std::ptrdiff_t lo, std::ptrdiff_t hi, char option,
               std::ptrdiff_t& i, std::ptrdiff_t& j) {
  const dos::FileEntry pivot = rows[static_cast<size_t>((lo + hi) / 2)];
  i = lo;
  j = hi;
  do {
    while (EntryLess(pivot, rows[static_cast<size_t>(j)], option)) --j;
    while (EntryLess(rows[static_cast<size_t>(i)], pivot, option)) ++i;
    if (i <= j) {
      std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
}

}  // namespace

std::string RebuiltName(const std::string& name) {
  size_t dot = name.find('.');
  std::string rebuilt = dot == std::string::npos ? "   " + name.substr(0, 8)
                                                 : name.substr(dot + 1) + name.substr(0, dot);
  if (rebuilt.size() > kRebuiltMax) rebuilt.resize(kRebuiltMax);
  return rebuilt;
}

bool EntryLess(const dos::FileEntry& x, const dos::FileEntry& y, char option) {
  switch (option) {
    case 'B':
      return KeyLess(x, x.Name, y, y.Name);
    case 'C':
      return KeyLess(x, RebuiltName(x.Name), y, RebuiltName(y.Name));
    case 'D':
      return x.Time < y.Time;
    case 'E':
      return x.Time > y.Time;
    case 'F':
      return x.Size < y.Size;
    case 'G':
      return x.Size > y.Size;
    default:
      return false;
  }
}

void SortEntries(FileTable& table, std::ptrdiff_t lo, std::ptrdiff_t hi, char option) {
  // The two parts are sorted independently, so taking the smaller one first gives the same
  // rows; recursing only into it and looping over the larger bounds the depth by log2 of the
  // row count.
  while (lo < hi) {
    std::ptrdiff_t i = 0, j = 0;
    Partition(table.Rows, lo, hi, option, i, j);
    if (j - lo < hi - i) {
      SortEntries(table, lo, j, option);
      lo = i;
    } else {
      SortEntries(table, i, hi, option);
      hi = j;
    }
  }
}
