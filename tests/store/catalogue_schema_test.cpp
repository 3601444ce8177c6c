// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/catalogue_schema.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "store/catalogue_queries.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

// Tests how store::OpenCatalogue makes, refuses or upgrades a database file, and how the default
// path is chosen. The database tests work in a TempDir, open a file in some known state, then
// check the schema version, the error text or the file's bytes. The upgrade test packs a version 1
// row by hand with Short and Version1Entry and reads it back through FindEntries. Helpers that
// return a value use EXPECT_, since googletest's ASSERT_ needs a function returning void.
int64_t ReadNumber(store::Database& db, const char* sql) {
  store::Statement st;
  std::string error;
  EXPECT_TRUE(st.Prepare(db, sql, error)) << error;
  EXPECT_EQ(st.Step(), store::StepResult::Row);
  return st.Int(0);
}

std::string Text(store::Database& db, const char* sql) {
  store::Statement st;
  std::string error;
  EXPECT_TRUE(st.Prepare(db, sql, error)) << error;
  EXPECT_EQ(st.Step(), store::StepResult::Row);
  return st.Text(0);
}

// Makes an SQLite file at `path` with the program SQL `sql`.
void MakeDatabase(const std::string& path, const char* sql) {
  // Local, so the handle is gone on return, before the caller reads the file's bytes. A failed
  // ASSERT_ leaves only this function, not the calling test.
  store::Database db;
  std::string error;
  ASSERT_TRUE(db.Open(path, true, error)) << error;
  ASSERT_TRUE(db.Exec(sql, error)) << error;
}

TEST(OpenCatalogue, MakesItsFolderAndTheCurrentSchemaInWalMode) {
  TempDir dir;
  std::string path = dir / "data/torviks/catalogue.db";
  store::Database db;
  std::string error;
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, db, error)) << error;
  EXPECT_EQ(ReadNumber(db, "PRAGMA user_version"), store::kSchemaVersion);
  EXPECT_EQ(Text(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(
      ReadNumber(db, "SELECT count(*) FROM pragma_table_info('dir_runs') WHERE name = 'dirs'"), 1);
  db = store::Database();
  // Opened again, it is taken as it is.
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Existing, db, error)) << error;
  EXPECT_EQ(ReadNumber(db, "PRAGMA user_version"), store::kSchemaVersion);
}

TEST(OpenCatalogue, ExistingModeMakesNothing) {
  TempDir dir;
  store::Database db;
  std::string error;
  EXPECT_FALSE(
      store::OpenCatalogue(dir / "none/catalogue.db", store::OpenMode::Existing, db, error));
  EXPECT_NE(error.find("no catalogue database there yet"), std::string::npos) << error;
  struct stat st;
  // stat must fail: Existing mode may not leave even the parent folder behind.
  EXPECT_NE(stat((dir / "none").c_str(), &st), 0);
}

TEST(OpenCatalogue, RefusesWhatItMustNotTouchAndLeavesTheFileAsItWas) {
  struct Case {
    const char* Name;
    const char* Sql;      // makes an SQLite file, or null
    std::string Content;  // else the file's bytes
    const char* Says;
  };
  // The first bytes of an SQLite file, then nothing that makes sense.
  std::string damaged = std::string("SQLite format 3\0", 16) + std::string(4080, 'x');
  // The version alone cannot tell these apart: the songs file sets no user_version, so it reads 0
  // like a new, empty database. The damaged content is 16 + 4080 = 4096 bytes; the explicit 16
  // keeps the zero byte that ends the header.
  const Case cases[] = {
      {"newer", "CREATE TABLE disks(id INTEGER); PRAGMA user_version = 9", "",
       "made by a newer TORVIKS (schema 9, this program knows up to 2)"},
      {"foreign", "CREATE TABLE songs(title TEXT)", "", "an SQLite database of something else"},
      {"text", nullptr, "C: = /home/me/archive\n", "not a catalogue database, or a damaged one"},
      {"damaged", nullptr, damaged, "not a catalogue database, or a damaged one"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir / "catalogue.db";
    if (c.Sql) {
      MakeDatabase(path, c.Sql);
    } else {
      dir.WriteFile("catalogue.db", c.Content);
    }
    // Taken before either mode opens the file and compared after both, so a write by either one
    // shows.
    std::string before = dir.ReadFile("catalogue.db");
    for (store::OpenMode mode : {store::OpenMode::Create, store::OpenMode::Existing}) {
      store::Database db;
      std::string error;
      EXPECT_FALSE(store::OpenCatalogue(path, mode, db, error)) << c.Name;
      EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
      EXPECT_NE(error.find("left as it is"), std::string::npos) << c.Name << ": " << error;
      EXPECT_FALSE(db.IsOpen()) << c.Name;
    }
    EXPECT_EQ(dir.ReadFile("catalogue.db"), before) << c.Name;
    struct stat st;
    // In WAL mode SQLite keeps its journal in a file beside the database, which comparing the main
    // file's bytes would miss.
    EXPECT_NE(stat((path + "-wal").c_str(), &st), 0) << c.Name << ": a journal was begun";
  }
}

// A text as version 1 packed it: its length in one byte (all here are short), then its bytes.
std::string Short(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

// One entry as version 1 packed it: attributes, date-time (little-endian), size (below 128),
// 8.3 name and long name, the long name always written.
std::string Version1Entry(uint8_t attr, uint32_t time, uint8_t size, const std::string& name,
                          const std::string& longName) {
  std::string e(1, static_cast<char>(attr));
  for (int shift = 0; shift < 32; shift += 8) e += static_cast<char>((time >> shift) & 0xFF);
  return e + static_cast<char>(size) + Short(name) + Short(longName);
}

TEST(OpenCatalogue, AVersion1FileIsBroughtToVersion2WithEverythingItHeld) {
  TempDir dir;
  std::string path = dir / "catalogue.db";
  uint32_t time = dos::PackDateTime(dos::DosDateTime{1994, 5, 6, 7, 8, 10});
  // Three entries of 11 + 5 + 3 = 19 bytes, matching the entry_count and byte_count inserted into
  // generations below. The last has no long name, which packs as a single zero length byte.
  std::string entries = Version1Entry(0x20, time, 11, "README.TXT", "readme.txt") +
                        Version1Entry(0x21, time, 5, "REPORT~1.DOC", "Report 1994.doc") +
                        Version1Entry(0x20, time, 3, "GAME.BAS", "");
  // The entries pack to 28, 35 and 16 bytes, 79 together, so the length of the whole list still
  // fits the one byte that Short writes.
  std::string run = Short("C:\\DOCS") + Short(entries);
  {
    // The file as version 1 made it: its schema, and one disk recorded once.
    store::Database db;
    std::string error;
    ASSERT_TRUE(db.Open(path, true, error)) << error;
    // page_size comes first because SQLite does not change it once the file is in WAL mode.
    // name_index holds 0 and names stays empty, so the index covers nothing of the row added
    // below.
    ASSERT_TRUE(
        db.Exec("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL;"
                "CREATE TABLE disks(id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE,"
                "  serial TEXT NOT NULL);"
                "CREATE TABLE generations(id INTEGER PRIMARY KEY,"
                "  disk INTEGER NOT NULL REFERENCES disks(id), number INTEGER NOT NULL,"
                "  label TEXT NOT NULL, source TEXT NOT NULL,"
                "  source_size INTEGER NOT NULL, source_time INTEGER NOT NULL,"
                "  total_bytes INTEGER NOT NULL, free_bytes INTEGER NOT NULL,"
                "  run_time TEXT NOT NULL, start_path TEXT NOT NULL,"
                "  include_list TEXT NOT NULL, layout TEXT NOT NULL,"
                "  comment1 TEXT NOT NULL, comment2 TEXT NOT NULL,"
                "  entry_count INTEGER NOT NULL DEFAULT 0,"
                "  byte_count INTEGER NOT NULL DEFAULT 0, UNIQUE(disk, number));"
                "CREATE TABLE dir_runs(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                "  generation INTEGER NOT NULL REFERENCES generations(id),"
                "  dirs BLOB NOT NULL);"
                "CREATE INDEX dir_runs_generation ON dir_runs(generation);"
                "CREATE VIRTUAL TABLE names USING fts5(name, tokenize = 'trigram',"
                "  content = '', detail = 'none', columnsize = 0);"
                "CREATE TABLE name_index(through INTEGER NOT NULL);"
                "INSERT INTO name_index VALUES(0);"
                "INSERT INTO disks VALUES(1, 'host:1234:/srv/old', '1234');"
                "INSERT INTO generations VALUES(1, 1, 1, 'OLDDISK', '/srv/old', -1, -1,"
                "  1000, 500, '1994-06-01 10:00:00', 'C:', '', 'A', '', '', 3, 19);"
                "PRAGMA user_version = 1;",
                error))
        << error;
    // Declared after db and so destroyed before it; both are gone when the block ends, before
    // OpenCatalogue opens the same path.
    store::Statement insert;
    ASSERT_TRUE(insert.Prepare(db, "INSERT INTO dir_runs(generation, dirs) VALUES(1, ?1)", error))
        << error;
    insert.BindBlob(1, run);
    ASSERT_TRUE(insert.Run()) << db.LastError();
  }
  store::Database db;
  std::string error;
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, db, error)) << error;
  // Written out rather than taken from kSchemaVersion, so this line needs another look when the
  // schema version is raised.
  EXPECT_EQ(ReadNumber(db, "PRAGMA user_version"), 2);
  std::vector<store::FoundEntry> found;
  ASSERT_TRUE(store::FindEntries(db, store::FindQuery{}, found, error)) << error;
  std::vector<std::string> seen;
  for (const store::FoundEntry& f : found) {
    seen.push_back(f.Label + " " + f.Path + " " + f.LongName + " " + std::to_string(f.Size) + " " +
                   std::to_string(f.Attr) + (f.Time == time ? "" : " time changed"));
  }
  // Attributes 0x20 and 0x21 print as 32 and 33. The two spaces after GAME.BAS enclose its empty
  // long name.
  EXPECT_EQ(seen, (std::vector<std::string>{"OLDDISK C:\\DOCS\\README.TXT readme.txt 11 32",
                                            "OLDDISK C:\\DOCS\\REPORT~1.DOC Report 1994.doc 5 33",
                                            "OLDDISK C:\\DOCS\\GAME.BAS  3 32"}));
  store::FindQuery q;
  q.Pattern = "1994";  // through the name index, built over the old rows
  found.clear();
  ASSERT_TRUE(store::FindEntries(db, q, found, error)) << error;
  // Only the long name holds 1994, the 8.3 name being REPORT~1.DOC. ASSERT_ keeps found[0] from
  // being read when nothing was found.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].LongName, "Report 1994.doc");
}

TEST(DefaultCataloguePath, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* Data;
    const char* Home;
    const char* Path;
  };
  // A null stands for an unset variable. A relative XDG_DATA_HOME is passed over in favour of
  // HOME, and with neither variable set the path is empty.
  const Case cases[] = {
      {"/srv/data", "/home/me", "/srv/data/torviks/catalogue.db"},
      {nullptr, "/home/me", "/home/me/.local/share/torviks/catalogue.db"},
      {"relative/data", "/home/me", "/home/me/.local/share/torviks/catalogue.db"},
      {nullptr, nullptr, ""},
  };
  // Copied, because setenv and unsetenv may invalidate what getenv returned. The flags below tell
  // a variable that was unset from one set to nothing.
  std::string savedData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  bool hadData = getenv("XDG_DATA_HOME") != nullptr, hadHome = getenv("HOME") != nullptr;
  for (const Case& c : cases) {
    c.Data ? setenv("XDG_DATA_HOME", c.Data, 1) : unsetenv("XDG_DATA_HOME");
    c.Home ? setenv("HOME", c.Home, 1) : unsetenv("HOME");
    EXPECT_EQ(store::DefaultCataloguePath(), c.Path);
  }
  // The environment belongs to the whole process, so later tests would see the last case's values.
  // The loop uses EXPECT_, so a failed case still reaches this point.
  hadData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  hadHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
