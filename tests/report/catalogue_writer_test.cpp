// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/catalogue_writer.h"

#include <gtest/gtest.h>

#include "catalogue/dir_listing.h"
#include "report/output_channel.h"
#include "report_fixture.h"
#include "support/entry_builders.h"

namespace {

// Checks the text that the catalogue writer makes from directory entries, first one line at a time
// in a plain string and then as whole listings that a sink writes to a text file. The expected
// text is spelled out literally, so blanks, tabs and line ends all count. In the sink test the
// channel must be open before the sink takes a listing, and closed before the file is read back.
dos::DirListing Listing(const std::string& path, bool readable,
                        std::vector<dos::FileEntry> entries) {
  dos::DirListing listing;
  listing.Path = path;
  listing.Readable = readable;
  listing.Entries = std::move(entries);
  return listing;
}

using report_testing::ReportFixture;

using testing_support::Entry;
using testing_support::Packed;

TEST(EntryLine, NameAndDetailsColumns) {
  // The last column has fixed places for A, S, H and R, with a dot for each one not set: these two
  // bits give "A..R". The directory bit has no letter there and shows as <DIR> in the size column.
  const uint8_t ar = dos::kAttrArchive | dos::kAttrReadOnly;
  const uint8_t shr = dos::kAttrSystem | dos::kAttrHidden | dos::kAttrReadOnly;
  const struct {
    const char* Name;
    uint8_t Attr;
    // Sizes are right-aligned in nine columns, so 47845 gets four blanks before it. A tenth digit
    // is not cut off but pushes the rest of the line one column right.
    int64_t Size;
    // The hour is shown modulo 12 and never as 12: 12:05 becomes 0:05Pm and 0:07 becomes 0:07Am.
    uint32_t Time;
    bool Tabs;
    const char* Line;
  } cases[] = {
      {"COMMAND.COM", ar, 47845, Packed(1991, 4, 9, 5, 0), false,
       "COMMAND  COM    47845 04-09-1991    5:00Am  A..R"},
      {"DOS", dos::kAttrDirectory, 0, Packed(1992, 3, 1, 23, 30), false,
       "DOS           <DIR>   03-01-1992   11:30Pm  ...."},
      {"IO.SYS", shr, 33430, Packed(1991, 4, 9, 12, 5), false,
       "IO       SYS    33430 04-09-1991    0:05Pm  .SHR"},
      {"NIGHT.LOG", 0, 5, Packed(2000, 12, 31, 0, 7), false,
       "NIGHT    LOG        5 12-31-2000    0:07Am  ...."},
      {"HUGE.DAT", 0, 100000000, Packed(2044, 2, 3, 11, 59), false,
       "HUGE     DAT100000000 02-03-2044   11:59Am  ...."},
      {"HUGER.DAT", 0, 1000000000, Packed(2107, 12, 31, 23, 59), false,
       "HUGER    DAT1000000000 12-31-2107   11:59Pm  ...."},
      {"DVD.ISO", 0, int64_t{3} << 30, Packed(1980, 1, 1, 0, 0), false,
       "DVD      ISO3221225472 01-01-1980    0:00Am  ...."},
      {"README", dos::kAttrArchive, 6, Packed(1992, 1, 5, 15, 7), true,
       "README              6\t01-05-1992    3:07Pm  A..."},
      {"A.", 0, 1, Packed(1992, 1, 5, 15, 7), true,
       "A                   1\t01-05-1992    3:07Pm  ...."},
      {"OLD.BAT", dos::kAttrDirectory | dos::kAttrHidden, 0, Packed(1992, 1, 5, 15, 7), true,
       "OLD      BAT\t<DIR>\t01-05-1992    3:07Pm  ..H."},
  };
  for (const auto& c : cases) {
    dos::FileEntry e = Entry(c.Name, c.Attr, c.Size, c.Time);
    std::string line;
    AppendNameColumn(line, e.Name);
    // Eight columns for the name, a blank and three for the extension; the width must be checked
    // before the details go onto the same string.
    EXPECT_EQ(line.size(), 12u) << c.Name;
    AppendEntryDetails(line, e, c.Tabs);
    EXPECT_EQ(line, c.Line);
  }
}

// Listings made by hand, as the walk would hand them on: the sink writes each whole, counts its
// rows and sums their sizes, and writes the note for one that could not be read.
TEST(CatalogueSink, WritesEachListingAsItComes) {
  const struct {
    char Layout;
    const char* Expected;
  } cases[] = {
      {'A',
       "\r\n"
       "\r\nC:\\W\r\n"
       "A        TXT        5\t01-05-1992    3:07Pm  A...\r\n"
       "B        DAT     1024\t01-05-1992    3:07Pm  A...\r\n"
       "\r\nC:\\W\\GONE\r\n"
       "(cannot be read)\r\n"},
      {'E',
       "\r\n"
       "C:\\W\r\n"
       "    \\GONE\r\n"
       "        (cannot be read)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Layout);
    ReportFixture f;
    f.Choose('E', c.Layout);
    f.Set.PortName = "Z:\\OUT.TXT";
    f.Set.ToTextFile = true;
    f.Set.StartPath = "C:\\W";
    f.Rep.StartDepth = 1;
    ASSERT_TRUE(OpenOutChannel(f.Rep));
    CatalogueSink sink(f.Rep);
    uint32_t time = Packed(1992, 1, 5, 15, 7);
    sink.TakeListing(Listing("C:\\W", true,
                             {Entry("A.TXT", dos::kAttrArchive, 5, time),
                              Entry("B.DAT", dos::kAttrArchive, 1024, time)}));
    sink.TakeListing(Listing("C:\\W\\GONE", false, {}));
    CloseOutChannel(f.Rep);
    EXPECT_EQ(f.tp.ProgramDir.ReadFile("OUT.TXT"), c.Expected);
    EXPECT_EQ(f.Rep.Values.ListedFiles, 2);
    // 5 + 1024 bytes; the unreadable listing adds nothing. Layout E prints no file rows, yet its
    // files are counted all the same.
    EXPECT_EQ(f.Rep.Values.ListedBytes, 1029);
  }
}

}  // namespace
