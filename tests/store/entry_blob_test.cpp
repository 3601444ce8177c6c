// SPDX-License-Identifier: GPL-3.0-or-later
// Entries packed and read back: every long name comes back as it was given, and one that is
// the 8.3 name or that name in lower case takes no room of its own.
#include "store/entry_blob.h"

#include <gtest/gtest.h>

namespace {

TEST(PackedEntry, EveryLongNameComesBackAndOneMadeFromTheShortNameIsNotStored) {
  struct Case {
    const char* Name;
    const char* LongName;
    bool Stored;  // the long name's bytes are in the packed entry
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT", false},
      {"README.TXT", "readme.txt", false},
      {"README.TXT", "ReadMe.txt", true},
      {"README~1.TXT", "Read Me.txt", true},
      {"12345.678", "12345.678", false},
      {"GAME.BAS", "", false},
      {"\x8E"
       "BER.TXT",
       "\x8E"
       "ber.txt",
       false},  // code page 437 bytes stay as they are
      {"\x8E"
       "BER.TXT",
       "\xC3\x84"
       "ber.txt",
       true},
  };
  for (const Case& c : cases) {
    dos::FileEntry e{dos::kAttrArchive | dos::kAttrReadOnly, 0x1234ABCD, 70000, c.Name};
    std::string packed;
    store::AppendPackedEntry(packed, e, c.LongName);
    store::AppendPackedEntry(packed, e, c.LongName);
    std::string name(c.Name), longName(c.LongName);
    // Attributes, date-time, three bytes of size, the two lengths and the name: and the long
    // name where it is stored.
    EXPECT_EQ(packed.size(), 2 * (5 + 3 + 2 + name.size() + (c.Stored ? longName.size() : 0)))
        << c.Name << " " << c.LongName;
    store::PackedEntryReader reader(packed);
    for (int i = 0; i < 2; ++i) {
      dos::FileEntry back;
      std::string_view backLong;
      ASSERT_TRUE(reader.Next(back, backLong)) << c.LongName;
      EXPECT_EQ(back.Attr, e.Attr) << c.LongName;
      EXPECT_EQ(back.Time, e.Time) << c.LongName;
      EXPECT_EQ(back.Size, e.Size) << c.LongName;
      EXPECT_EQ(back.Name, name) << c.LongName;
      EXPECT_EQ(backLong, longName) << c.Name;
    }
    dos::FileEntry none;
    std::string_view noneLong;
    EXPECT_FALSE(reader.Next(none, noneLong));
  }
}

}  // namespace
