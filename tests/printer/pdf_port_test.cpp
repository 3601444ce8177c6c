// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf_port.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/dos_errors.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "support/folder_names.h"
#include "support/test_platform.h"

namespace {

using testing_support::FolderNames;
using testing_support::TestPlatform;

// Stands for the PDF drawing, which lives in a library of its own: the "document" names the
// printer, the page count and the runs, so a test sees what the port handed over.
bool ListPages(const dos::PrintedPages& pages, dos::PrinterLanguage language, std::string& pdf,
               std::string&) {
  pdf += "printer " + std::to_string(static_cast<int>(language)) + " pages " +
         std::to_string(pages.PageCount) + "\n";
  for (const dos::TextRun& run : pages.Runs) {
    pdf += std::to_string(run.Page) + ":" + run.Text + "\n";
  }
  return true;
}

TEST(PdfTarget, PortValuesAreRead) {
  struct Case {
    const char* Value;
    bool Ok;
    std::string Text;  // PdfTargetText of the result, or the reason it was refused
  };
  const Case cases[] = {
      {"pdf:cat.pdf", true, "pdf:/base/cat.pdf"},
      {"PDF:/x/tag.pdf   paper=A4", true, "pdf:/x/tag.pdf paper=a4"},
      {"pdf:out/my tags.pdf paper=letter", true, "pdf:/base/out/my tags.pdf"},
      {"pdf|lp -d office", true, "pdf|lp -d office"},
      {"pdf| lp -d office paper=a4 ", true, "pdf|lp -d office paper=a4"},
      {"pdf:", false, "pdf: needs a file name"},
      {"pdf:paper=a4", false, "pdf: needs a file name"},
      {"pdf|", false, "pdf| needs a command"},
      {"pdf:x.pdf paper=legal", false, "paper= must be letter or a4"},
      {"pdf:tags.pdf sheet", true, "pdf:/base/tags.pdf sheet"},
      {"pdf|lp -d labels SHEET cut=none paper=a4", true,
       "pdf|lp -d labels paper=a4 sheet cut=none"},
      {"pdf:t.pdf stock=l7173 sheet", true, "pdf:/base/t.pdf paper=a4 sheet stock=L7173"},
      {"pdf:t.pdf sheet stock=5163 paper=letter", true, "pdf:/base/t.pdf sheet stock=5163"},
      {"pdf:t.pdf sheet stock=5163 paper=a4", false, "stock=5163 is letter paper"},
      {"pdf:t.pdf sheet stock=avery", false,
       "stock= must be one of 5160, 5161, 5163, L7159, L7163, L7173"},
      {"pdf:t.pdf cut=none", false, "cut= and stock= are options of a sheet port (add sheet)"},
      {"pdf:t.pdf sheet cut=dotted", false, "cut= can only be none"},
      {"pdf:sheet", false, "pdf: needs a file name"},
  };
  for (const Case& c : cases) {
    dos::PdfTarget target;
    std::string why;
    bool ok = dos::ParsePdfTarget(c.Value, "/base", target, why);
    EXPECT_EQ(ok, c.Ok) << c.Value;
    EXPECT_EQ(ok ? dos::PdfTargetText(target) : why, c.Text) << c.Value;
  }
  EXPECT_TRUE(dos::IsPdfTarget("Pdf|lp"));
  EXPECT_FALSE(dos::IsPdfTarget("pdfs/x.pdf"));
}

TEST(PdfTarget, DosMapTakesRelativePathsFromItsFolder) {
  TestPlatform t;
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, "LPT2 = pdf:out/cat.pdf paper=a4\nCOM1=pdf|lp\n",
                               "/etc/torviks", error))
      << error;
  EXPECT_EQ(dos::PortTarget(t.Plat.dos, "LPT2"), "pdf:/etc/torviks/out/cat.pdf paper=a4");
  EXPECT_EQ(dos::PortTarget(t.Plat.dos, "COM1"), "pdf|lp");
  EXPECT_FALSE(dos::ApplyDosMap(t.Plat.dos, "\nLPT1 = pdf: paper=a4\n", "/", error));
  EXPECT_EQ(error, "line 2: pdf: needs a file name");
}

class PdfPort : public ::testing::Test {
 protected:
  PdfPort() { t.Plat.dos.RenderPdf = ListPages; }
  void Map(const std::string& target) {
    std::string error;
    ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, "LPT1 = " + target + "\n", t.Root.Path(), error))
        << error;
  }
  int Open(dos::PrinterLanguage printer = dos::PrinterLanguage::EpsonFx) {
    return dos::OpenText(t.Plat.dos, t.Plat.con, ch, "LPT1", dos::OpenMode::Create, printer);
  }
  TestPlatform t;
  dos::TextChannel ch;
};

TEST_F(PdfPort, TheDocumentIsWrittenWhenThePortCloses) {
  Map("pdf:cat.pdf");
  ASSERT_EQ(Open(dos::PrinterLanguage::Hp), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "\x1b(s3BONE\x1b(s0B\r\n\x0c\r\r\rTWO"), dos::kOk);
  // Until the document is whole it is written to a hidden file beside its name.
  EXPECT_EQ(FolderNames(t.Root.Path()), std::vector<std::string>{".cat.pdf.part"});
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(FolderNames(t.Root.Path()), std::vector<std::string>{"cat.pdf"});
  EXPECT_EQ(t.Root.ReadFile("cat.pdf"), "printer 3 pages 2\n0:ONE\n1:TWO\n");
}

TEST_F(PdfPort, AnExistingFileIsNeverReplaced) {
  Map("pdf:cat.pdf");
  t.Root.WriteFile("cat.pdf", "old");
  t.Root.WriteFile("cat-2.pdf", "older");
  for (const char* text : {"A", "B"}) {
    ASSERT_EQ(Open(), dos::kOk);
    EXPECT_EQ(dos::WriteText(ch, text), dos::kOk);
    EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  }
  EXPECT_EQ(t.Root.ReadFile("cat.pdf"), "old");
  EXPECT_EQ(t.Root.ReadFile("cat-2.pdf"), "older");
  EXPECT_EQ(t.Root.ReadFile("cat-3.pdf"), "printer 1 pages 1\n0:A\n");
  EXPECT_EQ(t.Root.ReadFile("cat-4.pdf"), "printer 1 pages 1\n0:B\n");
}

// Two runs on one port at once: the second starts PATH-2, whichever ends first, and neither
// writes under the other's name.
TEST_F(PdfPort, RunsAtOnceGetNamesOfTheirOwn) {
  Map("pdf:cat.pdf");
  dos::TextChannel second;
  ASSERT_EQ(Open(), dos::kOk);
  ASSERT_EQ(dos::OpenText(t.Plat.dos, t.Plat.con, second, "LPT1", dos::OpenMode::Create,
                          dos::PrinterLanguage::EpsonFx),
            dos::kOk);
  EXPECT_EQ(FolderNames(t.Root.Path()),
            (std::vector<std::string>{".cat-2.pdf.part", ".cat.pdf.part"}));
  EXPECT_EQ(dos::WriteText(ch, "FIRST"), dos::kOk);
  EXPECT_EQ(dos::WriteText(second, "SECOND"), dos::kOk);
  EXPECT_EQ(dos::CloseText(second), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(FolderNames(t.Root.Path()), (std::vector<std::string>{"cat-2.pdf", "cat.pdf"}));
  EXPECT_EQ(t.Root.ReadFile("cat.pdf"), "printer 1 pages 1\n0:FIRST\n");
  EXPECT_EQ(t.Root.ReadFile("cat-2.pdf"), "printer 1 pages 1\n0:SECOND\n");
}

// A part file already there (one a run killed outright left, or a link planted in its place)
// is never written through, nor taken for a finished document: the run takes the next name.
TEST_F(PdfPort, APartFileThereIsLeftAlone) {
  Map("pdf:cat.pdf");
  t.Root.WriteFile("victim", "kept");
  ASSERT_EQ(symlink((t.Root / "victim").c_str(), (t.Root / ".cat.pdf.part").c_str()), 0);
  ASSERT_EQ(Open(), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "A"), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(FolderNames(t.Root.Path()),
            (std::vector<std::string>{".cat.pdf.part", "cat-2.pdf", "victim"}));
  EXPECT_EQ(t.Root.ReadFile("victim"), "kept");
  EXPECT_EQ(t.Root.ReadFile("cat-2.pdf"), "printer 1 pages 1\n0:A\n");
}

// A small file system of its own in `dir`, mounted for the life of the value (root only).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& dir) : dir_(dir) {
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                     "size=16k,mode=0700") == 0;
    error_ = mounted_ ? 0 : errno;
  }
  ~SmallFileSystem() {
    if (mounted_ && umount2(dir_.c_str(), 0) != 0) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }
  int Error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  int error_ = 0;
};

// Files of this process may not grow past `bytes` while the value lives: a write past it fails
// with EFBIG (SIGXFSZ, which would end the process, is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_ = {};
  void (*previous_)(int) = SIG_DFL;
};

class PdfPortFullDisk : public PdfPort {
 protected:
  // Opens a port to a PDF in the folder `dir` of the root and prints more than a small file
  // system holds.
  void OpenLongRun(const std::string& dir) {
    Map("pdf:" + dir + "/cat.pdf");
    ASSERT_EQ(Open(), dos::kOk);
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(dos::WriteText(ch, std::string(70, 'x') + "\r\n"), dos::kOk);
    }
  }
  // The close fails with the disk's write error and leaves nothing in the folder: no file of
  // the chosen name, no part of one under another.
  void ExpectNothingLeft(int closeResult, const std::string& dir) {
    EXPECT_EQ(closeResult, dos::kDiskWriteError);
    EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
    EXPECT_EQ(FolderNames(t.Root / dir), std::vector<std::string>());
  }
};

TEST_F(PdfPortFullDisk, ASmallFileSystemThatFillsKeepsNoFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  t.Root.MakeDir("small");
  SmallFileSystem fs(t.Root / "small");
  if (!fs.Mounted()) GTEST_SKIP() << "no file system can be mounted here: " << strerror(fs.Error());
  OpenLongRun("small");
  ExpectNothingLeft(dos::CloseText(ch), "small");
}

// The limit on a file's size needs no root and fails the same write with the same error.
TEST_F(PdfPortFullDisk, AFileAtTheSizeLimitIsNotKept) {
  t.Root.MakeDir("out");
  OpenLongRun("out");
  int closed = dos::kOk;
  {
    FileSizeLimit limit(4096);
    closed = dos::CloseText(ch);
  }
  ExpectNothingLeft(closed, "out");
}

TEST_F(PdfPort, APortThatCannotWriteIsNotAvailable) {
  Map("pdf:missing/cat.pdf");
  EXPECT_EQ(Open(), dos::kDeviceWriteFault);
  EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
  Map("pdf:cat.pdf");
  t.Plat.dos.RenderPdf = nullptr;  // a build without the drawing code
  EXPECT_EQ(Open(), dos::kDeviceWriteFault);
  EXPECT_EQ(access((t.Root / "cat.pdf").c_str(), F_OK), -1);
  Map("pdf|no-such-command-here");
  t.Plat.dos.RenderPdf = ListPages;
  EXPECT_EQ(Open(), dos::kDeviceWriteFault);
}

TEST_F(PdfPort, ARunStoppedEarlyStillWritesItsPages) {
  Map("pdf:cat.pdf");
  ASSERT_EQ(Open(), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "PAGE 1\r\n\x0cPAGE 2 PART"), dos::kOk);
  dos::EndText(ch);  // what the way out after Ctrl-C or an error does
  EXPECT_EQ(ch.Kind, dos::ChannelKind::Closed);
  EXPECT_EQ(t.Root.ReadFile("cat.pdf"), "printer 1 pages 2\n0:PAGE 1\n1:PAGE 2 PART\n");
  // A command is given the document and the time to finish with it before it is ended.
  Map("pdf|sh -c \"cat > '" + (t.Root / "piped.pdf") + "'\"");
  ASSERT_EQ(Open(), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "PAGE 1\r\n\x0cPAGE 2 PART"), dos::kOk);
  dos::EndText(ch);
  EXPECT_EQ(ch.Child, -1);
  EXPECT_EQ(t.Root.ReadFile("piped.pdf"), "printer 1 pages 2\n0:PAGE 1\n1:PAGE 2 PART\n");
}

TEST_F(PdfPort, ACommandGetsTheDocumentOnItsInput) {
  Map("pdf|tee " + (t.Root / "piped.pdf"));
  ASSERT_EQ(Open(dos::PrinterLanguage::EpsonLq), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "TAG"), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("piped.pdf"), "printer 2 pages 1\n0:TAG\n");
  // Nothing printed: the command is sent no document, so no blank page is printed.
  ASSERT_EQ(Open(), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch,
                           "\x18\x1b"
                           "2"),
            dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
  EXPECT_EQ(t.Root.ReadFile("piped.pdf"), "");
  // A command that fails is a device fault at the close.
  Map("pdf|false");
  ASSERT_EQ(Open(), dos::kOk);
  EXPECT_EQ(dos::WriteText(ch, "X"), dos::kOk);
  EXPECT_EQ(dos::CloseText(ch), dos::kDeviceWriteFault);
}

}  // namespace
