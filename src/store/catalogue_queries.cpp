// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/catalogue_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include "base/ascii.h"
#include "store/name_pattern.h"

namespace store {

namespace {

std::string_view ArgText(sqlite3_value* v) {
  const unsigned char* text = sqlite3_value_text(v);
  int bytes = sqlite3_value_bytes(v);
  return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
              : std::string_view();
}

// torviks_match(pattern, name, long_name): the pattern is a bound value, matched here in the
// program's code, so no user text is ever read as SQL.
void MatchFunction(sqlite3_context* context, int, sqlite3_value** args) {
  bool match = PatternNamesEntry(ArgText(args[0]), ArgText(args[1]), ArgText(args[2]));
  sqlite3_result_int(context, match ? 1 : 0);
}

bool RegisterMatch(Database& db, std::string& error) {
  int rc =
      sqlite3_create_function(db.Handle(), "torviks_match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                              nullptr, MatchFunction, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  error = db.LastError();
  return false;
}

const char kFindSql[] =
    "SELECT g.disk, g.number, g.label, g.source, d.path, e.name, e.long_name, e.size, e.time,"
    " e.attr"
    " FROM entries e JOIN dirs d ON d.id = e.dir JOIN generations g ON g.id = d.generation"
    " WHERE (?1 = 0 OR g.disk = ?1)"
    " AND (CASE WHEN ?8 > 0 THEN g.number = ?8 ELSE"
    "  ?2 OR g.number = (SELECT max(number) FROM generations l WHERE l.disk = g.disk) END)"
    " AND (?3 < 0 OR e.size >= ?3) AND (?4 < 0 OR e.size <= ?4)"
    " AND (?5 = 0 OR e.time >= ?5) AND (?6 = 0 OR e.time < ?6)"
    " AND torviks_match(?7, e.name, e.long_name)"
    " ORDER BY g.disk, g.number, e.id";

FoundEntry FoundRow(const Statement& st) {
  FoundEntry f;
  f.Disk = st.Int(0);
  f.Generation = st.Int(1);
  f.Label = st.Text(2);
  f.Source = st.Text(3);
  f.Path = st.Text(4) + "\\" + st.Text(5);
  f.LongName = st.Text(6);
  f.Size = st.Int(7);
  f.Time = static_cast<uint32_t>(st.Int(8));
  f.Attr = static_cast<uint8_t>(st.Int(9));
  return f;
}

bool ReadFailed(Database& db, std::string& error) {
  error = db.LastError();
  return false;
}

// The same columns as kFindSql, for the files whose key (name, and size when ?1 is set) lies
// on more than one disk's latest generation.
const char kDuplicatesSql[] =
    "WITH files AS (SELECT g.disk, g.number, g.label, g.source, d.path, e.name, e.long_name,"
    "  e.size, e.time, e.attr, e.id,"
    "  upper(CASE WHEN e.long_name <> '' THEN e.long_name ELSE e.name END) AS key,"
    "  CASE WHEN ?1 THEN e.size ELSE -1 END AS key_size"
    "  FROM entries e JOIN dirs d ON d.id = e.dir JOIN generations g ON g.id = d.generation"
    "  WHERE (e.attr & 24) = 0"
    "  AND g.number = (SELECT max(number) FROM generations l WHERE l.disk = g.disk)),"
    " shared AS (SELECT key, key_size FROM files GROUP BY key, key_size"
    "  HAVING count(DISTINCT disk) > 1)"
    " SELECT f.disk, f.number, f.label, f.source, f.path, f.name, f.long_name, f.size, f.time,"
    " f.attr FROM files f JOIN shared s ON s.key = f.key AND s.key_size = f.key_size"
    " ORDER BY f.key, f.key_size, f.disk, f.id";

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

// Removes the entries of the generations to be forgotten, each by its range of ids.
bool ForgetEntries(Database& db, int64_t disk, int64_t generation, std::string& error) {
  Statement ranges, remove;
  if (!ranges.Prepare(db,
                      "SELECT first_entry, last_entry FROM generations WHERE disk = ?1"
                      " AND (?2 = 0 OR number = ?2)",
                      error) ||
      !remove.Prepare(db, "DELETE FROM entries WHERE id BETWEEN ?1 AND ?2", error)) {
    return false;
  }
  ranges.Bind(1, disk);
  ranges.Bind(2, generation);
  StepResult r;
  while ((r = ranges.Step()) == StepResult::Row) {
    remove.Reset();
    remove.Bind(1, ranges.Int(0));
    remove.Bind(2, ranges.Int(1));
    if (!remove.Run()) return ReadFailed(db, error);
  }
  return r == StepResult::Done || ReadFailed(db, error);
}

const char* const kForgetSql[] = {
    "DELETE FROM dirs WHERE generation IN (SELECT id FROM generations WHERE disk = ?1"
    " AND (?2 = 0 OR number = ?2))",
    "DELETE FROM generations WHERE disk = ?1 AND (?2 = 0 OR number = ?2)",
};

}  // namespace

bool FindEntries(Database& db, const FindQuery& query, std::vector<FoundEntry>& found,
                 std::string& error) {
  Statement st;
  if (!RegisterMatch(db, error) || !st.Prepare(db, kFindSql, error)) return false;
  st.Bind(1, query.Disk);
  st.Bind(2, int64_t{query.AllGenerations});
  st.Bind(3, query.SizeMin);
  st.Bind(4, query.SizeMax);
  st.Bind(5, int64_t{query.After});
  st.Bind(6, int64_t{query.Before});
  st.Bind(7, query.Pattern);
  st.Bind(8, query.Generation);
  StepResult r;
  while ((r = st.Step()) == StepResult::Row) found.push_back(FoundRow(st));
  return r == StepResult::Done || ReadFailed(db, error);
}

bool FindDuplicates(Database& db, bool bySize, std::vector<FoundEntry>& found, std::string& error) {
  Statement st;
  if (!st.Prepare(db, kDuplicatesSql, error)) return false;
  st.Bind(1, int64_t{bySize});
  StepResult r;
  while ((r = st.Step()) == StepResult::Row) found.push_back(FoundRow(st));
  return r == StepResult::Done || ReadFailed(db, error);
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
  bool ok = ForgetEntries(db, disk, generation, error);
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
