// SPDX-License-Identifier: GPL-3.0-or-later
// A disk of a file system DOS never read, recorded whole: each entry's own name is its long
// name in the catalogue, beside the 8.3 name the catalogue shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "dos/dos_config.h"
#include "store/catalogue_queries.h"
#include "store/catalogue_schema.h"
#include "store/disk_identity.h"
#include "store/generation_writer.h"
#include "store/whole_disk.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// An ext4 image is filled from a host tree, mapped as A: and recorded, and each entry found must
// pair its made-up 8.3 path with its ext4 name. The steps of a recording are written out here:
// describe, begin, record, commit. Without mkfs.ext4 the test is skipped.
TEST(RecordWholeDisk, AnExt4ImageGivesItsOwnNamesAsLongNames) {
  // access gives 0 for a file that can be run, so the test is skipped only when neither folder has
  // the tool.
  if (access("/usr/sbin/mkfs.ext4", X_OK) != 0 && access("/sbin/mkfs.ext4", X_OK) != 0) {
    GTEST_SKIP() << "no mkfs.ext4";
  }
  TestPlatform tp;
  TempDir work;
  work.WriteFile("tree/Read Me First.txt", "hello");
  work.WriteFile("tree/Sub Dir/big data.bin", std::string(5000, 'b'));
  std::string img = work / "fs.img";
  // "-d" copies the tree in while the file system is made, so nothing has to be mounted and no
  // root rights are needed.
  ASSERT_TRUE(testing_support::RunTool({"mkfs.ext4", "-q", "-d", work / "tree", img, "4M"}));
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "A: = " + img + "\n", "/", error)) << error;

  store::Database db;
  ASSERT_TRUE(store::OpenCatalogue(work / "catalogue.db", store::OpenMode::Create, db, error))
      << error;
  store::DiskRecord disk;
  ASSERT_EQ(store::DescribeDisk(tp.Plat.dos, 0, disk), dos::kOk);
  store::GenerationWriter writer(db);
  ASSERT_TRUE(writer.Begin(disk, error)) << error;
  ASSERT_TRUE(store::RecordWholeDisk(tp.Plat.dos, 0, writer, nullptr, error)) << error;
  ASSERT_TRUE(writer.Commit(error)) << error;

  store::FindQuery q;
  q.Pattern = "*";
  std::vector<store::FoundEntry> found;
  ASSERT_TRUE(store::FindEntries(db, q, found, error)) << error;
  std::vector<std::string> got;
  for (const store::FoundEntry& f : found) got.push_back(f.Path + " " + f.LongName);
  // Sorted, so the result does not depend on the order in which ext4 lists a folder.
  std::sort(got.begin(), got.end());
  // lost+found is made by mkfs.ext4 itself.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "A:\\LOST_F~1 lost+found", "A:\\README~1.TXT Read Me First.txt",
                     "A:\\SUBDIR~1 Sub Dir", "A:\\SUBDIR~1\\BIGDAT~1.BIN big data.bin"}));
}

}  // namespace
