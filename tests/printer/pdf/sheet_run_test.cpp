// SPDX-License-Identifier: GPL-3.0-or-later
// Label sheets: real tag runs of the program to a sheet port, and captured printer bytes through
// the converter, read back with the poppler tools.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_config.h"
#include "dos/dos_files.h"
#include "printer/pdf/pdf_convert.h"
#include "printer/pdf/pdf_pages.h"
#include "screen/headless_backend.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/command_output.h"
#include "support/folder_names.h"
#include "support/test_platform.h"

namespace {

using testing_support::CommandOutput;
using testing_support::FolderNames;
using testing_support::TestPlatform;

constexpr double kPoints = 72;
constexpr double kEdge = 0.125 * kPoints;  // the margin no printer prints in

const char kFirstComment[] = "Backup of the accounts";
const char kSecondComment[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40, the most

std::string Label(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "DISK%02d", n);
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A tag's words with the amounts of free and used space left out: they may change between two
// runs on a shared disk.
std::vector<std::string> TagWords(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const std::string& w : words) {
    bool amount = w.size() > 1 && w.back() == 'K' && w.find_first_not_of("0123456789K") == w.npos;
    if (!amount) kept.push_back(w);
  }
  return kept;
}

struct Word {
  int Page = 0;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // points from the page's top-left
  std::string Text;
};

// The words of a PDF with their boxes, as pdftotext -bbox finds them.
std::vector<Word> PdfWords(const std::string& pdf) {
  std::vector<Word> words;
  int page = -1;
  std::istringstream in(CommandOutput("pdftotext -bbox '" + pdf + "' -"));
  for (std::string line; std::getline(in, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    Word w;
    char text[256];
    if (std::sscanf(line.c_str(),
                    " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &w.XMin,
                    &w.YMin, &w.XMax, &w.YMax, text) == 5) {
      w.Page = page;
      w.Text = text;
      words.push_back(w);
    }
  }
  return words;
}

int PageCount(const std::string& pdf) {
  std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  size_t at = info.find("\nPages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
}

// A slot of a page, in points from its top-left.
struct Slot {
  int Page = 0;
  double X = 0, Y = 0, Width = 0, Height = 0;
  bool Holds(const Word& w) const {
    return w.Page == Page && w.XMin >= X - 0.01 && w.XMax <= X + Width + 0.01 &&
           w.YMin >= Y - 0.01 && w.YMax <= Y + Height + 0.01;
  }
};

// The slots of a default sheet: slots of the tag's size as many across and down as fit within
// the free edge, the grid centred on the page.
struct Grid {
  double PageWidth, PageHeight, SlotWidth, SlotHeight;
  int Across() const { return static_cast<int>((PageWidth - 2 * kEdge) / SlotWidth + 1e-6); }
  int Down() const { return static_cast<int>((PageHeight - 2 * kEdge) / SlotHeight + 1e-6); }
  Slot SlotOf(int index) const {
    int perPage = Across() * Down(), inPage = index % perPage;
    double left = (PageWidth - Across() * SlotWidth) / 2,
           top = (PageHeight - Down() * SlotHeight) / 2;
    return Slot{index / perPage, left + (inPage % Across()) * SlotWidth,
                top + (inPage / Across()) * SlotHeight, SlotWidth, SlotHeight};
  }
};

// The lightest and darkest grey of a row or column of pixels of page 1 at 100 dots an inch.
struct GreyImage {
  int Width = 0, Height = 0;
  std::string Pixels;
  int At(int x, int y) const {
    return static_cast<unsigned char>(
        Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]);
  }
};

GreyImage FirstPageImage(const testing_support::TempDir& dir, const std::string& pdf) {
  GreyImage image;
  CommandOutput("pdftoppm -gray -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + (dir / "page") +
                "'");
  std::string pgm = dir.ReadFile("page.pgm");
  int maxValue = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &image.Width, &image.Height, &maxValue, &used) ==
      3) {
    image.Pixels = pgm.substr(static_cast<size_t>(used) + 1);
  }
  return image;
}

// True when a vertical line of grey runs down the image at `xPoints` from `yPoints` for
// `length` points: some pixel of each row near it is darker than the white paper.
bool GreyLineDown(const GreyImage& image, double xPoints, double yPoints, double length) {
  if (image.Pixels.size() < static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
    return false;
  auto px = [](double points) { return static_cast<int>(std::lround(points * 100 / kPoints)); };
  for (int y = px(yPoints) + 2; y < px(yPoints + length) - 2; ++y) {
    int darkest = 255;
    for (int x = std::max(0, px(xPoints) - 1); x <= std::min(image.Width - 1, px(xPoints) + 1);
         ++x) {
      darkest = std::min(darkest, image.At(x, y));
    }
    if (darkest > 250) return false;
  }
  return true;
}

class SheetRun : public ::testing::Test {
 protected:
  SheetRun() {
    t.Root.MakeDir("W");
    t.Root.WriteFile("W/README.TXT", "hello");
    t.Root.MakeDir("OUT");
    t.Plat.dos.RenderPdf = dos::RenderPdf;
    t.Plat.dos.MakeDrawer = dos::MakePdfDrawer;
  }

  void Map(const std::string& port, const std::string& value) {
    std::string error;
    ASSERT_TRUE(dos::ApplyDosMap(t.Plat.dos, port + " = " + value + "\n", t.Root.Path(), error))
        << error;
  }

  // A tag run of disk `n` (its label DISKnn) to `port`.
  void Choose(Program& prog, int n, char layout, char destination, const std::string& port,
              bool toTextFile) {
    Map("C:", t.Root.Path() + " label=" + Label(n));
    prog.Set.ListingType = layout;
    prog.Set.Destination = destination;
    prog.Set.PortName = port;
    prog.Set.ToTextFile = toTextFile;
    prog.Set.StartPath = "C:\\W";
  }

  void Tag(int n, char layout, char destination, const std::string& port, bool toTextFile = false) {
    Program prog(t.Plat);
    Choose(prog, n, layout, destination, port, toTextFile);
    t.Keys.Type(std::string(kFirstComment) + "\r" + kSecondComment + "\r");
    ProcessDisk(prog);
    ASSERT_EQ(dos::ChangeDir(t.Plat.dos, "C:\\"), 0);
  }

  // The end of the program session: every sheet port's document is finished.
  void EndSession() { t.Plat.dos.Sheets.clear(); }

  // The words of tag `n` as a text-file run writes them.
  std::vector<std::string> TextFileTagWords(int n, char layout) {
    std::string name = "OUT/T" + std::to_string(++textFiles) + layout + ".TXT";
    Tag(n, layout, 'E', "C:\\" + name.substr(0, 3) + "\\" + name.substr(4), true);
    return TagWords(Words(t.Root.ReadFile(name)));
  }

  TestPlatform t;
  int textFiles = 0;
};

// The words that lie in each slot, by slot index; a word in no slot goes to -1.
std::map<int, std::vector<std::string>> WordsBySlot(const std::vector<Word>& words,
                                                    const Grid& grid, int slots) {
  std::map<int, std::vector<std::string>> bySlot;
  for (const Word& w : words) {
    int found = -1;
    for (int i = 0; i < slots && found < 0; ++i) {
      if (grid.SlotOf(i).Holds(w)) found = i;
    }
    bySlot[found].push_back(w.Text);
  }
  return bySlot;
}

TEST_F(SheetRun, TagsFillTheFewestPagesEachInItsOwnSlot) {
  struct Case {
    char Layout;
    double Width;  // of the tag, inches
    const char* Paper;
    double PageWidth, PageHeight;  // points
    int Tags, Pages;
  };
  const Case cases[] = {
      {'F', 3.5, "", 612, 792, 20, 1},
      {'G', 2.75, "", 612, 792, 20, 1},
      {'F', 3.5, " paper=a4", 595.276, 841.89, 20, 1},
      {'G', 2.75, " paper=a4", 595.276, 841.89, 20, 1},
      {'F', 3.5, "", 612, 792, 21, 2},
      {'G', 2.75, " paper=a4", 595.276, 841.89, 23, 2},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("layout ") + c.Layout + c.Paper + ", " + std::to_string(c.Tags) +
                 " tags");
    std::string name = "OUT/S" + std::to_string(++file) + ".pdf";
    Map("LPT1", "pdf:" + name + " sheet" + c.Paper);
    std::vector<std::string> expected = TextFileTagWords(0, c.Layout);
    for (int n = 1; n <= c.Tags; ++n) Tag(n, c.Layout, 'A', "LPT1");
    EndSession();
    std::string pdf = t.Root / name;
    EXPECT_EQ(PageCount(pdf), c.Pages);
    Grid grid{c.PageWidth, c.PageHeight, c.Width * kPoints, kPoints};
    std::vector<Word> words = PdfWords(pdf);
    for (const Word& w : words) {
      EXPECT_GE(w.XMin, kEdge) << w.Text;
      EXPECT_LE(w.XMax, c.PageWidth - kEdge) << w.Text;
      EXPECT_GE(w.YMin, kEdge) << w.Text;
      EXPECT_LE(w.YMax, c.PageHeight - kEdge) << w.Text;
    }
    auto bySlot = WordsBySlot(words, grid, c.Tags);
    EXPECT_EQ(bySlot.count(-1), 0u) << "a word outside every slot";
    for (int n = 1; n <= c.Tags; ++n) {
      std::vector<std::string> want = expected;
      want[0] = Label(n);
      EXPECT_EQ(TagWords(bySlot[n - 1]), want) << "tag " << n;
    }
  }
}

// A disk label run between two tags: its printing goes into slots of its own, cut between lines
// where it is taller than a slot, and every word of it is on the sheet, inside the paper's
// printable area.
TEST_F(SheetRun, ADiskLabelRunTakesSlotsOfItsOwn) {
  for (int i = 0; i < 12; ++i) t.Root.WriteFile("W/FILE" + std::to_string(i) + ".DAT", "x");
  Map("LPT1", "pdf:OUT/mixed.pdf sheet");
  Tag(1, 'F', 'A', "LPT1");
  Tag(2, 'D', 'A', "LPT1");
  Tag(3, 'F', 'A', "LPT1");
  Tag(4, 'D', 'E', "C:\\OUT\\LABEL.TXT", true);
  EndSession();
  std::vector<std::string> printed, written = TagWords(Words(t.Root.ReadFile("OUT/LABEL.TXT")));
  for (const Word& w : PdfWords(t.Root / "OUT/mixed.pdf")) {
    EXPECT_GE(w.XMin, kEdge) << w.Text;
    EXPECT_LE(w.XMax, 612 - kEdge) << w.Text;
    EXPECT_GE(w.YMin, kEdge) << w.Text;
    EXPECT_LE(w.YMax, 792 - kEdge) << w.Text;
    printed.push_back(w.Text);
  }
  std::vector<std::string> tags;
  for (int n : {1, 3}) {
    for (const std::string& w : TextFileTagWords(n, 'F')) tags.push_back(w);
  }
  written[0] = Label(2);  // the label run's volume label, in its header line
  std::vector<std::string> want = written;
  want.insert(want.end(), tags.begin(), tags.end());
  std::sort(want.begin(), want.end());
  printed = TagWords(printed);
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, want);
}

TEST_F(SheetRun, CutLinesOutlineTheSlotsUnlessLeftOut) {
  for (const char* cut : {"", " cut=none"}) {
    SCOPED_TRACE(cut);
    std::string name = std::string("OUT/cut") + (cut[0] ? "none" : "") + ".pdf";
    Map("LPT1", "pdf:" + name + " sheet" + cut);
    for (int n = 1; n <= 3; ++n) Tag(n, 'F', 'A', "LPT1");
    GreyImage image = FirstPageImage(t.Root, t.Root / name);
    ASSERT_GT(image.Width, 0);
    Grid grid{612, 792, 3.5 * kPoints, kPoints};
    // The left edges of the first two slots, and the right edge of the second; no line where
    // no tag is (the second row's right slot).
    Slot first = grid.SlotOf(0), second = grid.SlotOf(1), fourth = grid.SlotOf(3);
    bool lines = cut[0] == '\0';
    EXPECT_EQ(GreyLineDown(image, first.X, first.Y, first.Height), lines);
    EXPECT_EQ(GreyLineDown(image, second.X + second.Width, second.Y, second.Height), lines);
    EXPECT_FALSE(GreyLineDown(image, fourth.X + fourth.Width, fourth.Y, fourth.Height));
  }
}

TEST_F(SheetRun, AStockPlacesTagsOnItsLabelsAndRefusesTagsLargerThanThem) {
  Map("LPT1", "pdf:OUT/stock.pdf sheet stock=5163");
  for (int n = 1; n <= 11; ++n) Tag(n, 'F', 'A', "LPT1");
  std::string pdf = t.Root / "OUT/stock.pdf";
  EXPECT_EQ(PageCount(pdf), 2);
  // Avery 5163: 4" x 2" labels, the first 0.5" from the top and 0.156" from the left, the next
  // across 4.188" further on, the next down 2".
  std::vector<Word> words = PdfWords(pdf);
  for (int n = 1; n <= 11; ++n) {
    int i = (n - 1) % 10;
    Slot label{(n - 1) / 10, (0.15625 + (i % 2) * 4.1875) * kPoints,
               (0.5 + (i / 2) * 2.0) * kPoints, 4 * kPoints, 2 * kPoints};
    int found = 0;
    for (const Word& w : words) {
      if (w.Text == Label(n)) found += label.Holds(w) ? 1 : 100;
    }
    EXPECT_EQ(found, 1) << Label(n);
  }
  // 2 5/8" labels take neither tag: the port is refused, and says why.
  Map("LPT2", "pdf:OUT/small.pdf sheet stock=5160");
  for (char layout : {'F', 'G'}) {
    Program prog(t.Plat);
    Choose(prog, 1, layout, 'A', "LPT2", false);
    EXPECT_THROW(ProcessDisk(prog), dos::KeysExhausted);  // waiting on the message box
    EXPECT_NE(dos::ScreenRow(t.Plat.con, 21).find("That printer/port is NOT currently available"),
              std::string::npos);
    EXPECT_NE(dos::PortRefusal(t.Plat.dos, "LPT2").find("larger than the 2.625\" x 1\" labels"),
              std::string::npos)
        << dos::PortRefusal(t.Plat.dos, "LPT2");
  }
  EndSession();
  EXPECT_EQ(FolderNames(t.Root / "OUT"), (std::vector<std::string>{"stock.pdf"}));
}

TEST_F(SheetRun, AProgramKilledAfterTheSeventhTagLeavesAPdfOfSeven) {
  Map("LPT1", "pdf:OUT/box.pdf sheet");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int n = 1; n <= 20; ++n) {
      Tag(n, 'G', 'B', "LPT1");
      if (n == 7) kill(getpid(), SIGKILL);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  std::string pdf = t.Root / "OUT/box.pdf";
  EXPECT_EQ(PageCount(pdf), 1);
  std::vector<std::string> labels;
  for (const Word& w : PdfWords(pdf)) {
    if (w.Text.compare(0, 4, "DISK") == 0) labels.push_back(w.Text);
  }
  std::vector<std::string> seven;
  for (int n = 1; n <= 7; ++n) seven.push_back(Label(n));
  EXPECT_EQ(labels, seven);
  // The next session does not write over it: it starts a document of its own. The killed
  // session's hidden part is left, as a killed run leaves it on any pdf: port; a session that
  // ends leaves none.
  Tag(8, 'G', 'B', "LPT1");
  EndSession();
  EXPECT_EQ(FolderNames(t.Root / "OUT"),
            (std::vector<std::string>{".box.pdf.part", "box-2.pdf", "box.pdf"}));
  EXPECT_EQ(PageCount(t.Root / "OUT/box-2.pdf"), 1);
}

TEST_F(SheetRun, ACommandIsSentTheWholeSheetOnceWhenTheSessionEnds) {
  std::string out = t.Root / "OUT/sent.pdf";
  Map("LPT1", "pdf|sh -c \"cat >> '" + out + "'\" sheet");
  for (int n = 1; n <= 3; ++n) Tag(n, 'F', 'C', "LPT1");
  EXPECT_EQ(FolderNames(t.Root / "OUT"), std::vector<std::string>{});
  EndSession();
  std::string sent = t.Root.ReadFile("OUT/sent.pdf");
  EXPECT_EQ(sent.find("%PDF-"), 0u);
  EXPECT_EQ(sent.find("%PDF-", 1), std::string::npos);
  EXPECT_EQ(PageCount(out), 1);
  int labels = 0;
  for (const Word& w : PdfWords(out)) labels += w.Text.compare(0, 4, "DISK") == 0;
  EXPECT_EQ(labels, 3);
}

// Captured printer bytes of 20 tags, converted with and without --sheet: no tag is split.
TEST_F(SheetRun, TheConverterKeepsEveryCapturedTagWhole) {
  Map("LPT2", "OUT/TAGS.BIN");
  t.Root.WriteFile("OUT/TAGS.BIN", "");
  for (int n = 1; n <= 20; ++n) Tag(n, 'F', 'A', "LPT2");
  std::vector<std::string> expected = TextFileTagWords(0, 'F');
  for (bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "--sheet" : "pages");
    std::string pdf = t.Root / (sheet ? "OUT/sheet.pdf" : "OUT/pages.pdf");
    dos::ConvertSheet options;
    options.On = sheet;
    std::string error;
    ASSERT_TRUE(dos::ConvertPrinterFile(dos::PrinterLanguage::EpsonFx, dos::PaperSize::Letter,
                                        t.Root / "OUT/TAGS.BIN", pdf, error, options))
        << error;
    // Each tag's words follow its label on the label's page.
    std::vector<Word> words = PdfWords(pdf);
    std::map<int, std::vector<std::string>> tagWords;
    if (!sheet) {
      std::map<int, int> tagPage;
      int current = 0;
      for (const Word& w : words) {
        if (w.Text.compare(0, 4, "DISK") == 0) {
          current = std::atoi(w.Text.c_str() + 4);
          tagPage[current] = w.Page;
        }
        tagWords[current].push_back(w.Text);
        EXPECT_EQ(w.Page, tagPage[current]) << Label(current) << " split at " << w.Text;
      }
      EXPECT_EQ(PageCount(pdf), 2);
      EXPECT_EQ(tagPage[11], 1);  // the eleventh no longer begins at the foot of the first page
    } else {
      EXPECT_EQ(PageCount(pdf), 1);
      auto bySlot = WordsBySlot(words, Grid{612, 792, 2.75 * kPoints, kPoints}, 20);
      EXPECT_EQ(bySlot.count(-1), 0u);
      for (int n = 1; n <= 20; ++n) tagWords[n] = bySlot[n - 1];
    }
    for (int n = 1; n <= 20; ++n) {
      std::vector<std::string> want = expected;
      want[0] = Label(n);
      EXPECT_EQ(TagWords(tagWords[n]), want) << Label(n);
    }
  }
}

}  // namespace
