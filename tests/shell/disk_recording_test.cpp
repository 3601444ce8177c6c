// SPDX-License-Identifier: GPL-3.0-or-later
// Process disk records what it walked in the catalogue database, and a database that cannot
// take the disk costs the run nothing but a message.
#include "shell/disk_recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "store/catalogue_queries.h"
#include "store/catalogue_schema.h"
#include "store/disk_identity.h"
#include "store/whole_disk.h"
#include "support/image_tools.h"
#include "support/test_platform.h"
#include "text_file_run.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// What the database holds of one run: the columns of its generation row and the paths found for
// it.
struct Recorded {
  std::string StartPath, IncludeList, Layout, Comment1, Comment2;
  int64_t Entries = 0, Bytes = 0;
  std::vector<std::string> Paths;
};

// Reads the database back through its own tables, apart from the program that wrote it. The
// highest id is the newest generation.
Recorded ReadLatest(const std::string& path) {
  store::Database db;
  std::string error;
  EXPECT_TRUE(store::OpenCatalogue(path, store::OpenMode::Existing, db, error)) << error;
  Recorded r;
  store::Statement st;
  EXPECT_TRUE(st.Prepare(db,
                         "SELECT start_path, include_list, layout, comment1, comment2,"
                         " entry_count, byte_count FROM generations ORDER BY id DESC LIMIT 1",
                         error))
      << error;
  // Without a generation the default values go back, and the caller's comparisons then fail on
  // them.
  if (st.Step() != store::StepResult::Row) return r;
  // The column numbers follow the order of the SELECT above. Paths starts empty because it comes
  // from the second query.
  r = Recorded{st.Text(0), st.Text(1), st.Text(2), st.Text(3),
               st.Text(4), st.Int(5),  st.Int(6),  {}};
  std::vector<store::FoundEntry> found;
  EXPECT_TRUE(store::FindEntries(db, store::FindQuery{}, found, error)) << error;
  for (const store::FoundEntry& f : found) r.Paths.push_back(f.Path);
  return r;
}

// Only TXT files below C:\W may be recorded. B.DOC falls to the include list, and the catalogue
// text lies in C:\OUT, outside the start path, so it can't turn up in its own record.
TEST(DiskRecording, ARunRecordsWhatItWalkedWithItsStartIncludeListAndLayout) {
  TestPlatform tp;
  tp.Root.WriteFile("W/A.TXT", "hello");
  tp.Root.WriteFile("W/B.DOC", "doc");
  tp.Root.WriteFile("W/SUB/C.TXT", "c");
  // A directory of its own run in the database, between two that share one.
  std::vector<std::string> paths = {"C:\\W\\A.TXT"};
  for (int i = 0; i < 300; ++i) {
    // Counting from 1000 keeps the numbers four digits wide, so the names are already in sorted
    // order, as the comparison needs.
    std::string name = "F" + std::to_string(1000 + i) + ".TXT";
    tp.Root.WriteFile("W/MANY/" + name, "12");
    paths.push_back("C:\\W\\MANY\\" + name);
  }
  paths.push_back("C:\\W\\SUB\\C.TXT");
  tp.Root.MakeDir("OUT");
  TempDir data;
  // The torviks folder has not been made in the new directory, so the run has to create it as
  // well.
  tp.Plat.dos.CataloguePath = data / "torviks/catalogue.db";
  Program prog(tp.Plat);
  UseTextFile(prog, 'A', "C:\\OUT\\CAT.TXT");
  prog.Set.StartPath = "C:\\W";
  prog.Set.IncludeList = "TXT";
  ProcessDisk(prog);
  Recorded r = ReadLatest(tp.Plat.dos.CataloguePath);
  EXPECT_EQ(r.StartPath, "C:\\W");
  EXPECT_EQ(r.IncludeList, "TXT");
  EXPECT_EQ(r.Layout, "A");
  std::sort(r.Paths.begin(), r.Paths.end());  // the sub-directories as the host lists them
  EXPECT_EQ(r.Paths, paths);
  // A.TXT, 300 files and C.TXT make 302; the directories MANY and SUB are not counted. The bytes
  // are 5 + 600 + 1 = 606, without the 3 of B.DOC.
  EXPECT_EQ(r.Entries, 302);
  EXPECT_EQ(r.Bytes, 5 + 300 * 2 + 1);
}

// Every file of the latest generation as "path long-name", sorted; with `add` (RecordWholeDisk)
// first recording `drive` whole, as `torviks add` does.
std::vector<std::string> RecordedFiles(const std::string& path, dos::Dos* addFrom = nullptr,
                                       int drive = 0) {
  store::Database db;
  std::string error;
  EXPECT_TRUE(store::OpenCatalogue(path, store::OpenMode::Create, db, error)) << error;
  // Without `addFrom` the function only reads. With it, a new generation is written first and then
  // read back in the same way.
  if (addFrom) {
    store::DiskRecord disk;
    EXPECT_EQ(store::DescribeDisk(*addFrom, drive, disk), dos::kOk);
    store::GenerationWriter writer(db);
    // The steps run in order and stop at the first failure, so nothing is committed unless the
    // whole disk was recorded, and `error` holds the reason.
    EXPECT_TRUE(writer.Begin(disk, error) &&
                store::RecordWholeDisk(*addFrom, drive, writer, nullptr, error) &&
                writer.Commit(error))
        << error;
  }
  std::vector<store::FoundEntry> found;
  EXPECT_TRUE(store::FindEntries(db, store::FindQuery{}, found, error)) << error;
  std::vector<std::string> files;
  for (const store::FoundEntry& f : found) {
    // Directories are dropped, and the long name is joined to the short path so that one
    // comparison covers both.
    if (!(f.Attr & dos::kAttrDirectory)) files.push_back(f.Path + " " + f.LongName);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A run and `torviks add` must store the same names for the same disk. Four kinds of medium are
// tried, as each keeps its long names in its own way: a host folder, a FAT floppy, a CD image and,
// where it can be made, an ext4 image.
TEST(DiskRecording, ARunRecordsEachEntrysNameOnTheMediumAsAddDoes) {
  TestPlatform tp;
  tp.Root.WriteFile("Read Me.txt", "hello");
  tp.Root.WriteFile("Docs/report.final.doc", "r");
  tp.Root.WriteFile("Docs/NOTES.TXT", "n");
  tp.Root.MakeDir("OUT");
  TempDir work;
  std::string floppy = work / "floppy.img";
  testing_support::MakeSampleFloppy(work, floppy);
  work.WriteFile("cd/A Very Long Name.text", "x");
  work.WriteFile("cd/Sub Folder/inner file.txt", "y");
  std::string iso = work / "cd.iso";
  // The -R option adds the Rock Ridge records, which hold the full names such as "inner file.txt"
  // beside the short ISO names.
  ASSERT_TRUE(testing_support::RunTool({"genisoimage", "-quiet", "-R", "-o", iso, work / "cd"}));
  // A file system of the Sleuth Kit's, where mkfs.ext4 is there to make one.
  work.WriteFile("ext/Sub Dir/big data.bin", "b");
  std::string ext = work / "ext.img";
  // The tool is looked for in both usual places and run only if it is there. When it is missing or
  // fails, drive B: is neither mapped nor tested.
  bool hasExt =
      (access("/usr/sbin/mkfs.ext4", X_OK) == 0 || access("/sbin/mkfs.ext4", X_OK) == 0) &&
      testing_support::RunTool({"mkfs.ext4", "-q", "-d", work / "ext", ext, "4M"});
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(
      tp.Plat.dos,
      "A: = " + floppy + "\nD: = " + iso + "\n" + (hasExt ? "B: = " + ext + "\n" : std::string()),
      "/", error))
      << error;
  // Drive is the number that goes with the letter of StartPath, counted from A: as 0, so C: is 2.
  struct Case {
    const char* StartPath;
    int Drive;
    const char* Named;  // one of the files, with its long name
  };
  std::vector<Case> cases = {
      {"C:", 2, "C:\\DOCS\\REPORT~1.DOC report.final.doc"},
      {"A:", 0, "A:\\LONGNA~2.TXT longname_a.txt"},
      {"D:", 3, "D:\\SUB_FOLD\\INNER_FI.TXT inner file.txt"},
  };
  if (hasExt) cases.push_back({"B:", 1, "B:\\SUBDIR~1\\BIGDAT~1.BIN big data.bin"});
  for (const Case& c : cases) {
    // Both walks: on one thread, and with workers reading ahead; recorded, then not.
    for (int workers : {0, 2}) {
      TempDir data;
      std::string catalogues[2];
      // The flag is also the index, so catalogues[1] is the text of the recorded run and
      // catalogues[0] that of the unrecorded one.
      for (int recorded = 1; recorded >= 0; --recorded) {
        tp.Plat.dos.CataloguePath = recorded ? data / "run.db" : "";
        std::remove((tp.Root.Path() + "/OUT/CAT.TXT").c_str());  // a text file is added to
        // A new Program for each run, so no settings or totals carry over from the one before.
        Program prog(tp.Plat);
        prog.WalkWorkers = workers;
        UseTextFile(prog, 'A', "C:\\OUT\\CAT.TXT");
        prog.Set.StartPath = c.StartPath;
        ProcessDisk(prog);
        catalogues[recorded] = tp.Root.ReadFile("OUT/CAT.TXT");
      }
      std::vector<std::string> run = RecordedFiles(data / "run.db");
      // The second database is filled by the add path from the same mapped drive, separately from
      // the run's.
      EXPECT_EQ(run, RecordedFiles(data / "add.db", &tp.Plat.dos, c.Drive)) << c.StartPath;
      // The two lists would also agree if both had lost the long names, so one known name is
      // looked for as well.
      EXPECT_NE(std::find(run.begin(), run.end(), c.Named), run.end()) << c.StartPath;
      // A host drive's catalogue holds its own file, which grows between the two runs.
      if (c.Drive != 2) {
        // Recording must not change a byte of the listing, with or without workers.
        EXPECT_EQ(catalogues[1], catalogues[0]) << c.StartPath;
        // Two empty texts would be equal too; the totals line shows that the listing was really
        // written to its end.
        EXPECT_NE(catalogues[0].find("This listing:"), std::string::npos) << catalogues[0];
      }
    }
  }
}

// Layout F asks for two comments and lists no files, so its generation has comments but no paths.
TEST(DiskRecording, ATagRecordsItsTwoComments) {
  TestPlatform tp;
  tp.Root.WriteFile("A.TXT", "hello");
  tp.Root.MakeDir("OUT");
  TempDir data;
  tp.Plat.dos.CataloguePath = data / "catalogue.db";
  Program prog(tp.Plat);
  UseTextFile(prog, 'F', "C:\\OUT\\TAG.TXT");
  prog.Set.StartPath = "C:";
  // The answers are queued before the run because it reads them while it works; each \r ends one
  // comment.
  tp.Keys.Type("games 1990\rthird copy\r");
  ProcessDisk(prog);
  Recorded r = ReadLatest(tp.Plat.dos.CataloguePath);
  EXPECT_EQ(r.Layout, "F");
  EXPECT_EQ(r.Comment1, "games 1990");
  EXPECT_EQ(r.Comment2, "third copy");
  EXPECT_TRUE(r.Paths.empty());
}

// The same disk is catalogued twice, once with recording refused, and the two text files must
// match.
TEST(DiskRecording, ADatabaseThatCannotBeWrittenCostsTheRunNothingButAMessage) {
  std::string catalogues[2];
  for (int refused = 0; refused < 2; ++refused) {
    TestPlatform tp;
    tp.Root.WriteFile("W/A.TXT", "hello");
    tp.Root.MakeDir("OUT");
    TempDir data;
    data.WriteFile("file", "a file where a folder should be");
    // The path leads through a plain file as if it were a folder, so the database can't be opened
    // whatever the user's rights, and the system reports "Not a directory".
    tp.Plat.dos.CataloguePath = refused ? data / "file/catalogue.db" : "";
    Program prog(tp.Plat);
    UseTextFile(prog, 'A', "C:\\OUT\\CAT.TXT");
    prog.Set.StartPath = "C:\\W";
    if (refused) {
      // No key was queued, so the wait for an answer to the message box ends in this exception,
      // with the box still on the screen to be read below.
      EXPECT_THROW(ProcessDisk(prog), dos::KeysExhausted);  // waiting on the message box
      EXPECT_NE(dos::ScreenRow(tp.Plat.con, 21).find("Disk not recorded: "), std::string::npos)
          << dos::ScreenRow(tp.Plat.con, 21);
      EXPECT_NE(dos::ScreenRow(tp.Plat.con, 21).find("Not a directory"), std::string::npos)
          << dos::ScreenRow(tp.Plat.con, 21);
    } else {
      ProcessDisk(prog);
    }
    // All but the free space, which other programs change between the two runs.
    std::string text = tp.Root.ReadFile("OUT/CAT.TXT");
    // Cuts from the label up to the carriage return, which leaves the line end in place and the
    // rest of the text as it was.
    size_t space = text.find("Entire disk:");
    ASSERT_NE(space, std::string::npos) << text;
    catalogues[refused] = text.erase(space, text.find('\r', space) - space);
  }
  EXPECT_EQ(catalogues[1], catalogues[0]);
}

TEST(DiskRecording, NothingIsRecordedWhenRecordingIsOff) {
  TestPlatform tp;
  tp.Root.WriteFile("A.TXT", "hello");
  tp.Root.MakeDir("OUT");
  TempDir data;
  tp.Plat.dos.CataloguePath = data / "catalogue.db";
  // The path above is a usable one, so this switch alone has to keep the recording from happening.
  tp.Plat.dos.CatalogueOff = true;
  Program prog(tp.Plat);
  UseTextFile(prog, 'A', "C:\\OUT\\CAT.TXT");
  prog.Set.StartPath = "C:";
  ProcessDisk(prog);
  struct stat st;
  // A failing stat shows that the database file was not even created, not just left empty.
  EXPECT_NE(stat(tp.Plat.dos.CataloguePath.c_str(), &st), 0);
}

}  // namespace
