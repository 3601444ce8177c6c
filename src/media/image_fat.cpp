// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_fat.h"

#include <tsk/libtsk.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <vector>

#include "base/short_names.h"
#include "base/utf8.h"
#include "media/block_cache.h"
#include "media/little_endian.h"
#include "media/sector_source.h"
#include "media/tsk_volumes.h"

namespace dos {

namespace {

// Every directory entry has an address of its own, as The Sleuth Kit numbers them: 2 is the
// root directory, and from 3 on the entries of the data area count up sector by sector from
// its first sector.
constexpr uint64_t kRootAddress = 2;
constexpr uint64_t kFirstEntryAddress = 3;
constexpr uint32_t kEntryBytes = 32;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeletedEntry = 0xE5;
constexpr uint8_t kKanjiE5 = 0x05;  // a stored name whose first byte is E5h keeps 05h there
constexpr uint32_t kBootBytes = 512;
constexpr uint64_t kFat32BackupBootSector = 6;
constexpr size_t kFatChunkBytes = 3 * 21845;  // whole FAT12 entry pairs, about 64 KiB
// The image's blocks kept for its listings: the FAT sectors past those the volume keeps
// itself (FatBlocks), and the directories' own clusters of an image the cache holds whole.
constexpr size_t kCacheBlockBytes = 4096;
constexpr size_t kCacheBytes = size_t{2} << 20;
// The FAT a volume keeps in blocks of its own, at most its first 2 MiB (the whole FAT of a
// FAT32 volume of half a million clusters).
constexpr size_t kFatBlockBytes = 4096;
constexpr size_t kFatKeptBytes = size_t{2} << 20;

bool IsPowerOfTwo(uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

}  // namespace

// Where the parts of the file system lie, from its boot sector, in sectors from its start.
struct FatLayout {
  uint32_t SectorBytes = 0;
  uint32_t ClusterSectors = 0;
  uint64_t FatStart = 0;
  uint64_t FatSectors = 0;
  uint64_t FirstDataSector = 0;     // after the FATs: the FAT12/16 root, or the FAT32 clusters
  uint64_t RootSectors = 0;         // of the FAT12/16 root; 0 for FAT32
  uint64_t FirstClusterSector = 0;  // of cluster 2
  uint64_t Clusters = 0;            // clusters of the data area, numbered from 2
  uint32_t EntryBits = 12;          // of one FAT entry: 12, 16 or 32
  uint64_t RootCluster = 0;         // the FAT32 root's first cluster; 0 for FAT12/16
  std::string Label;                // the boot sector's label, trailing blanks dropped
};

// The blocks of the first FAT read so far, each kept until the volume closes: every cluster
// chain goes through them, on every thread at once, so they are read with no lock. A block is
// published once, whole; a thread that read one another published first drops its own.
struct FatBlocks {
  FatBlocks() = default;
  FatBlocks(const FatBlocks&) = delete;
  FatBlocks& operator=(const FatBlocks&) = delete;
  ~FatBlocks() {
    for (size_t i = 0; i < Count; ++i) delete[] Blocks[i].load(std::memory_order_relaxed);
  }
  std::unique_ptr<std::atomic<uint8_t*>[]> Blocks;  // null: not read yet
  size_t Count = 0;
};

// The Sleuth Kit finds the file system and reads its boot sector; the listings are read
// through the volume's own cache, so that threads list it at once without the library's lock.
struct FatVolume : TskVolume {
  FatLayout Layout;
  uint64_t Offset = 0;  // of the file system in the image file
  BlockCache Cache;
  FatBlocks Fat;
  int64_t FreeClusters = -1;  // counted once: the image never changes under the drive
};

void FatVolumeCloser::operator()(FatVolume* volume) const {
  delete volume;
}

namespace {

// A byte no DOS name may hold, which a damaged entry might carry onto a screen or into a path.
bool IsForbiddenNameByte(uint8_t c) {
  return c < 0x20 || c == 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr;
}

// Blank-padded stored text: upper case, trailing blanks dropped, a forbidden byte as '_', and
// an inner blank too unless `blanksStay`.
std::string CleanStored(const uint8_t* p, size_t n, bool blanksStay) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) {
    uint8_t u = static_cast<uint8_t>(c);
    bool replaced = u == ' ' ? !blanksStay : IsForbiddenNameByte(u);
    c = static_cast<char>(replaced ? '_' : UpperCp437(u));
  }
  return s;
}

// One part of a stored name, with every blank and forbidden byte as '_', so that every name
// can be typed in a DOS path.
std::string StoredPart(const uint8_t* p, size_t n) {
  return CleanStored(p, n, false);
}

std::string StoredShortName(const uint8_t* entry) {
  uint8_t base[8];
  std::memcpy(base, entry, sizeof base);
  if (base[0] == kKanjiE5) base[0] = kDeletedEntry;
  std::string name = StoredPart(base, sizeof base);
  std::string ext = StoredPart(entry + 8, 3);
  return ext.empty() ? name : name + "." + ext;
}

// A label keeps its inner blanks; only bytes no label may hold become '_'.
std::string StoredLabel(const uint8_t* p) {
  return CleanStored(p, 11, true);
}

bool ParseBootSector(const uint8_t* b, bool fat32, FatLayout& l) {
  l.SectorBytes = Le16(b + 11);
  l.ClusterSectors = b[13];
  uint32_t reserved = Le16(b + 14);
  uint32_t fatCount = b[16];
  uint32_t rootEntries = Le16(b + 17);
  uint64_t totalSectors = Le16(b + 19) ? Le16(b + 19) : Le32(b + 32);
  l.FatSectors = Le16(b + 22) ? Le16(b + 22) : Le32(b + 36);
  if (l.SectorBytes < 512 || l.SectorBytes > 4096 || !IsPowerOfTwo(l.SectorBytes) ||
      !IsPowerOfTwo(l.ClusterSectors) || fatCount == 0 || l.FatSectors == 0) {
    return false;
  }
  l.FatStart = reserved;
  l.FirstDataSector = reserved + fatCount * l.FatSectors;
  l.RootSectors = fat32 ? 0 : (rootEntries * kEntryBytes + l.SectorBytes - 1) / l.SectorBytes;
  l.FirstClusterSector = l.FirstDataSector + l.RootSectors;
  l.Clusters = totalSectors > l.FirstClusterSector
                   ? (totalSectors - l.FirstClusterSector) / l.ClusterSectors
                   : 0;
  if (fat32) l.RootCluster = Le32(b + 44) & 0x0FFFFFFF;
  const uint8_t* ext = b + (fat32 ? 64 : 36);  // the extended boot record
  if (ext[2] == 0x29) l.Label = StoredLabel(ext + 7);
  if (l.Label == "NO NAME") l.Label.clear();
  return true;
}

// The boot sector The Sleuth Kit accepted: the first, or for FAT32 its backup copy.
bool ReadLayout(FatVolume& v) {
  bool fat32 = v.Fs->ftype == TSK_FS_TYPE_FAT32;
  for (uint64_t sector : {uint64_t{0}, kFat32BackupBootSector}) {
    uint8_t boot[kBootBytes];
    TSK_OFF_T at = static_cast<TSK_OFF_T>(sector * v.Fs->block_size);
    if (tsk_fs_read(v.Fs, at, reinterpret_cast<char*>(boot), sizeof boot) != sizeof boot) break;
    if (ParseBootSector(boot, fat32, v.Layout) && v.Layout.SectorBytes == v.Fs->block_size) {
      v.Layout.EntryBits = v.Fs->ftype == TSK_FS_TYPE_FAT12   ? 12
                           : v.Fs->ftype == TSK_FS_TYPE_FAT16 ? 16
                                                              : 32;
      return true;
    }
    if (!fat32) break;
  }
  return false;
}

// exFAT is not a DOS file system.
bool IsFat(TSK_FS_TYPE_ENUM type) {
  return type == TSK_FS_TYPE_FAT12 || type == TSK_FS_TYPE_FAT16 || type == TSK_FS_TYPE_FAT32;
}

FileEntry EntryOf(const uint8_t* e) {
  FileEntry f;
  f.Attr = e[11] & 0x3F;
  f.Time = Le16(e + 24) << 16 | Le16(e + 22);
  f.Size = (f.Attr & kAttrDirectory) ? 0 : Le32(e + 28);
  f.Name = StoredShortName(e);
  return f;
}

uint64_t StoredCluster(const FatLayout& l, const uint8_t* e) {
  uint64_t low = Le16(e + 26);
  return l.EntryBits == 32 ? (low | static_cast<uint64_t>(Le16(e + 20)) << 16) & 0x0FFFFFFF : low;
}

// The place of the directory whose entry stores `cluster`: 0, as ".." stores it, is the root.
uint64_t PlaceOf(const FatLayout& l, uint64_t cluster) {
  return cluster == 0 ? l.RootCluster : cluster;
}

bool IsCluster(const FatLayout& l, uint64_t cluster) {
  return cluster >= 2 && cluster < l.Clusters + 2;
}

// The FAT entry stored from `p` on, of `bits` bits; a 12-bit entry of an odd cluster starts in
// the upper half of its first byte.
uint32_t DecodeFatEntry(const uint8_t* p, bool odd, uint32_t bits) {
  if (bits == 12) return (Le16(p) >> (odd ? 4 : 0)) & 0xFFF;
  return bits == 16 ? Le16(p) : Le32(p) & 0x0FFFFFFF;
}

// Bytes of the file system from `at` on, through the volume's cache.
bool ReadVolume(FatVolume& v, uint64_t at, void* out, size_t size) {
  return ReadCached(v.Cache, v.Offset + at, out, size);
}

uint64_t FatBytes(const FatLayout& l) {
  return l.FatSectors * l.SectorBytes;
}

// The blocks of the first FAT the volume keeps (FatBlocks): all of them, up to the bound.
void InitFatBlocks(FatVolume& v) {
  uint64_t blocks = (FatBytes(v.Layout) + kFatBlockBytes - 1) / kFatBlockBytes;
  v.Fat.Count = static_cast<size_t>(std::min<uint64_t>(blocks, kFatKeptBytes / kFatBlockBytes));
  v.Fat.Blocks = std::make_unique<std::atomic<uint8_t*>[]>(v.Fat.Count);
}

// Block `index` of the first FAT, read now unless kept; null when it cannot be read whole (up
// to the FAT's end), as in an image cut short.
const uint8_t* FatBlock(FatVolume& v, size_t index) {
  std::atomic<uint8_t*>& kept = v.Fat.Blocks[index];
  uint8_t* block = kept.load(std::memory_order_acquire);
  if (block) return block;
  uint64_t from = uint64_t{index} * kFatBlockBytes;
  size_t bytes = static_cast<size_t>(std::min<uint64_t>(kFatBlockBytes, FatBytes(v.Layout) - from));
  std::unique_ptr<uint8_t[]> read(new uint8_t[kFatBlockBytes]());
  uint64_t at = v.Offset + v.Layout.FatStart * v.Layout.SectorBytes + from;
  if (v.Cache.Source->ReadAt(at, read.get(), bytes) != bytes) return nullptr;
  if (kept.compare_exchange_strong(block, read.get(), std::memory_order_acq_rel)) {
    return read.release();
  }
  return block;  // another thread's, published meanwhile
}

// The FAT's entry for `cluster`, read from its first copy; false when it cannot be read. An
// entry in a block the volume keeps is read from there, any other through the cache.
bool NextCluster(FatVolume& v, uint64_t cluster, uint64_t& next) {
  const FatLayout& l = v.Layout;
  uint64_t inFat = cluster * l.EntryBits / 8;
  size_t size = l.EntryBits == 32 ? 4 : 2;
  uint8_t b[4] = {};
  uint64_t index = inFat / kFatBlockBytes;
  size_t within = static_cast<size_t>(inFat % kFatBlockBytes);
  const uint8_t* block = nullptr;
  if (index < v.Fat.Count && within + size <= kFatBlockBytes && inFat + size <= FatBytes(l)) {
    block = FatBlock(v, static_cast<size_t>(index));
  }
  if (block) {
    std::memcpy(b, block + within, size);
  } else if (!ReadVolume(v, l.FatStart * l.SectorBytes + inFat, b, size)) {
    return false;
  }
  next = DecodeFatEntry(b, cluster % 2 != 0, l.EntryBits);
  return true;
}

// Sectors that follow each other in the image, read at once.
struct SectorRun {
  uint64_t First = 0;
  uint64_t Count = 0;
};

// The sectors that hold the records of the directory at `place`, in order: the FAT12/16
// root's region, else the clusters of its chain. The chain ends at its end mark, at a value
// that names no cluster, or where it would run into itself again.
bool DirRuns(FatVolume& v, uint64_t place, std::vector<SectorRun>& runs) {
  const FatLayout& l = v.Layout;
  if (place == 0) {
    if (l.RootSectors > 0) runs.push_back(SectorRun{l.FirstDataSector, l.RootSectors});
    return true;
  }
  if (!IsCluster(l, place)) return false;
  std::set<uint64_t> met;
  for (uint64_t c = place; IsCluster(l, c) && met.insert(c).second;) {
    runs.push_back(SectorRun{l.FirstClusterSector + (c - 2) * l.ClusterSectors, l.ClusterSectors});
    if (!NextCluster(v, c, c)) break;
  }
  return true;
}

bool IsDotEntry(const uint8_t* e) {
  return e[0] == '.' && e[1] == ' ' && (e[11] & kAttrDirectory);
}

// The VFAT long name being gathered from the entries before a short one: they come last part
// first, each with its number and the checksum of the short name they belong to.
struct LongNameParts {
  std::u16string Chars;  // 13 characters a part, in the name's order
  int Next = 0;          // the number of the part expected next; 0 once all are there
  uint8_t Sum = 0;
  bool Sound = false;
};

constexpr int kLongNamePartChars = 13;
// Where a long-name entry keeps its 13 characters: byte offsets of its three runs.
constexpr struct { int Offset, Count; } kLongNameRuns[] = {{1, 5}, {14, 6}, {28, 2}};

uint8_t ShortNameSum(const uint8_t* e) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + e[i]);
  return sum;
}

// Takes one long-name entry into `parts`; a part out of its order spoils the name.
void TakeLongNamePart(LongNameParts& parts, const uint8_t* e) {
  int number = e[0] & 0x1F;
  if (e[0] & 0x40) {
    parts.Chars.assign(static_cast<size_t>(number * kLongNamePartChars), u'\0');
    parts.Next = number;
    parts.Sum = e[13];
    parts.Sound = number > 0;
  }
  if (!parts.Sound || number != parts.Next || e[13] != parts.Sum) {
    parts.Sound = false;
    return;
  }
  size_t at = static_cast<size_t>((number - 1) * kLongNamePartChars);
  for (const auto& run : kLongNameRuns) {
    for (int k = 0; k < run.Count; ++k) {
      const uint8_t* c = e + run.Offset + 2 * k;
      parts.Chars[at++] = static_cast<char16_t>(c[0] | c[1] << 8);
    }
  }
  --parts.Next;
}

// The gathered name as UTF-8 when it is whole and belongs to the short entry `e`, else "". It
// ends at its first 0000h; a surrogate without its pair is "?".
std::string LongNameFor(const LongNameParts& parts, const uint8_t* e) {
  if (!parts.Sound || parts.Next != 0 || parts.Sum != ShortNameSum(e)) return "";
  return Utf8FromUtf16(parts.Chars.data(), parts.Chars.size(), '?');
}

// Where one listing stands: the entries of a directory are read sector by sector.
struct DirReading {
  FatVolume& Volume;
  bool AtRoot;
  ImageDir& Out;
  bool Ended = false;                        // a free entry (first byte 00h) ends the directory
  bool First = true;                         // the directory's first entry is next
  std::vector<uint8_t> Bytes = {};           // of the run being read
  LongNameParts LongName = LongNameParts{};  // the long-name entries since the last short one
};

// Takes one stored entry into the listing: a file or directory, or the root's label.
void TakeEntry(DirReading& r, const uint8_t* e, uint64_t address) {
  if (e[0] == 0) {
    r.Ended = true;
    return;
  }
  bool longPart = (e[11] & 0x3F) == kAttrLongName;
  if (longPart && e[0] != kDeletedEntry) {
    TakeLongNamePart(r.LongName, e);
    return;
  }
  std::string longName = LongNameFor(r.LongName, e);
  r.LongName.Sound = false;
  // "." and "..", the only names that begin with a dot, stand for directories listed elsewhere.
  if (e[0] == kDeletedEntry || e[0] == '.' || longPart) return;
  if (e[11] & kAttrVolume) {
    if (r.AtRoot && r.Out.Label.empty()) {
      r.Out.Label = StoredLabel(e);
      r.Out.LabelTime = EntryOf(e).Time;
    }
    return;
  }
  ImageItem item;
  item.Entry = EntryOf(e);
  if (item.Entry.Name.empty() || item.Entry.Name[0] == '.') return;  // a name of blanks
  item.Stored = item.Entry.Name;
  item.LongName = std::move(longName);
  item.Start = address;
  item.Place = PlaceOf(r.Volume.Layout, StoredCluster(r.Volume.Layout, e));
  r.Out.Items.push_back(std::move(item));
}

// Takes the entries of `bytes`, read from the sectors from `first` on. A sub-directory's
// records begin with its "." entry: a file flagged as a directory has none, and its bytes are
// no entries to list (false).
bool TakeEntries(DirReading& r, uint64_t first, const std::vector<uint8_t>& bytes) {
  const FatLayout& l = r.Volume.Layout;
  uint64_t base = kFirstEntryAddress + (first - l.FirstDataSector) * (l.SectorBytes / kEntryBytes);
  for (uint64_t i = 0; i < bytes.size() / kEntryBytes && !r.Ended; ++i) {
    const uint8_t* e = &bytes[i * kEntryBytes];
    if (r.First && !r.AtRoot && !IsDotEntry(e)) return false;
    r.First = false;
    TakeEntry(r, e, base + i);
  }
  return true;
}

bool ReadSectors(DirReading& r, uint64_t first, uint64_t count) {
  uint32_t sectorBytes = r.Volume.Layout.SectorBytes;
  r.Bytes.resize(count * sectorBytes);
  uint64_t at = r.Volume.Offset + first * sectorBytes;
  return ReadDirRecords(r.Volume.Cache, at, r.Bytes.data(), r.Bytes.size());
}

// The entries of `run`, read at once; where the whole cannot be read (an image cut short) sector
// by sector, so that a directory that ends before its unreadable part is listed whole. False
// when a sector before the end cannot be read or a sub-directory has no "." entry.
bool TakeRun(DirReading& r, SectorRun run) {
  if (run.Count > 1 && ReadSectors(r, run.First, run.Count)) {
    return TakeEntries(r, run.First, r.Bytes);
  }
  for (uint64_t s = run.First; s < run.First + run.Count && !r.Ended; ++s) {
    if (!ReadSectors(r, s, 1) || !TakeEntries(r, s, r.Bytes)) return false;
  }
  return true;
}

// A name met again in a damaged directory is left out, so each entry keeps its own.
void DropRepeatedNames(std::vector<ImageItem>& items) {
  std::set<std::string> seen;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const ImageItem& i) { return !seen.insert(i.Stored).second; }),
              items.end());
}

// Free entries among clusters 2 .. Clusters + 1; 0 when the FAT cannot be read to their end.
int64_t CountFreeClusters(FatVolume& v) {
  const FatLayout& l = v.Layout;
  uint32_t bits = l.EntryBits;
  uint64_t fatBytes = FatBytes(l);
  uint64_t entries = std::min<uint64_t>(l.Clusters + 2, fatBytes * 8 / bits);
  uint64_t chunkEntries = kFatChunkBytes * 8 / bits;
  std::vector<uint8_t> buf(kFatChunkBytes + 1);
  int64_t free = 0;
  for (uint64_t first = 0; first < entries; first += chunkEntries) {
    uint64_t count = std::min(chunkEntries, entries - first);
    size_t bytes = static_cast<size_t>((count * bits + 7) / 8);
    // Read once, past the cache, so that the blocks the listings need stay in it.
    uint64_t at = v.Offset + l.FatStart * l.SectorBytes + first * bits / 8;
    if (v.Cache.Source->ReadAt(at, buf.data(), bytes) != bytes) {
      free = 0;  // not known
      break;
    }
    buf[bytes] = 0;
    for (uint64_t k = first < 2 ? 2 - first : 0; k < count; ++k) {
      if (DecodeFatEntry(&buf[k * bits / 8], k % 2 != 0, bits) == 0) ++free;
    }
  }
  return free;
}

}  // namespace

FatVolumePtr OpenFatVolume(SectorSource& source, bool searchPartitions) {
  if (source.Size() < static_cast<int64_t>(kBootBytes)) return nullptr;
  TSK_IMG_INFO* img = TskImageOf(source, kBootBytes);
  if (!img) return nullptr;
  FatVolumePtr v(new FatVolume);
  v->Img = img;
  v->Fs = searchPartitions
              ? OpenFsInFirstPartition(img, TSK_VS_TYPE_DOS, TSK_FS_TYPE_FAT_DETECT, IsFat)
              : OpenFsAt(img, 0, TSK_FS_TYPE_FAT_DETECT, IsFat);
  if (!v->Fs || !ReadLayout(*v)) return nullptr;
  v->Offset = static_cast<uint64_t>(v->Fs->offset);
  InitFatBlocks(*v);
  InitBlockCache(v->Cache, source, static_cast<uint64_t>(source.Size()), kCacheBlockBytes,
                 kCacheBytes);
  return v;
}

ImageKind FatKind(const FatVolume& volume) {
  if (volume.Fs->ftype == TSK_FS_TYPE_FAT12) return ImageKind::Fat12;
  return volume.Fs->ftype == TSK_FS_TYPE_FAT16 ? ImageKind::Fat16 : ImageKind::Fat32;
}

ImageItem FatRoot(const FatVolume& volume) {
  ImageItem root;
  root.Entry.Attr = kAttrDirectory;
  root.Start = kRootAddress;
  root.Place = volume.Layout.RootCluster;
  return root;
}

void ListFatDir(FatVolume& volume, const ImageItem& dir, ImageDir& out) {
  out = ImageDir();
  out.Self = dir.Entry;
  DirReading reading{volume, dir.Place == volume.Layout.RootCluster, out};
  std::vector<SectorRun> runs;
  bool read = DirRuns(volume, dir.Place, runs);
  for (size_t i = 0; read && i < runs.size() && !reading.Ended; ++i) {
    read = TakeRun(reading, runs[i]);
  }
  if (!read) out = ImageDir{false, dir.Entry, {}, "", 0};
  DropRepeatedNames(out.Items);
}

std::string FatBootLabel(const FatVolume& volume) {
  return volume.Layout.Label;
}

void FatDiskSpace(FatVolume& volume, int64_t& freeBytes, int64_t& totalBytes) {
  const FatLayout& l = volume.Layout;
  int64_t clusterBytes = static_cast<int64_t>(l.ClusterSectors) * l.SectorBytes;
  if (volume.FreeClusters < 0) volume.FreeClusters = CountFreeClusters(volume);
  totalBytes = static_cast<int64_t>(l.Clusters) * clusterBytes;
  freeBytes = volume.FreeClusters * clusterBytes;
}

}  // namespace dos
