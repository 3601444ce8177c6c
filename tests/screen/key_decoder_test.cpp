// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/key_decoder.h"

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
      {"\x1b[1;", false, "", 0},
      {"\x1b[1;", true, "", 4},
      // Esc and a key together is Alt and that key: the PC's Alt codes, never Esc
      {"\x1bq\x1b"
       "B\x1bx\x1bX",
       false, "<10><30><2D><2D>", 8},
      {"\x1b"
       "1\x1b!\x1b"
       "0\x1b-\x1b=",
       false, "<78><78><81><82><83>", 10},
      {"\x1b \x1b;\x1b/\x1b`", false, "<39><27><35><29>", 8},
      {"\x1b\r\x1b\x7f\x1b\t\x1b\x02", false, "<1C><0E><A5><30>", 8},
      {"\x1bO", true, "<18>", 2},
      {"\x1b[", true, "<1A>", 2},
      {"\x1b\xc3\xa9", false, "[1B][82]", 3},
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

// Bytes that reach the program in one read, at a time in milliseconds.
struct Arrival {
  int64_t Ms;
  const char* Bytes;
};

struct TimedCase {
  const char* What;
  std::vector<Arrival> Reads;
  int64_t LastLookMs;  // when the decoder is last asked, with no byte since
  const char* Keys;
  int64_t EscMs = 200;  // the Esc wait, as $ESCDELAY sets it
};

TEST(KeyDecoder, BytesAndTheirArrivalTimesGiveKeys) {
  const TimedCase cases[] = {
      {"Esc alone, not yet", {{0, "\x1b"}}, 199, ""},
      {"Esc alone, once its wait is over", {{0, "\x1b"}}, 200, "[1B]"},
      {"Esc, then a letter within the wait: Alt", {{0, "\x1b"}, {150, "b"}}, 1000, "<30>"},
      {"Esc, then a letter after the wait", {{0, "\x1b"}, {250, "b"}}, 1000, "[1B]b"},
      {"Esc twice, well apart", {{0, "\x1b"}, {300, "\x1b"}}, 1000, "[1B][1B]"},
      {"an arrow in one read", {{0, "\x1b[B"}}, 0, "<50>"},
      {"an arrow a byte a read, 100 ms apart", {{0, "\x1b"}, {100, "["}, {200, "B"}}, 200, "<50>"},
      {"an arrow whose end comes 290 ms late", {{0, "\x1b["}, {290, "A"}}, 290, "<48>"},
      {"an arrow in application mode, split", {{0, "\x1bO"}, {250, "D"}}, 250, "<4B>"},
      {"a modified arrow split in its parameters",
       {{0, "\x1b[1;"}, {299, "5"}, {598, "D"}},
       598,
       "<4B>"},
      {"a sequence's gaps count from its last byte",
       {{0, "\x1b"}, {150, "["}, {400, "A"}},
       400,
       "<48>"},
      {"an Esc [ whose end never comes is Alt-[", {{0, "\x1b["}}, 300, "<1A>"},
      {"an Esc [ whose end comes too late", {{0, "\x1b["}, {310, "A"}}, 1000, "<1A>A"},
      {"a cut-off sequence is dropped whole", {{0, "\x1b[1;5"}, {400, "x"}}, 1000, "x"},
      {"a cut-off sequence, not yet over", {{0, "\x1b[1;5"}}, 299, ""},
      {"keys around a split sequence", {{0, "a\x1b[2"}, {100, "~b"}}, 100, "a<52>b"},
      {"a UTF-8 character split across reads", {{0, "\xc3"}, {100, "\xa9"}}, 100, "[82]"},
      {"a UTF-8 character cut off", {{0, "\xc3"}, {400, "x"}}, 400, "x"},
      {"ESCDELAY 25: a slow arrow is Esc and text", {{0, "\x1b"}, {40, "[A"}}, 40, "[1B][A", 25},
      {"ESCDELAY 0: Esc at once", {{0, "\x1b"}}, 0, "[1B]", 0},
      {"ESCDELAY 1000: a sequence waits as long", {{0, "\x1b["}, {900, "A"}}, 900, "<48>", 1000},
  };
  for (const TimedCase& c : cases) {
    dos::KeyDecoder dec;
    dec.Timeouts.EscMs = c.EscMs;
    std::vector<dos::PcKey> keys;
    for (const Arrival& a : c.Reads) dos::FeedKeyBytes(dec, a.Bytes, a.Ms, keys);
    dos::ExpireKeyBytes(dec, c.LastLookMs, keys);
    EXPECT_EQ(Show(keys), c.Keys) << c.What;
  }
}

TEST(KeyDecoder, TheDeadlineIsWhenWaitingBytesBecomeKeys) {
  dos::KeyDecoder dec;
  std::vector<dos::PcKey> keys;
  EXPECT_EQ(dos::KeyDeadline(dec), -1);
  dos::FeedKeyBytes(dec, "\x1b", 1000, keys);
  EXPECT_EQ(dos::KeyDeadline(dec), 1200);
  dos::FeedKeyBytes(dec, "[", 1100, keys);
  EXPECT_EQ(dos::KeyDeadline(dec), 1400);
  dos::FeedKeyBytes(dec, "C", 1150, keys);
  EXPECT_EQ(dos::KeyDeadline(dec), -1);
  EXPECT_EQ(Show(keys), "<4D>");
}

TEST(KeyDecoder, EscDelayIsTakenAsCursesTakesIt) {
  const struct {
    const char* Value;
    int64_t EscMs;
  } cases[] = {
      {nullptr, 200},   {"", 200},      {"0", 0},    {"25", 25},    {"1000", 1000},
      {"10000", 10000}, {"10001", 200}, {"-5", 200}, {"12ms", 200}, {"99999999999999999999", 200},
  };
  for (const auto& c : cases) {
    dos::KeyTimeouts t = dos::KeyTimeoutsFor(c.Value);
    EXPECT_EQ(t.EscMs, c.EscMs) << (c.Value ? c.Value : "(unset)");
    EXPECT_EQ(t.SequenceMs, 300);
  }
}

}  // namespace
