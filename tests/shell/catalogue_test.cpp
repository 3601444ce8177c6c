// SPDX-License-Identifier: GPL-3.0-or-later
// Every layout of a real tree, byte for byte, through the walk and the catalogue writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue_fixture.h"

namespace {

using namespace catalogue_testing;

// The fixture tree: C:\T with five files of every kind of name and time, and SUB, which holds
// a file and the empty directory EMPTY.
void MakeFixtureTree(const testing_support::TempDir& root) {
  // The five files of C:\T are made in an order unlike the catalogue's, README first, so the
  // expected order in kTopRows can't come from the order of creation.
  root.WriteFile("t/README", "readme");
  root.WriteFile("t/command.com", std::string(47845, 'c'));
  root.WriteFile("t/noon.txt", "");
  root.WriteFile("t/.profile", "abc");
  root.WriteFile("t/big.dat", "");
  // Sets the size without writing the bytes, so a file of ten digits costs almost no disk space.
  // Its size is one digit wider than the 9 columns of the size field.
  ASSERT_EQ(truncate((root / "t/big.dat").c_str(), 1234567890), 0);
  root.WriteFile("t/sub/x.txt", "x");
  root.MakeDir("t/sub/empty");
  // Taking away write permission is what gives COMMAND.COM the R in its expected attributes.
  chmod((root / "t/command.com").c_str(), 0444);
  // Times are set after all files and directories exist, because making x.txt and empty changes
  // the time of t/sub itself. Hours print modulo 12: 15:07 becomes 3:07Pm, 12:05 becomes 0:05Pm
  // and 0:07 stays 0:07Am.
  root.SetTime("t/README", 1992, 1, 5, 15, 7);
  root.SetTime("t/command.com", 1991, 4, 9, 5, 0);
  root.SetTime("t/noon.txt", 1992, 3, 1, 12, 5);
  root.SetTime("t/.profile", 1990, 1, 2, 0, 0);
  root.SetTime("t/big.dat", 2044, 2, 3, 0, 7);
  root.SetTime("t/sub", 1992, 3, 1, 23, 30);
  root.SetTime("t/sub/x.txt", 1980, 1, 1, 0, 0);
}

// The parts of one expected line. FullLine prints all three, while Cells prints the name alone, so
// the index and label layouts share these rows with the full ones.
struct Row {
  const char* Name;  // the 12-column name field
  const char* Size;  // right-aligned in 9, or "" for a directory
  const char* Rest;  // date, time and attributes
};

// The rows stand in the order that SortOption 'B' gives, which is by name here. The host name
// .profile shows up as PROFIL~1 and carries the H attribute for its leading dot.
const Row kTopRows[] = {
    {"BIG      DAT", "1234567890", "02-03-2044    0:07Am  A..."},
    {"COMMAND  COM", "    47845", "04-09-1991    5:00Am  A..R"},
    {"NOON     TXT", "        0", "03-01-1992    0:05Pm  A..."},
    {"PROFIL~1    ", "        3", "01-02-1990    0:00Am  A.H."},
    {"README      ", "        6", "01-05-1992    3:07Pm  A..."},
};
// The empty Size makes FullLine write the <DIR> text. Only layout B lists SUB as an entry; the
// others give it a heading or a tree line.
const Row kSubDirRow = {"SUB         ", "", "03-01-1992   11:30Pm  ...."};
const Row kSubRow = {"X        TXT", "        1", "01-01-1980    0:00Am  A..."};

// What differs between the two destinations. Printer decides whether control codes and fixed
// blanks or plain tabs go between the fields.
struct Channel {
  bool Printer;
  std::string Start;  // the bytes of the opening
  std::string Margin;
};

Channel Text() {
  return {false, "\r\n", ""};
}
Channel Epson(int margin) {
  return {true, kInit, Blanks(margin)};
}

// Both forms open with an empty line, which is why a heading counts as two lines on a page. On the
// printer the margin stands before bold is switched on.
std::string Heading(const Channel& c, const std::string& path) {
  return c.Printer ? "\r\n" + kPitch12 + c.Margin + kBoldOn + path + kBoldOff + "\r\n"
                   : "\r\n" + path + "\r\n";
}

std::string FullLine(const Channel& c, const Row& r) {
  // Size has to be a real string, as its first character is read to tell a file from a directory.
  // On the printer "  <DIR>   " is 10 characters, the same as a 9-column size and its space, so
  // the dates line up.
  std::string details = *r.Size ? std::string(r.Size) + (c.Printer ? " " : "\t")
                                : std::string(c.Printer ? "  <DIR>   " : "\t<DIR>\t");
  std::string prefix = c.Printer ? kPitch12 + kCompressOff + c.Margin : "";
  return prefix + r.Name + details + r.Rest + "\r\n";
}

// A line of index or label cells: the margin before the first, a separator after every name
// but the one that ends a full line.
std::string Cells(const Channel& c, const std::string& pitch, const std::vector<Row>& rows,
                  bool full) {
  // With `full` set, four names get three separators; without it, a single name is still followed
  // by one, because its line has room for more.
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The printer codes are repeated before each name, but the margin goes in front of the first
    // one only.
    if (c.Printer) out += kPitch12 + kCompressOff + (i == 0 ? c.Margin : "") + pitch;
    out += rows[i].Name;
    if (!full || i + 1 < rows.size()) out += c.Printer ? "      " : "\t";
  }
  return out + "\r\n";
}

// Files come under a heading for each directory. SUB gets no line of its own in C:\T, and EMPTY
// ends the catalogue as a bare heading.
std::string LayoutA(const Channel& c) {
  std::string out = c.Start + Heading(c, "C:\\T");
  for (const Row& r : kTopRows) out += FullLine(c, r);
  out += Heading(c, "C:\\T\\SUB") + FullLine(c, kSubRow);
  return out + Heading(c, "C:\\T\\SUB\\EMPTY");
}

std::string LayoutB(const Channel& c) {
  std::string out = c.Start + Heading(c, "C:\\T");
  for (const Row& r : kTopRows) out += FullLine(c, r);
  return out + FullLine(c, kSubDirRow);
}

// An index of names only. The five names of C:\T fit one printer line but need two lines in a text
// file, which takes four to a line.
std::string LayoutC(const Channel& c) {
  std::vector<Row> top(std::begin(kTopRows), std::end(kTopRows));
  std::string condensed = c.Printer ? kCondensed : "";
  std::string out = c.Start + Heading(c, "C:\\T");
  if (c.Printer) {
    out += Cells(c, condensed, top, true);
  } else {
    // Four names fill the line, so NOON and the others before PROFIL~1 are followed by tabs and
    // PROFIL~1 by none; README then starts a new line and keeps its tab.
    out += Cells(c, condensed, {top.begin(), top.begin() + 4}, true);
    out += Cells(c, condensed, {top[4]}, false);
  }
  out += Heading(c, "C:\\T\\SUB") + Cells(c, condensed, {kSubRow}, false);
  return out + Heading(c, "C:\\T\\SUB\\EMPTY");
}

// The same cells as layout C, but in compressed print that is switched off again at the end of
// each directory. EMPTY gets the closing code too, though nothing was printed compressed under it.
// In a text file both codes are empty.
std::string LayoutD(const Channel& c) {
  std::vector<Row> top(std::begin(kTopRows), std::end(kTopRows));
  std::string on = c.Printer ? kCompressOn : "", off = c.Printer ? kCompressOff : "";
  std::string out = c.Start + Heading(c, "C:\\T");
  if (c.Printer) {
    out += Cells(c, on, top, true) + off;
  } else {
    out += Cells(c, on, {top.begin(), top.begin() + 4}, true);
    out += Cells(c, on, {top[4]}, false);
  }
  out += Heading(c, "C:\\T\\SUB") + Cells(c, on, {kSubRow}, false) + off;
  return out + Heading(c, "C:\\T\\SUB\\EMPTY") + off;
}

// The tree alone, each level indented by four more blanks. Files print no name, yet on the printer
// each still sends its codes: five times for C:\T before \SUB, and once for X.TXT before \EMPTY.
std::string LayoutE(const Channel& c) {
  std::string perEntry = c.Printer ? kPitch12 + kCompressOff : "";
  std::string out = c.Start + c.Margin + "C:\\T\r\n";
  for (int i = 0; i < 5; ++i) out += perEntry;
  out += c.Margin + "    \\SUB\r\n" + perEntry;
  return out + c.Margin + "        \\EMPTY\r\n";
}

// The files of C:\T add up to 47845 + 1234567890 + 6 + 3 = 1234615744 bytes, and X.TXT adds 1.
// Layout B doesn't go into SUB, so it lacks that byte, but it counts SUB as an entry and so also
// lists 6.
TEST(WriteSection, EveryLayoutToATextFileAndAnEpsonPrinter) {
  const struct {
    char Layout;
    char Destination;
    std::string Expected;
    int64_t Bytes;
  } cases[] = {
      {'A', 'E', LayoutA(Text()), 1234615745}, {'A', 'A', LayoutA(Epson(18)), 1234615745},
      {'B', 'E', LayoutB(Text()), 1234615744}, {'B', 'A', LayoutB(Epson(18)), 1234615744},
      {'C', 'E', LayoutC(Text()), 1234615745}, {'C', 'A', LayoutC(Epson(18)), 1234615745},
      {'D', 'E', LayoutD(Text()), 1234615745}, {'D', 'A', LayoutD(Epson(0)), 1234615745},
      {'E', 'E', LayoutE(Text()), 1234615745}, {'E', 'A', LayoutE(Epson(17)), 1234615745},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("layout ") + c.Layout + " destination " + c.Destination);
    // A new fixture for each case, so that neither the totals nor the output of one layout reach
    // the next.
    CatalogueFixture f;
    MakeFixtureTree(f.tp.Root);
    f.Set.SortOption = 'B';
    EXPECT_EQ(f.Catalogue(c.Layout, c.Destination, "C:\\T"), c.Expected);
    EXPECT_EQ(f.Rep.Values.ListedBytes, c.Bytes);
    EXPECT_EQ(f.Rep.Values.ListedFiles, 6);
  }
}

TEST(WriteSection, PageBreaksNameTheStartPathInsideASectionAndTheDirectoryBeforeIt) {
  CatalogueFixture f;
  f.tp.Root.WriteFile("p/f1.txt", "");
  f.tp.Root.WriteFile("p/f2.txt", "");
  f.tp.Root.WriteFile("p/q/g.txt", "");
  for (const char* file : {"p/f1.txt", "p/f2.txt", "p/q/g.txt"}) {
    f.tp.Root.SetTime(file, 1992, 1, 5, 15, 7);
  }
  f.Set.SortOption = 'B';
  // Three lines are just the opening line count and one heading, so a page break falls where each
  // rule can be seen.
  f.PageLines = 3;
  Channel c = Epson(18);
  auto line = [&c](const char* name) {
    return FullLine(c, Row{name, "        0", "01-05-1992    3:07Pm  A..."});
  };
  // Unlike Heading, a continued heading starts with a page eject, has no empty line before it and
  // switches bold on ahead of the pitch.
  auto continued = [&c](const std::string& path) {
    return kEject + kBoldOn + kPitch12 + kCompressOff + c.Margin + path + " (Continued)" +
           kBoldOff + "\r\n";
  };
  // The heading fills the page (LineCount 1 + 2), so the first entry breaks it.
  EXPECT_EQ(f.Catalogue('A', 'A', "C:\\P"), kInit + Heading(c, "C:\\P") + continued("C:\\P") +
                                                line("F1       TXT") + line("F2       TXT") +
                                                continued("C:\\P\\Q") + Heading(c, "C:\\P\\Q") +
                                                line("G        TXT"));
  EXPECT_EQ(f.Rep.LineCount, 3);
}

}  // namespace
