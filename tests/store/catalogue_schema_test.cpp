// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/catalogue_schema.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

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
  const Case cases[] = {
      {"newer", "CREATE TABLE disks(id INTEGER); PRAGMA user_version = 9", "",
       "made by a newer TORVIKS (schema 9, this program knows up to 1)"},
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
    EXPECT_NE(stat((path + "-wal").c_str(), &st), 0) << c.Name << ": a journal was begun";
  }
}

TEST(DefaultCataloguePath, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* Data;
    const char* Home;
    const char* Path;
  };
  const Case cases[] = {
      {"/srv/data", "/home/me", "/srv/data/torviks/catalogue.db"},
      {nullptr, "/home/me", "/home/me/.local/share/torviks/catalogue.db"},
      {"relative/data", "/home/me", "/home/me/.local/share/torviks/catalogue.db"},
      {nullptr, nullptr, ""},
  };
  std::string savedData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  bool hadData = getenv("XDG_DATA_HOME") != nullptr, hadHome = getenv("HOME") != nullptr;
  for (const Case& c : cases) {
    c.Data ? setenv("XDG_DATA_HOME", c.Data, 1) : unsetenv("XDG_DATA_HOME");
    c.Home ? setenv("HOME", c.Home, 1) : unsetenv("HOME");
    EXPECT_EQ(store::DefaultCataloguePath(), c.Path);
  }
  hadData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  hadHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
