// SPDX-License-Identifier: GPL-3.0-or-later
// The name index behind `find`: it never loses an entry a pattern names, whatever the pattern,
// and a search sees the entries recorded after the index was last brought up to date.
#include "store/name_index.h"

#include <gtest/gtest.h>

#include "store/catalogue_queries.h"
#include "store/catalogue_schema.h"
#include "store/generation_writer.h"
#include "store/name_pattern.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

struct Name {
  const char* Short;
  const char* Long;
};

const Name kNames[] = {
    {"DOOM2.EXE", "Doom Two.exe"},
    {"FOO", ""},
    {"README.TXT", "read me.txt"},
    {"APFEL.TXT", "Äpfel.txt"},
    {"A.B", "a.b.c"},
    {"QUOTE~1.DAT", "say \"hi\".dat"},
    {"AXYZ.EXE", ""},
    {"XYZZY.BAS", ""},
    {"LONGNA~1.DOC", "long name here.doc"},
};

// Records one disk of `identity` holding `names` in one directory.
template <size_t N>
void RecordDisk(store::Database& db, const std::string& identity, const Name (&names)[N]) {
  store::DiskRecord disk;
  disk.Identity = identity;
  disk.Source = "/disks/" + identity;
  store::GenerationWriter writer(db);
  std::string error;
  ASSERT_TRUE(writer.Begin(disk, error)) << error;
  ASSERT_TRUE(writer.AddDir("C:", error)) << error;
  for (const Name& n : names) {
    dos::FileEntry e;
    e.Name = n.Short;
    e.Attr = dos::kAttrArchive;
    writer.AddEntry(e, n.Long);
  }
  ASSERT_TRUE(writer.Commit(error)) << error;
}

void RecordNames(store::Database& db, const std::string& identity) {
  RecordDisk(db, identity, kNames);
}

std::vector<std::string> Found(store::Database& db, const std::string& pattern) {
  store::FindQuery q;
  q.Pattern = pattern;
  std::vector<store::FoundEntry> found;
  std::string error;
  EXPECT_TRUE(store::FindEntries(db, q, found, error)) << error;
  std::vector<std::string> paths;
  for (const store::FoundEntry& f : found) paths.push_back(f.Source + " " + f.Path);
  return paths;
}

// What a reading of every entry finds for `pattern` on the disks named.
std::vector<std::string> Expected(const std::vector<std::string>& disks,
                                  const std::string& pattern) {
  std::vector<std::string> paths;
  for (const std::string& d : disks) {
    for (const Name& n : kNames) {
      if (store::PatternNamesEntry(pattern, n.Short, n.Long)) {
        paths.push_back("/disks/" + d + " C:\\" + n.Short);
      }
    }
  }
  return paths;
}

const char* const kPatterns[] = {
    "*.EXE", "DOOM?.*", "FOO.*",  "oom t",      "A*XYZ.EXE", "*.txt",  "pfel",  "Äpf",
    "a.b.c", "*.B",     "\"hi\"", "R?ADME.TXT", "XYZ",       "*name*", "*.DAT", "name here",
};

TEST(NameIndex, FindsWhatAReadingOfEveryEntryFinds) {
  TempDir dir;
  store::Database db;
  std::string error;
  ASSERT_TRUE(store::OpenCatalogue(dir / "c.db", store::OpenMode::Create, db, error)) << error;
  RecordNames(db, "one");
  RecordNames(db, "two");
  for (const char* p : kPatterns) EXPECT_EQ(Found(db, p), Expected({"one", "two"}, p)) << p;
  int64_t through = 0;
  ASSERT_TRUE(store::IndexedThrough(db, through, error)) << error;
  EXPECT_GT(through, 0);
}

// Records a disk of `identity` whose one entry no pattern of kPatterns names.
void RecordFiller(store::Database& db, const std::string& identity) {
  const Name filler[] = {{"FILLER.ZZZ", ""}};
  RecordDisk(db, identity, filler);
}

// The rows holding candidates are few among many here, and the latest generation of the first
// disk lies in the last row: found disk by disk all the same.
TEST(NameIndex, FindsDiskByDiskWhenFewRowsHoldCandidatesAndADiskWasRecordedAgain) {
  TempDir dir;
  store::Database db;
  std::string error;
  ASSERT_TRUE(store::OpenCatalogue(dir / "c.db", store::OpenMode::Create, db, error)) << error;
  RecordNames(db, "one");
  for (int i = 0; i < 10; ++i) RecordFiller(db, "filler" + std::to_string(i));
  RecordNames(db, "two");
  RecordNames(db, "one");
  for (const char* p : kPatterns) EXPECT_EQ(Found(db, p), Expected({"one", "two"}, p)) << p;
}

TEST(NameIndex, TheTrigramsOfTheLiteralPiecesEveryMatchHolds) {
  struct Case {
    const char* Pattern;
    const char* Query;
  };
  const Case cases[] = {
      {"*.EXE", "\"EXE\""},
      {"DOOM?.*", "\"DOO\" \"OOM\""},
      {"A*XYZ.EXE", "\"EXE\""},  // an 8.3 part is matched only up to its "*"
      {"*final*", "\"fin\" \"ina\" \"nal\""},
      {"say \"hi", "\"say\" \"ay \" \"y \"\"\" \" \"\"h\" \"\"\"hi\""},
      {"Äpf", "\"Äpf\""},
      {"*.C", ""},
      {"ab", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(store::TrigramQuery(c.Pattern), c.Query) << c.Pattern;
}

TEST(NameIndex, EntriesRecordedAfterTheIndexAreFoundWhenTheIndexCannotBeUpdated) {
  TempDir dir;
  std::string path = dir / "c.db";
  std::string error;
  {
    store::Database db;
    ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, db, error)) << error;
    RecordNames(db, "one");
    EXPECT_EQ(Found(db, "*.EXE"), Expected({"one"}, "*.EXE"));
    RecordNames(db, "two");
    int64_t disk = 0, removed = 0;
    ASSERT_TRUE(store::ResolveDisk(db, "one", disk, error)) << error;
    ASSERT_TRUE(store::ForgetDisk(db, disk, 0, removed, error)) << error;
    RecordNames(db, "three");
  }
  store::Database readOnly;
  ASSERT_TRUE(readOnly.Open(path, false, error)) << error;
  // The index holds the forgotten disk and neither later one.
  for (const char* p : kPatterns) {
    EXPECT_EQ(Found(readOnly, p), Expected({"two", "three"}, p)) << p;
  }
}

TEST(NameIndex, ASearchWhileAnotherProgramHoldsTheWriteLockReadsWhatTheIndexLacks) {
  TempDir dir;
  std::string path = dir / "c.db";
  std::string error;
  store::Database db, holder;
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, db, error)) << error;
  RecordNames(db, "one");
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Existing, holder, error)) << error;
  ASSERT_TRUE(holder.Exec("BEGIN IMMEDIATE", error)) << error;
  for (const char* p : kPatterns) EXPECT_EQ(Found(db, p), Expected({"one"}, p)) << p;
  int64_t through = -1;
  ASSERT_TRUE(store::IndexedThrough(db, through, error)) << error;
  EXPECT_EQ(through, 0);
  ASSERT_TRUE(holder.Exec("ROLLBACK", error)) << error;
}

}  // namespace
