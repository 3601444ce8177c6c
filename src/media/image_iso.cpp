// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_iso.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>

#include "base/host_time.h"
#include "base/short_names.h"
#include "media/block_cache.h"
#include "media/little_endian.h"
#include "media/sector_source.h"

namespace dos {

namespace {

constexpr uint32_t kBlockBytes = 2048;
constexpr uint64_t kPrimaryBlock = 16;  // the primary volume descriptor: the system area before it
constexpr uint8_t kPrimaryType = 1;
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

struct IsoVolume {
  SectorSource* Source = nullptr;  // the image drive's own, which outlives the volume
  uint64_t ImageBlocks = 0;        // whole blocks the image file holds
  int64_t TotalBytes = 0;
  std::string VolumeId;
  ImageItem Root;
  BlockCache Cache;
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
  root[32] = 0;  // the root's name, a single 00h, is not needed
  v->Root = ItemOf(RecordAt(root));
  v->Root.Entry.Attr = kAttrDirectory;
  v->Root.Length = Le32(root + 10);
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
  AssignIsoNames(names, items, out);
}

std::string IsoVolumeId(const IsoVolume& volume) {
  return volume.VolumeId;
}

int64_t IsoTotalBytes(const IsoVolume& volume) {
  return volume.TotalBytes;
}

}  // namespace dos
