// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/short_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "base/dos_errors.h"
#include "media/host_dir.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

// The 8.3 name of every host file, for a folder made of `hostNames`.
std::map<std::string, std::string> ShortNamesIn(const std::vector<std::string>& hostNames) {
  // The files really exist for this, so the names pass through the host file system and come back
  // in whatever order it lists them.
  TempDir dir;
  for (const std::string& n : hostNames) dir.WriteFile(n, "");
  std::shared_ptr<dos::DirTable> table;
  EXPECT_EQ(dos::BuildDirTable(dir.Path(), true, table), dos::kOk);
  // Keyed by host name, because the order of the items cannot be predicted.
  std::map<std::string, std::string> names;
  for (const dos::DirItem& item : table->Items) names[item.MediumName] = item.Entry.Name;
  return names;
}

// Names a table built in memory, without touching the disk. The entries are blank but for the
// short name, and the items stand in the order of `hostNames`.
dos::DirTable TableOf(const std::vector<std::string>& hostNames) {
  dos::DirTable t;
  for (const std::string& n : hostNames) t.Items.push_back(dos::DirItem{n, dos::FileEntry{}});
  dos::AssignShortNames(t);
  return t;
}

TEST(ShortNames, FoldersGiveTheirEightDotThreeNames) {
  struct Case {
    std::vector<std::string> Folder;
    std::map<std::string, std::string> Expected;
  };
  // 251 + 4 = 255 bytes, the longest name that common Linux file systems take.
  const std::string longName = std::string(251, 'a') + ".txt";
  // Clashing names are served in bytewise order, capitals first: README.TXT keeps its name,
  // ReadMe.Txt gets ~1 and readme.txt ~2. Forbidden characters turn into '_' while blanks and
  // extra dots drop out, so "ver +1.2.text" gives VER_12~1.TEX. A letter with a capital in code
  // page 437 counts as unchanged, so the name with e acute needs no tail. The device name con gets
  // one even though nothing else claims CON.
  const Case cases[] = {
      {{"README.TXT", "ReadMe.Txt", "readme.txt"},
       {{"README.TXT", "README.TXT"},
        {"ReadMe.Txt", "README~1.TXT"},
        {"readme.txt", "README~2.TXT"}}},
      {{"ver +1.2.text", "data.tar.gz", ".config"},
       {{"ver +1.2.text", "VER_12~1.TEX"},
        {"data.tar.gz", "DATATA~1.GZ"},
        {".config", "CONFIG~1"}}},
      {{"..hidden", "my file.txt", "foo.",
        "a\x01"
        "b"},
       {{"..hidden", "HIDDEN~1"},
        {"my file.txt", "MYFILE~1.TXT"},
        {"foo.", "FOO~1"},
        {"a\x01"
         "b",
         "A_B~1"}}},
      {{"[draft].doc", "a[1]", "A_B", "a+b"},
       {{"[draft].doc", "_DRAFT~1.DOC"}, {"a[1]", "A_1_~1"}, {"A_B", "A_B"}, {"a+b", "A_B~1"}}},
      {{"caf\xC3\xA9.txt", "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xFF.dat"},
       {{"caf\xC3\xA9.txt", "CAF\x90.TXT"},
        {"na\xC3\xAFve", "NA_VE~1"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},
        {"\xFF.dat", "_~1.DAT"}}},
      {{"con", "lpt1.txt", "COM2", "con1", "lpt4"},
       {{"con", "CON~1"},
        {"lpt1.txt", "LPT1~1.TXT"},
        {"COM2", "COM2~1"},
        {"con1", "CON1"},
        {"lpt4", "LPT4"}}},
      {{longName, "DATATA~1.GZ", "data.tar.gz"},
       {{longName, "AAAAAA~1.TXT"},
        {"DATATA~1.GZ", "DATATA~1.GZ"},
        {"data.tar.gz", "DATATA~2.GZ"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortNamesIn(c.Folder), c.Expected);
}

// The tail counts towards the eight characters of the base, so a second digit costs a letter:
// after LONGFI~9 comes LONGF~10.
TEST(ShortNames, MoreThanNineClashesShortenTheBase) {
  std::vector<std::string> hosts;
  // Adding 100 keeps the numbers at three digits, so that bytewise order is also numeric order.
  for (int i = 1; i <= 11; ++i) hosts.push_back("longfilename" + std::to_string(100 + i) + ".txt");
  std::map<std::string, std::string> names = ShortNamesIn(hosts);
  EXPECT_EQ(names["longfilename101.txt"], "LONGFI~1.TXT");
  EXPECT_EQ(names["longfilename109.txt"], "LONGFI~9.TXT");
  EXPECT_EQ(names["longfilename110.txt"], "LONGF~10.TXT");
  EXPECT_EQ(names["longfilename111.txt"], "LONGF~11.TXT");
}

TEST(ShortNames, ThousandsOfClashesTakeTheLowestFreeNumbersInOrder) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 3000; ++i)
    hosts.push_back("clash name " + std::to_string(10000 + i) + ".txt");
  // A plain name that already holds one of the numbers the others would take.
  hosts.push_back("CLA~1500.TXT");
  dos::DirTable t = TableOf(hosts);
  std::map<std::string, std::string> names;
  for (const dos::DirItem& item : t.Items) names[item.MediumName] = item.Entry.Name;
  EXPECT_EQ(names["clash name 10000.txt"], "CLASHN~1.TXT");
  EXPECT_EQ(names["clash name 10009.txt"], "CLASH~10.TXT");
  EXPECT_EQ(names["clash name 10099.txt"], "CLAS~100.TXT");
  EXPECT_EQ(names["clash name 10999.txt"], "CLA~1000.TXT");
  // This is the 1500th of the clashing names, but CLA~1500.TXT is held by the plain name. It and
  // those after it move up by one, so the 3000th gets 3001.
  EXPECT_EQ(names["clash name 11499.txt"], "CLA~1501.TXT");
  EXPECT_EQ(names["clash name 12999.txt"], "CLA~3001.TXT");
  std::set<std::string> distinct;
  for (const auto& n : names) distinct.insert(n.second);
  // As many distinct short names as host names means that no two items share one.
  EXPECT_EQ(distinct.size(), hosts.size());
}

// One basis for a million host names: the numeric tails end at ~999999, and the name after
// them takes a hashed basis instead of being lost; every other name is the one its tail gives.
TEST(ShortNames, AMillionClashesLoseNoEntry) {
  constexpr int kNames = 1000000;
  dos::DirTable t;
  t.Items.reserve(kNames);
  // Filled from the highest number down, so the items stand in the reverse of the order in which
  // they are given names.
  for (int n = kNames - 1; n >= 0; --n) {
    char host[16];
    // Six padded digits make bytewise order follow n, and 8 + 6 characters plus the ending 0 take
    // 15 of the 16 bytes.
    std::snprintf(host, sizeof host, "abcdefg %06d", n);
    t.Items.push_back(dos::DirItem{host, dos::FileEntry{}});
  }
  dos::AssignShortNames(t);
  ASSERT_EQ(t.Items.size(), static_cast<size_t>(kNames));
  for (size_t i = 0; i < t.Items.size(); ++i) {
    const std::string& name = t.Items[i].Entry.Name;
    // Comparing the address, not just the name, shows that the index leads to this very item and
    // that no other item answers to its name.
    ASSERT_EQ(dos::FindShortName(t, name), &t.Items[i]) << name;
    // Item i holds n = 999999 - i, whose rank is n + 1. Item 0 therefore has rank 1000000, one
    // more than the numeric tails can reach.
    int rank = kNames - static_cast<int>(i);  // 1 for the bytewise first host name
    if (rank < kNames) {
      std::string number = std::to_string(rank);
      // 7 minus the number of digits gives the letters kept: rank 12345 leaves two, for
      // "AB~12345".
      ASSERT_EQ(name, std::string("ABCDEF").substr(0, 7 - number.size()) + "~" + number);
      continue;
    }
    // Only item 0 gets here. Its name is two letters of the basis, four hex digits, '~' and one
    // digit from 1 to 9.
    ASSERT_EQ(name.size(), 8u) << name;
    EXPECT_EQ(name.substr(0, 2), "AB") << name;
    EXPECT_EQ(name.substr(2, 4).find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
    EXPECT_EQ(name[6], '~') << name;
    EXPECT_TRUE(name[7] >= '1' && name[7] <= '9') << name;
  }
}

// Runs every round of a sharded naming of `t`, each piece of a round on a thread of its own
// when `threads`, else one after another.
void NameInShards(dos::DirTable& t, size_t pieces, bool threads) {
  dos::ShardedNaming naming;
  dos::BeginShardedNaming(t, naming, pieces);
  for (size_t round = 0; round < dos::kShardedNamingRounds; ++round) {
    // The number of pieces is taken afresh for each round from what this call returns, not from
    // `pieces`.
    size_t count = dos::StartShardedRound(t, naming, round);
    std::vector<std::thread> running;
    for (size_t piece = 0; piece < count; ++piece) {
      if (!threads) {
        dos::NameShard(t, naming, round, piece);
        continue;
      }
      // `piece` is captured by value because the loop moves it on while the thread runs. The table
      // and the naming are shared by reference.
      running.emplace_back(
          [&t, &naming, round, piece] { dos::NameShard(t, naming, round, piece); });
    }
    // The rounds build on each other, so every piece of this one must be done before the next
    // starts.
    for (std::thread& thread : running) thread.join();
  }
}

// Host names many of which share a basis, or a group of bases, with others: case variants,
// long names, device names, leading dots, names that look like the tails of others.
std::vector<std::string> SharingHostNames(size_t count, unsigned seed) {
  static const char* const kStems[] = {
      "report of ", "REPORT OF ", "Report",   "abcdefg",  "abcdef~",      "ab~",  "con",
      "LPT1",       "x.y",        " lead",    ".config",  "caf\xc3\xa9 ", "data", "DATA",
      "d",          "abcdefgh",   "abcdef~1", "abcde~12", "ab~3",         "a+b",  "zz"};
  static const char* const kExts[] = {".txt", ".TXT", "", ".jpeg", ".tar.gz", ".c", "."};
  std::mt19937 rng(seed);
  std::set<std::string> names;
  // The set drops repeats, so this runs until `count` different names exist. At most 21 * 3001 * 7
  // = 441147 can be put together, and a `count` above that would never be reached.
  while (names.size() < count) {
    std::string name = kStems[rng() % std::size(kStems)];
    // About three names in four get a number. The small range makes names meet often, the large
    // one gives long runs of tails.
    if (rng() % 4 != 0) name += std::to_string(rng() % (rng() % 2 ? 20 : 3000));
    name += kExts[rng() % std::size(kExts)];
    names.insert(name);
  }
  std::vector<std::string> hosts(names.begin(), names.end());
  // The set gives its names out sorted; shuffling keeps the tests from relying on that order.
  std::shuffle(hosts.begin(), hosts.end(), rng);
  return hosts;
}

// Like TableOf, but stops before the naming, so that copies of one table can be named in different
// ways.
dos::DirTable UnnamedTable(const std::vector<std::string>& hostNames) {
  dos::DirTable t;
  for (const std::string& n : hostNames) t.Items.push_back(dos::DirItem{n, dos::FileEntry{}});
  return t;
}

// The first item whose name differs, "" when none does.
std::string FirstDifference(const dos::DirTable& got, const dos::DirTable& want) {
  for (size_t i = 0; i < want.Items.size(); ++i) {
    // Items are compared by position, so both tables must hold the same host names in the same
    // order, as a copy does.
    if (got.Items[i].Entry.Name != want.Items[i].Entry.Name) {
      return want.Items[i].MediumName + ": " + got.Items[i].Entry.Name + " instead of " +
             want.Items[i].Entry.Name;
    }
  }
  return "";
}

TEST(ShortNames, ShardedNamingGivesTheNamesOfTheWholeTable) {
  struct Case {
    size_t Names, Pieces;
    unsigned Seed;
  };
  // The first case has more pieces than names, so some pieces have nothing to name.
  const Case kCases[] = {{1, 4, 1},     {50, 1, 2},    {50, 7, 3},     {3000, 2, 4},
                         {3000, 16, 5}, {20000, 3, 6}, {20000, 16, 7}, {20000, 255, 8}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.Names << " names in " << c.Pieces << " pieces");
    dos::DirTable want = UnnamedTable(SharingHostNames(c.Names, c.Seed));
    // Copied before either table is named, so that both start without short names.
    dos::DirTable got = want;
    dos::AssignShortNames(want);
    NameInShards(got, c.Pieces, true);
    EXPECT_EQ(FirstDifference(got, want), "");
  }
}

// A million host names of one basis among others: the names whose numeric tails are all
// taken get the hashed names the whole table gives them, and the table its index.
TEST(ShortNames, ShardedNamingOfAMillionClashesGivesTheLastResortNames) {
  std::vector<std::string> hosts = SharingHostNames(2000, 9);
  // There are 999999 numeric tails for these 1000010 names, so at least 11 of them need a hashed
  // name.
  for (int n = 0; n < 1000010; ++n) hosts.push_back("abcdefg " + std::to_string(n));
  dos::DirTable want = UnnamedTable(hosts);
  dos::DirTable got = want;
  dos::AssignShortNames(want);
  // The pieces run one after another here, so a difference cannot come from the timing of threads.
  NameInShards(got, 5, false);
  ASSERT_EQ(FirstDifference(got, want), "");
  for (const dos::DirItem& item : got.Items) {
    ASSERT_EQ(dos::FindShortName(got, item.Entry.Name), &item) << item.Entry.Name;
  }
}

TEST(ShortNames, SameContentsGiveSameNamesInAnyHostOrder) {
  // Three of these come down to AFILE.TXT and need tails. Which gets which number must depend on
  // the host names, not on their positions.
  std::vector<std::string> hosts = {"b file.txt", "A FILE.TXT", "a file.txt",
                                    "c.txt",      "a_file.txt", "A file.txt"};
  dos::DirTable first = TableOf(hosts);
  std::reverse(hosts.begin(), hosts.end());
  dos::DirTable second = TableOf(hosts);
  std::map<std::string, std::string> a, b;
  for (const dos::DirItem& item : first.Items) a[item.MediumName] = item.Entry.Name;
  for (const dos::DirItem& item : second.Items) b[item.MediumName] = item.Entry.Name;
  EXPECT_EQ(a, b);
  // The host order is kept in the table.
  EXPECT_EQ(second.Items.front().MediumName, "A file.txt");
}

// The basis of an ASCII host name, the rules written out one by one.
dos::ShortBasis PlainAsciiBasis(const std::string& host) {
  static const std::string kForbidden = "\"*+,/:;<=>?[\\]|";
  dos::ShortBasis b;
  // A name made only of dots and blanks finds no start; min turns that into the length, which
  // leaves the base empty for the "_" below.
  size_t lead = std::min(host.find_first_not_of(". "), host.size());
  size_t dot = host.rfind('.');
  // A dot among the leading ones starts no extension: ".config" has its lead at 1 and its last dot
  // at 0, so the base is CONFIG and the extension is empty.
  if (dot == std::string::npos || dot < lead) dot = host.size();
  // Dropped leading characters and a final dot both call for a tail: "foo." has its dot at 3, and
  // 3 + 1 is its length, hence FOO~1.
  bool changed = lead > 0 || dot + 1 == host.size();
  // Appends `part` to `out` in capitals, at most `max` characters, and notes in `changed` whether
  // anything but case was lost.
  auto convert = [&changed](const std::string& part, size_t max, std::string& out) {
    for (char c : part) {
      if (c == ' ' || c == '.') {
        changed = true;
        continue;
      }
      bool bad = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                 kForbidden.find(c) != std::string::npos;
      // The size is tested before the character is added, so `changed` is set only when one more
      // has no room: exactly eight characters still fit unchanged.
      changed = changed || bad || out.size() == max;
      // toupper is defined for a plain char only because the host names are ASCII; a negative char
      // would be outside its range.
      if (out.size() < max) out += bad ? '_' : static_cast<char>(std::toupper(c));
    }
  };
  convert(host.substr(lead, dot - lead), 8, b.Base);
  if (dot < host.size()) convert(host.substr(dot + 1), 3, b.Ext);
  if (b.Base.empty()) {
    b.Base = "_";
    changed = true;
  }
  // A device name gets a tail even when it came through unchanged.
  b.NeedsTail = changed || dos::IsDeviceBase(b.Base);
  return b;
}

std::string Joined(const std::string& base, const std::string& ext) {
  return ext.empty() ? base : base + "." + ext;
}

// The names of a folder of ASCII host names as the rules state them: in bytewise order, first
// every name that needs no tail claims its basis, then each other one scans for its lowest
// free ~N.
std::map<std::string, std::string> PlainShortNames(std::vector<std::string> hosts) {
  // std::string compares its bytes as unsigned, which gives the bytewise order the naming uses.
  std::sort(hosts.begin(), hosts.end());
  std::set<std::string> taken;
  std::map<std::string, std::string> names;
  std::vector<std::pair<std::string, dos::ShortBasis>> tailed;
  for (const std::string& h : hosts) {
    dos::ShortBasis b = PlainAsciiBasis(h);
    // NeedsTail is tested first, so a name that needs a tail never claims its bare basis. An
    // insert that fails means an earlier host name has it, and this one joins the tailed names.
    if (!b.NeedsTail && taken.insert(Joined(b.Base, b.Ext)).second) {
      names[h] = Joined(b.Base, b.Ext);
    } else {
      tailed.emplace_back(h, b);
    }
  }
  // Runs after all plain names have claimed theirs, so a host file that is really called A~1 keeps
  // that name and the tails go round it.
  for (const auto& [h, b] : tailed) {
    // `first` is the smallest number with this many digits: 1, 10, 100 and so on. The count of `h`
    // ends the loop once a name was free.
    for (int digits = 1, first = 1; digits <= 6 && !names.count(h); ++digits, first *= 10) {
      // The letters kept, '~' and the digits fill at most eight places: ABCDEFGH with two digits
      // is cut to ABCDE.
      std::string cut = b.Base.substr(0, static_cast<size_t>(7 - digits));
      for (int n = first; n < first * 10; ++n) {
        std::string name = Joined(cut + "~" + std::to_string(n), b.Ext);
        if (!taken.insert(name).second) continue;
        names[h] = name;
        break;
      }
    }
  }
  return names;
}

// Folders of ASCII names made of few pieces, so that bases clash often, plain names stand on
// the numbers of tails, and blanks, dots, forbidden bytes and device names come up.
std::vector<std::string> ClashingAsciiFolder(std::mt19937& rng) {
  static const char* const kPieces[] = {"a",    "B",   "x",    "1",          "~",  "~1",
                                        " ",    ".",   "..",   "+",          "[",  "\x01",
                                        "\x7F", "con", "LPT1", "abcdefghij", "txt"};
  // From 2 to all 17 pieces are in use, taken from the front of the list. Few pieces mean many
  // clashes, and the later ones bring in the odd characters and device names.
  size_t alphabet = 2 + rng() % (std::size(kPieces) - 1);
  size_t count = 1 + rng() % 300;
  std::set<std::string> folder;
  for (size_t i = 0; i < count; ++i) {
    std::string name;
    for (size_t k = 1 + rng() % 7; k > 0; --k) name += kPieces[rng() % alphabet];
    // These two stand for the folder itself and its parent, so no file can have them. Together
    // with repeats this may leave fewer than `count` names.
    if (name != "." && name != "..") folder.insert(name);
  }
  std::vector<std::string> hosts(folder.begin(), folder.end());
  std::shuffle(hosts.begin(), hosts.end(), rng);
  return hosts;
}

TEST(ShortNames, FoldersOfAsciiNamesGetTheNamesTheRulesState) {
  // The seed is fixed, so the folder number in a failure message can be reached again by another
  // run.
  std::mt19937 rng(83);
  for (int folder = 0; folder < 400; ++folder) {
    std::vector<std::string> hosts = ClashingAsciiFolder(rng);
    for (const std::string& h : hosts) {
      // The bases are compared before the names, which tells a fault in cutting a name from one in
      // giving out the numbers.
      dos::ShortBasis b = dos::MakeBasis(h), plain = PlainAsciiBasis(h);
      ASSERT_EQ(std::tie(b.Base, b.Ext, b.NeedsTail),
                std::tie(plain.Base, plain.Ext, plain.NeedsTail))
          << h;
    }
    std::map<std::string, std::string> names;
    // The loop binds to a member of the temporary table, which keeps the whole table alive until
    // the loop ends.
    for (const dos::DirItem& item : TableOf(hosts).Items) names[item.MediumName] = item.Entry.Name;
    ASSERT_EQ(names, PlainShortNames(hosts)) << "folder " << folder;
  }
}

TEST(ShortNames, EveryNameIsFoundAgainByItsShortName) {
  // Plain and tailed names are mixed here, since both kinds must be found.
  dos::DirTable t = TableOf({"x.txt", "X.TXT", "long name.txt", "con", ".profile"});
  for (const dos::DirItem& item : t.Items) {
    const dos::DirItem* found = dos::FindShortName(t, item.Entry.Name);
    ASSERT_NE(found, nullptr) << item.Entry.Name;
    EXPECT_EQ(found->MediumName, item.MediumName);
  }
  EXPECT_EQ(dos::FindShortName(t, "NOSUCH.TXT"), nullptr);
}

TEST(ShortNames, DosNamesAreCanonicalisedAsDosCutsThem) {
  // An overlong DOS name is simply cut to eight and three characters and gets no tail. Wildcards,
  // blanks and a second dot give an empty result, as do "." and "..".
  const std::pair<const char*, const char*> cases[] = {
      {"readme.txt", "README.TXT"},
      {"LongFileName.Text", "LONGFILE.TEX"},
      {"FOO.", "FOO"},
      {"\x82t\x82", "\x90T\x90"},
      {"A*B", ""},
      {"a b.txt", ""},
      {"A.B.C", ""},
      {".", ""},
      {"..", ""},
      {"", ""},
      {"x?.txt", ""},
      {"a|b", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::CanonicalDosName(c.first), c.second) << c.first;
}

TEST(ShortNames, NewFilesKeepTheirCaseWhenTheyRoundTrip) {
  // The input is in code page 437 and the result in UTF-8. Parts are cut to eight and three
  // characters but keep their case, and an empty result means that no host name can be given.
  const std::pair<const char*, const char*> cases[] = {
      {"out.txt", "out.txt"},
      {"Catalogue.text", "Catalogu.tex"},
      {"\x82t\x82.txt", "\xC3\xA9t\xC3\xA9.txt"},  // e acute in code page 437 and UTF-8
      {"\x85.txt", ""},                            // a grave has no upper case in 437
      {"a*b.txt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::HostNameForNew(c.first), c.second) << c.first;
}

TEST(ShortNames, EntriesCarryAttributesSizesAndTimes) {
  TempDir dir;
  dir.WriteFile("plain.txt", "12345");
  dir.WriteFile("locked.txt", "");
  chmod((dir / "locked.txt").c_str(), 0444);
  dir.WriteFile(".hidden", "");
  dir.MakeDir("sub");
  ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(truncate((dir / "plain.txt").c_str(), 5LL << 30), 0);  // sparse, past 32 bits
  // Set after the truncate, which would otherwise move the modification time to now.
  dir.SetTime("plain.txt", 1992, 1, 5, 15, 7, 30);
  std::shared_ptr<dos::DirTable> t;
  ASSERT_EQ(dos::BuildDirTable(dir.Path(), true, t), dos::kOk);
  std::map<std::string, dos::FileEntry> e;
  for (const dos::DirItem& item : t->Items) e[item.MediumName] = item.Entry;
  EXPECT_EQ(e["plain.txt"].Attr, dos::kAttrArchive);
  EXPECT_EQ(e["plain.txt"].Size, 5LL << 30);
  EXPECT_EQ(e["plain.txt"].Time, dos::PackDateTime({1992, 1, 5, 15, 7, 30}));
  EXPECT_EQ(e["locked.txt"].Attr, dos::kAttrArchive | dos::kAttrReadOnly);
  EXPECT_EQ(e[".hidden"].Attr, dos::kAttrArchive | dos::kAttrHidden);
  EXPECT_EQ(e["sub"].Attr, dos::kAttrDirectory);
  EXPECT_EQ(e["sub"].Size, 0);
  EXPECT_EQ(e["link"].Attr, 0);  // listed as itself, never as the directory it names
  // The size of a link is the length of its target text, "sub".
  EXPECT_EQ(e["link"].Size, 3);
  EXPECT_EQ(e["fifo"].Attr, 0);
}

TEST(ShortNames, MissingDirectoryOrLinkIsNoTable) {
  TempDir dir;
  dir.MakeDir("real");
  ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
  std::shared_ptr<dos::DirTable> t;
  EXPECT_EQ(dos::BuildDirTable(dir / "missing", false, t), dos::kPathNotFound);
  // The flag decides whether a link is accepted as the folder: the same one fails with false and
  // succeeds with true.
  EXPECT_EQ(dos::BuildDirTable(dir / "link", false, t), dos::kPathNotFound);
  EXPECT_EQ(dos::BuildDirTable(dir / "link", true, t), dos::kOk);  // a drive root may be a link
}

}  // namespace
