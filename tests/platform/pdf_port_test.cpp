#include "platform/pdf_port.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dos_config.h"
#include "platform/dos_drives.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "support/test_platform.h"

namespace {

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
  EXPECT_EQ(t.Root.ReadFile("cat.pdf"), "");  // the file is made at once, filled at the end
  EXPECT_EQ(dos::CloseText(ch), dos::kOk);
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
