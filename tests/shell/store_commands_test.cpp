// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/store_commands.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;
using testing_support::TestPlatform;

// Runs the catalogue words (add, find, disks, forget, export, dupes, diff) through RunStoreCommand
// and compares exit status and text. Status 0 means the word had something to report or do, 1 that
// nothing matched or something failed, 2 that the arguments were wrong. Within a test the calls
// share the database at CataloguePath, so their order matters: each add leaves a disk or
// generation that later queries see. Several tests start from Recorded, which has already added
// one disk.
struct Outcome {
  int Status;
  std::string Out, Err;
};

// Both streams are new for each call, so Out and Err hold the text of that call alone; only the
// database behind `dos` carries over.
Outcome RunWord(dos::Dos& dos, const std::string& word, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunStoreCommand(dos, word, args, out, err);
  return Outcome{status, out.str(), err.str()};
}

// Drive C: with two dated files, recorded once as disk 1, generation 1. CataloguePath has to be
// set before the add, which writes there. The checks are EXPECT because gtest's ASSERT macros
// return from the function and cannot be used in a constructor.
struct Recorded {
  TestPlatform Tp;
  TempDir Data;
  Recorded() {
    Tp.Root.WriteFile("GAME.BAS", "10 PRINT");
    // The comma, blank and quotes make CSV quoting and JSON escaping necessary, and force a short
    // name: the blank is dropped, the comma and first quote become underscores, which gives
    // READ__~1.TXT.
    Tp.Root.WriteFile("Read, \"Me\".txt", "hello");
    Tp.Root.SetTime("GAME.BAS", 1988, 6, 1, 12, 0);
    Tp.Root.SetTime("Read, \"Me\".txt", 1995, 3, 4, 9, 30);
    Tp.Plat.dos.CataloguePath = Data / "catalogue.db";
    Outcome added = RunWord(Tp.Plat.dos, "add", {"C:"});
    EXPECT_EQ(added.Status, 0) << added.Err;
    EXPECT_EQ(added.Out, "C: No label: generation 1, 2 entries recorded\n");
  }
};

TEST(StoreCommands, FindAnswersInEachFormatWithItsExitStatus) {
  Recorded r;
  const std::string src = r.Tp.Root.Path();
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Out;
  };
  // Patterns ignore case, and a bare word such as read matches within a name. GAME.BAS has 8 bytes
  // and dates from 1988, so a minimum of 9 or a date after 1990 excludes it. Options take their
  // value after a blank or an equals sign. With no match, JSON still prints an empty array, yet
  // the status stays 1.
  const Case cases[] = {
      {{"*.bas"}, 0, "No label  " + src + "  C:\\GAME.BAS  GAME.BAS  8  1988-06-01 12:00:00\n"},
      {{"*.exe"}, 1, ""},
      {{"*.BAS", "--after", "1990-01-01"}, 1, ""},
      {{"*.BAS", "--size-min=9"}, 1, ""},
      {{"read", "--format", "csv"},
       0,
       "disk,generation,label,source,path,long_name,size,date,attributes\r\n"
       "1,1,No label," +
           src + ",C:\\READ__~1.TXT,\"Read, \"\"Me\"\".txt\",5,1995-03-04 09:30:00,32\r\n"},
      {{"read", "--format=json"},
       0,
       "[\n  {\"disk\":1,\"generation\":1,\"label\":\"No label\",\"source\":\"" + src +
           "\",\"path\":\"C:\\\\READ__~1.TXT\",\"long_name\":\"Read, \\\"Me\\\".txt\",\"size\":5,"
           "\"date\":\"1995-03-04 09:30:00\",\"attributes\":32}\n]\n"},
      {{"*.exe", "--format", "json"}, 1, "[]\n"},
  };
  for (const Case& c : cases) {
    Outcome o = RunWord(r.Tp.Plat.dos, "find", c.Args);
    EXPECT_EQ(o.Status, c.Status) << c.Args[0] << o.Err;
    EXPECT_EQ(o.Out, c.Out) << c.Args[0];
  }
}

TEST(StoreCommands, UsageErrorsExitTwoAndHelpZero) {
  Recorded r;
  // Generations count from 1, so 0 is refused. For diff, a disk alone or a disk with two
  // generations is accepted; one generation is too few, and --with cannot be added to a full set
  // of three.
  const std::pair<std::string, std::vector<std::string>> bad[] = {
      {"find", {}},
      {"find", {"a", "b"}},
      {"find", {"a", "--size-min", "ten"}},
      {"find", {"a", "--after", "1.1.1990"}},
      {"find", {"a", "--format", "xml"}},
      {"find", {"a", "--bogus"}},
      {"find", {"a", "--disk"}},
      {"add", {}},
      {"add", {"--drive", "CD", "x"}},
      {"disks", {"extra"}},
      {"forget", {}},
      {"forget", {"1", "--generation", "0"}},
      {"export", {"--format", "csv2"}},
      {"dupes", {"--by", "size"}},
      {"dupes", {"word"}},
      {"diff", {}},
      {"diff", {"1", "2"}},
      {"diff", {"1", "2", "3", "--with", "4"}},
  };
  for (const auto& b : bad) {
    Outcome o = RunWord(r.Tp.Plat.dos, b.first, b.second);
    EXPECT_EQ(o.Status, 2) << b.first << " " << o.Err;
    EXPECT_EQ(o.Err.substr(0, 9), "torviks: ") << b.first;
  }
  for (const char* word : {"add", "find", "disks", "forget", "export", "dupes", "diff"}) {
    Outcome o = RunWord(r.Tp.Plat.dos, word, {"--help"});
    EXPECT_EQ(o.Status, 0) << word;
    // "Usage: torviks " is 15 characters long; adding the word's length makes the comparison end
    // right after the word, at 18 for add.
    EXPECT_EQ(o.Out.substr(0, 15 + std::string(word).size()), std::string("Usage: torviks ") + word)
        << word;
  }
}

TEST(StoreCommands, DisksExportAndForget) {
  Recorded r;
  Outcome disks = RunWord(r.Tp.Plat.dos, "disks", {});
  EXPECT_EQ(disks.Status, 0);
  EXPECT_NE(disks.Out.find("1  No label  "), std::string::npos) << disks.Out;
  // The 13 bytes are 8 of GAME.BAS and 5 of the text file. The date belongs to neither file.
  EXPECT_NE(disks.Out.find("  2 entries  13 bytes  1 generation  1992-01-05 15:07:00\n"),
            std::string::npos)
      << disks.Out;
  Outcome lines = RunWord(r.Tp.Plat.dos, "export", {"1", "--format", "jsonl"});
  EXPECT_EQ(lines.Status, 0);
  EXPECT_EQ(std::count(lines.Out.begin(), lines.Out.end(), '\n'), 2);
  // An unknown disk name is a well-formed request that matches nothing, hence 1 and not the 2 of a
  // usage error.
  Outcome missing = RunWord(r.Tp.Plat.dos, "forget", {"NOSUCH"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Err, "torviks: no recorded disk is called \"NOSUCH\"\n");
  Outcome forgot = RunWord(r.Tp.Plat.dos, "forget", {"1"});
  EXPECT_EQ(forgot.Status, 0) << forgot.Err;
  EXPECT_EQ(forgot.Out, "disk 1: 1 generation forgotten\n");
  // Disk 1 had a single generation, so forgetting it empties the catalogue and both queries come
  // back with 1.
  EXPECT_EQ(RunWord(r.Tp.Plat.dos, "disks", {}).Status, 1);
  EXPECT_EQ(RunWord(r.Tp.Plat.dos, "find", {"*"}).Status, 1);
}

TEST(StoreCommands, AddPutsFoldersAndImagesInTheDriveAndNamesWhatItCannotRead) {
  TestPlatform tp;
  TempDir data, work;
  tp.Plat.dos.CataloguePath = data / "catalogue.db";
  work.WriteFile("folder/IN.TXT", "x");
  testing_support::MakeFatTree(work, work / "a.img", 12);
  testing_support::MakeFatTree(work, work / "b.img", 16);
  work.WriteFile("plain.img", "no file system");
  // No shell expands ?.img here, so add does it; the single ? matches a.img and b.img but not
  // plain.img. One unreadable image turns the status to 1, while the other three disks are still
  // recorded.
  Outcome o = RunWord(tp.Plat.dos, "add",
                      {"--drive", "A:", work / "folder", work / "?.img", work / "plain.img"});
  EXPECT_EQ(o.Status, 1);
  EXPECT_EQ(o.Out,
            "A: No label: generation 1, 1 entry recorded\n"
            "A: No label: generation 1, 8 entries recorded\n"
            "A: No label: generation 1, 8 entries recorded\n");
  EXPECT_EQ(o.Err, "torviks: A: holds no disk that can be read; not recorded\n");
  o = RunWord(tp.Plat.dos, "find", {"FILE4.TXT"});
  EXPECT_EQ(o.Status, 0);
  // Both images were added as A: without a label, so only the source column tells their entries
  // apart.
  EXPECT_NE(o.Out.find(work / "a.img" + "  A:\\DIR1\\DIR2\\DIR4\\FILE4.TXT"), std::string::npos)
      << o.Out;
  EXPECT_NE(o.Out.find(work / "b.img" + "  A:\\DIR1\\DIR2\\DIR4\\FILE4.TXT"), std::string::npos)
      << o.Out;
}

TEST(StoreCommands, DiffBetweenGenerationsAndDupesAcrossDisks) {
  Recorded r;
  dos::Dos& dos = r.Tp.Plat.dos;
  EXPECT_EQ(RunWord(dos, "diff", {"1"}).Err, "torviks: disk 1 has one generation only\n");
  r.Tp.Root.WriteFile("NEW.BAS", "20 END");
  r.Tp.Root.SetTime("NEW.BAS", 1990, 2, 3, 4, 5, 6);
  ASSERT_EQ(RunWord(dos, "add", {"C:"}).Status, 0);
  // Without generation numbers the two existing generations are compared, older to newer, so the
  // added file gets a plus. Naming them as 2 and 1 turns the direction round and gives a minus.
  Outcome o = RunWord(dos, "diff", {"1"});
  EXPECT_EQ(o.Status, 0) << o.Err;
  EXPECT_EQ(o.Out, "+ C:\\NEW.BAS  6  1990-02-03 04:05:06\n");
  o = RunWord(dos, "diff", {"1", "2", "1"});
  EXPECT_EQ(o.Out, "- C:\\NEW.BAS  6  1990-02-03 04:05:06\n");
  // Equal generations and a generation that does not exist both end with 1.
  EXPECT_EQ(RunWord(dos, "diff", {"1", "1", "1"}).Status, 1);
  EXPECT_EQ(RunWord(dos, "diff", {"1", "1", "3"}).Status, 1);
  EXPECT_EQ(RunWord(dos, "dupes", {}).Status, 1);  // one disk holds no duplicates
  // Same name, size and time as the GAME.BAS on disk 1, but from another folder, so it is recorded
  // as disk 2 and makes a pair for dupes.
  TempDir copy;
  copy.WriteFile("GAME.BAS", "10 PRINT");
  copy.SetTime("GAME.BAS", 1988, 6, 1, 12, 0);
  ASSERT_EQ(RunWord(dos, "add", {copy.Path()}).Status, 0);
  o = RunWord(dos, "dupes", {});
  EXPECT_EQ(o.Status, 0);
  EXPECT_EQ(std::count(o.Out.begin(), o.Out.end(), '\n'), 2) << o.Out;
  // GAME.BAS is on both disks and stays out of the result; the two files that disk 2 lacks are
  // listed with a minus.
  o = RunWord(dos, "diff", {"1", "--with", "2"});
  EXPECT_EQ(o.Status, 0);
  EXPECT_EQ(o.Out,
            "- C:\\READ__~1.TXT  5  1995-03-04 09:30:00\n"
            "- C:\\NEW.BAS  6  1990-02-03 04:05:06\n");
}

TEST(StoreCommands, QueriesWithoutADatabaseFindNothingAndMakeNone) {
  TestPlatform tp;
  TempDir data;
  tp.Plat.dos.CataloguePath = data / "catalogue.db";
  Outcome o = RunWord(tp.Plat.dos, "find", {"*.BAS"});
  EXPECT_EQ(o.Status, 1);
  EXPECT_EQ(o.Err, "torviks: " + data / "catalogue.db" +
                       ": no catalogue database there yet (nothing has been recorded)\n");
  tp.Plat.dos.CatalogueOff = true;
  o = RunWord(tp.Plat.dos, "add", {"C:"});
  EXPECT_EQ(o.Status, 1);
  // Compares the first 28 characters only, which leaves the rest of the message free to change.
  EXPECT_EQ(o.Err.substr(0, 28), "torviks: recording is off (C");
}

}  // namespace
