// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/catalogue_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/ascii.h"
#include "store/catalogue_schema.h"
#include "store/entry_blob.h"
#include "store/name_index.h"
#include "store/name_pattern.h"

namespace store {

namespace {

// The directories of the generations a query looks at, in the order their entries are
// listed: disk by disk, generation by generation, each as recorded. ?1 a disk (0 for every
// one), ?3 a generation's number (0 for the latest, or every one when ?2 is set); ?4 the
// directory row after which to begin.
#define TORVIKS_DIRS_SELECT                                    \
  "SELECT g.disk, g.number, g.label, g.source, d.dirs, d.id"   \
  " FROM dir_runs d JOIN generations g ON g.id = d.generation" \
  " WHERE (?1 = 0 OR g.disk = ?1)"                             \
  " AND (CASE WHEN ?3 > 0 THEN g.number = ?3 ELSE"             \
  "  ?2 OR g.number = (SELECT max(number) FROM generations l WHERE l.disk = g.disk) END)"
const char kDirsSql[] = TORVIKS_DIRS_SELECT " AND d.id > ?4 ORDER BY g.disk, g.number, d.id";
#undef TORVIKS_DIRS_SELECT
// The generation ?4 as kDirsSql reads it, when the query looks at it; and every generation
// the query looks at (?4 unused).
#define TORVIKS_LOOKED_AT                          \
  " AND (?1 = 0 OR g.disk = ?1)"                   \
  " AND (CASE WHEN ?3 > 0 THEN g.number = ?3 ELSE" \
  "  ?2 OR g.number = (SELECT max(number) FROM generations l WHERE l.disk = g.disk) END)"
const char kGenerationSql[] =
    "SELECT g.disk, g.number, g.label, g.source, g.id FROM generations g"
    " WHERE g.id = ?4" TORVIKS_LOOKED_AT;
const char kGenerationsSql[] =
    "SELECT g.disk, g.number, g.label, g.source, g.id FROM generations g"
    " WHERE ?4 = ?4" TORVIKS_LOOKED_AT;
#undef TORVIKS_LOOKED_AT

// Where an entry was found, for putting what was found in the order of a reading of them all.
struct Place {
  int64_t Row;
  size_t Index;
};

void BindDirs(Statement& st, int64_t disk, bool allGenerations, int64_t generation, int64_t dir) {
  st.Reset();
  st.Bind(1, disk);
  st.Bind(2, int64_t{allGenerations});
  st.Bind(3, generation);
  st.Bind(4, dir);
}

constexpr size_t kNoPlace = SIZE_MAX;

// Hands every entry of the row of directories `run` (row `row`) that `wanted` asks for to
// `take`, with its directory's path, its row and its place among the row's entries. `wanted`
// gives the first place from a place on that it asks for (kNoPlace for none); the entries
// before it are passed over unread, and the row is read no further than the place `end`.
template <typename Take, typename Wanted>
void TakeRun(std::string_view run, int64_t row, size_t end, FoundEntry& f, Take& take,
             Wanted& wanted) {
  Place place{row, 0};
  PackedDirReader dirs(run);
  std::string_view dir, packed;
  dos::FileEntry e;
  std::string_view longName;
  while (place.Index < end && dirs.Next(dir, packed)) {
    PackedEntryReader entries(packed);
    for (;;) {
      size_t want = std::min(wanted(place), end);
      place.Index += entries.Skip(want - place.Index);
      if (place.Index < want || place.Index == end || !entries.Next(e, longName)) break;
      take(f, dir, e, longName, place);
      ++place.Index;
    }
  }
}

// The same for the row kDirsSql's `st` stands on.
template <typename Take, typename Wanted>
void TakeDir(const Statement& st, FoundEntry& f, Take& take, Wanted& wanted) {
  f.Disk = st.Int(0);
  f.Generation = st.Int(1);
  f.Label = st.Text(2);
  f.Source = st.Text(3);
  TakeRun(st.Blob(4), st.Int(5), kNoPlace, f, take, wanted);
}

size_t EveryPlace(Place at) {
  return at.Index;
}

// Hands every entry of the directories kDirsSql chooses after row `after` to `take`.
template <typename Take>
bool EachEntry(Database& db, int64_t disk, bool allGenerations, int64_t generation, int64_t after,
               Take take, std::string& error) {
  Statement st;
  if (!st.Prepare(db, kDirsSql, error)) return false;
  BindDirs(st, disk, allGenerations, generation, after);
  StepResult r;
  FoundEntry f;
  auto every = EveryPlace;
  while ((r = st.Step()) == StepResult::Row) TakeDir(st, f, take, every);
  if (r == StepResult::Done) return true;
  error = db.LastError();
  return false;
}

// `f` filled from a directory's row and one of its entries.
void Fill(FoundEntry& f, std::string_view dir, const dos::FileEntry& e, std::string_view longName) {
  f.Path.assign(dir).append(1, '\\').append(e.Name.view());
  f.LongName.assign(longName);
  f.Size = e.Size;
  f.Time = e.Time;
  f.Attr = e.Attr;
}

bool Passes(const FindQuery& q, const dos::FileEntry& e, std::string_view longName) {
  return (q.SizeMin < 0 || e.Size >= q.SizeMin) && (q.SizeMax < 0 || e.Size <= q.SizeMax) &&
         (q.After == 0 || e.Time >= q.After) && (q.Before == 0 || e.Time < q.Before) &&
         PatternNamesEntry(q.Pattern, e.Name, longName);
}

bool ReadFailed(Database& db, std::string& error) {
  error = db.LastError();
  return false;
}

// Where an entry found lies in the order of a reading of every directory.
struct HitPlace {
  int64_t Disk;
  int64_t Generation;
  Place At;
};

bool Earlier(const HitPlace& a, const HitPlace& b) {
  if (a.Disk != b.Disk) return a.Disk < b.Disk;
  if (a.Generation != b.Generation) return a.Generation < b.Generation;
  return a.At.Row != b.At.Row ? a.At.Row < b.At.Row : a.At.Index < b.At.Index;
}

// Puts `found` (from `first` on) in the order of `places`, one for each of them. Rows are
// mostly found in that order already: a disk recorded again after others is what upsets it.
void PutInOrder(const std::vector<HitPlace>& places, size_t first, std::vector<FoundEntry>& found) {
  if (std::is_sorted(places.begin(), places.end(), Earlier)) return;
  std::vector<size_t> order(places.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&places](size_t a, size_t b) { return Earlier(places[a], places[b]); });
  std::vector<FoundEntry> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(found[first + i]));
  std::move(sorted.begin(), sorted.end(), found.begin() + static_cast<std::ptrdiff_t>(first));
}

// The generations a query looks at, each read once: a row's generation, with its disk,
// number, label and source in `f`; false when the query does not look at it.
class GenerationFilter {
 public:
  GenerationFilter(const FindQuery& q, Statement& st) : q_(q), st_(st) {}
  // False with `failed` set when the generation could not be read.
  bool Looks(int64_t generation, FoundEntry& f, bool& failed) {
    // A generation's rows come one after the other: `f` still holds what the last one gave.
    if (generation == last_) return lastLooks_;
    last_ = generation;
    lastLooks_ = false;
    auto it = seen_.find(generation);
    if (it == seen_.end()) {
      it = seen_.emplace(generation, all_ ? nullptr : Read(generation, failed)).first;
    }
    if (!it->second) return false;
    f = *it->second;
    lastLooks_ = true;
    return true;
  }
  // Reads every generation the query looks at in one go, which costs less than reading them
  // one by one when most of them hold something wanted; false when they could not be read.
  bool ReadAll(Statement& every) {
    BindDirs(every, q_.Disk, q_.AllGenerations, q_.Generation, 0);
    StepResult r;
    while ((r = every.Step()) == StepResult::Row) seen_[every.Int(4)] = Taken(every);
    all_ = true;
    return r == StepResult::Done;
  }

 private:
  std::unique_ptr<FoundEntry> Read(int64_t generation, bool& failed) {
    BindDirs(st_, q_.Disk, q_.AllGenerations, q_.Generation, generation);
    StepResult r = st_.Step();
    failed = r == StepResult::Error;
    return r == StepResult::Row ? Taken(st_) : nullptr;
  }

  // The generation `st` stands on.
  static std::unique_ptr<FoundEntry> Taken(const Statement& st) {
    auto f = std::make_unique<FoundEntry>();
    f->Disk = st.Int(0);
    f->Generation = st.Int(1);
    f->Label = st.Text(2);
    f->Source = st.Text(3);
    return f;
  }

  const FindQuery& q_;
  Statement& st_;
  std::unordered_map<int64_t, std::unique_ptr<FoundEntry>> seen_;
  int64_t last_ = -1;
  bool lastLooks_ = false;
  bool all_ = false;  // every generation looked at is in seen_
};

// The rows of directories that hold candidates, asked for in ascending order. Where they are
// most of the rows between the first and the last, the rows are walked in order: a lookup of
// its own for each would cost more than passing over the few others.
class CandidateRows {
 public:
  bool Prepare(Database& db, const std::vector<int64_t>& candidates, std::string& error) {
    if (candidates.empty()) return true;
    first_ = candidates.front() >> kEntryPlaceBits;
    last_ = candidates.back() >> kEntryPlaceBits;
    int64_t rows = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      rows += i == 0 || candidates[i] >> kEntryPlaceBits != candidates[i - 1] >> kEntryPlaceBits;
    }
    walk_ = rows * kWalkedShare >= last_ - first_ + 1;
    return st_.Prepare(db,
                       "SELECT id, generation, dirs FROM dir_runs WHERE id BETWEEN ?1 AND ?2"
                       " ORDER BY id",
                       error);
  }
  // Stands on row `row` (a Row), or says it is not there (Done) or could not be read (Error).
  StepResult Seek(int64_t row) {
    if (!walk_) {
      st_.Reset();
      st_.Bind(1, row);
      st_.Bind(2, row);
      return st_.Step();
    }
    if (!begun_) {
      st_.Bind(1, first_);
      st_.Bind(2, last_);
      begun_ = true;
      at_ = st_.Step();
    }
    while (at_ == StepResult::Row && st_.Int(0) < row) at_ = st_.Step();
    if (at_ != StepResult::Row) return at_;
    return st_.Int(0) == row ? StepResult::Row : StepResult::Done;
  }
  bool Walks() const { return walk_; }
  int64_t Generation() const { return st_.Int(1); }
  std::string_view Dirs() const { return st_.Blob(2); }

 private:
  static constexpr int64_t kWalkedShare = 4;  // walked when one row in 4 or more is wanted
  Statement st_;
  int64_t first_ = 0, last_ = 0;
  bool walk_ = false, begun_ = false;
  StepResult at_ = StepResult::Done;
};

// `find` through the name index: the rows of directories that hold a candidate are read
// alone, and those recorded since the index was brought up to date are read whole. A database
// that cannot be written meanwhile is searched the same way, its index as far as it reaches.
bool FindIndexed(Database& db, const FindQuery& query, const std::string& trigrams,
                 std::vector<FoundEntry>& found, std::string& error) {
  int64_t through = 0;
  std::vector<int64_t> candidates;
  CandidateRows rows;
  Statement generations;
  if (!IndexedThrough(db, through, error) || !IndexedCandidates(db, trigrams, candidates, error) ||
      !rows.Prepare(db, candidates, error) || !generations.Prepare(db, kGenerationSql, error)) {
    return false;
  }
  GenerationFilter looked(query, generations);
  Statement every;
  if (rows.Walks() && (!every.Prepare(db, kGenerationsSql, error) || !looked.ReadAll(every))) {
    return ReadFailed(db, error);
  }
  size_t first = found.size();
  std::vector<HitPlace> places;
  found.reserve(first + candidates.size());
  places.reserve(candidates.size());
  auto take = [&](FoundEntry& f, std::string_view dir, const dos::FileEntry& e,
                  std::string_view longName, Place at) {
    if (!Passes(query, e, longName)) return;
    Fill(f, dir, e, longName);
    found.push_back(f);
    places.push_back(HitPlace{f.Disk, f.Generation, at});
  };
  size_t next = 0;  // the first candidate not yet passed
  auto candidate = [&](Place at) {
    int64_t number = IndexedEntry(at.Row, at.Index);
    while (next < candidates.size() && candidates[next] < number) ++next;
    if (next == candidates.size() || candidates[next] >> kEntryPlaceBits != at.Row) return kNoPlace;
    return static_cast<size_t>(candidates[next] & ((int64_t{1} << kEntryPlaceBits) - 1));
  };
  FoundEntry f;
  bool failed = false;
  for (size_t i = 0; i < candidates.size();) {
    int64_t row = candidates[i] >> kEntryPlaceBits;
    next = i;
    while (i < candidates.size() && candidates[i] >> kEntryPlaceBits == row) ++i;
    // Past its last candidate, nothing of the row is wanted.
    auto end = static_cast<size_t>((candidates[i - 1] & ((int64_t{1} << kEntryPlaceBits) - 1)) + 1);
    StepResult r = rows.Seek(row);
    if (r == StepResult::Error) return ReadFailed(db, error);
    if (r == StepResult::Row && looked.Looks(rows.Generation(), f, failed)) {
      TakeRun(rows.Dirs(), row, end, f, take, candidate);
    }
    if (failed) return ReadFailed(db, error);
  }
  if (!EachEntry(db, query.Disk, query.AllGenerations, query.Generation, through, take, error)) {
    return false;
  }
  PutInOrder(places, first, found);
  return true;
}

// A file as `dupes` compares it: its name (long where there is one) in capitals, its size
// when sizes count, and where it was found.
struct DupeKey {
  std::string Name;
  int64_t Size;
  bool operator<(const DupeKey& o) const { return Name != o.Name ? Name < o.Name : Size < o.Size; }
};

struct Copy {
  DupeKey Key;
  size_t Seq;  // its place in the order found: disk, then as recorded
  FoundEntry Found;
};

const char kDisksSql[] =
    "SELECT k.id, g.label, k.serial, g.source,"
    " g.entry_count, g.byte_count,"
    " (SELECT count(*) FROM generations c WHERE c.disk = k.id), g.run_time"
    " FROM disks k JOIN generations g ON g.disk = k.id"
    " WHERE g.number = (SELECT max(number) FROM generations l WHERE l.disk = k.id)"
    " ORDER BY k.id";

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NamesDisk(const DiskSummary& d, const std::string& name) {
  std::string upper = dos::UpperAscii(name);
  return std::to_string(d.Disk) == name ||
         (!d.Label.empty() && dos::UpperAscii(d.Label) == upper) ||
         (!d.Serial.empty() && dos::UpperAscii(d.Serial) == upper) || d.Source == name ||
         FileNameOf(d.Source) == name;
}

std::string Candidates(const std::vector<DiskSummary>& disks) {
  std::string text;
  for (const DiskSummary& d : disks) {
    text += "\n  " + std::to_string(d.Disk) + "  " + (d.Label.empty() ? "No label" : d.Label) +
            "  " + d.Source;
  }
  return text;
}

bool RunForget(Database& db, const char* sql, int64_t disk, int64_t generation,
               std::string& error) {
  Statement st;
  if (!st.Prepare(db, sql, error)) return false;
  st.Bind(1, disk);
  st.Bind(2, generation);
  if (st.Run()) return true;
  error = db.LastError();
  return false;
}

const char* const kForgetSql[] = {
    "DELETE FROM dir_runs WHERE generation IN (SELECT id FROM generations WHERE disk = ?1"
    " AND (?2 = 0 OR number = ?2))",
    "DELETE FROM generations WHERE disk = ?1 AND (?2 = 0 OR number = ?2)",
};

}  // namespace

bool FindEntries(Database& db, const FindQuery& query, std::vector<FoundEntry>& found,
                 std::string& error) {
  std::string trigrams = TrigramQuery(query.Pattern);
  if (trigrams.empty()) {
    auto take = [&](FoundEntry& f, std::string_view dir, const dos::FileEntry& e,
                    std::string_view longName, Place) {
      if (!Passes(query, e, longName)) return;
      Fill(f, dir, e, longName);
      found.push_back(f);
    };
    return EachEntry(db, query.Disk, query.AllGenerations, query.Generation, 0, take, error);
  }
  // Another program recording holds the write lock for as long as its walk: the search does
  // not wait for it, and reads what the index does not hold yet whole.
  std::string ignored;
  sqlite3_busy_timeout(db.Handle(), 0);
  UpdateNameIndex(db, ignored);
  sqlite3_busy_timeout(db.Handle(), kBusyWaitMs);
  // One read of one state of the database, which also spares each statement a lock of its own.
  if (!db.Exec("BEGIN", error)) return false;
  bool ok = FindIndexed(db, query, trigrams, found, error);
  db.Exec("COMMIT", ignored);
  return ok;
}

bool FindDuplicates(Database& db, bool bySize, std::vector<FoundEntry>& found, std::string& error) {
  std::vector<Copy> copies;
  // Per key, the disks it was found on: entries come disk by disk, so the last disk seen
  // tells a new one.
  std::map<DupeKey, std::pair<int64_t, int>> disks;
  auto take = [&](FoundEntry& f, std::string_view dir, const dos::FileEntry& e,
                  std::string_view longName, Place) {
    if (e.Attr & (dos::kAttrDirectory | dos::kAttrVolume)) return;
    DupeKey key{dos::UpperAscii(longName.empty() ? e.Name.str() : std::string(longName)),
                bySize ? e.Size : -1};
    auto& seen = disks.try_emplace(key, 0, 0).first->second;
    if (seen.first != f.Disk) {
      seen.first = f.Disk;
      ++seen.second;
    }
    Fill(f, dir, e, longName);
    copies.push_back(Copy{std::move(key), copies.size(), f});
  };
  if (!EachEntry(db, 0, false, 0, 0, take, error)) return false;
  copies.erase(std::remove_if(copies.begin(), copies.end(),
                              [&disks](const Copy& c) { return disks[c.Key].second < 2; }),
               copies.end());
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    if (a.Key.Name != b.Key.Name || a.Key.Size != b.Key.Size) return a.Key < b.Key;
    return a.Found.Disk != b.Found.Disk ? a.Found.Disk < b.Found.Disk : a.Seq < b.Seq;
  });
  for (Copy& c : copies) found.push_back(std::move(c.Found));
  return true;
}

bool GenerationNumbers(Database& db, int64_t disk, std::vector<int64_t>& numbers,
                       std::string& error) {
  Statement st;
  if (!st.Prepare(db, "SELECT number FROM generations WHERE disk = ?1 ORDER BY number", error)) {
    return false;
  }
  st.Bind(1, disk);
  StepResult r;
  while ((r = st.Step()) == StepResult::Row) numbers.push_back(st.Int(0));
  return r == StepResult::Done || ReadFailed(db, error);
}

bool ListDisks(Database& db, std::vector<DiskSummary>& disks, std::string& error) {
  Statement st;
  if (!st.Prepare(db, kDisksSql, error)) return false;
  StepResult r;
  while ((r = st.Step()) == StepResult::Row) {
    disks.push_back(DiskSummary{st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Int(4), st.Int(5),
                                st.Int(6), st.Text(7)});
  }
  return r == StepResult::Done || ReadFailed(db, error);
}

bool ResolveDisk(Database& db, const std::string& name, int64_t& disk, std::string& error) {
  std::vector<DiskSummary> disks;
  if (!ListDisks(db, disks, error)) return false;
  // A number names its disk alone, whatever else it might match.
  for (const DiskSummary& d : disks) {
    if (std::to_string(d.Disk) != name) continue;
    disk = d.Disk;
    return true;
  }
  std::vector<DiskSummary> named;
  std::copy_if(disks.begin(), disks.end(), std::back_inserter(named),
               [&name](const DiskSummary& d) { return NamesDisk(d, name); });
  if (named.size() == 1) {
    disk = named[0].Disk;
    return true;
  }
  error = named.empty() ? "no recorded disk is called \"" + name + "\""
                        : "\"" + name + "\" names several disks:" + Candidates(named);
  return false;
}

bool ForgetDisk(Database& db, int64_t disk, int64_t generation, int64_t& removed,
                std::string& error) {
  if (!db.Exec("BEGIN IMMEDIATE", error)) return false;
  bool ok = true;
  for (const char* sql : kForgetSql) ok = ok && RunForget(db, sql, disk, generation, error);
  removed = ok ? sqlite3_changes64(db.Handle()) : 0;
  ok = ok && RunForget(db,
                       "DELETE FROM disks WHERE id = ?1 AND ?2 = ?2 AND NOT EXISTS"
                       " (SELECT 1 FROM generations WHERE disk = ?1)",
                       disk, generation, error);
  std::string ignored;
  if (!ok) return db.Exec("ROLLBACK", ignored) && false;
  return db.Exec("COMMIT", error);
}

}  // namespace store
