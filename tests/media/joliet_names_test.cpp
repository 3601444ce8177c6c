// SPDX-License-Identifier: GPL-3.0-or-later
// The long names of a CD image's entries from its Joliet tree, checked against what isoinfo
// lists of that tree: twins told apart by their data, their names and their content, and the
// DOS listing the same as the one of the image without Joliet.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/disk_image.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::TouchUtc;

using NamesByDir = std::map<std::string, std::vector<std::string>>;

// Long names that fit no 8.3 name, with letters outside ASCII; two empty files (which share
// their extent with a file that has data), two empty directories and two directories whose
// names begin alike, so that the short names alone do not tell which is which; every entry of
// one time, so that times do not either.
void MakeTree(const TempDir& work) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"A very long file name.text", "a\n"},
      {"Another Long Directory/readme.txt", "one\n"},
      {"Another Long Dirge/readme.txt", "two\n"},
      {"\xC3\x9Cn\xC3\xAF"
       "code F\xC3\xB6lder/na\xC3\xAFve caf\xC3\xA9.txt",
       "b\n"},
      {"\xC3\x9Cn\xC3\xAF"
       "code F\xC3\xB6lder/deeper dir/x.y.z.txt",
       "c\n"},
      {"zero one.txt", ""},
      {"zero two.txt", ""},
      {"SHORT.TXT", "s\n"},
  };
  for (const auto& [name, content] : files) work.WriteFile("cd/" + name, content);
  work.MakeDir("cd/empty one");
  work.MakeDir("cd/empty two");
  for (const char* entry :
       {"A very long file name.text", "Another Long Directory", "Another Long Directory/readme.txt",
        "Another Long Dirge", "Another Long Dirge/readme.txt", "zero one.txt", "zero two.txt",
        "SHORT.TXT", "empty one", "empty two",
        "\xC3\x9Cn\xC3\xAF"
        "code F\xC3\xB6lder/na\xC3\xAFve caf\xC3\xA9.txt",
        "\xC3\x9Cn\xC3\xAF"
        "code F\xC3\xB6lder/deeper dir/x.y.z.txt",
        "\xC3\x9Cn\xC3\xAF"
        "code F\xC3\xB6lder/deeper dir",
        "\xC3\x9Cn\xC3\xAF"
        "code F\xC3\xB6lder"}) {
    TouchUtc(work / ("cd/" + std::string(entry)), "2020-02-02 02:02:02");
  }
}

std::string MakeCd(const TempDir& work, const std::string& name,
                   const std::vector<std::string>& options) {
  std::string iso = work / name;
  std::vector<std::string> args = {"genisoimage", "-quiet", "-o", iso};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(work / "cd");
  EXPECT_TRUE(RunTool(args));
  return iso;
}

std::string Utf8FromLatin1(const std::string& text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | b >> 6);
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Each directory of the tree isoinfo lists with `flags` ("-J": the Joliet tree, whose names it
// gives in Latin-1; "-R": the Rock Ridge names, the bytes as stored), by its path ("" for the
// root, "a/b"), with its entries' names sorted.
NamesByDir IsoinfoNames(const std::string& iso, const std::string& flags) {
  std::string text;
  EXPECT_TRUE(RunTool({"isoinfo", flags, "-j", "iso8859-1", "-l", "-i", iso}, &text));
  NamesByDir dirs;
  std::string dir;
  std::istringstream lines(flags == "-J" ? Utf8FromLatin1(text) : text);
  for (std::string line; std::getline(lines, line);) {
    const std::string head = "Directory listing of /";
    if (line.compare(0, head.size(), head) == 0) {
      dir = line.substr(head.size());
      if (!dir.empty() && dir.back() == '/') dir.pop_back();
      dirs[dir];
      continue;
    }
    size_t at = line.find("]  ");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 3);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name != "." && name != "..") dirs[dir].push_back(name);
  }
  for (auto& [path, names] : dirs) std::sort(names.begin(), names.end());
  return dirs;
}

// The long names of every directory of the image, found through the DOS names, by the path of
// long names; an entry without one shows as "(none)".
void LongNames(dos::DiskImage& image, const std::string& dosPath, const std::string& path,
               NamesByDir& out) {
  std::shared_ptr<const dos::ImageDir> dir;
  ASSERT_EQ(dos::ListImageDir(image, dosPath, dir), dos::kOk) << dosPath;
  std::vector<std::string>& names = out[path];
  for (const dos::ImageItem& item : dir->Items) {
    std::string name = item.LongName.empty() ? "(none)" : item.LongName;
    names.push_back(name);
    if (item.Entry.Attr & dos::kAttrDirectory) {
      LongNames(image, dosPath.empty() ? item.Entry.Name.str() : dosPath + "\\" + item.Entry.Name,
                path.empty() ? name : path + "/" + name, out);
    }
  }
  std::sort(names.begin(), names.end());
}

// Every DOS entry of the image as one line: path, 8.3 name, attributes, time and size.
void DosRows(dos::DiskImage& image, const std::string& dosPath, std::vector<std::string>& out) {
  std::shared_ptr<const dos::ImageDir> dir;
  ASSERT_EQ(dos::ListImageDir(image, dosPath, dir), dos::kOk) << dosPath;
  for (const dos::ImageItem& item : dir->Items) {
    out.push_back(dosPath + "\\" + item.Entry.Name + " " + std::to_string(item.Entry.Attr) + " " +
                  std::to_string(item.Entry.Time) + " " + std::to_string(item.Entry.Size));
    if (item.Entry.Attr & dos::kAttrDirectory) {
      DosRows(image, dosPath.empty() ? item.Entry.Name.str() : dosPath + "\\" + item.Entry.Name,
              out);
    }
  }
}

// The names each kind of CD keeps: Joliet alone, and Rock Ridge taken before Joliet.
struct NamesCase {
  std::vector<std::string> Options;
  std::string IsoinfoFlags;
};

TEST(JolietNames, EveryEntryHasTheNameItsJolietTwinHas) {
  TempDir work;
  MakeTree(work);
  for (const NamesCase& c : {NamesCase{{"-J"}, "-J"}, NamesCase{{"-J", "-R"}, "-R"}}) {
    SCOPED_TRACE(c.Options.back());
    std::string iso = MakeCd(work, "cd" + c.Options.back() + ".iso", c.Options);
    NamesByDir want = IsoinfoNames(iso, c.IsoinfoFlags);
    ASSERT_EQ(want.size(), 7u);
    ASSERT_EQ(want[""].size(), 9u);
    auto image = dos::OpenDiskImageFile(iso);
    ASSERT_TRUE(image);
    NamesByDir got;
    LongNames(*image, "", "", got);
    EXPECT_EQ(got, want);
  }
}

TEST(JolietNames, DosListingIsTheOneOfTheImageWithoutJoliet) {
  TempDir work;
  MakeTree(work);
  std::vector<std::string> plain, joliet;
  auto plainImage = dos::OpenDiskImageFile(MakeCd(work, "plain.iso", {}));
  auto jolietImage = dos::OpenDiskImageFile(MakeCd(work, "joliet.iso", {"-J"}));
  ASSERT_TRUE(plainImage && jolietImage);
  DosRows(*plainImage, "", plain);
  DosRows(*jolietImage, "", joliet);
  EXPECT_EQ(joliet, plain);
  EXPECT_EQ(plain.size(), 14u);
}

}  // namespace
