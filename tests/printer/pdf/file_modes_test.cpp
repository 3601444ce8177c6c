// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program and the converter make has mode 0666 less the umask: port files,
// text files, PDF files, whichever way they are made.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "dos/dos_files.h"
#include "printer/pdf/pdf_convert.h"
#include "printer/pdf/pdf_pages.h"
#include "support/test_platform.h"

namespace {

using testing_support::TestPlatform;

// The process's umask is `mask` while the value lives, and is what it was again after, however
// the test ends (the tests of a process share it).
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  ~Umask() { umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

void Map(TestPlatform& t, const std::string& line) {
  std::string error;
  ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, line + "\n", t.Root.Path(), error)) << error;
}

// Writes a line to `name` through a channel opened in `mode`, and closes it.
void WriteThrough(TestPlatform& t, const std::string& name, dos::OpenMode mode) {
  dos::TextChannel ch;
  ASSERT_EQ(dos::OpenText(t.Plat.dos, t.Plat.con, ch, name, mode, dos::PrinterLanguage::EpsonFx),
            0);
  EXPECT_EQ(dos::WriteText(ch, "PRINTED\r\n"), 0);
  EXPECT_EQ(dos::CloseText(ch), 0);
}

// Each way makes one file and returns its host path.
std::string PortFile(TestPlatform& t) {
  Map(t, "LPT1 = lpt1.prn");
  WriteThrough(t, "LPT1", dos::OpenMode::Create);
  return t.Root / "lpt1.prn";
}

std::string TextFile(TestPlatform& t) {
  WriteThrough(t, "C:\\OUT.TXT", dos::OpenMode::AppendOrCreate);
  return t.Root / "OUT.TXT";
}

std::string PdfPortFile(TestPlatform& t) {
  Map(t, "LPT2 = pdf:cat.pdf");
  WriteThrough(t, "LPT2", dos::OpenMode::Create);
  return t.Root / "cat.pdf";
}

std::string ConvertedFile(TestPlatform& t) {
  t.Root.WriteFile("lpt1.bin", "PRINTED\r\n");
  std::string error;
  EXPECT_TRUE(dos::ConvertPrinterFile(dos::PrinterLanguage::EpsonFx, dos::PaperSize::Letter,
                                      t.Root / "lpt1.bin", t.Root / "lpt1.pdf", error))
      << error;
  return t.Root / "lpt1.pdf";
}

TEST(FileModes, EveryFileMadeHas0666LessTheUmask) {
  const struct {
    const char* What;
    std::string (*Make)(TestPlatform&);
  } ways[] = {{"a port file made on first use", PortFile},
              {"a text file", TextFile},
              {"a pdf: port's file", PdfPortFile},
              {"the converter's PDF", ConvertedFile}};
  const std::pair<mode_t, mode_t> masks[] = {{022, 0644}, {077, 0600}};
  for (const auto& way : ways) {
    for (auto [mask, mode] : masks) {
      SCOPED_TRACE(std::string(way.What) + ", umask 0" + std::to_string(mask / 8) +
                   std::to_string(mask % 8));
      TestPlatform t;
      t.Plat.dos.RenderPdf = dos::RenderPdf;
      std::string path;
      {
        Umask umask(mask);
        path = way.Make(t);
      }
      struct stat st;
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, mode);
    }
  }
}

}  // namespace
