// SPDX-License-Identifier: GPL-3.0-or-later
// The converter: printer bytes drawn as PDF pages a page at a time, into a file that replaces
// OUT only when complete and only when OUT is a regular file.
#include "printer/pdf/pdf_convert.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/command_output.h"
#include "support/folder_names.h"
#include "support/test_platform.h"

namespace {

using testing_support::CommandOutput;
using testing_support::FolderNames;
using testing_support::TempDir;

bool Convert(const std::string& in, const std::string& out, std::string& error) {
  return dos::ConvertPrinterFile(dos::PrinterLanguage::EpsonFx, dos::PaperSize::Letter, in, out,
                                 error);
}

// What an entry is, without following a link: its type, and a link's target.
std::string EntryOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  }
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode))
    return "character device " + std::to_string(major(st.st_rdev)) + "," +
           std::to_string(minor(st.st_rdev));
  if (S_ISDIR(st.st_mode)) return "folder";
  return "file";
}

// OUT is no regular file: the converter refuses it in one line naming it, and leaves the
// entry, what a link leads to and the folder exactly as they were.
void ExpectRefused(const TempDir& dir, const std::string& out) {
  std::string before = EntryOf(out);
  std::vector<std::string> names = FolderNames(dir.Path());
  std::string error;
  EXPECT_FALSE(Convert(dir / "in.bin", out, error));
  EXPECT_EQ(error, out + ": not a regular file, left as it is");
  EXPECT_EQ(EntryOf(out), before);
  EXPECT_EQ(FolderNames(dir.Path()), names);
  EXPECT_EQ(dir.ReadFile("target.pdf"), "kept");
}

class PdfConvert : public ::testing::Test {
 protected:
  PdfConvert() {
    dir.WriteFile("in.bin", "PRINTED\r\n");
    dir.WriteFile("target.pdf", "kept");
  }
  TempDir dir;
};

TEST_F(PdfConvert, OutThatIsNoRegularFileIsLeftAlone) {
  const struct {
    const char* What;
    int (*Make)(const std::string& path, const std::string& target);
  } cases[] = {
      {"a pipe", [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0600); }},
      {"a link to a file",
       [](const std::string& p, const std::string& target) {
         return symlink(target.c_str(), p.c_str());
       }},
      {"a link to nothing",
       [](const std::string& p, const std::string&) { return symlink("gone.pdf", p.c_str()); }},
      {"a folder", [](const std::string& p, const std::string&) { return mkdir(p.c_str(), 0700); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string out = dir / (std::string(c.What) + ".pdf");
    ASSERT_EQ(c.Make(out, dir / "target.pdf"), 0) << std::strerror(errno);
    ExpectRefused(dir, out);
  }
}

TEST_F(PdfConvert, OutThatIsADeviceIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  std::string out = dir / "full.pdf";
  // The numbers of /dev/full, made in the test's own folder.
  if (mknod(out.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
  }
  ExpectRefused(dir, out);
}

// More input than one read takes, pages ending in every read: each page is drawn once, in its
// order, and the complete document replaces the file that was there.
TEST_F(PdfConvert, PagesAreDrawnAsTheyEndAndTheDocumentReplacesAFile) {
  std::string in;
  const int pages = 600;
  for (int page = 1; page <= pages; ++page) {
    in += "PAGE " + std::to_string(page) + "\r\n" + std::string(240, 'x') + "\r\n\x0c";
  }
  ASSERT_GT(in.size(), size_t{128} * 1024);
  dir.WriteFile("in.bin", in);
  std::string error;
  ASSERT_TRUE(Convert(dir / "in.bin", dir / "target.pdf", error)) << error;
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in.bin", "target.pdf"}));
  EXPECT_EQ(CommandOutput("pdfinfo '" + (dir / "target.pdf") + "' | sed -n 's/^Pages: *//p'"),
            std::to_string(pages) + "\n");
  std::string text = CommandOutput("pdftotext '" + (dir / "target.pdf") + "' -");
  size_t at = 0;
  for (int page = 1; page <= pages; ++page) {
    std::string heading = "PAGE " + std::to_string(page) + "\n";
    size_t found = text.find(heading, at);
    ASSERT_NE(found, std::string::npos) << heading;
    at = found + heading.size();
  }
}

TEST_F(PdfConvert, FilesThatCannotBeUsedMakeNothing) {
  std::string error;
  EXPECT_FALSE(Convert(dir / "none.bin", dir / "x.pdf", error));
  EXPECT_EQ(error, (dir / "none.bin") + ": No such file or directory");
  EXPECT_FALSE(Convert(dir / "in.bin", dir / "no/x.pdf", error));
  EXPECT_EQ(error, (dir / "no/x.pdf") + ": No such file or directory");
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"in.bin", "target.pdf"}));
}

}  // namespace
