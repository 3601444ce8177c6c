// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/name_cache.h"

#include <gtest/gtest.h>

#include "base/dos_errors.h"
#include "media/host_dir.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

// Lists a host folder into the cache's new table.
dos::ListTable ListHost(const std::string& path) {
  // The path is captured by value, so the closure owns its copy. When the listing fails, t is left
  // untouched and only the error goes back.
  return [path](dos::DirTable& t) {
    std::shared_ptr<dos::DirTable> listed;
    dos::DosError err = dos::BuildDirTable(path, false, listed);
    if (err == dos::kOk) t.Items = listed->Items;
    return err;
  };
}

TEST(NameCache, ListsADirectoryOnceUntilAskedAfresh) {
  TempDir dir;
  dir.WriteFile("a.txt", "");
  dos::NameCache cache;
  dos::DosError err = dos::kOk;
  auto first = dos::GetDirTable(cache, dir.Path(), false, ListHost(dir.Path()), err);
  dir.WriteFile("b.txt", "");
  // The repeat call must return the very same table, so b.txt, written in between, goes unseen
  // until the call that passes true lists again and finds both files.
  auto again = dos::GetDirTable(cache, dir.Path(), false, ListHost(dir.Path()), err);
  EXPECT_EQ(again, first);
  EXPECT_EQ(cache.Listings, 1);
  auto fresh = dos::GetDirTable(cache, dir.Path(), true, ListHost(dir.Path()), err);
  EXPECT_EQ(fresh->Items.size(), 2u);
  EXPECT_EQ(cache.Listings, 2);
  EXPECT_EQ(dos::GetDirTable(cache, dir / "gone", false, ListHost(dir / "gone"), err), nullptr);
  EXPECT_EQ(err, dos::kPathNotFound);
}

TEST(NameCache, StaysWithinItsBoundButKeepsTablesInUse) {
  TempDir dir;
  for (int d = 0; d < 6; ++d) {
    for (int f = 0; f < 10; ++f)
      dir.WriteFile("d" + std::to_string(d) + "/f" + std::to_string(f), "");
  }
  dos::NameCache cache;
  // Each folder counts as 11 for its ten files, so two tables (22) fit within 25 and a third (33)
  // would not.
  cache.EntryLimit = 25;
  dos::DosError err = dos::kOk;
  // Keeping this result is what holds d0; the loop below drops its results at once, leaving those
  // tables free to be evicted.
  auto held = dos::GetDirTable(cache, dir / "d0", false, ListHost(dir / "d0"), err);
  for (int d = 1; d < 6; ++d)
    dos::GetDirTable(cache, dir / ("d" + std::to_string(d)), false,
                     ListHost(dir / ("d" + std::to_string(d))), err);
  // d0 is held by the caller and d5 is the newest: both stay, everything else must go.
  EXPECT_EQ(cache.Recent.size(), 2u);
  EXPECT_EQ(cache.Entries, 22u);
  EXPECT_EQ(dos::GetDirTable(cache, dir / "d0", false, ListHost(dir / "d0"), err), held);
  // One listing per folder: the second request for d0 was answered from the cache.
  EXPECT_EQ(cache.Listings, 6);
}

}  // namespace
