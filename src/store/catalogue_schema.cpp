// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/catalogue_schema.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace store {

namespace {

// Step N brings a file of version N to version N + 1. A step is never changed once released:
// a new version is a new step at the end.
const char* const kMigrations[] = {
    // 1: disks, their generations, and the directories of each generation, packed with their
    // entries into runs of directories of a few kilobytes, one row a run (entry_blob.h):
    // recording then costs SQLite a row for many directories, not one an entry, and a large
    // disk stays small. Rows are never numbered again after a disk is forgotten, so the name
    // index (name_index.h), which names an entry by its row and its place there, never
    // points at another row's entry; `through` is the last row it holds.
    "CREATE TABLE disks("
    "  id INTEGER PRIMARY KEY,"
    "  identity TEXT NOT NULL UNIQUE,"
    "  serial TEXT NOT NULL);"
    "CREATE TABLE generations("
    "  id INTEGER PRIMARY KEY,"
    "  disk INTEGER NOT NULL REFERENCES disks(id),"
    "  number INTEGER NOT NULL,"
    "  label TEXT NOT NULL,"
    "  source TEXT NOT NULL,"
    "  source_size INTEGER NOT NULL,"
    "  source_time INTEGER NOT NULL,"
    "  total_bytes INTEGER NOT NULL,"
    "  free_bytes INTEGER NOT NULL,"
    "  run_time TEXT NOT NULL,"
    "  start_path TEXT NOT NULL,"
    "  include_list TEXT NOT NULL,"
    "  layout TEXT NOT NULL,"
    "  comment1 TEXT NOT NULL,"
    "  comment2 TEXT NOT NULL,"
    "  entry_count INTEGER NOT NULL DEFAULT 0,"
    "  byte_count INTEGER NOT NULL DEFAULT 0,"
    "  UNIQUE(disk, number));"
    "CREATE TABLE dir_runs("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  generation INTEGER NOT NULL REFERENCES generations(id),"
    "  dirs BLOB NOT NULL);"
    "CREATE INDEX dir_runs_generation ON dir_runs(generation);"
    "CREATE VIRTUAL TABLE names USING fts5(name, tokenize = 'trigram', content = '',"
    "  detail = 'none', columnsize = 0);"
    "CREATE TABLE name_index(through INTEGER NOT NULL);"
    "INSERT INTO name_index VALUES(0);",
    // 2: an entry whose long name is its 8.3 name, or that name in lower case, is packed
    // without it (entry_blob.h), which a program of version 1 would read as an entry without
    // a long name and with attributes it never has. The rows of version 1 read as they are:
    // nothing is rewritten, and the step is the version alone.
    "",
};
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kSchemaVersion,
              "one migration step a schema version");

// PRAGMA user_version takes no parameter: the version is a number of the program's own, so
// the statement text is chosen from a table rather than built.
const char* const kSetVersion[] = {"PRAGMA user_version = 1", "PRAGMA user_version = 2"};

bool MakeFolders(const std::string& path, std::string& error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string dir = path.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) == 0) continue;
    int why = errno;
    struct stat st;
    if (why == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    error = dir + ": " + std::strerror(why == EEXIST ? ENOTDIR : why);
    return false;
  }
  return true;
}

bool ReadInt(Database& db, const char* sql, int64_t& value, std::string& error) {
  Statement st;
  if (!st.Prepare(db, sql, error)) return false;
  if (st.Step() != StepResult::Row) {
    error = db.LastError();
    return false;
  }
  value = st.Int(0);
  return true;
}

// A file that does not read as a database, named as such; other errors in SQLite's words.
std::string Unreadable(Database& db, const std::string& path, const std::string& why) {
  int code = db.LastCode();
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
    return path + ": not a catalogue database, or a damaged one; it is left as it is";
  }
  return path + ": " + why;
}

// Brings the schema up to date under the write lock, from the version read under it: another
// program may have done it meanwhile.
bool Migrate(Database& db, std::string& error) {
  if (!db.Exec("BEGIN IMMEDIATE", error)) return false;
  int64_t from = 0;
  bool ok = ReadInt(db, "PRAGMA user_version", from, error);
  if (ok && from > kSchemaVersion) {
    error = "made by a newer TORVIKS meanwhile";
    ok = false;
  }
  for (int64_t v = from; ok && v < kSchemaVersion; ++v) {
    ok = db.Exec(kMigrations[v], error) && db.Exec(kSetVersion[v], error);
  }
  if (ok) return db.Exec("COMMIT", error);
  std::string ignored;
  db.Exec("ROLLBACK", ignored);
  return false;
}

// Reads the version and refuses what this program must not touch; true with `version` set.
bool CheckVersion(Database& db, const std::string& path, int64_t& version, std::string& error) {
  // One statement, so both are read in one snapshot: another program may be making the schema.
  Statement st;
  std::string why;
  bool read = st.Prepare(db,
                         "SELECT (SELECT user_version FROM pragma_user_version),"
                         " (SELECT count(*) FROM sqlite_master)",
                         why) &&
              st.Step() == StepResult::Row;
  if (!read) {
    error = Unreadable(db, path, why.empty() ? db.LastError() : why);
    return false;
  }
  version = st.Int(0);
  int64_t tables = st.Int(1);
  if (version > kSchemaVersion) {
    error = path + ": made by a newer TORVIKS (schema " + std::to_string(version) +
            ", this program knows up to " + std::to_string(kSchemaVersion) +
            "); it is left as it is";
    return false;
  }
  if (version == 0 && tables > 0) {
    error = path + ": an SQLite database of something else, not a catalogue; it is left as it is";
    return false;
  }
  return true;
}

constexpr int kSetUpRetryMs = 20;

// Checks the version, sets the file's modes and brings its schema up to date.
bool SetUp(Database& db, const std::string& path, std::string& error) {
  int64_t version = 0;
  if (!CheckVersion(db, path, version, error)) return false;
  // WAL lets queries read while a disk is recorded, and a generation cut short by a kill is
  // simply absent; NORMAL synchronisation costs no fsync a transaction in that mode.
  // Large pages make a disk's thousands of rows fewer writes; the size holds only for a file
  // that has no tables yet, before it is put in WAL mode.
  std::string why;
  bool ready = (version > 0 || db.Exec("PRAGMA page_size = 16384", why)) &&
               db.Exec("PRAGMA journal_mode = WAL", why) &&
               db.Exec("PRAGMA synchronous = NORMAL", why) &&
               (version == kSchemaVersion || Migrate(db, why));
  if (!ready) error = path + ": " + why;
  return ready;
}

}  // namespace

std::string DefaultCataloguePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/torviks/catalogue.db";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/torviks/catalogue.db";
  return "";
}

bool OpenCatalogue(const std::string& path, OpenMode mode, Database& db, std::string& error) {
  if (path.empty()) {
    error = "no place for the catalogue database: neither XDG_DATA_HOME nor HOME is set";
    return false;
  }
  bool create = mode == OpenMode::Create;
  if (!create && access(path.c_str(), F_OK) != 0) {
    error = path + ": no catalogue database there yet (nothing has been recorded)";
    return false;
  }
  if (create && !MakeFolders(path, error)) return false;
  std::string why;
  if (!db.Open(path, true, why)) {
    error = path + ": " + why;
    return false;
  }
  sqlite3_busy_timeout(db.Handle(), kBusyWaitMs);
  // Two programs making a new file at once can find each other in the middle of a step that
  // SQLite does not wait for (the switch to WAL, an upgrade of a read to a write): the steps
  // are taken again until they go through or the wait is over.
  for (int waited = 0;; waited += kSetUpRetryMs) {
    if (SetUp(db, path, error)) return true;
    if (db.LastCode() != SQLITE_BUSY || waited >= kBusyWaitMs) break;
    sqlite3_sleep(kSetUpRetryMs);
  }
  db = Database();
  return false;
}

}  // namespace store
