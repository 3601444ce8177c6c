// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/entry_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/program_stop.h"
#include "catalogue/settings.h"
#include "scan/file_table.h"

namespace {

constexpr size_t kRebuiltMax = 12;

bool IsDirectory(const dos::FileEntry& e) {
  return (e.Attr & dos::kAttrDirectory) != 0;
}

// The key text is the directory bit as one character followed by a name; the bit decides
// first, then the names as unsigned bytes, a name that begins the other one being smaller.
bool KeyLess(const dos::FileEntry& x, std::string_view xName, const dos::FileEntry& y,
             std::string_view yName) {
  if (IsDirectory(x) != IsDirectory(y)) return !IsDirectory(x);
  return xName.compare(yName) < 0;
}

// A row's sort key, made once: two numbers compared in turn as unsigned, and the row (counted
// from the first row sorted) it stands for.
struct RowKey {
  uint64_t Hi = 0;
  uint64_t Lo = 0;
  uint32_t Row = 0;
};

// Names of up to this many bytes fit in a key; a longer one (no platform name is) is told apart
// from another of the same beginning by comparing the rows themselves.
constexpr size_t kKeyNameMax = 14;
constexpr uint8_t kLongName = kKeyNameMax + 1;

// Work (keys partitioned or merged) between two looks at a pending break.
constexpr size_t kWorkBetweenChecks = size_t{1} << 16;

// The keys of the rows being sorted and what the sort needs beside them.
struct SortJob {
  const std::vector<dos::FileEntry>* Rows = nullptr;
  std::ptrdiff_t First = 0;  // the row that RowKey::Row 0 stands for
  char Option = 0;
  bool HasLong = false;  // a name of more than kKeyNameMax bytes is among the rows
  int DepthLimit = 0;
  size_t Work = 0;  // since the last look at a pending break
  std::vector<RowKey> Keys;
};

// Byte 0 the directory bit, bytes 1..14 the name padded with zeros, byte 15 its length: read
// as two big-endian numbers they order as the key text does, a name that begins the other one
// coming first through its length.
RowKey NameKey(const dos::FileEntry& e, std::string_view name, bool& isLong) {
  uint8_t bytes[16] = {};
  bytes[0] = IsDirectory(e) ? 1 : 0;
  size_t kept = std::min(name.size(), kKeyNameMax);
  std::memcpy(bytes + 1, name.data(), kept);
  isLong = name.size() > kKeyNameMax;
  bytes[15] = isLong ? kLongName : static_cast<uint8_t>(name.size());
  RowKey key;
  for (int k = 0; k < 8; ++k) key.Hi = (key.Hi << 8) | bytes[k];
  for (int k = 8; k < 16; ++k) key.Lo = (key.Lo << 8) | bytes[k];
  return key;
}

uint64_t SignedOrder(int64_t v) {
  return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63);
}

RowKey KeyOf(const dos::FileEntry& e, char option, bool& isLong) {
  isLong = false;
  RowKey key;
  switch (option) {
    case kSortNameExtension:
      return NameKey(e, e.Name, isLong);
    case kSortExtensionName:
      return NameKey(e, RebuiltName(e.Name), isLong);
    case kSortDateUp:
      key.Hi = e.Time;
      break;
    case kSortDateDown:
      key.Hi = UINT32_MAX - e.Time;
      break;
    case kSortSizeUp:
      key.Hi = SignedOrder(e.Size);
      break;
    case kSortSizeDown:
      key.Hi = ~SignedOrder(e.Size);
      break;
    default:
      break;
  }
  return key;
}

// The same answer as EntryLess on the two rows.
bool KeyBefore(const SortJob& job, const RowKey& a, const RowKey& b) {
  if (a.Hi != b.Hi) return a.Hi < b.Hi;
  if (a.Lo != b.Lo) return a.Lo < b.Lo;
  if (!job.HasLong) return false;
  const std::vector<dos::FileEntry>& rows = *job.Rows;
  return EntryLess(rows[static_cast<size_t>(job.First + a.Row)],
                   rows[static_cast<size_t>(job.First + b.Row)], job.Option);
}

void NoteWork(SortJob& job, std::ptrdiff_t keys) {
  job.Work += static_cast<size_t>(keys);
  if (job.Work < kWorkBetweenChecks) return;
  job.Work = 0;
  dos::CheckInterrupts();
}

// One pass of Hoare's partition around a copy of the middle key; afterwards keys lo..j and
// i..hi are what is left to sort.
void Partition(SortJob& job, std::ptrdiff_t lo, std::ptrdiff_t hi, std::ptrdiff_t& i,
               std::ptrdiff_t& j) {
  RowKey* k = job.Keys.data();
  const RowKey pivot = k[(lo + hi) / 2];
  i = lo;
  j = hi;
  do {
    while (KeyBefore(job, pivot, k[j])) --j;
    while (KeyBefore(job, k[i], pivot)) ++i;
    if (i <= j) {
      std::swap(k[i], k[j]);
      ++i;
      --j;
    }
  } while (i <= j);
}

// Bottom-up, runs of 1, 2, 4 ... keys merged through a buffer; a merge takes the earlier run's
// key first when two are equal.
void MergeSort(SortJob& job, std::ptrdiff_t lo, std::ptrdiff_t hi) {
  auto before = [&job](const RowKey& a, const RowKey& b) { return KeyBefore(job, a, b); };
  size_t n = static_cast<size_t>(hi - lo + 1);
  RowKey* keys = job.Keys.data() + lo;
  std::vector<RowKey> merged(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t left = 0; left < n; left += 2 * width) {
      size_t mid = std::min(left + width, n), end = std::min(left + 2 * width, n);
      std::merge(keys + left, keys + mid, keys + mid, keys + end, merged.begin() + left, before);
      NoteWork(job, static_cast<std::ptrdiff_t>(end - left));
    }
    std::copy(merged.begin(), merged.end(), keys);
  }
}

// The two parts are sorted independently, so taking the smaller one first gives the same
// keys; recursing only into it and looping over the larger bounds the stack by log2 of the
// key count. `depth` counts the partitions above the part, whichever way they were reached.
void QuickSort(SortJob& job, std::ptrdiff_t lo, std::ptrdiff_t hi, int depth) {
  while (lo < hi) {
    if (depth > job.DepthLimit) {
      MergeSort(job, lo, hi);
      return;
    }
    NoteWork(job, hi - lo + 1);
    std::ptrdiff_t i = 0, j = 0;
    Partition(job, lo, hi, i, j);
    ++depth;
    if (j - lo < hi - i) {
      QuickSort(job, lo, j, depth);
      lo = i;
    } else {
      QuickSort(job, i, hi, depth);
      hi = j;
    }
  }
}

void MakeKeys(SortJob& job, std::ptrdiff_t count) {
  job.Keys.resize(static_cast<size_t>(count));
  for (std::ptrdiff_t r = 0; r < count; ++r) {
    bool isLong = false;
    RowKey& key = job.Keys[static_cast<size_t>(r)];
    key = KeyOf((*job.Rows)[static_cast<size_t>(job.First + r)], job.Option, isLong);
    key.Row = static_cast<uint32_t>(r);
    job.HasLong = job.HasLong || isLong;
    NoteWork(job, 1);
  }
}

// Moves every row to the place its key was sorted to, one cycle of the permutation at a time,
// so that no second copy of the rows is made: a huge directory's rows are most of its memory.
// A place done is marked by its key pointing at itself.
void PlaceRows(SortJob& job, std::vector<dos::FileEntry>& rows) {
  dos::FileEntry* base = rows.data() + job.First;
  std::vector<RowKey>& keys = job.Keys;
  for (uint32_t start = 0; start < keys.size(); ++start) {
    if (keys[start].Row == start) continue;
    dos::FileEntry first = std::move(base[start]);
    uint32_t at = start;
    for (uint32_t from = keys[at].Row; from != start; from = keys[at].Row) {
      base[at] = std::move(base[from]);
      keys[at].Row = at;
      at = from;
    }
    base[at] = std::move(first);
    keys[at].Row = at;
  }
}

}  // namespace

std::string RebuiltName(std::string_view name) {
  size_t dot = name.find('.');
  std::string rebuilt;
  if (dot == std::string_view::npos) {
    rebuilt.append("   ").append(name.substr(0, 8));
  } else {
    rebuilt.append(name.substr(dot + 1)).append(name.substr(0, dot));
  }
  if (rebuilt.size() > kRebuiltMax) rebuilt.resize(kRebuiltMax);
  return rebuilt;
}

bool EntryLess(const dos::FileEntry& x, const dos::FileEntry& y, char option) {
  switch (option) {
    case kSortNameExtension:
      return KeyLess(x, x.Name, y, y.Name);
    case kSortExtensionName:
      return KeyLess(x, RebuiltName(x.Name), y, RebuiltName(y.Name));
    case kSortDateUp:
      return x.Time < y.Time;
    case kSortDateDown:
      return x.Time > y.Time;
    case kSortSizeUp:
      return x.Size < y.Size;
    case kSortSizeDown:
      return x.Size > y.Size;
    default:
      return false;
  }
}

void SortEntries(FileTable& table, std::ptrdiff_t lo, std::ptrdiff_t hi, char option) {
  if (lo >= hi) return;
  SortJob job;
  job.Rows = &table.Rows;
  job.First = lo;
  job.Option = option;
  job.DepthLimit = SortDepthLimit(static_cast<size_t>(hi - lo + 1));
  MakeKeys(job, hi - lo + 1);
  QuickSort(job, 0, hi - lo, 0);
  PlaceRows(job, table.Rows);
}

int SortDepthLimit(size_t count) {
  int log2 = 0;
  while (count > 1) {
    count >>= 1;
    ++log2;
  }
  return 4 * log2;
}
