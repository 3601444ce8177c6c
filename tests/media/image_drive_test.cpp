// SPDX-License-Identifier: GPL-3.0-or-later
// Drives mapped to disk images in DOSMAP.INI, reached through the DOS services exactly as a
// host drive is: search, change directory, attributes, space and label; never written.
#include "media/image_drive.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "dos/dos_find.h"
#include "media/medium.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TestPlatform;

// Counts drives from zero, as Drives, VolumeLabelOf and DiskInserted take them. DiskFree counts
// from one, so its callers add one: A: is 0 here and 1 there.
constexpr int kDriveA = 0;
// 63 is 0x3F, the six DOS attribute bits together: read-only 1, hidden 2, system 4, label 8,
// directory 10h and archive 20h. A search with this mask leaves no kind of entry out.
constexpr uint8_t kEveryEntry = 63;

// What a search returns, as "NAME attr" in order; the first result code in `first`.
std::vector<std::string> Search(dos::Dos& d, const std::string& pattern, uint8_t mask,
                                int* first = nullptr) {
  std::vector<std::string> found;
  dos::DirSearch s;
  dos::FileEntry e;
  int rc = dos::FindFirst(d, pattern, mask, s, e);
  if (first) *first = rc;
  // Any code but kOk ends the loop, so an error halfway looks like the end of the list. A caller
  // that must tell a failed first call from an empty result passes `first`.
  for (; rc == dos::kOk; rc = dos::FindNext(d, s, e)) {
    char attr[8];
    std::snprintf(attr, sizeof attr, " %02X", e.Attr);
    found.push_back(e.Name + attr);
  }
  return found;
}

// Image names in `lines` are looked up from the test's root folder. A failed ASSERT_TRUE leaves
// just this helper: the test is marked failed but runs on with its drives unmapped.
void Map(TestPlatform& t, const std::string& lines) {
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, lines, t.Root.Path(), error)) << error;
}

class FloppyDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The image goes into the platform's root because the map line names it without a folder.
    testing_support::MakeSampleFloppy(work_, t_.Root / "floppy.img");
    Map(t_, "A: = floppy.img\n");
  }
  dos::Dos& dos() { return t_.Plat.dos; }
  TempDir work_;
  TestPlatform t_;
};

TEST_F(FloppyDrive, SearchesListTheStoredEntries) {
  // The label fills an 11-character field, so a search shows it cut after eight: "MY FLOPP" and
  // "Y". A.TXT has 27h, which is archive 20h, system 4, hidden 2 and read-only 1; SUB has 12h,
  // directory and hidden.
  EXPECT_EQ(Search(dos(), "A:\\*.*", kEveryEntry),
            (std::vector<std::string>{"MY FLOPP.Y 08", "A.TXT 27", "LONGNA~1.TXT 20",
                                      "LONGNA~2.TXT 20", "NOEXT 20", "SUB 12"}));
  // Mask 0 leaves out hidden and system files, directories and the label, so A.TXT and SUB vanish.
  // The archive bit keeps nothing out.
  EXPECT_EQ(Search(dos(), "A:\\*.*", 0),
            (std::vector<std::string>{"LONGNA~1.TXT 20", "LONGNA~2.TXT 20", "NOEXT 20"}));
  EXPECT_EQ(Search(dos(), "a:\\longna~2.*", 0), (std::vector<std::string>{"LONGNA~2.TXT 20"}));
  // The label bit alone asks for the label and nothing else; it does not add the label to the
  // ordinary files.
  EXPECT_EQ(Search(dos(), "A:\\*.*", dos::kAttrVolume),
            (std::vector<std::string>{"MY FLOPP.Y 08"}));
  EXPECT_EQ(Search(dos(), "A:\\SUB\\DEEP\\*.*", kEveryEntry),
            (std::vector<std::string>{". 10", ".. 10", "BIG.DAT 20"}));
}

// An image is read through one lock, so it offers no listing in parts: a reader in parts gets
// the whole directory in one batch, as ListDir gives it.
TEST_F(FloppyDrive, AReaderInPartsGetsTheWholeDirectoryAtOnce) {
  dos::Medium& medium = *dos().Drives[kDriveA].Mounted;
  ASSERT_EQ(dos::kOk, medium.Check());
  EXPECT_EQ(medium.AsParallel(), nullptr);
  dos::DirHandle handle;
  ASSERT_EQ(dos::kOk, medium.OpenDir("", handle));
  dos::DirTable whole, parts;
  ASSERT_EQ(dos::kOk, medium.ListDir(handle, whole));
  std::vector<std::pair<size_t, size_t>> batches;
  auto admit = [&batches](size_t count, size_t stable) {
    batches.emplace_back(count, stable);
    return true;
  };
  bool admitted = false;
  ASSERT_EQ(dos::kOk, dos::ListNamesInParts(medium, handle, parts, admit, admitted));
  EXPECT_TRUE(admitted);
  ASSERT_FALSE(whole.Items.empty());
  using Batch = std::pair<size_t, size_t>;
  // One batch holding the full count, with 0 items promised to stay where they are in memory.
  EXPECT_EQ(batches, std::vector<Batch>{Batch(whole.Items.size(), 0)});
  ASSERT_EQ(parts.Items.size(), whole.Items.size());
  for (size_t i = 0; i < whole.Items.size(); ++i) {
    EXPECT_EQ(parts.Items[i].Entry.Name, whole.Items[i].Entry.Name);
  }
  dos::DirTable refused;
  auto refuse = [](size_t, size_t) { return false; };
  // A refusal is no error: the call still returns kOk and reports it through `admitted`, which was
  // true from the call before, so false here shows that it was written. The table must come back
  // empty, not half filled.
  ASSERT_EQ(dos::kOk, dos::ListNamesInParts(medium, handle, refused, refuse, admitted));
  EXPECT_FALSE(admitted);
  EXPECT_TRUE(refused.Items.empty());
}

TEST_F(FloppyDrive, DirectoriesAttributesSpaceAndLabelAsOnAHostDrive) {
  ASSERT_EQ(dos::ChangeDir(dos(), "A:\\sub\\deep"), dos::kOk);
  EXPECT_EQ(dos::GetCurrentDir(dos()), "A:\\SUB\\DEEP");
  // The path names no drive, so this works because the ChangeDir before it also made A: the
  // current drive.
  ASSERT_EQ(dos::ChangeDir(dos(), ".."), dos::kOk);
  EXPECT_EQ(dos::GetCurrentDir(dos()), "A:\\SUB");
  // A file used as a directory gives the same code as a name that does not exist.
  EXPECT_EQ(dos::ChangeDir(dos(), "A:\\A.TXT"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDir(dos(), "A:\\NONE"), dos::kPathNotFound);
  uint8_t attr = 0;
  ASSERT_EQ(dos::GetFileAttr(dos(), "A:\\A.TXT", attr), dos::kOk);
  EXPECT_EQ(attr, 0x27);
  EXPECT_EQ(dos::GetFileAttr(dos(), "A:\\NONE.TXT", attr), dos::kFileNotFound);
  int64_t freeBytes = 0, totalBytes = 0;
  ASSERT_EQ(dos::DiskFree(dos(), kDriveA + 1, freeBytes, totalBytes), dos::kOk);
  // 2847 units of 512 bytes make 1,457,664 bytes in total. The sample's contents take 15 of them,
  // 7,680 bytes, which leaves 1,449,984 free.
  EXPECT_EQ(totalBytes, 2847 * 512);
  EXPECT_EQ(freeBytes, (2847 - 15) * 512);
  // Here the label comes back whole, without the dot that a search puts after its eighth
  // character.
  EXPECT_EQ(dos::VolumeLabelOf(dos(), kDriveA), "MY FLOPPY");
}

TEST_F(FloppyDrive, NothingIsWrittenToAnImage) {
  dos::TextChannel ch;
  for (const char* name : {"A:\\NEW.TXT", "A:\\NOEXT", "A:\\SUB\\NEW.TXT"}) {
    for (dos::OpenMode mode : {dos::OpenMode::Create, dos::OpenMode::Append}) {
      int rc = dos::OpenText(dos(), t_.Plat.con, ch, name, mode);
      // Append needs an existing file, so a missing one is reported as not found before write
      // protection matters. Create meets the write protection whether the file exists or not.
      if (mode == dos::OpenMode::Append && std::string(name).find("NEW") != std::string::npos) {
        EXPECT_EQ(rc, dos::kFileNotFound) << name;
      } else {
        EXPECT_EQ(rc, dos::kWriteProtected) << name;
      }
    }
  }
  EXPECT_EQ(dos::RenameFile(dos(), "A:\\NOEXT", "A:\\OTHER"), dos::kWriteProtected);
  EXPECT_EQ(dos::DeleteFile(dos(), "A:\\NOEXT"), dos::kWriteProtected);
  // The three ordinary files, NOEXT among them, are still listed after the refused rename and
  // delete.
  EXPECT_EQ(Search(dos(), "A:\\*.*", 0).size(), 3u);
}

TEST(ImageDrive, ImageHoldingNoFileSystemIsNoDisk) {
  TestPlatform t;
  t.Root.WriteFile("junk.img", std::string(4096, 'x'));
  t.Root.WriteFile("empty.iso", "");
  Map(t, "A: = junk.img\nD: = empty.iso\n");
  // The missing disk is reported ahead of the missing directory: D:\SUB gives kDriveNotReady, not
  // kPathNotFound.
  for (const char* drive : {"A:", "D:", "A:\\", "D:\\SUB"}) {
    EXPECT_EQ(dos::ChangeDir(t.Plat.dos, drive), dos::kDriveNotReady) << drive;
  }
  int64_t freeBytes = 0, totalBytes = 0;
  EXPECT_EQ(dos::DiskFree(t.Plat.dos, 1, freeBytes, totalBytes), dos::kDriveNotReady);
  // VolumeLabelOf returns just a string, so a drive without a disk shows as an empty label.
  EXPECT_EQ(dos::VolumeLabelOf(t.Plat.dos, kDriveA), "");
}

TEST(ImageDrive, CdImageIsADrive) {
  TestPlatform t;
  TempDir work;
  // ISO level 2 allows names longer than 8.3, which is why the listing below has made-up short
  // names such as AVERYL~1.TEX.
  std::string iso = testing_support::MakeSampleCd(work, {"-iso-level", "2"});
  Map(t, "D: = " + iso + "\n");
  EXPECT_EQ(Search(t.Plat.dos, "D:\\*.*", kEveryEntry),
            (std::vector<std::string>{"PHOTOS 1.999 08", "AVERYL~1.TEX 01", "AVERYL~2.TEX 01",
                                      "NOEXT 01", "README.TXT 01", "SUBDIR 10"}));
  ASSERT_EQ(dos::ChangeDir(t.Plat.dos, "D:\\SUBDIR"), dos::kOk);
  EXPECT_EQ(Search(t.Plat.dos, "*.*", 0), (std::vector<std::string>{"A.B 01"}));
  int64_t freeBytes = -1, totalBytes = 0;
  ASSERT_EQ(dos::DiskFree(t.Plat.dos, 4, freeBytes, totalBytes), dos::kOk);
  // freeBytes starts at -1, so 0 proves that the call filled it in: a CD has no room to offer.
  EXPECT_EQ(freeBytes, 0);
  EXPECT_GT(totalBytes, 0);
}

// A box of floppies: each acknowledged request for a disk puts the next image in the drive.
TEST(ImageDrive, SeriesGoesThroughItsImagesInNameOrder) {
  TestPlatform t;
  // Made in the order 2, 3, 1, so that the order expected below cannot simply be the order of
  // creation.
  for (const char* name : {"DISK2", "DISK3", "DISK1"}) {
    std::string img = t.Root / ("box/" + std::string(name) + ".img");
    t.Root.MakeDir("box");
    ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", name, img, "720"}));
    t.Root.WriteFile(std::string("box/") + name + ".txt", name);
    ASSERT_TRUE(
        RunTool({"mcopy", "-i", img, t.Root / ("box/" + std::string(name) + ".txt"), "::/"}));
  }
  // Matches no part of the pattern's name. The DISKn.txt files beside the images do begin with
  // DISK, and the .img ending is what keeps them out of the series.
  t.Root.WriteFile("box/notes.txt", "not an image");
  Map(t, "A: = box/DISK*.img\n");
  // The first image is in the drive before any request. The first DiskInserted below therefore
  // leaves DISK1 in place, and the second moves on to DISK2.
  EXPECT_EQ(dos::VolumeLabelOf(t.Plat.dos, kDriveA), "DISK1");
  for (const char* label : {"DISK1", "DISK2", "DISK3"}) {
    dos::DiskInserted(t.Plat.dos, kDriveA);
    EXPECT_EQ(dos::VolumeLabelOf(t.Plat.dos, kDriveA), label);
    EXPECT_EQ(Search(t.Plat.dos, "A:\\*.*", 0),
              (std::vector<std::string>{label + std::string(".TXT 20")}));
    ASSERT_EQ(dos::ChangeDir(t.Plat.dos, "A:\\"), dos::kOk);
  }
  // The fourth request goes past the last image and leaves the drive empty. The fifth shows that
  // it stays empty and does not start over at DISK1.
  dos::DiskInserted(t.Plat.dos, kDriveA);
  EXPECT_EQ(dos::ChangeDir(t.Plat.dos, "A:\\"), dos::kDriveNotReady);
  dos::DiskInserted(t.Plat.dos, kDriveA);
  EXPECT_EQ(dos::ChangeDir(t.Plat.dos, "A:\\"), dos::kDriveNotReady);
}

// The folder of a series is taken as written, wildcard characters and all; a wildcard in a
// folder of the path makes no series, so a pattern never walks the host's tree.
TEST(ImageDrive, SeriesComesFromOneFolder) {
  TestPlatform t;
  t.Root.MakeDir("b[1]*");
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "FOLDER", t.Root / "b[1]*/d.img", "360"}));
  // A: has its wildcard in the file name, where ? matches the d of d.img. B: has it in the folder,
  // where b* would match if it were expanded; taken as written, it names a folder that does not
  // exist.
  Map(t, "A: = b[1]*/?.img\nB: = b*/d.img\n");
  dos::DiskInserted(t.Plat.dos, kDriveA);
  EXPECT_EQ(dos::VolumeLabelOf(t.Plat.dos, kDriveA), "FOLDER");
  EXPECT_EQ(dos::ChangeDir(t.Plat.dos, "B:"), dos::kDriveNotReady);
}

TEST(ImageDrive, OneImageStaysInTheDrive) {
  TestPlatform t;
  ASSERT_TRUE(RunTool({"mkfs.fat", "-C", "-n", "ONLY", t.Root / "one.img", "360"}));
  Map(t, "B: = one.img\n");
  // A series of one image would run out by the second request, so three rounds show that a plain
  // name behaves differently.
  for (int i = 0; i < 3; ++i) {
    dos::DiskInserted(t.Plat.dos, 1);
    EXPECT_EQ(dos::VolumeLabelOf(t.Plat.dos, 1), "ONLY");
  }
}

// Every directory below `dir`, listed depth first as "PATH\NAME attr size" lines.
void WalkImage(dos::Medium& medium, const dos::DirHandle& dir, const std::string& path,
               std::vector<std::string>& lines) {
  dos::DirTable table;
  ASSERT_EQ(medium.ListDir(dir, table), dos::kOk);
  for (const dos::DirItem& item : table.Items) {
    lines.push_back(path + "\\" + item.Entry.Name + " " + std::to_string(item.Entry.Attr) + " " +
                    std::to_string(item.Entry.Size));
    // The descent relies on tables without "." and ".." entries; following those would lead back
    // into directories already walked.
    if (!(item.Entry.Attr & dos::kAttrDirectory)) continue;
    dos::DirHandle sub;
    // Sub-directories are opened by the medium's own name, while the lines show the DOS name; the
    // two can differ. A failed assertion ends this level alone, so the caller goes on with fewer
    // lines.
    ASSERT_EQ(medium.OpenSubdir(dir, item.MediumName, sub), dos::kOk) << item.MediumName;
    WalkImage(medium, sub, path + "\\" + item.Entry.Name, lines);
  }
}

// The read-ahead's workers list one image at once: each of several threads walking the whole
// image at the same time gets what one walking alone gets.
TEST(ImageDrive, ThreadsListingAtOnceGetWhatOneGets) {
  TempDir work;
  std::string fat = work / "tree.img";
  testing_support::MakeFatTree(work, fat, 16);
  for (const std::string& image : {fat, testing_support::MakeCdTree(work)}) {
    std::vector<std::string> alone;
    {
      // This drive is gone before the threads start. They share a second one, so they do not lean
      // on what this walk left in its object.
      auto medium = dos::MakeImageDrive(image, {image}, false);
      ASSERT_EQ(medium->Check(), dos::kOk);
      dos::DirHandle root;
      ASSERT_EQ(medium->OpenDir("", root), dos::kOk);
      WalkImage(*medium, root, "", alone);
    }
    // Guards against a comparison of empty lists, which would pass without having tested anything.
    ASSERT_GT(alone.size(), 4u) << image;
    auto medium = dos::MakeImageDrive(image, {image}, false);
    ASSERT_EQ(medium->Check(), dos::kOk);
    // Sized before the threads start and not resized after, so the reference each thread holds to
    // its own list stays valid and no list needs a lock.
    std::vector<std::vector<std::string>> walks(6);
    std::vector<std::thread> threads;
    for (std::vector<std::string>& lines : walks) {
      threads.emplace_back([&medium, &lines] {
        dos::DirHandle root;
        // A thread that cannot open the root leaves its list empty, which the comparison with
        // `alone` then reports.
        if (medium->OpenDir("", root) == dos::kOk) WalkImage(*medium, root, "", lines);
      });
    }
    // The threads use `medium` and `walks` by reference, so they must end before the lists are
    // read and before either goes out of scope.
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<std::string>& lines : walks) EXPECT_EQ(lines, alone) << image;
  }
}

// The listing of `name` below `dir` as WalkImage lines, or the code OpenSubdir returned.
std::vector<std::string> OpenedBelow(dos::Medium& medium, const dos::DirHandle& dir,
                                     const std::string& name) {
  dos::DirHandle sub;
  int code = medium.OpenSubdir(dir, name, sub);
  // The code is returned as a line so that a failure differs from an empty directory, which gives
  // no lines at all.
  if (code != dos::kOk) return {"code " + std::to_string(code)};
  std::vector<std::string> lines;
  WalkImage(medium, sub, name, lines);
  return lines;
}

// A walk opens the sub-directories in listing order, other code in any: each opens, in every
// order and again, to what it holds; a file or a name the directory lacks opens nothing, and
// a handle of a disk taken out of the drive names nothing.
TEST(ImageDrive, SubdirectoriesOpenInAnyOrderAndHandlesOfAnOldDiskNameNothing) {
  TempDir work;
  std::string fat = work / "tree.img";
  testing_support::MakeFatTree(work, fat, 12);
  for (const std::string& image : {fat, testing_support::MakeCdTree(work)}) {
    SCOPED_TRACE(image);
    // A series of the image twice: changing the disk takes it out and puts the same one in.
    auto medium = dos::MakeImageDrive(image, {image, image}, true);
    ASSERT_EQ(medium->Check(), dos::kOk);
    dos::DirHandle root;
    ASSERT_EQ(medium->OpenDir("", root), dos::kOk);
    dos::DirTable table;
    ASSERT_EQ(medium->ListDir(root, table), dos::kOk);
    std::vector<std::string> dirs, files;
    for (const dos::DirItem& item : table.Items) {
      (item.Entry.Attr & dos::kAttrDirectory ? dirs : files).push_back(item.MediumName);
    }
    // With fewer than two directories, listing order and reverse order would be the same.
    ASSERT_GE(dirs.size(), 2u);
    ASSERT_FALSE(files.empty());
    std::vector<std::vector<std::string>> inOrder;
    for (const std::string& name : dirs) inOrder.push_back(OpenedBelow(*medium, root, name));
    // Counts down with an unsigned index: the test comes before the decrement, so three
    // directories give 2, 1, 0 and then stop.
    for (size_t i = dirs.size(); i-- > 0;) {
      EXPECT_EQ(OpenedBelow(*medium, root, dirs[i]), inOrder[i]) << dirs[i];
    }
    for (size_t i = 0; i < dirs.size(); ++i) {
      EXPECT_EQ(OpenedBelow(*medium, root, dirs[i]), inOrder[i]) << dirs[i];
    }
    std::vector<std::string> notFound = {"code " + std::to_string(dos::kPathNotFound)};
    EXPECT_EQ(OpenedBelow(*medium, root, files.front()), notFound);
    EXPECT_EQ(OpenedBelow(*medium, root, "NO SUCH"), notFound);
    medium->ChangeDisk();
    ASSERT_EQ(medium->Check(), dos::kOk);
    // The same image is in the drive again and Check has just succeeded, so the refusal comes from
    // the handle, which belongs to the disk taken out, and not from the drive or its content.
    EXPECT_EQ(medium->ListDir(root, table), dos::kDriveNotReady);
    dos::DirHandle again;
    ASSERT_EQ(medium->OpenDir("", again), dos::kOk);
    // A root handle opened after the change reaches the same directory as before it.
    EXPECT_EQ(OpenedBelow(*medium, again, dirs.front()), inOrder.front());
  }
}

}  // namespace
