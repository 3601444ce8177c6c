// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/name_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// A text of `len` bytes that differs at every place, bytes over 7Fh among them.
std::string TextOf(size_t len) {
  std::string s;
  for (size_t i = 0; i < len; ++i) s += static_cast<char>(0x41 + (i * 37) % 190);
  return s;
}

void ExpectHolds(const dos::NameText& name, const std::string& text) {
  ASSERT_EQ(name.size(), text.size());
  EXPECT_EQ(name.view(), text);
  EXPECT_EQ(std::strlen(name.c_str()), text.size()) << "ended by a 0 byte";
  EXPECT_EQ(name.empty(), text.empty());
}

// Every length a host name may have, in place and on the heap, through every way a name is
// made and moved; each one kept beside another of every other length, so that no text leaks
// into its neighbour.
TEST(NameText, HoldsTextsOfEveryLengthUpToTheLongestHostName) {
  for (size_t len = 0; len <= 255; ++len) {
    std::string text = TextOf(len);
    dos::NameText made(text);
    ExpectHolds(made, text);
    dos::NameText copy(made);
    ExpectHolds(copy, text);
    dos::NameText moved(std::move(copy));
    ExpectHolds(moved, text);
    ExpectHolds(copy, "");  // NOLINT: a moved-from name is empty
    for (size_t other : {size_t{0}, size_t{1}, dos::NameText::kInlineMax,
                         dos::NameText::kInlineMax + 1, size_t{255}}) {
      dos::NameText over(TextOf(other));
      over = made;
      ExpectHolds(over, text);
      dos::NameText taken(TextOf(other));
      taken = dos::NameText(text);
      ExpectHolds(taken, text);
      ExpectHolds(made, text);
    }
  }
}

// A name given a part of its own text, as a name cut to its first bytes.
TEST(NameText, TakesAPartOfItsOwnText) {
  for (size_t len :
       {size_t{3}, dos::NameText::kInlineMax, dos::NameText::kInlineMax + 1, size_t{40}}) {
    std::string text = TextOf(len);
    dos::NameText name(text);
    name.assign(name.view().substr(1));
    ExpectHolds(name, text.substr(1));
    name = name.view();
    ExpectHolds(name, text.substr(1));
  }
}

// Names order as their bytes do, unsigned, as std::string orders them.
TEST(NameText, OrdersAsStringsDo) {
  const char* const texts[] = {"", "A", "AB", "B", "\xE9", "z", "REPORT~1.TXT", "REPORT~10.TXT"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      EXPECT_EQ(dos::NameText(a) < dos::NameText(b), std::string(a) < std::string(b))
          << a << " " << b;
      EXPECT_EQ(dos::NameText(a) == std::string(b), std::string(a) == b) << a << " " << b;
    }
  }
}

}  // namespace
