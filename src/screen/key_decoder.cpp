// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/key_decoder.h"

#include "base/cp437.h"

namespace dos {

namespace {

constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanPgDn = 0x51;

// What a step of decoding found: `Used` bytes, giving `Key` when `HasKey`. Used 0 means the
// bytes so far are the start of something longer.
struct Step {
  size_t Used = 0;
  bool HasKey = false;
  PcKey Key;
};

Step Found(size_t used, PcKey key) {
  return Step{used, true, key};
}
Step Dropped(size_t used) {
  return Step{used, false, PcKey{}};
}
Step NeedMore() {
  return Step{};
}

uint8_t At(const std::string& bytes, size_t i) {
  return static_cast<uint8_t>(bytes[i]);
}

// Function keys F1..F12 as the PC numbers them.
uint8_t FunctionKeyScan(int n) {
  if (n >= 1 && n <= 10) return static_cast<uint8_t>(0x3B + n - 1);
  if (n == 11) return 0x85;
  if (n == 12) return 0x86;
  return 0;
}

// The key of a final letter, as CSI and SS3 sequences share them.
uint8_t LetterScan(uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'Z':
      return kScanShiftTab;
    case 'P':
      return FunctionKeyScan(1);
    case 'Q':
      return FunctionKeyScan(2);
    case 'R':
      return FunctionKeyScan(3);
    case 'S':
      return FunctionKeyScan(4);
    default:
      return 0;
  }
}

// The key of "CSI n ~": the VT editing keys and the function keys above F4.
uint8_t TildeScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanIns;
    case 3:
      return kScanDel;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKeyScan(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKeyScan(n - 11);
    case 23:
    case 24:
      return FunctionKeyScan(n - 12);
    default:
      return 0;
  }
}

// The first parameter of a CSI sequence, or -1 when it has none or is not a plain number.
int FirstParameter(const std::string& bytes, size_t from, size_t to) {
  int n = -1;
  for (size_t i = from; i < to; ++i) {
    uint8_t c = At(bytes, i);
    if (c == ';') break;
    if (c < '0' || c > '9') return -1;
    n = (n < 0 ? 0 : n * 10) + (c - '0');
    if (n > 1000) return -1;
  }
  return n;
}

Step ScanStep(size_t used, uint8_t scan) {
  if (scan == 0) return Dropped(used);
  return Found(used, PcKey{0, scan});
}

// ESC [ params intermediates final; modifiers in the parameters do not change the key.
Step DecodeCsi(const std::string& bytes, size_t pos) {
  size_t i = pos + 2;
  if (i < bytes.size() && At(bytes, i) == '[') {
    // The Linux console's function keys: ESC [ [ letter.
    return i + 1 < bytes.size() ? Dropped(i + 2 - pos) : NeedMore();
  }
  size_t paramStart = i;
  while (i < bytes.size() && At(bytes, i) >= 0x30 && At(bytes, i) <= 0x3F) ++i;
  size_t paramEnd = i;
  while (i < bytes.size() && At(bytes, i) >= 0x20 && At(bytes, i) <= 0x2F) ++i;
  if (i >= bytes.size()) return NeedMore();
  uint8_t final = At(bytes, i);
  size_t used = i + 1 - pos;
  if (final < 0x40 || final > 0x7E) return Dropped(i - pos);
  if (paramEnd > paramStart && (At(bytes, paramStart) == '<' || At(bytes, paramStart) == '?')) {
    return Dropped(used);
  }
  if (final == '~') return ScanStep(used, TildeScan(FirstParameter(bytes, paramStart, paramEnd)));
  return ScanStep(used, LetterScan(final));
}

// ESC O [modifier digits] final: the cursor keys in application mode and the keypad.
Step DecodeSs3(const std::string& bytes, size_t pos) {
  size_t i = pos + 2;
  while (i < bytes.size() && At(bytes, i) >= '0' && At(bytes, i) <= '9') ++i;
  if (i >= bytes.size()) return NeedMore();
  uint8_t final = At(bytes, i);
  size_t used = i + 1 - pos;
  if (final == 'M') return Found(used, PcKey{kKeyEnter, 0});
  return ScanStep(used, LetterScan(final));
}

// The keys of the US layout by PC scan code, from 02h; a blank marks a code with no character.
const char kLayoutKeys[] = "1234567890-=  qwertyuiop[]  asdfghjkl;'` \\zxcvbnm,./";
const char kShiftedKeys[] = "!@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"~ |ZXCVBNM<>?";
constexpr uint8_t kFirstLayoutScan = 0x02;
constexpr uint8_t kScanEqual = 0x0D;
constexpr uint8_t kAltDigitOffset = 0x76;  // Alt-1 is 78h ... Alt-= is 83h
constexpr uint8_t kScanAltSpace = 0x39;
constexpr uint8_t kScanAltBackspace = 0x0E;
constexpr uint8_t kScanAltEnter = 0x1C;
constexpr uint8_t kScanAltTab = 0xA5;

// The scan code of the key that gives the printable character `c`, 0 for none.
uint8_t LayoutScan(uint8_t c) {
  if (c == ' ') return kScanAltSpace;
  for (const char* keys : {kLayoutKeys, kShiftedKeys}) {
    for (size_t i = 0; keys[i] != 0; ++i) {
      if (keys[i] != ' ' && static_cast<uint8_t>(keys[i]) == c) {
        return static_cast<uint8_t>(kFirstLayoutScan + i);
      }
    }
  }
  return 0;
}

// What the PC keyboard gives for Alt and the key of `c` (a byte below 80h, Esc excepted): an
// extended key, as no Alt key has a character. A control character is Ctrl-Alt and its letter.
uint8_t AltScan(uint8_t c) {
  if (c == 0x08 || c == 0x7F) return kScanAltBackspace;
  if (c == 0x0D || c == 0x0A) return kScanAltEnter;
  if (c == kKeyTab) return kScanAltTab;
  if (c < 0x20) c = static_cast<uint8_t>(c + 0x40);
  uint8_t scan = LayoutScan(c);
  if (scan >= kFirstLayoutScan && scan <= kScanEqual)
    scan = static_cast<uint8_t>(scan + kAltDigitOffset);
  return scan;
}

Step DecodeEscape(const std::string& bytes, size_t pos) {
  if (pos + 1 >= bytes.size()) return NeedMore();
  uint8_t next = At(bytes, pos + 1);
  if (next == '[') return DecodeCsi(bytes, pos);
  if (next == 'O') return DecodeSs3(bytes, pos);
  // Esc and a key in one go is how terminals send Alt and that key; a second Esc, or a
  // character beyond ASCII, follows an Esc pressed on its own.
  if (next == kKeyEsc || next >= 0x80) return Found(1, PcKey{kKeyEsc, 0});
  return ScanStep(2, AltScan(next));
}

// The length of a UTF-8 sequence from its lead byte, 0 for a byte that cannot lead one.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Step DecodeUtf8(const std::string& bytes, size_t pos) {
  size_t length = Utf8Length(At(bytes, pos));
  if (length == 0) return Dropped(1);
  char32_t u = At(bytes, pos) & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if (pos + k >= bytes.size()) return NeedMore();
    uint8_t c = At(bytes, pos + k);
    if ((c & 0xC0) != 0x80) return Dropped(k);
    u = (u << 6) | (c & 0x3F);
  }
  int cp = UnicodeToCp437(u);
  // Only characters above 7Fh: a glyph of a control code must not act as that control key.
  if (cp < 0x80) return Dropped(length);
  return Found(length, PcKey{static_cast<uint8_t>(cp), 0});
}

Step DecodeOne(const std::string& bytes, size_t pos) {
  uint8_t c = At(bytes, pos);
  if (c == kKeyEsc) return DecodeEscape(bytes, pos);
  if (c >= 0x80) return DecodeUtf8(bytes, pos);
  if (c == 0x00) return Dropped(1);
  if (c == 0x0A || c == 0x0D) return Found(1, PcKey{kKeyEnter, 0});
  if (c == 0x7F || c == 0x08) return Found(1, PcKey{0x08, 0});
  return Found(1, PcKey{c, 0});
}

// What is left once no more bytes will come: an Esc alone is the Esc key, Esc with "[" or "O"
// and nothing after is Alt and that key; the rest of a sequence or a character cut short is
// dropped whole, so none of it acts as typed characters.
Step DecodeUnfinished(const std::string& bytes, size_t pos) {
  size_t left = bytes.size() - pos;
  if (At(bytes, pos) == kKeyEsc && left == 1) return Found(1, PcKey{kKeyEsc, 0});
  if (At(bytes, pos) == kKeyEsc && left == 2) return ScanStep(2, AltScan(At(bytes, pos + 1)));
  return Dropped(left);
}

}  // namespace

size_t DecodeKeys(const std::string& bytes, bool timedOut, std::vector<PcKey>& keys) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    Step step = DecodeOne(bytes, pos);
    if (step.Used == 0) {
      if (!timedOut) break;
      step = DecodeUnfinished(bytes, pos);
    }
    if (step.HasKey) keys.push_back(step.Key);
    pos += step.Used;
  }
  return pos;
}

}  // namespace dos

namespace dos {

KeyTimeouts KeyTimeoutsFor(const char* escDelay) {
  KeyTimeouts t;
  if (escDelay == nullptr || *escDelay == 0) return t;
  int64_t ms = 0;
  for (const char* p = escDelay; *p != 0; ++p) {
    if (*p < '0' || *p > '9' || ms > 10000) return t;
    ms = ms * 10 + (*p - '0');
  }
  if (ms <= 10000) t.EscMs = ms;
  return t;
}

int64_t KeyDeadline(const KeyDecoder& dec) {
  if (dec.Pending.empty()) return -1;
  bool loneEsc = dec.Pending.size() == 1 && At(dec.Pending, 0) == kKeyEsc;
  int64_t wait = dec.Timeouts.EscMs;
  // A sequence under way may be slower than the Esc wait, never faster.
  if (!loneEsc && dec.Timeouts.SequenceMs > wait) wait = dec.Timeouts.SequenceMs;
  return dec.LastByteMs + wait;
}

void ExpireKeyBytes(KeyDecoder& dec, int64_t nowMs, std::vector<PcKey>& keys) {
  int64_t deadline = KeyDeadline(dec);
  if (deadline < 0 || nowMs < deadline) return;
  dec.Pending.erase(0, DecodeKeys(dec.Pending, true, keys));
}

void FeedKeyBytes(KeyDecoder& dec, std::string_view bytes, int64_t nowMs,
                  std::vector<PcKey>& keys) {
  if (bytes.empty()) return;
  ExpireKeyBytes(dec, nowMs, keys);
  dec.Pending.append(bytes);
  dec.LastByteMs = nowMs;
  dec.Pending.erase(0, DecodeKeys(dec.Pending, false, keys));
}

}  // namespace dos
