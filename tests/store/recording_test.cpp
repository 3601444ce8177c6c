// SPDX-License-Identifier: GPL-3.0-or-later
// Whole disks recorded into a catalogue and asked for again: generations, find, disks, forget.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "media/image_drive.h"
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

// Drives backed by host folders, FAT images and ISO images are recorded into a fresh catalogue and
// read back through the store's queries. A test builds a tree or image, maps it to a drive, passes
// the drive to RecordDrive and compares what FoundPaths returns with strings of generation, DOS
// path and long name. Generations count per disk, so a second disk in the same catalogue starts at
// 1 again. The temporary folder is declared before the database, so the database is destroyed
// first, while its file still has a home.
struct Catalogue {
  TempDir Dir;
  store::Database Db;
  Catalogue() {
    std::string error;
    EXPECT_TRUE(store::OpenCatalogue(Dir / "catalogue.db", store::OpenMode::Create, Db, error))
        << error;
  }
};

// Records drive `drive` (0 = A:) whole, as `torviks add` does; the generation's number.
int64_t RecordDrive(dos::Dos& dos, int drive, store::Database& db) {
  store::DiskRecord disk;
  // EXPECT, not ASSERT, because the function returns a value and gtest's ASSERT macros only
  // compile in void functions.
  EXPECT_EQ(store::DescribeDisk(dos, drive, disk), dos::kOk);
  store::GenerationWriter writer(db);
  std::string error;
  EXPECT_TRUE(writer.Begin(disk, error)) << error;
  // Rows go in only between Begin and Commit; leaving out the Commit drops the whole generation.
  EXPECT_TRUE(store::RecordWholeDisk(dos, drive, writer, nullptr, error)) << error;
  EXPECT_TRUE(writer.Commit(error)) << error;
  return writer.Generation();
}

// One string per entry, such as "1 C:\GAME.BAS GAME.BAS", in the order FindEntries gives them.
// Nothing is sorted here, so the expected lists pin the query's order too.
std::vector<std::string> FoundPaths(store::Database& db, const store::FindQuery& q) {
  std::vector<store::FoundEntry> found;
  std::string error;
  EXPECT_TRUE(store::FindEntries(db, q, found, error)) << error;
  std::vector<std::string> paths;
  for (const store::FoundEntry& f : found) {
    paths.push_back(std::to_string(f.Generation) + " " + f.Path + " " + f.LongName);
  }
  return paths;
}

// Four files in two nested folders, so six entries, with sizes 8, 11, 3000 and 1. The counts and
// sums in the tests rest on these numbers.
void MakeHostTree(TestPlatform& tp) {
  tp.Root.WriteFile("GAME.BAS", "10 PRINT");
  tp.Root.WriteFile("Read Me.txt", "hello world");
  tp.Root.WriteFile("Docs/report.final.doc", std::string(3000, 'r'));
  tp.Root.WriteFile("Docs/old/NOTES.TXT", "n");
  // Times are set after the writing, which would otherwise leave the current time on the files.
  tp.Root.SetTime("GAME.BAS", 1988, 6, 1, 12, 0);
  tp.Root.SetTime("Read Me.txt", 1995, 3, 4, 9, 30);
  tp.Root.SetTime("Docs/report.final.doc", 2001, 1, 1, 0, 0);
  tp.Root.SetTime("Docs/old/NOTES.TXT", 1991, 7, 8, 10, 0);
}

// Midnight at the start of the day, as a bound for FindQuery. 1 January 1992 falls between
// NOTES.TXT (1991) and Read Me.txt (1995).
uint32_t Date(int y, int m, int d) {
  return dos::PackDateTime(dos::DosDateTime{y, m, d, 0, 0, 0});
}

TEST(RecordWholeDisk, EveryEntryWithItsHostNameAndQueriesFindThem) {
  TestPlatform tp;
  MakeHostTree(tp);
  Catalogue cat;
  ASSERT_EQ(RecordDrive(tp.Plat.dos, 2, cat.Db), 1);
  struct Case {
    const char* Pattern;
    // -1 leaves a size bound open, as 0 does for a date bound below.
    int64_t SizeMin, SizeMax;
    uint32_t After, Before;
    std::vector<std::string> Paths;
  };
  // With SizeMin 100 only the 3000-byte report stays and the folders drop out; with SizeMax 5 the
  // 1-byte NOTES.TXT stays and the 11-byte Read Me.txt goes. The row with the quote mark must be
  // taken as plain text that names no entry.
  const Case cases[] = {
      {"*.bas", -1, -1, 0, 0, {"1 C:\\GAME.BAS GAME.BAS"}},
      {"read", -1, -1, 0, 0, {"1 C:\\README~1.TXT Read Me.txt"}},
      {"*.TXT",
       -1,
       -1,
       0,
       0,
       {"1 C:\\README~1.TXT Read Me.txt", "1 C:\\DOCS\\OLD\\NOTES.TXT NOTES.TXT"}},
      {"*final*", -1, -1, 0, 0, {"1 C:\\DOCS\\REPORT~1.DOC report.final.doc"}},
      {"*.*", 100, -1, 0, 0, {"1 C:\\DOCS\\REPORT~1.DOC report.final.doc"}},
      {"*.TXT", -1, 5, 0, 0, {"1 C:\\DOCS\\OLD\\NOTES.TXT NOTES.TXT"}},
      {"*.TXT", -1, -1, Date(1992, 1, 1), 0, {"1 C:\\README~1.TXT Read Me.txt"}},
      {"*.TXT", -1, -1, 0, Date(1992, 1, 1), {"1 C:\\DOCS\\OLD\\NOTES.TXT NOTES.TXT"}},
      {"*.EXE", -1, -1, 0, 0, {}},
      {"' OR 1=1 --", -1, -1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // A new query for each row, so no filter carries over from the row before.
    store::FindQuery q;
    q.Pattern = c.Pattern;
    q.SizeMin = c.SizeMin;
    q.SizeMax = c.SizeMax;
    q.After = c.After;
    q.Before = c.Before;
    EXPECT_EQ(FoundPaths(cat.Db, q), c.Paths) << c.Pattern;
  }
}

TEST(RecordWholeDisk, ADiskRecordedAgainIsItsNextGenerationAndForgetRemovesOne) {
  TestPlatform tp;
  MakeHostTree(tp);
  Catalogue cat;
  ASSERT_EQ(RecordDrive(tp.Plat.dos, 2, cat.Db), 1);
  // Written between the two recordings, so that it is in generation 2 alone and tells the two
  // apart.
  tp.Root.WriteFile("NEW.BAS", "20 GOTO 10");
  ASSERT_EQ(RecordDrive(tp.Plat.dos, 2, cat.Db), 2);
  // Without AllGenerations only the newest generation answers, so GAME.BAS comes once, with a 2,
  // although both generations hold it.
  store::FindQuery q;
  q.Pattern = "*.BAS";
  EXPECT_EQ(FoundPaths(cat.Db, q),
            (std::vector<std::string>{"2 C:\\GAME.BAS GAME.BAS", "2 C:\\NEW.BAS NEW.BAS"}));
  q.AllGenerations = true;
  EXPECT_EQ(FoundPaths(cat.Db, q),
            (std::vector<std::string>{"1 C:\\GAME.BAS GAME.BAS", "2 C:\\GAME.BAS GAME.BAS",
                                      "2 C:\\NEW.BAS NEW.BAS"}));
  std::vector<store::DiskSummary> disks;
  std::string error;
  ASSERT_TRUE(store::ListDisks(cat.Db, disks, error)) << error;
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].Generations, 2);
  EXPECT_EQ(disks[0].Entries, 7);  // 5 files and 2 directories
  // GAME.BAS, Read Me.txt, the report, NOTES.TXT and NEW.BAS make 3030 bytes. Only the newest
  // generation is summed; both together would give 6050.
  EXPECT_EQ(disks[0].Bytes, 8 + 11 + 3000 + 1 + 10);
  EXPECT_EQ(disks[0].Source, tp.Root.Path());
  // A fixed time can be expected only because the recording does not take it from the host's
  // running clock.
  EXPECT_EQ(disks[0].LastRun, "1992-01-05 15:07:00");

  int64_t removed = 0;
  // Forgetting generation 2 makes generation 1 the newest, so the default query falls back to it
  // and NEW.BAS is gone.
  ASSERT_TRUE(store::ForgetDisk(cat.Db, disks[0].Disk, 2, removed, error)) << error;
  EXPECT_EQ(removed, 1);
  q.AllGenerations = false;
  EXPECT_EQ(FoundPaths(cat.Db, q), (std::vector<std::string>{"1 C:\\GAME.BAS GAME.BAS"}));
  // Generation 0 stands for the whole disk. One generation was left, so one is removed, and the
  // disk itself leaves the list.
  ASSERT_TRUE(store::ForgetDisk(cat.Db, disks[0].Disk, 0, removed, error)) << error;
  EXPECT_EQ(removed, 1);
  // Emptied first, so the check below cannot be decided by the earlier result.
  disks.clear();
  ASSERT_TRUE(store::ListDisks(cat.Db, disks, error)) << error;
  EXPECT_TRUE(disks.empty());
  EXPECT_TRUE(FoundPaths(cat.Db, q).empty());
}

// The writer is destroyed with its rows written but no Commit. The inner block must end before the
// queries, because they use the same database connection and would otherwise run inside the
// unfinished recording.
TEST(GenerationWriter, ARecordingNotCommittedLeavesNoTrace) {
  TestPlatform tp;
  MakeHostTree(tp);
  Catalogue cat;
  ASSERT_EQ(RecordDrive(tp.Plat.dos, 2, cat.Db), 1);
  {
    store::DiskRecord disk;
    ASSERT_EQ(store::DescribeDisk(tp.Plat.dos, 2, disk), dos::kOk);
    store::GenerationWriter writer(cat.Db);
    std::string error;
    ASSERT_TRUE(writer.Begin(disk, error)) << error;
    ASSERT_TRUE(store::RecordWholeDisk(tp.Plat.dos, 2, writer, nullptr, error)) << error;
  }
  store::FindQuery q;
  q.AllGenerations = true;
  // The six entries of the first recording; twelve would mean the dropped rows had stayed.
  EXPECT_EQ(FoundPaths(cat.Db, q).size(), 6u);
  std::vector<store::DiskSummary> disks;
  std::string error;
  ASSERT_TRUE(store::ListDisks(cat.Db, disks, error)) << error;
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].Generations, 1);
}

TEST(RecordWholeDisk, FatAndIsoImagesAreDisksOfTheirOwnByTheirSerialAndVolume) {
  TestPlatform tp;
  TempDir work;
  testing_support::MakeFatTree(work, work / "tree.img", 12);
  std::string iso = testing_support::MakeCdTree(work);
  std::string error;
  ASSERT_TRUE(
      dos::ApplyDosMap(tp.Plat.dos, "A: = " + work / "tree.img\nD: = " + iso + "\n", "/", error))
      << error;
  Catalogue cat;
  ASSERT_EQ(RecordDrive(tp.Plat.dos, 0, cat.Db), 1);
  // Generation 1 again: a 2 here would mean that the CD had been taken for the same disk as the
  // floppy.
  ASSERT_EQ(RecordDrive(tp.Plat.dos, 3, cat.Db), 1);
  std::vector<store::DiskSummary> disks;
  ASSERT_TRUE(store::ListDisks(cat.Db, disks, error)) << error;
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].Source, work / "tree.img");
  EXPECT_EQ(disks[0].Serial.size(), 9u) << disks[0].Serial;  // "XXXX-XXXX"
  EXPECT_EQ(disks[1].Source, iso);
  EXPECT_FALSE(disks[1].Serial.empty());
  store::FindQuery q;
  q.Pattern = "FILE4.TXT";
  // Both disks hold FILE4.TXT at the same path, so the search is narrowed to one disk at a time.
  q.Disk = disks[0].Disk;
  EXPECT_EQ(FoundPaths(cat.Db, q),
            (std::vector<std::string>{"1 A:\\DIR1\\DIR2\\DIR4\\FILE4.TXT FILE4.TXT"}));
  q.Disk = disks[1].Disk;
  EXPECT_EQ(FoundPaths(cat.Db, q),
            (std::vector<std::string>{"1 D:\\DIR1\\DIR2\\DIR4\\FILE4.TXT FILE4.TXT"}));
}

// Names are compared in their 8.3 form, so "Same.txt" on one disk meets "SAME.TXT" on the other.
// Their contents differ but both are 4 bytes long, which shows that only name and size count.
TEST(FindDuplicates, FilesOnMoreThanOneDiskByNameOrByNameAndSize) {
  TestPlatform tp;
  TempDir a, b;
  a.WriteFile("Same.txt", "1234");
  a.WriteFile("SIZE.DIF", "1");
  a.WriteFile("ONLY.A", "a");
  a.WriteFile("DIR/TWICE.TXT", "tt");
  a.WriteFile("TWICE.TXT", "tt");  // twice on one disk is no duplicate by itself
  b.WriteFile("SAME.TXT", "abcd");
  b.WriteFile("SIZE.DIF", "22");
  std::string error;
  ASSERT_TRUE(
      dos::ApplyDosMap(tp.Plat.dos, "D: = " + a.Path() + "\nE: = " + b.Path() + "\n", "/", error))
      << error;
  Catalogue cat;
  RecordDrive(tp.Plat.dos, 3, cat.Db);
  RecordDrive(tp.Plat.dos, 4, cat.Db);
  for (bool bySize : {true, false}) {
    std::vector<store::FoundEntry> found;
    ASSERT_TRUE(store::FindDuplicates(cat.Db, bySize, found, error)) << error;
    std::vector<std::string> paths;
    for (const store::FoundEntry& f : found) paths.push_back(f.Path);
    std::vector<std::string> want = {"D:\\SAME.TXT", "E:\\SAME.TXT"};
    // SIZE.DIF has 1 byte on D: and 2 on E:, so it is a duplicate only when the size is left out.
    if (!bySize) want = {"D:\\SAME.TXT", "E:\\SAME.TXT", "D:\\SIZE.DIF", "E:\\SIZE.DIF"};
    EXPECT_EQ(paths, want) << bySize;
  }
}

TEST(RecordWholeDisk, AFatImageGivesItsVfatLongNamesWhenTheyBelongToTheirEntry) {
  TestPlatform tp;
  TempDir work;
  std::string img = work / "floppy.img";
  testing_support::MakeSampleFloppy(work, img);
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "A: = " + img + "\n", "/", error)) << error;
  store::FindQuery q;
  // This can match long names only, as the 8.3 names have "~" where the pattern has "m".
  q.Pattern = "longname_*";
  // The first pass records the image intact and then damages it; the second records the damaged
  // image. Each has a catalogue of its own, so both expect generation 1.
  for (int pass = 0; pass < 2; ++pass) {
    Catalogue cat;
    ASSERT_EQ(RecordDrive(tp.Plat.dos, 0, cat.Db), 1);
    if (pass == 0) {
      EXPECT_EQ(FoundPaths(cat.Db, q),
                (std::vector<std::string>{"1 A:\\LONGNA~1.TXT longname_b.txt",
                                          "1 A:\\LONGNA~2.TXT longname_a.txt"}));
      // The long-name entry before LONGNA~1 no longer matches it: its checksum is spoilt.
      uint64_t entry = testing_support::FloppyRootEntry(img, "LONGNA~1TXT");
      // Guards the subtraction below, and also stops the test when FloppyRootEntry found nothing
      // and gave 0.
      ASSERT_GT(entry, 32u);
      // Long-name entries are 32 bytes each and stand right before their 8.3 entry; byte 13 holds
      // the checksum of the 8.3 name.
      testing_support::PatchFile(img, entry - 32 + 13, "\x01");
      // Names already read and the mounted image are both replaced, so that the second pass reads
      // the patched bytes.
      dos::ForgetNames(tp.Plat.dos);
      tp.Plat.dos.Drives[0].Mounted = dos::MakeImageDrive(img, {img}, false);
    } else {
      // LONGNA~1 now has its 8.3 name as its long name, which "longname_*" would miss.
      q.Pattern = "LONGNA*";
      EXPECT_EQ(FoundPaths(cat.Db, q),
                (std::vector<std::string>{"1 A:\\LONGNA~1.TXT LONGNA~1.TXT",
                                          "1 A:\\LONGNA~2.TXT longname_a.txt"}));
    }
  }
}

TEST(RecordWholeDisk, AnIsoImageGivesItsRockRidgeNames) {
  TestPlatform tp;
  TempDir work;
  work.WriteFile("cd/A Very Long Name.text", "x");
  work.WriteFile("cd/Sub Folder/inner file.txt", "y");
  std::string error;
  // "-R" adds Rock Ridge names to the image; the empty string stands for a plain ISO 9660 image.
  for (const char* extension : {"-R", ""}) {
    std::string iso = work / (std::string("cd") + extension + ".iso");
    std::vector<std::string> args = {"genisoimage", "-quiet", "-o", iso, work / "cd"};
    // Goes in right after the program name, and only when not empty, since an empty argument would
    // reach genisoimage as a path.
    if (*extension) args.insert(args.begin() + 1, extension);
    ASSERT_TRUE(testing_support::RunTool(args));
    ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos, "D: = " + iso + "\n", "/", error)) << error;
    Catalogue cat;
    ASSERT_EQ(RecordDrive(tp.Plat.dos, 3, cat.Db), 1);
    store::FindQuery q;
    // Needs a dot followed by a "t", so the folder is left out and only the two files answer.
    q.Pattern = "*.t*";
    std::vector<std::string> want = {"1 D:\\A_VERY_L.TEX A Very Long Name.text",
                                     "1 D:\\SUB_FOLD\\INNER_FI.TXT inner file.txt"};
    // Without Rock Ridge the stored name is all there is, so it serves as the long name too.
    if (!*extension) {
      want = {"1 D:\\A_VERY_L.TEX A_VERY_L.TEX", "1 D:\\SUB_FOLD\\INNER_FI.TXT INNER_FI.TXT"};
    }
    EXPECT_EQ(FoundPaths(cat.Db, q), want) << extension;
  }
}

TEST(ResolveDisk, ByNumberLabelSerialOrSourceAndAmbiguityListsTheCandidates) {
  TestPlatform tp;
  TempDir second;
  second.WriteFile("X.TXT", "x");
  std::string error;
  // The "/." gives E: another source text for the same folder, so D: and E: count as two disks
  // that share a label.
  ASSERT_TRUE(dos::ApplyDosMap(tp.Plat.dos,
                               "D: = " + second.Path() + " label=PHOTOS\nE: = " + second.Path() +
                                   "/. label=PHOTOS\nF: = " + tp.Root.Path() + " label=WORK\n",
                               "/", error))
      << error;
  Catalogue cat;
  // Disks are numbered in the order they are first recorded: D: is 1, E: is 2 and F: is 3.
  for (int drive : {3, 4, 5}) RecordDrive(tp.Plat.dos, drive, cat.Db);
  int64_t disk = 0;
  // Labels match whatever their case: "work" finds WORK.
  EXPECT_TRUE(store::ResolveDisk(cat.Db, "work", disk, error)) << error;
  EXPECT_EQ(disk, 3);
  EXPECT_TRUE(store::ResolveDisk(cat.Db, "2", disk, error)) << error;
  EXPECT_EQ(disk, 2);
  EXPECT_FALSE(store::ResolveDisk(cat.Db, "PHOTOS", disk, error));
  EXPECT_NE(error.find("\"PHOTOS\" names several disks:\n  1  PHOTOS  "), std::string::npos)
      << error;
  EXPECT_NE(error.find("\n  2  PHOTOS  "), std::string::npos) << error;
  EXPECT_FALSE(store::ResolveDisk(cat.Db, "NONE", disk, error));
  EXPECT_EQ(error, "no recorded disk is called \"NONE\"");
}

}  // namespace
