#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys written as text: a character as itself, an extended key as "<" scan in hex ">".
std::string Show(const std::vector<dos::PcKey>& keys) {
  std::string out;
  char buf[8];
  for (const dos::PcKey& k : keys) {
    if (k.Char == 0) {
      snprintf(buf, sizeof buf, "<%02X>", k.Scan);
    } else if (k.Char < 0x20 || k.Char >= 0x7F) {
      snprintf(buf, sizeof buf, "[%02X]", k.Char);
    } else {
      snprintf(buf, sizeof buf, "%c", k.Char);
    }
    out += buf;
  }
  return out;
}

struct Case {
  const char* Bytes;
  bool TimedOut;
  const char* Keys;
  size_t Used;  // bytes taken; the rest waits for more input
};

TEST(DecodeKeys, ByteSequencesGivePcKeys) {
  const Case cases[] = {
      {"aZ9 ", false, "aZ9 ", 4},
      {"\r", false, "[0D]", 1},
      {"\n", false, "[0D]", 1},
      {"\x7f\x08", false, "[08][08]", 2},
      {"\t\x11", false, "[09][11]", 2},
      // cursor keys in both modes, with and without modifiers
      {"\x1b[A\x1b[B\x1b[C\x1b[D", false, "<48><50><4D><4B>", 12},
      {"\x1bOA\x1bOD", false, "<48><4B>", 6},
      {"\x1b[1;5C\x1b[1;2A\x1bO5D", false, "<4D><48><4B>", 16},
      // Home and End in every form terminals send
      {"\x1b[H\x1b[F\x1bOH\x1bOF", false, "<47><4F><47><4F>", 12},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", false, "<47><4F><47><4F>", 16},
      {"\x1b[2~\x1b[3~\x1b[3;5~", false, "<52><53><53>", 14},
      {"\x1b[Z", false, "<0F>", 3},
      {"\x1b[5~\x1b[6~\x1bOP\x1b[24~", false, "<49><51><3B><86>", 16},
      {"\x1bOM", false, "[0D]", 3},
      // unknown sequences go whole, the keys around them stay
      {"a\x1b[200~b", false, "ab", 8},
      {"\x1b[?1;2cq", false, "q", 8},
      {"\x1b[<0;3;4Mq", false, "q", 10},
      {"\x1b[[Aq", false, "q", 5},
      {"\x1bOxq", false, "q", 4},
      // Esc alone waits for the time-out, and is Esc once it has passed
      {"\x1b", false, "", 0},
      {"\x1b", true, "[1B]", 1},
      {"ab\x1b", false, "ab", 2},
      {"\x1b\x1b", false, "[1B]", 1},
      {"\x1b\x1b", true, "[1B][1B]", 2},
      {"\x1bq", false, "[1B]q", 2},
      {"\x1b[1;", false, "", 0},
      {"\x1bO", true, "[1B]O", 2},
      // UTF-8 characters with a code page 437 form; others and broken bytes are dropped
      {"\xc3\xa9\xc3\x84\xc2\xa3", false, "[82][8E][9C]", 6},
      {"\xe2\x95\x94\xcf\x80", false, "[C9][E3]", 5},
      {"\xe2\x82\xac!", false, "!", 4},
      {"\xe2\x98\xba!", false, "!", 4},
      {"\xc3", false, "", 0},
      {"\xc3", true, "", 1},
      {"\xff\xc3x", false, "x", 3},
      {"\x00q", false, "q", 2},
  };
  for (const Case& c : cases) {
    // The table's texts hold NUL only as the first byte of the one case that tests it.
    std::string bytes = c.Bytes[0] == 0 ? std::string("\0q", 2) : std::string(c.Bytes);
    std::vector<dos::PcKey> keys;
    size_t used = dos::DecodeKeys(bytes, c.TimedOut, keys);
    EXPECT_EQ(Show(keys), c.Keys) << testing::PrintToString(bytes) << " timed out " << c.TimedOut;
    EXPECT_EQ(used, c.Used) << testing::PrintToString(bytes);
  }
}

TEST(DecodeKeys, ASequenceSplitAcrossReadsDecodesOnceComplete) {
  std::string input = "x\x1b[1;5";
  std::vector<dos::PcKey> keys;
  size_t used = dos::DecodeKeys(input, false, keys);
  input.erase(0, used);
  input += "D";
  used = dos::DecodeKeys(input, false, keys);
  EXPECT_EQ(Show(keys), "x<4B>");
  EXPECT_EQ(used, input.size());
}

}  // namespace
