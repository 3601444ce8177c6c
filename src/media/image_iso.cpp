// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_iso.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/host_time.h"
#include "base/short_names.h"
#include "base/utf8.h"
#include "media/block_cache.h"
#include "media/little_endian.h"
#include "media/sector_source.h"

namespace dos {

namespace {

constexpr uint32_t kBlockBytes = 2048;
constexpr uint64_t kPrimaryBlock = 16;  // the primary volume descriptor: the system area before it
constexpr uint8_t kPrimaryType = 1;
constexpr uint8_t kSupplementaryType = 2;
constexpr uint8_t kTerminatorType = 255;
constexpr uint64_t kDescriptorLimit = 64;  // descriptors looked at before giving up on a terminator
constexpr size_t kEscapesAt = 88;          // a supplementary descriptor's character set
constexpr size_t kVolumeIdAt = 40;
constexpr size_t kVolumeIdBytes = 32;
constexpr size_t kSpaceSizeAt = 80;  // both-endian numbers: the little-endian half first
constexpr size_t kBlockSizeAt = 128;
constexpr size_t kRootRecordAt = 156;
constexpr size_t kRecordFixedBytes = 33;  // a directory record before its name
constexpr uint8_t kFlagHidden = 0x01;     // the "existence" bit: not shown to users
constexpr uint8_t kFlagDirectory = 0x02;
constexpr uint8_t kFlagAssociated = 0x04;  // a companion file (a resource fork), not listed
constexpr uint8_t kFlagMoreExtents = 0x80;
// The image's blocks kept for its listings: a directory's records are read by the blocks of its
// extent, which a directory of a few entries shares with its neighbours.
constexpr size_t kCacheBlockBytes = 4096;
constexpr size_t kCacheBytes = size_t{4} << 20;

}  // namespace

// Where a directory's twin in the Joliet tree keeps its records.
struct JolietDir {
  uint32_t Extent = 0;
  uint32_t Length = 0;
};

struct IsoVolume {
  SectorSource* Source = nullptr;  // the image drive's own, which outlives the volume
  uint64_t ImageBlocks = 0;        // whole blocks the image file holds
  int64_t TotalBytes = 0;
  std::string VolumeId;
  ImageItem Root;
  BlockCache Cache;
  // Set when the volume has a Joliet tree whose names are taken: its twin of each primary
  // directory listed so far (and of their sub-directories), by the primary one's extent.
  bool Joliet = false;
  std::mutex JolietLock;
  std::unordered_map<uint64_t, JolietDir> JolietDirs;
};

void IsoVolumeCloser::operator()(IsoVolume* volume) const {
  delete volume;
}

namespace {

// One directory record as stored.
struct IsoRecord {
  uint32_t Extent = 0;
  uint32_t Size = 0;
  uint8_t Time[7] = {};
  uint8_t Flags = 0;
  std::string Name;
  std::string RockName;  // the Rock Ridge name (NM), "" for none
};

// The Rock Ridge name among the System Use entries of a record, which follow its name (and a
// byte of padding after a name of even length): the data of its NM entries, one after the
// other while each says that the next goes on with it. Entries moved to a continuation area
// are not followed.
std::string RockRidgeName(const uint8_t* r) {
  size_t len = r[0], nameLen = r[32];
  size_t off = kRecordFixedBytes + nameLen + (nameLen % 2 == 0 ? 1 : 0);
  std::string name;
  while (off + 4 <= len) {
    const uint8_t* e = r + off;
    size_t entryLen = e[2];
    if (entryLen < 4 || off + entryLen > len) break;
    bool nm = e[0] == 'N' && e[1] == 'M' && entryLen >= 5;
    // Flags 02h and 04h name "." and ".." rather than giving a name.
    if (nm && (e[4] & 0x06) == 0) {
      name.append(reinterpret_cast<const char*>(e + 5), entryLen - 5);
      if (!(e[4] & 0x01)) break;
    }
    off += entryLen;
  }
  return name;
}

IsoRecord RecordAt(const uint8_t* r) {
  IsoRecord rec;
  rec.Extent = Le32(r + 2);
  rec.Size = Le32(r + 10);
  std::memcpy(rec.Time, r + 18, sizeof rec.Time);
  rec.Flags = r[25];
  rec.Name.assign(reinterpret_cast<const char*>(r + kRecordFixedBytes), r[32]);
  rec.RockName = RockRidgeName(r);
  return rec;
}

// Days from 1970-01-01 to the first day of month `month` (from 0) of `year`, in the proleptic
// Gregorian calendar; a month out of its range carries over into the years.
int64_t DaysToMonth(int64_t year, int64_t month) {
  int64_t carry = month >= 0 ? month / 12 : -((-month - 1) / 12) - 1;
  year += carry;
  month -= carry * 12;
  int64_t y = month < 2 ? year - 1 : year;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (month < 2 ? month + 10 : month - 2) + 2) / 5;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The recording time in the local zone: years since 1900, month, day, hour, minute, second,
// and the zone it was recorded in as a signed count of quarter hours east of Greenwich.
// 1980-01-01 when the record holds none (all zero) or one before it. Fields out of their
// ranges, as a damaged record holds, carry over into the next; worked out here rather than by
// the C library, whose conversions take one lock for every thread.
uint32_t LocalRecordingTime(const uint8_t (&stored)[7]) {
  int64_t days = DaysToMonth(1900 + int64_t{stored[0]}, int64_t{stored[1]} - 1) + stored[2] - 1;
  int64_t seconds = days * 86400 + stored[3] * 3600 + stored[4] * 60 + stored[5] -
                    static_cast<int8_t>(stored[6]) * 15 * 60;
  return PackHostTime(static_cast<time_t>(seconds));
}

// The records of one block, up to `limit` bytes; a record that does not fit ends the block.
void ReadBlockRecords(const uint8_t* block, size_t limit, std::vector<IsoRecord>& out) {
  size_t off = 0;
  while (off + kRecordFixedBytes < limit) {
    size_t len = block[off];
    if (len == 0) return;  // the rest of the block is padding
    if (len <= kRecordFixedBytes || off + len > limit) return;
    if (kRecordFixedBytes + block[off + 32] <= len) out.push_back(RecordAt(block + off));
    off += len;
  }
}

bool IsDotRecord(const IsoRecord& r) {
  return r.Name.size() == 1 && (r.Name[0] == '\0' || r.Name[0] == '\1');
}

// The stored name without its ";N" version and the "." of a name without an extension.
std::string PlainName(const std::string& stored) {
  std::string name = stored.substr(0, stored.find(';'));
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

ImageItem ItemOf(const IsoRecord& r) {
  ImageItem item;
  bool dir = r.Flags & kFlagDirectory;
  item.Entry.Attr = dir ? kAttrDirectory : kAttrReadOnly;
  if (r.Flags & kFlagHidden) item.Entry.Attr |= kAttrHidden;
  item.Entry.Time = LocalRecordingTime(r.Time);
  item.Entry.Size = dir ? 0 : r.Size;
  item.Start = item.Place = r.Extent;
  item.Length = dir ? r.Size : 0;
  item.LongName = r.RockName;
  return item;
}

// Items with their plain names (in `names`) in stored order: a file stored in several
// extents is one item of their summed size; a name met again is left out, so each item
// keeps a name of its own.
void CollectItems(const std::vector<IsoRecord>& records, std::vector<std::string>& names,
                  std::vector<ImageItem>& items) {
  std::set<std::string> seen;
  bool continues = false;
  for (const IsoRecord& r : records) {
    std::string name = PlainName(r.Name);
    bool more = continues;
    continues = (r.Flags & kFlagMoreExtents) && !(r.Flags & kFlagDirectory);
    if (more && !names.empty() && name == names.back()) {
      items.back().Entry.Size += r.Size;
      continue;
    }
    if (IsDotRecord(r) || (r.Flags & kFlagAssociated) || name.empty()) continue;
    if (!seen.insert(name).second) continue;
    names.push_back(name);
    items.push_back(ItemOf(r));
  }
}

// 8.3 names as host names get them; a name that fits keeps it.
void AssignIsoNames(std::vector<std::string>& names, std::vector<ImageItem>& items, ImageDir& out) {
  DirTable table;
  table.Items.reserve(names.size());
  for (const std::string& name : names) table.Items.push_back(DirItem{name, {}});
  AssignShortNames(table);
  out.Items.reserve(items.size());
  size_t i = 0;
  for (const DirItem& named : table.Items) {
    while (i < names.size() && names[i] != named.MediumName) ++i;
    if (i == names.size()) break;
    items[i].Entry.Name = named.Entry.Name;
    items[i].Stored = std::move(names[i]);
    out.Items.push_back(std::move(items[i]));
    ++i;  // names are unique: the next named item comes later
  }
}

// One whole block of the image; false when it cannot be read to its end.
bool ReadBlock(const IsoVolume& v, uint64_t block, uint8_t (&out)[kBlockBytes]) {
  return v.Source->ReadAt(block * kBlockBytes, out, kBlockBytes) == kBlockBytes;
}

// The records of a directory's extent, read at once through the volume's cache.
bool ReadDirRecords(IsoVolume& v, const ImageItem& dir, std::vector<IsoRecord>& records) {
  uint64_t blocks = (static_cast<uint64_t>(dir.Length) + kBlockBytes - 1) / kBlockBytes;
  if (blocks == 0 || dir.Start + blocks > v.ImageBlocks) return false;
  std::vector<uint8_t> extent(blocks * kBlockBytes);
  if (!ReadDirRecords(v.Cache, dir.Start * kBlockBytes, extent.data(), extent.size())) {
    return false;
  }
  for (uint64_t b = 0; b < blocks; ++b) {
    size_t limit = std::min<uint64_t>(kBlockBytes, dir.Length - b * kBlockBytes);
    ReadBlockRecords(&extent[b * kBlockBytes], limit, records);
  }
  return true;
}

// The volume identifier as stored: up to 32 characters, padded with blanks.
std::string VolumeIdOf(const uint8_t* pvd) {
  const char* id = reinterpret_cast<const char*>(pvd + kVolumeIdAt);
  std::string text(id, strnlen(id, kVolumeIdBytes));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool IsPrimaryDescriptor(const uint8_t* block) {
  return block[0] == kPrimaryType && std::memcmp(block + 1, "CD001", 5) == 0;
}

// A supplementary descriptor of Joliet: UCS-2 names, at one of its three levels.
bool IsJolietDescriptor(const uint8_t* block) {
  if (block[0] != kSupplementaryType || std::memcmp(block + 1, "CD001", 5) != 0) return false;
  const uint8_t* esc = block + kEscapesAt;
  return esc[0] == '%' && esc[1] == '/' && (esc[2] == '@' || esc[2] == 'C' || esc[2] == 'E') &&
         Le16(block + kBlockSizeAt) == kBlockBytes;
}

// The root record of the Joliet tree among the volume descriptors after the primary one;
// false when there is none.
bool FindJolietRoot(const IsoVolume& v, JolietDir& root) {
  uint8_t block[kBlockBytes];
  for (uint64_t b = kPrimaryBlock + 1; b < kPrimaryBlock + kDescriptorLimit; ++b) {
    if (!ReadBlock(v, b, block) || block[0] == kTerminatorType) return false;
    if (IsJolietDescriptor(block)) {
      root.Extent = Le32(block + kRootRecordAt + 2);
      root.Length = Le32(block + kRootRecordAt + 10);
      return true;
    }
  }
  return false;
}

// A Joliet name, big-endian UCS-2, as UTF-8.
std::string JolietName(const std::string& stored) {
  std::u16string units(stored.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(stored[2 * i]) << 8 |
                                     static_cast<uint8_t>(stored[2 * i + 1]));
  }
  return Utf8FromUtf16(units.data(), units.size(), '_');
}

// One entry of a Joliet directory, as much of it as pairs it with its primary twin.
struct JolietEntry {
  std::string Name;
  bool Dir = false;
  uint32_t Extent = 0;
  uint32_t Length = 0;  // a directory's records
  int64_t Size = 0;     // a file's bytes, in all its extents
  uint32_t Time = 0;    // a directory's, as its primary twin's is worked out
};

// The entries of a Joliet directory's records: a file stored in several extents once.
std::vector<JolietEntry> JolietEntries(const std::vector<IsoRecord>& records) {
  std::vector<JolietEntry> out;
  out.reserve(records.size());
  bool continues = false;
  for (const IsoRecord& r : records) {
    bool more = continues;
    continues = (r.Flags & kFlagMoreExtents) && !(r.Flags & kFlagDirectory);
    if (more && !out.empty()) {
      out.back().Size += r.Size;
      continue;
    }
    if (IsDotRecord(r) || (r.Flags & kFlagAssociated)) continue;
    JolietEntry e;
    e.Name = PlainName(JolietName(r.Name));
    if (e.Name.empty()) continue;
    e.Dir = r.Flags & kFlagDirectory;
    e.Extent = r.Extent;
    e.Length = r.Size;
    if (e.Dir) {
      e.Time = LocalRecordingTime(r.Time);
    } else {
      e.Size = r.Size;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// What a Joliet entry and its primary twin share: a file its data (extent and size); a
// directory, whose records the two trees keep apart, its time.
struct TwinKey {
  bool Dir = false;
  uint64_t Extent = 0;
  int64_t Size = 0;
  uint32_t Time = 0;
  bool operator<(const TwinKey& o) const {
    return std::tie(Dir, Extent, Size, Time) < std::tie(o.Dir, o.Extent, o.Size, o.Time);
  }
  bool operator==(const TwinKey& o) const { return !(*this < o) && !(o < *this); }
};

TwinKey KeyOf(const ImageItem& item) {
  if (item.Entry.Attr & kAttrDirectory) return {true, 0, 0, item.Entry.Time};
  return {false, item.Start, item.Entry.Size, 0};
}

TwinKey KeyOf(const JolietEntry& e) {
  return e.Dir ? TwinKey{true, 0, 0, e.Time} : TwinKey{false, e.Extent, e.Size, 0};
}

// How far a Joliet name agrees with a primary one, as a mastering program reduces it: each
// byte upper-cased, one outside A-Z, 0-9 and "." as "_", counted from the start.
size_t Likeness(const std::string& primary, const std::string& joliet) {
  size_t n = 0;
  while (n < primary.size() && n < joliet.size()) {
    unsigned char c = static_cast<unsigned char>(joliet[n]);
    char reduced = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A')
                   : (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                       ? static_cast<char>(c)
                       : '_';
    if (reduced != primary[n]) break;
    ++n;
  }
  return n + (n == primary.size() && n == joliet.size() ? 1 : 0);
}

// The entries of one key on both sides, by their places in their listings.
struct TwinGroup {
  std::vector<size_t> Primary, Joliet;
};

// The file records of one directory level as data extents and sizes, and how many
// sub-directories it has: what tells two twins of one time apart.
std::vector<uint64_t> ContentOf(IsoVolume& v, uint64_t extent, uint32_t length) {
  ImageItem dir;
  dir.Start = extent;
  dir.Length = length;
  std::vector<IsoRecord> records;
  std::vector<uint64_t> content;
  if (!ReadDirRecords(v, dir, records)) return content;
  uint64_t dirs = 0;
  for (const IsoRecord& r : records) {
    if (IsDotRecord(r)) continue;
    if (r.Flags & kFlagDirectory) {
      ++dirs;
    } else {
      content.push_back(uint64_t{r.Extent} << 32 | r.Size);
    }
  }
  std::sort(content.begin(), content.end());
  content.push_back(dirs);
  return content;
}

// The one place among `from` with the highest score above 0; SIZE_MAX when none or several.
template <typename Score>
size_t OnlyBest(const std::vector<size_t>& from, Score score) {
  size_t top = 0, at = SIZE_MAX, count = 0;
  for (size_t i : from) {
    size_t s = score(i);
    if (s > top) {
      top = s;
      at = i;
      count = 1;
    } else if (s == top && s > 0) {
      ++count;
    }
  }
  return count == 1 ? at : SIZE_MAX;
}

// Pairs each primary entry of a group with the Joliet one whose name is most like its own, when
// each is the other's only best; for directories still unpaired, the one of the same content.
// `pairs` gets (primary, Joliet) places.
void PairGroup(IsoVolume& v, const std::vector<ImageItem>& items,
               const std::vector<std::string>& names, const std::vector<JolietEntry>& joliet,
               const TwinGroup& g, std::vector<std::pair<size_t, size_t>>& pairs) {
  if (g.Primary.size() == 1 && g.Joliet.size() == 1) {
    pairs.emplace_back(g.Primary[0], g.Joliet[0]);
    return;
  }
  std::set<size_t> pairedP, pairedJ;
  for (size_t p : g.Primary) {
    size_t j = OnlyBest(g.Joliet, [&](size_t k) { return Likeness(names[p], joliet[k].Name); });
    if (j == SIZE_MAX) continue;
    size_t back = OnlyBest(g.Primary, [&](size_t k) { return Likeness(names[k], joliet[j].Name); });
    if (back != p) continue;
    pairs.emplace_back(p, j);
    pairedP.insert(p);
    pairedJ.insert(j);
  }
  if (!(items[g.Primary[0]].Entry.Attr & kAttrDirectory)) return;
  std::map<std::vector<uint64_t>, std::vector<size_t>> byContentP, byContentJ;
  for (size_t p : g.Primary) {
    if (!pairedP.count(p)) byContentP[ContentOf(v, items[p].Start, items[p].Length)].push_back(p);
  }
  for (size_t j : g.Joliet) {
    if (!pairedJ.count(j)) {
      byContentJ[ContentOf(v, joliet[j].Extent, joliet[j].Length)].push_back(j);
    }
  }
  for (const auto& [content, ps] : byContentP) {
    auto js = byContentJ.find(content);
    if (ps.size() == 1 && js != byContentJ.end() && js->second.size() == 1) {
      pairs.emplace_back(ps[0], js->second[0]);
    }
  }
}

// One entry of either side, sorted by key so that each key's entries lie together.
struct TwinMember {
  TwinKey Key;
  bool Joliet = false;
  size_t Place = 0;
  bool operator<(const TwinMember& o) const {
    return std::tie(Key, Joliet, Place) < std::tie(o.Key, o.Joliet, o.Place);
  }
};

// (primary, Joliet) places of the twins that can be told.
std::vector<std::pair<size_t, size_t>> FindTwins(IsoVolume& v, const std::vector<ImageItem>& items,
                                                 const std::vector<std::string>& names,
                                                 const std::vector<JolietEntry>& joliet) {
  std::vector<TwinMember> members;
  members.reserve(items.size() + joliet.size());
  for (size_t i = 0; i < items.size(); ++i) members.push_back({KeyOf(items[i]), false, i});
  for (size_t i = 0; i < joliet.size(); ++i) members.push_back({KeyOf(joliet[i]), true, i});
  std::sort(members.begin(), members.end());
  std::vector<std::pair<size_t, size_t>> pairs;
  TwinGroup group;
  for (size_t at = 0; at < members.size();) {
    size_t end = at;
    group.Primary.clear();
    group.Joliet.clear();
    for (; end < members.size() && members[end].Key == members[at].Key; ++end) {
      (members[end].Joliet ? group.Joliet : group.Primary).push_back(members[end].Place);
    }
    if (!group.Primary.empty() && !group.Joliet.empty()) {
      PairGroup(v, items, names, joliet, group, pairs);
    }
    at = end;
  }
  return pairs;
}

// Gives the entries of the primary directory `dir` the names of their Joliet twins as their
// long names, and keeps where the twins of its sub-directories lie. An entry whose twin cannot
// be told from another's keeps no long name rather than a wrong one.
void AddJolietNames(IsoVolume& v, const ImageItem& dir, const std::vector<std::string>& names,
                    std::vector<ImageItem>& items) {
  JolietDir twin;
  {
    std::lock_guard<std::mutex> hold(v.JolietLock);
    auto found = v.JolietDirs.find(dir.Start);
    if (found == v.JolietDirs.end()) return;
    twin = found->second;
  }
  ImageItem jdir;
  jdir.Start = twin.Extent;
  jdir.Length = twin.Length;
  std::vector<IsoRecord> records;
  if (!ReadDirRecords(v, jdir, records)) return;
  std::vector<JolietEntry> joliet = JolietEntries(records);
  std::vector<std::pair<size_t, size_t>> pairs = FindTwins(v, items, names, joliet);
  std::lock_guard<std::mutex> hold(v.JolietLock);
  for (const auto& [p, j] : pairs) {
    if (items[p].LongName.empty()) items[p].LongName = std::move(joliet[j].Name);
    if (joliet[j].Dir) v.JolietDirs[items[p].Start] = JolietDir{joliet[j].Extent, joliet[j].Length};
  }
}

// Whether the volume's names are Rock Ridge ones: some record of the root has one. Those keep
// a POSIX name whole, where Joliet cuts names at 64 characters, so they are taken first.
bool HasRockRidgeNames(IsoVolume& v) {
  std::vector<IsoRecord> records;
  if (!ReadDirRecords(v, v.Root, records)) return false;
  for (const IsoRecord& r : records) {
    if (!r.RockName.empty()) return true;
  }
  return false;
}

}  // namespace

IsoVolumePtr OpenIsoVolume(SectorSource& source) {
  int64_t size = source.Size();
  if (size < static_cast<int64_t>((kPrimaryBlock + 1) * kBlockBytes)) return nullptr;
  IsoVolumePtr v(new IsoVolume);
  v->Source = &source;
  uint8_t pvd[kBlockBytes];
  if (!ReadBlock(*v, kPrimaryBlock, pvd) || !IsPrimaryDescriptor(pvd)) return nullptr;
  if (Le16(pvd + kBlockSizeAt) != kBlockBytes) return nullptr;
  v->ImageBlocks = static_cast<uint64_t>(size) / kBlockBytes;
  InitBlockCache(v->Cache, source, static_cast<uint64_t>(size), kCacheBlockBytes, kCacheBytes);
  v->TotalBytes = static_cast<int64_t>(Le32(pvd + kSpaceSizeAt)) * kBlockBytes;
  v->VolumeId = VolumeIdOf(pvd);
  uint8_t root[kRecordFixedBytes];
  std::memcpy(root, pvd + kRootRecordAt, sizeof root);
  // The root's name (a single 00h) and its System Use entries are not needed: the copy holds
  // the fixed part alone, whatever length the descriptor gives the record.
  root[0] = sizeof root;
  root[32] = 0;
  v->Root = ItemOf(RecordAt(root));
  v->Root.Entry.Attr = kAttrDirectory;
  v->Root.Length = Le32(root + 10);
  JolietDir jolietRoot;
  if (FindJolietRoot(*v, jolietRoot) && !HasRockRidgeNames(*v)) {
    v->Joliet = true;
    v->JolietDirs[v->Root.Start] = jolietRoot;
  }
  return v;
}

ImageItem IsoRoot(const IsoVolume& volume) {
  return volume.Root;
}

void ListIsoDir(IsoVolume& volume, const ImageItem& dir, ImageDir& out) {
  out = ImageDir();
  out.Self = dir.Entry;
  std::vector<IsoRecord> records;
  if (!ReadDirRecords(volume, dir, records)) {
    out.Readable = false;
    return;
  }
  std::vector<std::string> names;
  std::vector<ImageItem> items;
  CollectItems(records, names, items);
  if (volume.Joliet) AddJolietNames(volume, dir, names, items);
  AssignIsoNames(names, items, out);
}

std::string IsoVolumeId(const IsoVolume& volume) {
  return volume.VolumeId;
}

int64_t IsoTotalBytes(const IsoVolume& volume) {
  return volume.TotalBytes;
}

}  // namespace dos
