// SPDX-License-Identifier: GPL-3.0-or-later
// A long document drawn in parts on several threads and put together reads back, through the
// poppler tools, as the same document drawn whole: its pages, its text and where every word is.
#include <string>

#include <gtest/gtest.h>

#include "printer/pdf/pdf_pages.h"
#include "support/command_output.h"
#include "support/test_platform.h"

namespace {

using testing_support::CommandOutput;
using testing_support::TempDir;

// Pages of listing lines in two pitches, a bold heading with a box character the text font
// lacks, and on some pages a cut line; page 17 is left blank.
dos::PrintedPages ManyPages(int count) {
  dos::PrintedPages pages;
  pages.PageCount = count;
  for (int page = 0; page < count; ++page) {
    if (page == 17) continue;
    if (page % 5 == 0) pages.Boxes.push_back(dos::PageBox{page, 1, 1, 2.5, 1});
    dos::TextRun heading;
    heading.Page = page;
    heading.Y = 0.5;
    heading.X = 0.25;
    heading.Bold = true;
    heading.Text = "C:\\PAGE" + std::to_string(page) + " \xC9\xCD\xBB";
    pages.Runs.push_back(heading);
    for (int line = 0; line < 6; ++line) {
      dos::TextRun run;
      run.Page = page;
      run.Line = line + 2;
      run.Y = 0.5 + (line + 1) / 6.0;
      run.X = 0.25;
      run.Pitch = line % 2 ? 12 : 17.16;
      run.Text = "FILE" + std::to_string(line) + "   DAT     " + std::to_string(page * 100 + line) +
                 " 03-01-1992   11:30Pm  A...";
      pages.Runs.push_back(run);
    }
  }
  return pages;
}

// What a poppler tool reads from `pdf`; the word boxes without the head, whose time of making
// is that of each drawing.
std::string ReadBack(const std::string& tool, const std::string& pdf) {
  std::string out = CommandOutput(tool + " '" + pdf + "' -");
  size_t body = out.find("<body>");
  return body == std::string::npos ? out : out.substr(body);
}

std::string Drawn(const TempDir& dir, const std::string& name, const dos::PrintedPages& pages,
                  int parts) {
  std::string pdf, error;
  EXPECT_TRUE(dos::RenderPdfInParts(pages, dos::PrinterLanguage::EpsonFx, parts, pdf, error))
      << error;
  dir.WriteFile(name, pdf);
  return pdf;
}

TEST(PdfParts, APartedDocumentReadsAsTheWholeOne) {
  TempDir dir;
  dos::PrintedPages pages = ManyPages(200);
  std::string whole = Drawn(dir, "whole.pdf", pages, 1);
  for (int parts : {2, 3}) {
    SCOPED_TRACE(parts);
    std::string name = "parts" + std::to_string(parts) + ".pdf";
    std::string parted = Drawn(dir, name, pages, parts);
    // Put together, not drawn whole: the parts carry their own font subsets.
    EXPECT_NE(parted, whole);
    std::string info = CommandOutput("pdfinfo '" + (dir / name) + "' 2>&1");
    EXPECT_NE(info.find("Pages:           200"), std::string::npos) << info;
    EXPECT_EQ(info.find("Syntax"), std::string::npos) << info;
    for (const char* tool : {"pdftotext -layout", "pdftotext -bbox"}) {
      SCOPED_TRACE(tool);
      EXPECT_EQ(ReadBack(tool, dir / name), ReadBack(tool, dir / "whole.pdf"));
    }
  }
}

}  // namespace
