// SPDX-License-Identifier: GPL-3.0-or-later
// Real runs of the program to a PDF port, read back with the poppler tools, beside the same
// run written to a text file and to a raw printer file.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "printer/pdf/pdf_pages.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/command_output.h"
#include "support/test_platform.h"

namespace {

using testing_support::CommandOutput;
using testing_support::TestPlatform;

const char kComment[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40, the most a tag takes

std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(by, start)) != std::string::npos; start = end + by.size()) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The free and used space may change between two runs on a shared disk.
std::string WithoutDiskSpace(std::string line) {
  if (line.find("Entire disk:") != std::string::npos) return "Entire disk:";
  if (line.find("K free") != std::string::npos) return "K free K used";
  return line;
}

// A tree of two directories, the second long enough for page breaks in the listings.
void MakeTree(TestPlatform& t) {
  t.Root.WriteFile("W/README.TXT", "hello");
  t.Root.SetTime("W/README.TXT", 1991, 4, 9, 17, 30);
  for (int i = 0; i < 70; ++i) {
    std::string name = "W/SUB/F" + std::to_string(i) + ".DAT";
    t.Root.WriteFile(name, std::string(static_cast<size_t>(i * 37), 'x'));
    t.Root.SetTime(name, 1990, 1 + i % 12, 1 + i % 28, i % 24, i % 60);
  }
  t.Root.MakeDir("OUT");
}

struct RunFiles {
  std::string Pdf, Text, Raw;  // host paths
};

class PdfRun : public ::testing::Test {
 protected:
  PdfRun() {
    MakeTree(t);
    t.Plat.dos.RenderPdf = dos::RenderPdf;
  }

  void Map(const std::string& port, const std::string& value) {
    std::string error;
    ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, port + " = " + value + "\n", t.Root.Path(), error))
        << error;
  }

  void Run(char layout, char destination, const std::string& port, bool toTextFile) {
    Program prog(t.Plat);
    prog.Set.ListingType = layout;
    prog.Set.Destination = destination;
    prog.Set.PortName = port;
    prog.Set.ToTextFile = toTextFile;
    prog.Set.StartPath = "C:\\W";
    if (layout == 'F' || layout == 'G') t.Keys.Type(std::string(kComment) + "\rsecond line\r");
    ProcessDisk(prog);
    ASSERT_EQ(dos::ChangeDir(t.Plat.dos, "C:\\"), 0);
  }

  // The same run to the PDF port LPT1, the raw printer file LPT2 and a text file.
  RunFiles RunThreeWays(char layout, char printer, const std::string& paper = "") {
    std::string name = std::string("R") + layout + printer;
    Map("LPT1", "pdf:OUT/" + name + ".pdf" + paper);
    Map("LPT2", "OUT/" + name + ".BIN");
    t.Root.WriteFile("OUT/" + name + ".BIN", "");
    Run(layout, printer, "LPT1", false);
    Run(layout, printer, "LPT2", false);
    Run(layout, 'E', "C:\\OUT\\" + name + ".TXT", true);
    return {t.Root / ("OUT/" + name + ".pdf"), t.Root / ("OUT/" + name + ".TXT"),
            t.Root / ("OUT/" + name + ".BIN")};
  }

  TestPlatform t;
};

// A field of pdfinfo's report ("Pages", "Page size"), without the blanks that align it.
std::string InfoField(const std::string& info, const std::string& name) {
  for (const std::string& line : Split(info, "\n")) {
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    size_t value = line.find_first_not_of(' ', name.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "(no " + name + ")";
}

int FormFeeds(const std::string& bytes) {
  int n = 0;
  for (char c : bytes) n += c == '\x0c';
  return n;
}

std::string ReadHostFile(const std::string& path) {
  return CommandOutput("cat '" + path + "'");
}

// The lines of the PDF as pdftotext lays them out (with `options`), without empty lines and
// the "(Continued)" headings that only a printer gets.
std::vector<std::string> PdfLines(const std::string& pdf, const std::string& options) {
  std::vector<std::string> lines;
  for (const std::string& line :
       Split(CommandOutput("pdftotext -layout " + options + " '" + pdf + "' -"), "\n")) {
    std::string l = TrimRight(line);
    if (!l.empty() && l.front() == '\f') l.erase(0, 1);
    if (l.find_first_not_of(' ') == std::string::npos) continue;
    if (l.find("(Continued)") != std::string::npos) continue;
    lines.push_back(l);
  }
  return lines;
}

std::vector<std::string> AllWords(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    for (std::string& w : Words(WithoutDiskSpace(line))) words.push_back(std::move(w));
  }
  return words;
}

std::vector<std::string> TextFileLines(const std::string& path) {
  std::vector<std::string> lines;
  for (const std::string& line : Split(ReadHostFile(path), "\r\n")) {
    if (!TrimRight(line).empty()) lines.push_back(TrimRight(line));
  }
  return lines;
}

// The text file separates columns with tabs where the printer lines have blanks.
std::string AsPrinted(std::string line, char layout) {
  const std::string dirTab = "\t<DIR>\t";
  for (size_t at; (at = line.find(dirTab)) != std::string::npos;) {
    line.replace(at, dirTab.size(), "  <DIR>   ");
  }
  std::string blank = layout == 'C' || layout == 'D' ? "      " : " ";
  for (size_t at; (at = line.find('\t')) != std::string::npos;) line.replace(at, 1, blank);
  return line;
}

TEST_F(PdfRun, EveryLayoutOnEveryPrinterPrintsTheTextFileLines) {
  for (char printer : {'A', 'B', 'C'}) {
    for (char layout : {'A', 'B', 'C', 'D', 'E', 'F', 'G'}) {
      SCOPED_TRACE(std::string("printer ") + printer + ", layout " + layout);
      RunFiles files = RunThreeWays(layout, printer);
      std::string info = CommandOutput("pdfinfo '" + files.Pdf + "'");
      bool tag = layout == 'F' || layout == 'G';
      int pages = tag ? 1 : FormFeeds(ReadHostFile(files.Raw));
      EXPECT_EQ(InfoField(info, "Pages"), std::to_string(pages));
      EXPECT_EQ(InfoField(info, "Page size"), "612 x 792 pts (letter)");
      std::vector<std::string> printed = PdfLines(files.Pdf, "");
      std::vector<std::string> written = TextFileLines(files.Text);
      // The index layouts put five names on a printer line and four on a text-file line.
      if (layout != 'C' && layout != 'D') {
        EXPECT_EQ(printed.size(), written.size());
      }
      EXPECT_EQ(AllWords(printed), AllWords(written));
    }
  }
}

// Listings in one pitch (12 characters an inch) fall on a grid of 1/12 inch exactly: the
// quarter inch the printer cannot reach, the margin, then every character in its column.
TEST_F(PdfRun, TwelvePitchListingsKeepTheirColumns) {
  const std::pair<char, int> margins[] = {{'A', 18}, {'B', 18}, {'E', 17}};
  for (char printer : {'A', 'B', 'C'}) {
    for (auto [layout, margin] : margins) {
      SCOPED_TRACE(std::string("printer ") + printer + ", layout " + layout);
      RunFiles files = RunThreeWays(layout, printer);
      std::vector<std::string> printed = PdfLines(files.Pdf, "-fixed 6");
      std::vector<std::string> written = TextFileLines(files.Text);
      ASSERT_EQ(printed.size(), written.size());
      std::string lead(static_cast<size_t>(3 + margin), ' ');
      for (size_t i = 0; i < written.size(); ++i) {
        if (written[i].find("Entire disk:") != std::string::npos) continue;
        EXPECT_EQ(printed[i], lead + AsPrinted(written[i], layout)) << "line " << i + 1;
      }
    }
  }
}

struct WordBox {
  double XMin, XMax;
  std::string Text;
};

std::vector<WordBox> WordBoxes(const std::string& pdf) {
  std::vector<WordBox> boxes;
  for (const std::string& line : Split(CommandOutput("pdftotext -bbox '" + pdf + "' -"), "\n")) {
    WordBox box;
    char text[256];
    if (std::sscanf(line.c_str(),
                    " <word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\" yMax=\"%*f\">%255[^<]",
                    &box.XMin, &box.XMax, text) == 3) {
      box.Text = text;
      boxes.push_back(box);
    }
  }
  return boxes;
}

// A tag's comment of 40 characters takes 40 cells of the condensed pitch and, like every
// line of the tag, fits the width of the tag it is printed for.
TEST_F(PdfRun, TagCellsFitTheTagWidth) {
  struct Case {
    char Printer;
    double CommentPitch;  // characters an inch of the comment lines
    double LabelPitch;    // of the enlarged label
  };
  const Case cases[] = {{'A', 20, 6}, {'B', 15, 6}, {'C', 15, 10}};
  const std::pair<char, double> tags[] = {{'F', 3.5}, {'G', 2.75}};
  Map("C:", t.Root.Path() + " label=DISK07");
  for (const Case& c : cases) {
    for (auto [layout, width] : tags) {
      SCOPED_TRACE(std::string("printer ") + c.Printer + ", layout " + layout);
      RunFiles files = RunThreeWays(layout, c.Printer);
      std::vector<WordBox> boxes = WordBoxes(files.Pdf);
      ASSERT_GE(boxes.size(), 4u);
      EXPECT_EQ(boxes[0].Text, "DISK07");
      EXPECT_NEAR(boxes[0].XMin, 18, 0.01);
      EXPECT_NEAR(boxes[0].XMax - boxes[0].XMin, 6 * 72 / c.LabelPitch, 0.01);
      EXPECT_EQ(boxes[1].Text, kComment);
      EXPECT_NEAR(boxes[1].XMin, 18, 0.01);
      EXPECT_NEAR(boxes[1].XMax - boxes[1].XMin, 40 * 72 / c.CommentPitch, 0.01);
      for (const WordBox& box : boxes) EXPECT_LE(box.XMax - 18, width * 72) << box.Text;
    }
  }
}

TEST_F(PdfRun, PaperA4GivesA4Pages) {
  RunFiles files = RunThreeWays('A', 'C', " paper=a4");
  std::string info = CommandOutput("pdfinfo '" + files.Pdf + "'");
  EXPECT_EQ(InfoField(info, "Page size"), "595.276 x 841.89 pts (A4)");
  std::string fonts = CommandOutput("pdffonts '" + files.Pdf + "'");
  EXPECT_NE(fonts.find("NimbusMonoPS-Regular"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("NimbusMonoPS-Bold"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;  // every font embedded
}

}  // namespace
