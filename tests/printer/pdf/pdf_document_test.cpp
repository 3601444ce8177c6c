// SPDX-License-Identifier: GPL-3.0-or-later
// A document of known pages, written by the program with cairo's font subsets, reads back
// through the poppler tools as the same pages drawn through cairo alone: the same text, every
// word in the same place, the same pages and paper.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printer/pdf/pdf_pages.h"
#include "support/command_output.h"
#include "support/test_platform.h"

namespace {

using testing_support::CommandOutput;
using testing_support::TempDir;

dos::TextRun Run(int page, double y, double x, double pitch, bool bold, const std::string& text) {
  dos::TextRun run;
  run.Page = page;
  run.Y = y;
  run.X = x;
  run.Pitch = pitch;
  run.Bold = bold;
  run.Text = text;
  return run;
}

// Characters of every kind on three pages: bold and regular, three pitches and a pitch change
// within a line, box characters only the fallback font has (between text characters), letters
// outside Latin-1, bytes a PDF string escapes, and a cut line; the middle page is blank.
dos::PrintedPages Sample() {
  dos::PrintedPages pages;
  pages.PageCount = 3;
  pages.Boxes.push_back(dos::PageBox{0, 1, 1, 2.5, 1});
  pages.Runs = {
      Run(0, 0.25, 1.75, 12, true, "C:\\WORK (old)  \xC9\xCD\xCD\xBB"),
      Run(0, 0.5, 0.25, 17.16, false, "REPORT~1 DOC     1234 03-01-1992   11:30Pm  A..."),
      Run(0, 0.5, 3.25, 10, false,
          "caf\x82 \xE0\xE1\xE3 \xF1\xF8 a\xB3"
          "b\xC4\xC4"
          "c"),
      Run(0, 0.75, 0.25, 6, true, "LABEL"),
      Run(2, 0.25, 0.25, 10, false, "Page three"),
  };
  return pages;
}

struct Word {
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::string Text;
};

std::vector<Word> Words(const std::string& pdf) {
  std::vector<Word> words;
  std::istringstream in(CommandOutput("pdftotext -bbox '" + pdf + "' -"));
  for (std::string line; std::getline(in, line);) {
    Word w;
    char text[256];
    if (std::sscanf(line.c_str(),
                    " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]</word>",
                    &w.XMin, &w.YMin, &w.XMax, &w.YMax, text) == 5) {
      w.Text = text;
      words.push_back(w);
    }
  }
  return words;
}

std::string CairoDrawn(const dos::PrintedPages& pages, dos::PrinterLanguage language) {
  std::string pdf, error;
  dos::PdfPageWriter writer;
  auto append = [&pdf](const unsigned char* data, size_t length) {
    pdf.append(reinterpret_cast<const char*>(data), length);
    return true;
  };
  EXPECT_TRUE(writer.Start(pages.Width, pages.Height, language, append, error)) << error;
  writer.DrawPages(pages);
  EXPECT_TRUE(writer.Finish(error)) << error;
  return pdf;
}

std::string Info(const std::string& pdf) {
  std::string info;
  std::istringstream in(CommandOutput("pdfinfo '" + pdf + "' 2>&1"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Pages:", 0) == 0 || line.rfind("Page size:", 0) == 0 ||
        line.find("Syntax") != std::string::npos) {
      info += line + "\n";
    }
  }
  return info;
}

TEST(PdfDocument, ReadsAsTheSamePagesDrawnThroughCairo) {
  TempDir dir;
  for (dos::PrinterLanguage language : {dos::PrinterLanguage::EpsonFx, dos::PrinterLanguage::Hp}) {
    SCOPED_TRACE(static_cast<int>(language));
    dos::PrintedPages pages = Sample();
    std::string written, error;
    ASSERT_TRUE(dos::RenderPdf(pages, language, written, error)) << error;
    dir.WriteFile("written.pdf", written);
    dir.WriteFile("cairo.pdf", CairoDrawn(pages, language));
    std::string info = Info(dir / "written.pdf");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_EQ(info, Info(dir / "cairo.pdf"));
    EXPECT_EQ(CommandOutput("pdftotext -layout '" + (dir / "written.pdf") + "' -"),
              CommandOutput("pdftotext -layout '" + (dir / "cairo.pdf") + "' -"));
    std::vector<Word> ours = Words(dir / "written.pdf"), cairo = Words(dir / "cairo.pdf");
    ASSERT_EQ(ours.size(), cairo.size());
    EXPECT_EQ(ours.size(), 16u);  // every word of the sample
    for (size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(cairo[i].Text);
      EXPECT_EQ(ours[i].Text, cairo[i].Text);
      for (auto side : {&Word::XMin, &Word::YMin, &Word::XMax, &Word::YMax})
        EXPECT_NEAR(ours[i].*side, cairo[i].*side, 0.001);
    }
  }
}

}  // namespace
