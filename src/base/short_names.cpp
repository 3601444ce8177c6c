// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/short_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/cp437.h"
#include "base/host_time.h"
#include "base/table_spares.h"
#include "base/utf8.h"

namespace dos {

namespace {

constexpr size_t kBaseMax = 8;
constexpr size_t kExtMax = 3;
constexpr int kTailDigitsMax = 6;
constexpr size_t kLabelMax = 11;

bool IsForbiddenAscii(unsigned char c) {
  static const char kForbidden[] = "\"*+,/:;<=>?[\\]|";
  return c < 0x20 || c == 0x7F || (c != 0 && std::strchr(kForbidden, c) != nullptr);
}

// One UTF-8 character at s[i]; a byte that starts no valid sequence is U+FFFD on its own.
char32_t NextChar(std::string_view s, size_t& i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t len = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (lead >= 0xF8 || len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static const char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

// Upper case of the letters that code page 437 holds in some case.
char32_t UpperLetter(char32_t u) {
  if (u >= 'a' && u <= 'z') return u - 32;
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return u - 32;
  if (u == 0xFF) return 0x178;
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return u - 32;
  return u;
}

// The name byte of a host character; '_' (and `lossy` set) when DOS has no such name byte.
char DosByte(char32_t cp, bool& lossy) {
  char32_t up = UpperLetter(cp);
  int b = up < 0x80 ? static_cast<int>(up) : UnicodeToCp437(up);
  bool ok = up < 0x80 ? !IsForbiddenAscii(static_cast<unsigned char>(b)) : b >= 0x80;
  if (ok) return static_cast<char>(b);
  lossy = true;
  return '_';
}

// What each byte of a host name gives in a DOS name: an ASCII byte its name byte (upper case),
// or one of the marks below, none of which is a name byte.
constexpr uint8_t kDropped = 0;    // a blank or a dot: left out
constexpr uint8_t kLossy = 1;      // no DOS name holds it: '_'
constexpr uint8_t kMultiByte = 2;  // the start of a UTF-8 character, converted as a whole

struct NameByteTable {
  uint8_t Of[256];
};

NameByteTable MakeNameByteTable() {
  NameByteTable t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (c >= 0x80) {
      t.Of[c] = kMultiByte;
    } else if (c == ' ' || c == '.') {
      t.Of[c] = kDropped;
    } else {
      t.Of[c] = IsForbiddenAscii(b) ? kLossy : static_cast<uint8_t>(UpperLetter(b));
    }
  }
  return t;
}

const NameByteTable& NameBytes() {
  static const NameByteTable table = MakeNameByteTable();
  return table;
}

// Up to 8 bytes of a name part being converted; kept for every entry that needs a tail, so
// packed into 9 bytes.
struct PartBuffer {
  char Bytes[kBaseMax] = {};
  uint8_t Len = 0;
};

// Converts host text into `out` up to `max` bytes (at most 8), dropping blanks and dots;
// `changed` is set when anything was dropped, replaced or cut.
void ConvertPart(std::string_view part, size_t max, PartBuffer& out, bool& changed) {
  const NameByteTable& bytes = NameBytes();
  for (size_t i = 0; i < part.size();) {
    uint8_t code = bytes.Of[static_cast<uint8_t>(part[i])];
    if (code == kDropped) {
      changed = true;
      ++i;
      continue;
    }
    // Whatever follows a full part is cut, so it only marks the name as changed.
    if (out.Len == max) {
      changed = true;
      return;
    }
    if (code == kMultiByte) {
      out.Bytes[out.Len++] = DosByte(NextChar(part, i), changed);
      continue;
    }
    ++i;
    changed = changed || code == kLossy;
    out.Bytes[out.Len++] = code == kLossy ? '_' : static_cast<char>(code);
  }
}

std::string_view View(const PartBuffer& part) {
  return std::string_view(part.Bytes, part.Len);
}

// A basis (see ShortBasis) in fixed buffers, as naming uses it; only MakeBasis makes strings of it.
struct BasisParts {
  PartBuffer Base, Ext;
  bool NeedsTail = false;
};

BasisParts BasisPartsOf(std::string_view hostName) {
  BasisParts b;
  size_t lead = 0;
  while (lead < hostName.size() && (hostName[lead] == '.' || hostName[lead] == ' ')) ++lead;
  bool changed = lead > 0;
  size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos || dot < lead) dot = hostName.size();
  ConvertPart(hostName.substr(lead, dot - lead), kBaseMax, b.Base, changed);
  if (dot < hostName.size()) {
    if (dot + 1 == hostName.size()) changed = true;
    ConvertPart(hostName.substr(dot + 1), kExtMax, b.Ext, changed);
  }
  if (b.Base.Len == 0) {
    b.Base.Bytes[b.Base.Len++] = '_';
    changed = true;
  }
  b.NeedsTail = changed || IsDeviceBase(View(b.Base));
  return b;
}

ShortBasis BasisOf(const BasisParts& parts) {
  ShortBasis b;
  b.Base.assign(View(parts.Base));
  b.Ext.assign(View(parts.Ext));
  b.NeedsTail = parts.NeedsTail;
  return b;
}

// An 8.3 name, or a key of the same shape, being put together in the form the index holds:
// its bytes, zero-filled. No name byte is 0, so the fill cannot be mistaken for one.
constexpr size_t kPackedMax = 12;
struct PackedName {
  char Bytes[kPackedMax] = {};
  uint32_t Len = 0;
};

// Nothing is put past the twelfth byte; no name or key is longer.
void Put(PackedName& p, char c) {
  if (p.Len < kPackedMax) p.Bytes[p.Len++] = c;
}

void Put(PackedName& p, std::string_view s) {
  size_t n = std::min(s.size(), kPackedMax - p.Len);
  std::memcpy(p.Bytes + p.Len, s.data(), n);
  p.Len += static_cast<uint32_t>(n);
}

// Packs a whole name; false for one no index holds (over 12 bytes, or with a 0 byte).
bool Pack(std::string_view s, PackedName& p) {
  if (s.size() > kPackedMax || s.find('\0') != std::string_view::npos) return false;
  Put(p, s);
  return true;
}

// A packed name as the index compares it: its bytes read as two numbers.
struct SlotKey {
  uint64_t Lo;
  uint32_t Hi;
};

// One slot of the tail hints' index (TailHints): a family's key and its place in the hints,
// -1 for a free slot.
struct HintSlot {
  uint64_t Lo = 0;
  uint32_t Hi = 0;
  int32_t Family = -1;
};

SlotKey KeyOf(const PackedName& p) {
  SlotKey k;
  std::memcpy(&k.Lo, p.Bytes, sizeof k.Lo);
  std::memcpy(&k.Hi, p.Bytes + 8, sizeof k.Hi);
  return k;
}

void PutNumber(PackedName& p, uint64_t n) {
  char digits[20];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) Put(p, digits[--len]);
}

// ".EXT", nothing for no extension.
void PutExt(PackedName& p, std::string_view ext) {
  if (ext.empty()) return;
  Put(p, '.');
  Put(p, ext);
}

// BASE or BASE.EXT.
PackedName NameOf(std::string_view base, std::string_view ext) {
  PackedName p;
  Put(p, base);
  PutExt(p, ext);
  return p;
}

std::string Unpacked(const PackedName& p) {
  return std::string(p.Bytes, p.Len);
}

// The top bits of a multiplicative hash, which every byte of the name reaches.
template <typename Slot>
size_t HomeSlot(const std::vector<Slot>& slots, const SlotKey& p) {
  uint64_t h =
      (p.Lo ^ (static_cast<uint64_t>(p.Hi) * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> (64 - __builtin_ctzll(slots.size())));
}

// A second hash, of other multipliers than the home slot's, so that names of one probe run
// seldom share it.
uint32_t TagOf(const SlotKey& p) {
  uint64_t h = ((p.Lo * 0xFF51AFD7ED558CCDull) ^ p.Hi) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<uint32_t>(h >> 32);
}

// True when `name` is the one packed in `p`.
bool IsPackedName(std::string_view name, const SlotKey& p) {
  char bytes[kPackedMax];
  std::memcpy(bytes, &p.Lo, sizeof p.Lo);
  std::memcpy(bytes + 8, &p.Hi, sizeof p.Hi);
  return name == std::string_view(bytes, strnlen(bytes, kPackedMax));
}

// The slot of an index that holds `p`, or the free slot where it belongs (an index is never
// full, so a free slot always ends the probe). `holds(item)` tells whether the item a slot of
// the same tag names is the one that holds `p`.
template <typename Holds>
size_t ProbeWith(const std::vector<NameSlot>& slots, const SlotKey& p, Holds holds) {
  size_t mask = slots.size() - 1;
  uint32_t tag = TagOf(p);
  for (size_t i = HomeSlot(slots, p);; i = (i + 1) & mask) {
    const NameSlot& s = slots[i];
    if (s.Item < 0 || (s.Tag == tag && holds(static_cast<size_t>(s.Item)))) return i;
  }
}

// For an index of the names `items` hold.
size_t ProbeItems(const std::vector<NameSlot>& slots, const std::vector<DirItem>& items,
                  const SlotKey& p) {
  return ProbeWith(slots, p, [&](size_t item) { return IsPackedName(items[item].Entry.Name, p); });
}

size_t Probe(const DirTable& t, const SlotKey& p) {
  return ProbeItems(t.Slots, t.Items, p);
}

// For an index of the basis names `bases` holds, which no item holds yet.
size_t ProbeBases(const std::vector<NameSlot>& slots, const std::vector<PackedBasis>& bases,
                  const SlotKey& p) {
  return ProbeWith(slots, p,
                   [&](size_t item) { return bases[item].Lo == p.Lo && bases[item].Hi == p.Hi; });
}

void Fill(NameSlot& slot, const SlotKey& p, size_t item) {
  slot.Tag = TagOf(p);
  slot.Item = static_cast<int32_t>(item);
}

// An index at most three quarters full: its slots are 8 bytes, so the probes past the home
// slot that a fuller index makes mostly stay in the home slot's cache line.
size_t SlotCountFor(size_t n) {
  size_t slots = 16;
  while (3 * slots < 4 * n) slots <<= 1;
  return slots;
}

// Where names are claimed: a table's items and an index of the names they hold, the table's
// own or one of a part of them (ShardedNaming).
struct Claims {
  std::vector<NameSlot>& Slots;
  std::vector<DirItem>& Items;
};

Claims ClaimsOf(DirTable& t) {
  return Claims{t.Slots, t.Items};
}

size_t Probe(const Claims& c, const SlotKey& p) {
  return ProbeItems(c.Slots, c.Items, p);
}

bool TryClaim(const Claims& t, size_t item, const PackedName& name) {
  SlotKey key = KeyOf(name);
  size_t slot = Probe(t, key);
  if (t.Slots[slot].Item >= 0) return false;
  t.Items[item].Entry.Name.assign(name.Bytes, name.Len);
  Fill(t.Slots[slot], key, item);
  return true;
}

// Where the search for a free ~N goes on, for every family of tailed names (same cut base,
// extension and number of digits). Names are only ever claimed, so a number found taken stays
// taken: each family is scanned once in all, which keeps thousands of clashes linear.
struct TailHints {
  std::vector<int64_t> Next;  // by family
  std::vector<HintSlot> Slots;
};

// The slot of the hints that holds the family `p`, or the free slot where it belongs.
size_t ProbeHints(const std::vector<HintSlot>& slots, const SlotKey& p) {
  size_t mask = slots.size() - 1;
  for (size_t i = HomeSlot(slots, p);; i = (i + 1) & mask) {
    const HintSlot& s = slots[i];
    if (s.Family < 0 || (s.Lo == p.Lo && s.Hi == p.Hi)) return i;
  }
}

void ClearHints(TailHints& h) {
  h.Next.clear();
  h.Slots.assign(16, HintSlot{});
}

void GrowHints(TailHints& h) {
  std::vector<HintSlot> old = std::move(h.Slots);
  h.Slots.assign(old.size() * 2, HintSlot{});
  for (const HintSlot& s : old) {
    if (s.Family < 0) continue;
    h.Slots[ProbeHints(h.Slots, SlotKey{s.Lo, s.Hi})] = s;
  }
}

// The next number to try of the family `key` (a key no 8.3 name has), `first` for a new one.
int64_t& NextNumber(TailHints& h, const PackedName& family, int64_t first) {
  SlotKey key = KeyOf(family);
  HintSlot& slot = h.Slots[ProbeHints(h.Slots, key)];
  if (slot.Family >= 0) return h.Next[static_cast<size_t>(slot.Family)];
  h.Next.push_back(first);
  slot = HintSlot{key.Lo, key.Hi, static_cast<int32_t>(h.Next.size() - 1)};
  if (2 * h.Next.size() > h.Slots.size()) GrowHints(h);
  return h.Next.back();
}

// The family of `digits`-digit tails of a cut base: CUT.EXT and the digit count ("." is in no
// base, so no two families share a key).
PackedName FamilyKey(std::string_view cut, std::string_view ext, int digits) {
  PackedName key;
  Put(key, cut);
  Put(key, '.');
  Put(key, ext);
  Put(key, static_cast<char>('0' + digits));
  return key;
}

PackedName TailedName(std::string_view cut, int64_t n, std::string_view ext) {
  PackedName p;
  Put(p, cut);
  Put(p, '~');
  PutNumber(p, static_cast<uint64_t>(n));
  PutExt(p, ext);
  return p;
}

bool ClaimTail(const Claims& t, TailHints& hints, size_t item, const BasisParts& b) {
  std::string_view ext = View(b.Ext);
  int64_t first = 1;
  for (int digits = 1; digits <= kTailDigitsMax; ++digits, first *= 10) {
    std::string_view cut = View(b.Base).substr(0, kBaseMax - 1 - static_cast<size_t>(digits));
    int64_t& next = NextNumber(hints, FamilyKey(cut, ext, digits), first);
    for (; next < first * 10; ++next) {
      if (TryClaim(t, item, TailedName(cut, next, ext))) {
        ++next;
        return true;
      }
    }
  }
  return false;
}

// A hash of a host name that stays the same from run to run and host to host.
uint32_t StableHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

void PutHex(PackedName& p, uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int k = digits - 1; k >= 0; --k) Put(p, kDigits[(value >> (4 * k)) & 15]);
}

// When every numeric tail of a basis is taken, as VFAT does for heavy clashes: the first two
// characters of the base, four hex digits of a hash of the host name and ~1..~9, going on to
// the next hash value while all nine are taken. A prefix found full stays full (marked in the
// hints under a key no family has: "*" is no name byte).
bool ClaimHashed(const Claims& t, TailHints& hints, size_t item, const BasisParts& b) {
  std::string_view prefix = View(b.Base).substr(0, 2);
  std::string_view ext = View(b.Ext);
  PackedName fullKey;
  Put(fullKey, prefix);
  Put(fullKey, '.');
  Put(fullKey, ext);
  Put(fullKey, '*');
  int64_t& full = NextNumber(hints, fullKey, 0);
  uint32_t start = StableHash(t.Items[item].MediumName);
  for (uint32_t k = 0; full == 0 && k <= 0xFFFF; ++k) {
    PackedName base;
    Put(base, prefix);
    PutHex(base, start + k, 4);
    for (char digit = '1'; digit <= '9'; ++digit) {
      PackedName name = base;
      Put(name, '~');
      Put(name, digit);
      PutExt(name, ext);
      if (TryClaim(t, item, name)) return true;
    }
  }
  full = 1;
  return false;
}

// The last resort once the hashed names of a prefix are all taken: eight hex digits counted up
// for each extension. There are more of them than a table has items, so one is always free.
void ClaimCounted(const Claims& t, TailHints& hints, size_t item, const BasisParts& b) {
  std::string_view ext = View(b.Ext);
  PackedName key;
  Put(key, "*.");
  Put(key, ext);
  int64_t& next = NextNumber(hints, key, 0);
  for (;; ++next) {
    PackedName name;
    PutHex(name, static_cast<uint32_t>(next), 8);
    PutExt(name, ext);
    if (TryClaim(t, item, name)) break;
  }
  ++next;
}

// An entry still to be named with a tail: it needs one, or a host name bytewise before its
// own holds its basis.
struct TailedItem {
  uint32_t Item;  // below 2^31, as NameSlot::Item
  BasisParts Basis;
};

void SetName(DirItem& item, const SlotKey& key) {
  char bytes[kPackedMax];
  std::memcpy(bytes, &key.Lo, sizeof key.Lo);
  std::memcpy(bytes + 8, &key.Hi, sizeof key.Hi);
  item.Entry.Name.assign(bytes, strnlen(bytes, kPackedMax));
}

// The basis name of item `i` as the index holds it, or a key with Lo 0 (no name is empty)
// when it needs a tail, having gone to `tailed`.
SlotKey BasisKey(const DirTable& t, size_t i, std::vector<TailedItem>& tailed) {
  BasisParts b = BasisPartsOf(t.Items[i].MediumName);
  if (!b.NeedsTail) return KeyOf(NameOf(View(b.Base), View(b.Ext)));
  tailed.push_back(TailedItem{static_cast<uint32_t>(i), b});
  return SlotKey{0, 0};
}

// Item `i` claims its basis `key` (Lo 0: it needs a tail and is in `tailed` already), unless a
// host name bytewise before its own holds it; it takes it from a later one.
void ClaimBasis(DirTable& t, size_t i, const SlotKey& key, std::vector<TailedItem>& tailed) {
  if (key.Lo == 0) return;
  NameSlot& slot = t.Slots[Probe(t, key)];
  const NameText& host = t.Items[i].MediumName;
  if (slot.Item >= 0 && host >= t.Items[static_cast<size_t>(slot.Item)].MediumName) {
    tailed.push_back(TailedItem{static_cast<uint32_t>(i), BasisPartsOf(host)});
    return;
  }
  if (slot.Item >= 0) {
    size_t loser = static_cast<size_t>(slot.Item);
    t.Items[loser].Entry.Name.clear();
    tailed.push_back(
        TailedItem{static_cast<uint32_t>(loser), BasisPartsOf(t.Items[loser].MediumName)});
  }
  SetName(t.Items[i], key);
  Fill(slot, key, i);
}

// How many entries ahead the basis of an entry is made and its home slot fetched: the index of
// a large directory is far larger than a cache, and each look-up would otherwise wait for
// memory. The bases are made in the same pass, so the host names are read only once.
constexpr size_t kFetchAhead = 8;

// Every name that needs no tail claims its basis, the bytewise first host name winning among
// those of one basis, in one pass in the host's order; the rest go to `tailed`.
void ClaimBases(DirTable& t, std::vector<TailedItem>& tailed) {
  size_t n = t.Items.size();
  SlotKey ahead[kFetchAhead];
  for (size_t i = 0; i < n + kFetchAhead; ++i) {
    SlotKey& key = ahead[i % kFetchAhead];
    if (i >= kFetchAhead) ClaimBasis(t, i - kFetchAhead, key, tailed);
    if (i >= n) continue;
    key = BasisKey(t, i, tailed);
    if (key.Lo != 0) __builtin_prefetch(&t.Slots[HomeSlot(t.Slots, key)]);
  }
}

// The first 16 bytes of a host name as two big-endian numbers, zero-filled: they order as the
// bytes do, and no host name holds a 0 byte.
struct SortKey {
  uint64_t First = 0, Second = 0;
  uint32_t Tailed = 0;
};

uint64_t BigEndianWord(std::string_view s, size_t at) {
  uint64_t w = 0;
  for (size_t k = at; k < at + 8; ++k)
    w = (w << 8) | (k < s.size() ? static_cast<uint8_t>(s[k]) : 0u);
  return w;
}

// The tailed entries in the bytewise order of their host names.
void HostNameOrder(const std::vector<DirItem>& items, const std::vector<TailedItem>& tailed,
                   std::vector<SortKey>& keys) {
  keys.resize(tailed.size());
  for (uint32_t k = 0; k < keys.size(); ++k) {
    std::string_view host = items[tailed[k].Item].MediumName;
    keys[k] = SortKey{BigEndianWord(host, 0), BigEndianWord(host, 8), k};
  }
  std::sort(keys.begin(), keys.end(), [&items, &tailed](const SortKey& a, const SortKey& b) {
    if (a.First != b.First) return a.First < b.First;
    if (a.Second != b.Second) return a.Second < b.Second;
    return items[tailed[a.Tailed].Item].MediumName < items[tailed[b.Tailed].Item].MediumName;
  });
}

bool IsNameByte(unsigned char c) {
  return c >= 0x80 || (c != ' ' && !IsForbiddenAscii(c));
}

// Splits a DOS name at its first "." into a base cut to 8 and an extension cut to 3.
bool SplitDosName(std::string_view name, std::string_view& base, std::string_view& ext) {
  size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return false;
  for (char c : name) {
    if (c != '.' && !IsNameByte(static_cast<unsigned char>(c))) return false;
  }
  base = base.substr(0, kBaseMax);
  ext = ext.substr(0, kExtMax);
  return true;
}

}  // namespace

bool IsDeviceBase(std::string_view upperBase) {
  static constexpr std::string_view kDevices[] = {"CON", "LPT1", "LPT2", "LPT3", "COM1", "COM2"};
  if (upperBase.size() < 3 || upperBase.size() > 4) return false;
  for (std::string_view d : kDevices) {
    if (upperBase == d) return true;
  }
  return false;
}

ShortBasis MakeBasis(std::string_view hostName) {
  return BasisOf(BasisPartsOf(hostName));
}

FileEntry HostEntry(const struct stat& st, std::string_view hostName) {
  FileEntry e;
  if (S_ISDIR(st.st_mode)) e.Attr |= kAttrDirectory;
  if (S_ISREG(st.st_mode)) e.Attr |= kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) e.Attr |= kAttrReadOnly;
  if (!hostName.empty() && hostName[0] == '.') e.Attr |= kAttrHidden;
  e.Time = PackHostTime(st.st_mtim.tv_sec);
  e.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  return e;
}

namespace {

// The working storage of AssignShortNames, kept by each thread for the next table: a walk
// names many small directories, and allocating it afresh was much of their naming. What a
// large directory needed is let go afterwards.
struct NamingScratch {
  std::vector<TailedItem> Tailed;
  std::vector<SortKey> Order;
  TailHints Hints;
  std::vector<uint32_t> Left;
};

constexpr size_t kScratchKeptItems = 1024;

NamingScratch& ThreadScratch() {
  thread_local NamingScratch scratch;
  return scratch;
}

void TrimScratch(NamingScratch& s) {
  if (s.Tailed.capacity() > kScratchKeptItems || s.Hints.Slots.capacity() > kScratchKeptItems) {
    s = NamingScratch{};
  }
}

// Numeric tails for the items of `tailed` in the bytewise order of their host names; those
// whose tails are all taken go to `left`, by their place in `tailed`.
void ClaimNumericTails(const Claims& t, NamingScratch& s, const std::vector<TailedItem>& tailed,
                       std::vector<uint32_t>& left) {
  HostNameOrder(t.Items, tailed, s.Order);
  ClearHints(s.Hints);
  for (size_t k = 0; k < s.Order.size(); ++k) {
    // The names are given in the order of the host names, far apart in a large table.
    if (k + kFetchAhead < s.Order.size()) {
      __builtin_prefetch(&t.Items[tailed[s.Order[k + kFetchAhead].Tailed].Item].Entry.Name);
    }
    const TailedItem& item = tailed[s.Order[k].Tailed];
    if (!ClaimTail(t, s.Hints, item.Item, item.Basis)) left.push_back(s.Order[k].Tailed);
  }
}

// Only after every numeric tail is given, so that no name that had one changes.
void ClaimLastResorts(const Claims& t, TailHints& hints, const std::vector<TailedItem>& tailed,
                      const std::vector<uint32_t>& left) {
  for (uint32_t k : left) {
    const TailedItem& item = tailed[k];
    if (!ClaimHashed(t, hints, item.Item, item.Basis)) {
      ClaimCounted(t, hints, item.Item, item.Basis);
    }
  }
}

void ClaimTails(DirTable& t, NamingScratch& s) {
  s.Left.clear();
  ClaimNumericTails(ClaimsOf(t), s, s.Tailed, s.Left);
  ClaimLastResorts(ClaimsOf(t), s.Hints, s.Tailed, s.Left);
}

}  // namespace

void AssignShortNames(DirTable& t) {
  size_t slots = SlotCountFor(t.Items.size());
  if (t.Spares) t.Spares->TakeSlots(t.Slots, slots);
  t.Slots.assign(slots, NameSlot{});
  NamingScratch& s = ThreadScratch();
  s.Tailed.clear();
  ClaimBases(t, s.Tailed);
  if (!s.Tailed.empty()) ClaimTails(t, s);
  TrimScratch(s);
}

namespace {

// What the rounds of a sharded naming know of each item.
enum ShardState : uint8_t {
  kNeedsTail,  // its basis needs a tail whatever else is there
  kClaiming,   // it claims its basis in round 1
  kWon,        // it holds its basis
  kLost,       // a host name bytewise before its own holds its basis
  kLeftOver,   // round 2 found every numeric tail of it taken
};

// Hashes of the groups of tails, dealt out to the pieces of round 2 by the tails they hold.
constexpr size_t kTailGroups = 4096;

uint32_t MixedKey(const SlotKey& k) {
  uint64_t h =
      (k.Lo ^ (static_cast<uint64_t>(k.Hi) * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 32);
}

// The group of a basis for its tails: every name made from it begins with the first
// character of its base and ends with its extension.
uint32_t TailGroupHash(const BasisParts& b) {
  uint32_t h = 2166136261u;
  h = (h ^ static_cast<uint8_t>(b.Base.Bytes[0])) * 16777619u;
  for (size_t k = 0; k < b.Ext.Len; ++k) h = (h ^ static_cast<uint8_t>(b.Ext.Bytes[k])) * 16777619u;
  return h;
}

// The basis parts of a packed basis name (BASE or BASE.EXT: no base holds a dot).
BasisParts BasisOfName(const PackedBasis& packed) {
  char bytes[kPackedMax];
  std::memcpy(bytes, &packed.Lo, sizeof packed.Lo);
  std::memcpy(bytes + 8, &packed.Hi, sizeof packed.Hi);
  std::string_view name(bytes, strnlen(bytes, kPackedMax));
  size_t dot = std::min(name.find('.'), name.size());
  BasisParts b;
  b.Base.Len = static_cast<uint8_t>(std::min(dot, kBaseMax));
  std::memcpy(b.Base.Bytes, name.data(), b.Base.Len);
  if (dot < name.size()) {
    b.Ext.Len = static_cast<uint8_t>(std::min(name.size() - dot - 1, kExtMax));
    std::memcpy(b.Ext.Bytes, name.data() + dot + 1, b.Ext.Len);
  }
  return b;
}

// Deals the groups of tails out to the pieces, the largest first, each to the piece with the
// fewest tails so far, so that no piece waits on two large groups.
void DealTailGroups(ShardedNaming& n) {
  std::vector<size_t> tails(kTailGroups, 0);
  for (size_t i = 0; i < n.State.size(); ++i) {
    if (n.State[i] == kNeedsTail || n.State[i] == kLost) ++tails[n.TailGroup[i]];
  }
  std::vector<uint16_t> groups(kTailGroups);
  for (size_t g = 0; g < kTailGroups; ++g) groups[g] = static_cast<uint16_t>(g);
  std::sort(groups.begin(), groups.end(),
            [&tails](uint16_t a, uint16_t b) { return tails[a] > tails[b]; });
  std::vector<size_t> load(n.Pieces, 0);
  n.GroupPiece.assign(kTailGroups, 0);
  for (uint16_t g : groups) {
    size_t piece = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    n.GroupPiece[g] = static_cast<uint8_t>(piece);
    load[piece] += tails[g];
  }
}

bool HoldsTilde(const PackedBasis& packed) {
  char bytes[kPackedMax];
  std::memcpy(bytes, &packed.Lo, sizeof packed.Lo);
  std::memcpy(bytes + 8, &packed.Hi, sizeof packed.Hi);
  return std::memchr(bytes, '~', kPackedMax) != nullptr;
}

void MakeBases(const DirTable& t, ShardedNaming& n, size_t piece) {
  size_t count = t.Items.size();
  size_t first = count * piece / n.Pieces, last = count * (piece + 1) / n.Pieces;
  for (size_t i = first; i < last; ++i) {
    BasisParts b = BasisPartsOf(t.Items[i].MediumName);
    SlotKey key = KeyOf(NameOf(View(b.Base), View(b.Ext)));
    n.Bases[i] = PackedBasis{key.Lo, key.Hi};
    n.State[i] = b.NeedsTail ? kNeedsTail : kClaiming;
    n.BasisShard[i] = static_cast<uint8_t>(MixedKey(key) % n.Pieces);
    n.TailGroup[i] = static_cast<uint16_t>(TailGroupHash(b) % kTailGroups);
  }
}

// The bytewise first host name of each basis in the shard holds it.
void ClaimShardBases(DirTable& t, ShardedNaming& n, size_t shard) {
  std::vector<uint32_t> mine;
  for (size_t i = 0; i < n.State.size(); ++i) {
    // Only the shard's own items: the others' states are their pieces' to change meanwhile.
    if (n.BasisShard[i] == shard && n.State[i] == kClaiming)
      mine.push_back(static_cast<uint32_t>(i));
  }
  std::vector<NameSlot> slots(SlotCountFor(mine.size()));
  for (size_t k = 0; k < mine.size(); ++k) {
    if (k + kFetchAhead < mine.size()) {
      const PackedBasis& ahead = n.Bases[mine[k + kFetchAhead]];
      __builtin_prefetch(&slots[HomeSlot(slots, SlotKey{ahead.Lo, ahead.Hi})]);
    }
    uint32_t i = mine[k];
    SlotKey key{n.Bases[i].Lo, n.Bases[i].Hi};
    NameSlot& slot = slots[ProbeBases(slots, n.Bases, key)];
    if (slot.Item < 0) {
      Fill(slot, key, i);
      continue;
    }
    size_t holder = static_cast<size_t>(slot.Item);
    if (t.Items[i].MediumName >= t.Items[holder].MediumName) {
      n.State[i] = kLost;
      continue;
    }
    n.State[holder] = kLost;
    slot.Item = static_cast<int32_t>(i);
  }
  // In the order of the items, whose names are far apart in memory.
  for (uint32_t i : mine) {
    if (n.State[i] == kLost) continue;
    n.State[i] = kWon;
    SetName(t.Items[i], SlotKey{n.Bases[i].Lo, n.Bases[i].Hi});
  }
}

// The numeric tails of the shard's group of bases, against the bases its group holds that a
// tail could equal (those with a "~").
void ClaimShardTails(DirTable& t, ShardedNaming& n, size_t shard) {
  std::vector<TailedItem> tailed;
  std::vector<uint32_t> holders;
  for (size_t i = 0; i < n.State.size(); ++i) {
    if (n.GroupPiece[n.TailGroup[i]] != shard) continue;
    uint8_t state = n.State[i];
    if (state == kNeedsTail || state == kLost) {
      tailed.push_back(TailedItem{static_cast<uint32_t>(i), BasisOfName(n.Bases[i])});
    } else if (state == kWon && HoldsTilde(n.Bases[i])) {
      holders.push_back(static_cast<uint32_t>(i));
    }
  }
  if (tailed.empty()) return;
  std::vector<NameSlot> slots(SlotCountFor(tailed.size() + holders.size()));
  for (uint32_t i : holders) {
    SlotKey key{n.Bases[i].Lo, n.Bases[i].Hi};
    Fill(slots[ProbeItems(slots, t.Items, key)], key, i);
  }
  NamingScratch scratch;
  std::vector<uint32_t> left;
  ClaimNumericTails(Claims{slots, t.Items}, scratch, tailed, left);
  for (uint32_t k : left) n.Left[shard].push_back(static_cast<uint32_t>(tailed[k].Item));
}

// The names every item but those left over holds, in the table's index.
void IndexAllBut(DirTable& t, const ShardedNaming& n) {
  t.Slots.assign(SlotCountFor(t.Items.size()), NameSlot{});
  for (size_t i = 0; i < t.Items.size(); ++i) {
    PackedName name;
    if (n.State[i] == kLeftOver || !Pack(t.Items[i].Entry.Name, name)) continue;
    SlotKey key = KeyOf(name);
    Fill(t.Slots[Probe(t, key)], key, i);
  }
}

void NameLeftOvers(DirTable& t, ShardedNaming& n) {
  std::vector<TailedItem> tailed;
  for (const std::vector<uint32_t>& left : n.Left) {
    for (uint32_t i : left) {
      n.State[i] = kLeftOver;
      tailed.push_back(TailedItem{i, BasisPartsOf(t.Items[i].MediumName)});
    }
  }
  IndexAllBut(t, n);
  NamingScratch scratch;
  HostNameOrder(t.Items, tailed, scratch.Order);
  std::vector<uint32_t> order;
  for (const SortKey& key : scratch.Order) order.push_back(key.Tailed);
  ClearHints(scratch.Hints);
  ClaimLastResorts(ClaimsOf(t), scratch.Hints, tailed, order);
}

}  // namespace

void BeginShardedNaming(DirTable& t, ShardedNaming& n, size_t pieces) {
  size_t count = t.Items.size();
  t.Slots.clear();
  n.Pieces = std::clamp<size_t>(pieces, 1, kShardedNamingPiecesMax);
  n.Bases.resize(count);
  n.BasisShard.resize(count);
  n.TailGroup.resize(count);
  n.State.resize(count);
  n.Left.assign(n.Pieces, {});
}

size_t StartShardedRound(const DirTable& /*t*/, ShardedNaming& n, size_t round) {
  if (n.State.empty() || round >= kShardedNamingRounds) return 0;
  if (round == 2) DealTailGroups(n);
  if (round < 3) return n.Pieces;
  for (const std::vector<uint32_t>& left : n.Left) {
    if (!left.empty()) return 1;
  }
  return 0;
}

void NameShard(DirTable& t, ShardedNaming& n, size_t round, size_t piece) {
  if (round == 0) {
    MakeBases(t, n, piece);
  } else if (round == 1) {
    ClaimShardBases(t, n, piece);
  } else if (round == 2) {
    ClaimShardTails(t, n, piece);
  } else {
    NameLeftOvers(t, n);
  }
}

void IndexShortNames(DirTable& t) {
  t.Slots.assign(SlotCountFor(t.Items.size()), NameSlot{});
  for (size_t i = 0; i < t.Items.size(); ++i) {
    PackedName name;
    if (!Pack(t.Items[i].Entry.Name, name)) continue;
    SlotKey key = KeyOf(name);
    NameSlot& slot = t.Slots[Probe(t, key)];
    if (slot.Item < 0) Fill(slot, key, i);
  }
}

const DirItem* FindShortName(const DirTable& table, std::string_view upperName) {
  PackedName name;
  if (table.Slots.empty() || !Pack(upperName, name)) return nullptr;
  int32_t v = table.Slots[Probe(table, KeyOf(name))].Item;
  return v < 0 ? nullptr : &table.Items[static_cast<size_t>(v)];
}

std::string DosLabel(std::string_view hostText) {
  std::string label;
  bool lossy = false;
  for (size_t i = 0; i < hostText.size() && label.size() < kLabelMax;) {
    char c = DosByte(NextChar(hostText, i), lossy);
    label += c == '.' ? '_' : c;
  }
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

uint8_t UpperCp437(uint8_t c) {
  static const std::vector<uint8_t> kUpper = [] {
    std::vector<uint8_t> up(256);
    for (int b = 0; b < 256; ++b) {
      char32_t u = UpperLetter(b < 0x80 ? static_cast<char32_t>(b)
                                        : Cp437ToUnicode(static_cast<uint8_t>(b)));
      int mapped = u < 0x80 ? static_cast<int>(u) : UnicodeToCp437(u);
      bool sameKind = (b < 0x80) == (mapped >= 0 && mapped < 0x80);
      up[b] = static_cast<uint8_t>(sameKind && mapped >= 0 ? mapped : b);
    }
    return up;
  }();
  return kUpper[c];
}

std::string CanonicalDosName(std::string_view name) {
  std::string_view base, ext;
  if (!SplitDosName(name, base, ext)) return "";
  std::string out;
  for (char c : base) out += static_cast<char>(UpperCp437(static_cast<uint8_t>(c)));
  if (ext.empty()) return out;
  out += '.';
  for (char c : ext) out += static_cast<char>(UpperCp437(static_cast<uint8_t>(c)));
  return out;
}

std::string HostNameForNew(std::string_view dosName) {
  std::string_view base, ext;
  if (!SplitDosName(dosName, base, ext)) return "";
  std::string host;
  for (char c : base) AppendUtf8(host, Cp437ToUnicode(static_cast<uint8_t>(c)));
  if (!ext.empty()) host += '.';
  for (char c : ext) AppendUtf8(host, Cp437ToUnicode(static_cast<uint8_t>(c)));
  ShortBasis b = MakeBasis(host);
  if (b.NeedsTail || Unpacked(NameOf(b.Base, b.Ext)) != CanonicalDosName(dosName)) return "";
  return host;
}

}  // namespace dos
