// SPDX-License-Identifier: GPL-3.0-or-later
// A recording killed at any moment leaves the database whole, and two recordings at once both
// get their generation.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/catalogue_queries.h"
#include "store/catalogue_schema.h"
#include "store/disk_identity.h"
#include "store/generation_writer.h"
#include "store/whole_disk.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

constexpr int kFiles = 4000;

void MakeTree(TestPlatform& tp) {
  for (int i = 0; i < kFiles; ++i) {
    tp.Root.WriteFile("D" + std::to_string(i % 40) + "/file number " + std::to_string(i), "");
  }
}

// Records drive C: whole into the catalogue at `path`; true when it was committed.
bool Record(dos::Dos& dos, const std::string& path, std::string& error) {
  store::Database db;
  if (!store::OpenCatalogue(path, store::OpenMode::Create, db, error)) return false;
  store::DiskRecord disk;
  if (dos::DosError err = store::DescribeDisk(dos, 2, disk)) {
    error = "C: cannot be described: DOS error " + std::to_string(err);
    return false;
  }
  store::GenerationWriter writer(db);
  return writer.Begin(disk, error) && store::RecordWholeDisk(dos, 2, writer, nullptr, error) &&
         writer.Commit(error);
}

bool Record(dos::Dos& dos, const std::string& path) {
  std::string error;
  return Record(dos, path, error);
}

std::string IntegrityOf(store::Database& db) {
  store::Statement st;
  std::string error;
  if (!st.Prepare(db, "PRAGMA integrity_check", error)) return error;
  return st.Step() == store::StepResult::Row ? st.Text(0) : db.LastError();
}

// The number of generations, each checked whole: every one holds the tree's entries.
int64_t WholeGenerations(store::Database& db) {
  std::vector<store::DiskSummary> disks;
  std::string error;
  EXPECT_TRUE(store::ListDisks(db, disks, error)) << error;
  if (disks.size() != 1) return -1;
  store::FindQuery all;
  all.AllGenerations = true;
  std::vector<store::FoundEntry> found;
  EXPECT_TRUE(store::FindEntries(db, all, found, error)) << error;
  EXPECT_EQ(found.size(), static_cast<size_t>(disks[0].Generations * (kFiles + 40)));
  return disks[0].Generations;
}

TEST(NothingLost, AKilledRecordingLeavesEveryEarlierGenerationAndNoPartOfItself) {
  TestPlatform tp;
  MakeTree(tp);
  TempDir data;
  std::string path = data / "catalogue.db";
  ASSERT_TRUE(Record(tp.Plat.dos, path));
  int64_t before = 1;
  // Kills at points spread over a recording: before it opens, during its rows, near its end.
  for (useconds_t delay : {0u, 500u, 2000u, 5000u, 10000u, 20000u, 40000u, 80000u}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(Record(tp.Plat.dos, path) ? 0 : 1);
    usleep(delay);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    store::Database db;
    std::string error;
    ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Existing, db, error)) << error;
    EXPECT_EQ(IntegrityOf(db), "ok") << "killed after " << delay << " us";
    int64_t now = WholeGenerations(db);
    // A recording that finished before the kill is a generation like any other; one killed
    // after its commit, while it closed, is one too.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      EXPECT_EQ(now, before + 1) << delay;
    }
    EXPECT_TRUE(now == before || now == before + 1) << delay;
    before = now;
  }
}

TEST(NothingLost, TwoRecordingsAtOnceBothGetTheirGeneration) {
  TestPlatform tp;
  MakeTree(tp);
  TempDir data;
  std::string path = data / "catalogue.db";
  bool ok[2] = {false, false};
  std::string why[2];
  {
    // Each on a platform of its own over the same tree, as two programs would be.
    TestPlatform other;
    other.Plat.dos.Drives[2].Source = tp.Plat.dos.Drives[2].Source;
    other.Plat.dos.Drives[2].Mounted = nullptr;
    std::thread first([&] { ok[0] = Record(tp.Plat.dos, path, why[0]); });
    std::thread second([&] { ok[1] = Record(other.Plat.dos, path, why[1]); });
    first.join();
    second.join();
  }
  EXPECT_TRUE(ok[0]) << why[0];
  EXPECT_TRUE(ok[1]) << why[1];
  store::Database db;
  std::string error;
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Existing, db, error)) << error;
  EXPECT_EQ(IntegrityOf(db), "ok");
  EXPECT_EQ(WholeGenerations(db), 2);
}

TEST(NothingLost, AWriterHeldBackLongerThanTheWaitIsToldTheDatabaseIsBusy) {
  TestPlatform tp;
  tp.Root.WriteFile("A.TXT", "a");
  TempDir data;
  std::string path = data / "catalogue.db";
  store::Database holder;
  std::string error;
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, holder, error)) << error;
  ASSERT_TRUE(holder.Exec("BEGIN IMMEDIATE", error)) << error;
  store::Database db;
  ASSERT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, db, error)) << error;
  store::DiskRecord disk;
  ASSERT_EQ(store::DescribeDisk(tp.Plat.dos, 2, disk), dos::kOk);
  store::GenerationWriter writer(db);
  EXPECT_FALSE(writer.Begin(disk, error));
  EXPECT_EQ(error, "database is locked");
  ASSERT_TRUE(holder.Exec("ROLLBACK", error)) << error;
  EXPECT_TRUE(writer.Begin(disk, error)) << error;
  EXPECT_TRUE(writer.Commit(error)) << error;
}

}  // namespace
