// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_tsk_fs.h"

#include <sys/stat.h>
#include <tsk/libtsk.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/short_names.h"
#include "base/utf8.h"
#include "media/little_endian.h"
#include "media/sector_source.h"
#include "media/tsk_volumes.h"

namespace dos {

namespace {

constexpr unsigned kSectorBytes = 512;
// Records 0..15 of NTFS are its own files ($MFT ...), and HFS+ keeps catalogue numbers below 16
// for its own (the extents and catalogue files ...), which The Sleuth Kit shows in the root.
constexpr TSK_INUM_T kFirstUserRecord = 16;
constexpr TSK_INUM_T kNtfsVolumeRecord = 3;
constexpr uint32_t kDosBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr size_t kNtfsAttributesAt = 32;  // in $STANDARD_INFORMATION
constexpr TSK_OFF_T kExtSuperAt = 1024;
constexpr size_t kExtSuperBytes = 256;
constexpr uint32_t kExtIncompat64Bit = 0x80;
constexpr size_t kExtInodeHead = 112;        // up to the high half of the size
constexpr size_t kExtDescriptorHead = 0x2C;  // a group descriptor up to its table's high half
constexpr TSK_OFF_T kExtLabelAt = 1024 + 120;
constexpr size_t kExtLabelBytes = 16;
constexpr uint8_t kExfatLabelEntry = 0x83;
constexpr uint8_t kExfatFileEntry = 0x85;
constexpr size_t kExfatAttributesAt = 4;
constexpr size_t kExfatEntryBytes = 32;
constexpr TSK_INUM_T kFirstEntryAddress = 3;
constexpr size_t kExfatLabelChars = 11;

bool IsShownKind(TSK_FS_TYPE_ENUM type) {
  return type == TSK_FS_TYPE_NTFS || type == TSK_FS_TYPE_EXFAT || TSK_FS_TYPE_ISEXT(type) ||
         type == TSK_FS_TYPE_HFS;
}

// UTF-16LE text, up to its first 0, as UTF-8; an unpaired surrogate becomes '_'.
std::string Utf8FromUtf16Le(const uint8_t* p, size_t units) {
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(Le16(p + 2 * i));
  return dos::Utf8FromUtf16(text.data(), text.size(), '_');
}

}  // namespace

// Where exFAT's cluster heap lies, from its boot sector.
struct ExfatLayout {
  uint64_t HeapSector = 0;
  uint64_t Clusters = 0;
  uint64_t RootCluster = 0;
  unsigned SectorShift = 0;
  unsigned ClusterShift = 0;
  uint64_t ClusterBytes() const { return uint64_t{1} << (SectorShift + ClusterShift); }
};

// Where ext keeps its inodes, from its superblock; Groups 0 when it cannot be made sense of.
struct ExtLayout {
  uint64_t BlockBytes = 0;
  uint64_t InodesPerGroup = 0;
  uint64_t InodeBytes = 0;
  uint64_t DescriptorsAt = 0;  // byte offset of the group descriptors
  uint64_t DescriptorBytes = 0;
  bool Wide = false;  // 64-bit: inode table numbers have a high half
};

struct TskFsVolume : TskVolume {
  int64_t FreeBlocks = -1;  // counted once: the image never changes under the drive
  ExfatLayout Exfat;        // read when the volume is opened, for exFAT
  ExtLayout Ext;            // and for ext
  // The record each listing loads its directory and then its entries into, one after the other
  // as The Sleuth Kit's own directory walk does: a record of their own cost more in allocations
  // than reading the entries did. Null until a directory is loaded and after a failed load.
  // Listings of one volume take turns, so one record serves them all.
  TSK_FS_FILE* Record = nullptr;
  ~TskFsVolume();
};

namespace {

void DropRecord(TskFsVolume& v) {
  v.Record->name = nullptr;  // a listing's, never the record's own
  tsk_fs_file_close(v.Record);
  v.Record = nullptr;
}

}  // namespace

TskFsVolume::~TskFsVolume() {
  if (Record) DropRecord(*this);
}

void TskFsVolumeCloser::operator()(TskFsVolume* volume) const {
  delete volume;
}

namespace {

// The DOS bits NTFS keeps in an entry's $STANDARD_INFORMATION; false when it has none.
bool NtfsDosBits(TSK_FS_FILE* file, uint8_t& bits) {
  const TSK_FS_ATTR* si = tsk_fs_file_attr_get_type(file, TSK_FS_ATTR_TYPE_NTFS_SI, 0, 0);
  tsk_error_reset();
  if (!si || !(si->flags & TSK_FS_ATTR_RES) || si->rd.buf_size < kNtfsAttributesAt + 4) {
    return false;
  }
  bits = static_cast<uint8_t>(Le32(si->rd.buf + kNtfsAttributesAt) & kDosBits);
  return true;
}

// The 32 bytes of an exFAT name's directory entry, by its address as The Sleuth Kit numbers
// them: from 3 on, the entries of the cluster heap sector by sector. False when they cannot be
// read.
bool ExfatEntry(const TskFsVolume& v, TSK_INUM_T address, uint8_t (&entry)[kExfatEntryBytes]) {
  const ExfatLayout& l = v.Exfat;
  if (address < kFirstEntryAddress || l.SectorShift == 0) return false;
  uint64_t index = address - kFirstEntryAddress;
  uint64_t at = (l.HeapSector << l.SectorShift) + index * kExfatEntryBytes;
  bool read = tsk_fs_read(v.Fs, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(entry),
                          sizeof entry) == static_cast<ssize_t>(sizeof entry);
  tsk_error_reset();
  return read;
}

// What a host entry of the same kind, mode, time and size would show.
FileEntry HostLikeEntry(const TSK_FS_META* meta, bool dir, const std::string& name) {
  struct stat st = {};
  st.st_mode = static_cast<mode_t>((dir ? S_IFDIR : S_IFREG) | (meta->mode & 07777));
  st.st_mtim.tv_sec = meta->mtime;
  st.st_size = dir ? 0 : static_cast<off_t>(meta->size);
  return HostEntry(st, name);
}

FileEntry EntryOf(const TskFsVolume& v, TSK_FS_FILE* file, bool dir, const std::string& name) {
  FileEntry e = HostLikeEntry(file->meta, dir, name);
  uint8_t bits = 0;
  uint8_t entry[kExfatEntryBytes];
  if (v.Fs->ftype == TSK_FS_TYPE_NTFS && NtfsDosBits(file, bits)) {
    e.Attr = static_cast<uint8_t>(bits | (dir ? kAttrDirectory : 0));
  } else if (v.Fs->ftype == TSK_FS_TYPE_EXFAT && ExfatEntry(v, file->name->meta_addr, entry)) {
    bits = static_cast<uint8_t>(Le16(entry + kExfatAttributesAt) & kDosBits);
    e.Attr = static_cast<uint8_t>(bits | (dir ? kAttrDirectory : 0));
  }
  return e;
}

// The folders HFS+ keeps the targets of hard links in, at its root, hidden from every user.
bool IsHfsPrivateFolder(const char* name) {
  return std::strstr(name, "HFS+ Private Data") != nullptr ||
         std::strncmp(name, ".HFS+ Private Directory Data", 28) == 0;
}

// False for what DOS would never list: deleted names, links and devices, NTFS's own files, the
// entries The Sleuth Kit adds of its own, and the exFAT records it shows as files (the label,
// the allocation bitmap, the up-case table), which are not file entries. Told from the name
// alone, before the entry's metadata is read: a damaged link's may claim any size.
bool IsListedName(const TskFsVolume& v, const TSK_FS_NAME* name) {
  if (!name || !name->name || (name->flags & TSK_FS_NAME_FLAG_UNALLOC)) return false;
  if (name->type != TSK_FS_NAME_TYPE_DIR && name->type != TSK_FS_NAME_TYPE_REG) return false;
  if (std::strcmp(name->name, ".") == 0 || std::strcmp(name->name, "..") == 0) return false;
  if (std::strchr(name->name, '/') || name->name[0] == '\0') return false;
  if (v.Fs->ftype == TSK_FS_TYPE_EXFAT) {
    uint8_t entry[kExfatEntryBytes];
    return ExfatEntry(v, name->meta_addr, entry) && entry[0] == kExfatFileEntry;
  }
  if (v.Fs->ftype == TSK_FS_TYPE_HFS && IsHfsPrivateFolder(name->name)) return false;
  bool ownRecords = v.Fs->ftype == TSK_FS_TYPE_NTFS || v.Fs->ftype == TSK_FS_TYPE_HFS;
  return !(ownRecords && name->meta_addr < kFirstUserRecord);
}

ExtLayout ReadExtLayout(TskFsVolume& v) {
  ExtLayout l;
  uint8_t sb[kExtSuperBytes];
  if (tsk_fs_read(v.Fs, kExtSuperAt, reinterpret_cast<char*>(sb), sizeof sb) != sizeof sb) {
    tsk_error_reset();
    return l;
  }
  uint32_t logBlock = Le32(sb + 24);
  if (logBlock > 6) return l;
  l.BlockBytes = uint64_t{1024} << logBlock;
  l.InodesPerGroup = Le32(sb + 40);
  l.InodeBytes = Le32(sb + 76) >= 1 ? Le16(sb + 88) : 128;
  l.Wide = (Le32(sb + 96) & kExtIncompat64Bit) != 0;
  l.DescriptorBytes = l.Wide && Le16(sb + 254) >= 64 ? Le16(sb + 254) : 32;
  l.DescriptorsAt = (uint64_t{Le32(sb + 20)} + 1) * l.BlockBytes;
  if (l.InodesPerGroup == 0 || l.InodeBytes < 128) l.BlockBytes = 0;
  return l;
}

// False for an ext inode whose stored size is more than the whole file system holds, as a
// damaged one's may be: The Sleuth Kit would set up the whole of that size when it loads it.
bool ExtInodeFits(TskFsVolume& v, TSK_INUM_T inode) {
  const ExtLayout& l = v.Ext;
  if (l.BlockBytes == 0 || inode == 0) return false;
  uint64_t group = (inode - 1) / l.InodesPerGroup, index = (inode - 1) % l.InodesPerGroup;
  // Only the inode table's block number is needed: its low half at 8, its high half at 28h.
  uint8_t desc[kExtDescriptorHead] = {};
  size_t descBytes = l.Wide && l.DescriptorBytes >= kExtDescriptorHead ? kExtDescriptorHead : 32;
  uint64_t descAt = l.DescriptorsAt + group * l.DescriptorBytes;
  if (tsk_fs_read(v.Fs, static_cast<TSK_OFF_T>(descAt), reinterpret_cast<char*>(desc), descBytes) !=
      static_cast<ssize_t>(descBytes)) {
    tsk_error_reset();
    return false;
  }
  uint64_t table =
      Le32(desc + 8) | (descBytes == kExtDescriptorHead ? uint64_t{Le32(desc + 0x28)} << 32 : 0);
  uint8_t in[kExtInodeHead] = {};
  uint64_t at = table * l.BlockBytes + index * l.InodeBytes;
  if (tsk_fs_read(v.Fs, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(in), sizeof in) !=
      sizeof in) {
    tsk_error_reset();
    return false;
  }
  uint64_t size = Le32(in + 4) | uint64_t{Le32(in + 108)} << 32;
  return size <= v.Fs->block_count * v.Fs->block_size;
}

// A listed name's metadata, which must be a file's or a directory's as the name says.
bool IsListedMeta(const TSK_FS_FILE* file) {
  if (!file->meta || !file->name) return false;
  bool dir = file->name->type == TSK_FS_NAME_TYPE_DIR;
  return file->meta->type == (dir ? TSK_FS_META_TYPE_DIR : TSK_FS_META_TYPE_REG);
}

std::string NtfsLabel(TskFsVolume& v) {
  TSK_FS_FILE* file = tsk_fs_file_open_meta(v.Fs, nullptr, kNtfsVolumeRecord);
  std::string label;
  if (file) {
    const TSK_FS_ATTR* name = tsk_fs_file_attr_get_type(file, TSK_FS_ATTR_TYPE_NTFS_VNAME, 0, 0);
    if (name && (name->flags & TSK_FS_ATTR_RES)) {
      label = Utf8FromUtf16Le(name->rd.buf, static_cast<size_t>(name->rd.buf_size / 2));
    }
    tsk_fs_file_close(file);
  }
  tsk_error_reset();
  return label;
}

std::string ExtLabel(TskFsVolume& v) {
  char name[kExtLabelBytes + 1] = {};
  if (tsk_fs_read(v.Fs, kExtLabelAt, name, kExtLabelBytes) !=
      static_cast<ssize_t>(kExtLabelBytes)) {
    tsk_error_reset();
    return "";
  }
  return name;
}

bool ReadExfatLayout(TskFsVolume& v, ExfatLayout& l) {
  uint8_t boot[kSectorBytes];
  if (tsk_fs_read(v.Fs, 0, reinterpret_cast<char*>(boot), sizeof boot) != sizeof boot) {
    tsk_error_reset();
    return false;
  }
  l.HeapSector = Le32(boot + 88);
  l.Clusters = Le32(boot + 92);
  l.RootCluster = Le32(boot + 96);
  l.SectorShift = boot[108];
  l.ClusterShift = boot[109];
  return l.SectorShift >= 9 && l.SectorShift <= 12 && l.ClusterShift <= 25 - l.SectorShift &&
         l.RootCluster >= 2;
}

// The label entry among the first cluster of the root directory, where exFAT keeps it.
std::string ExfatLabel(TskFsVolume& v) {
  const ExfatLayout& l = v.Exfat;
  uint64_t at = (l.HeapSector << l.SectorShift) + (l.RootCluster - 2) * l.ClusterBytes();
  std::vector<uint8_t> cluster(l.ClusterBytes());
  if (tsk_fs_read(v.Fs, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(cluster.data()),
                  cluster.size()) != static_cast<ssize_t>(cluster.size())) {
    tsk_error_reset();
    return "";
  }
  for (size_t e = 0; e + 32 <= cluster.size() && cluster[e] != 0; e += 32) {
    if (cluster[e] != kExfatLabelEntry) continue;
    size_t chars = std::min<size_t>(cluster[e + 1], kExfatLabelChars);
    return Utf8FromUtf16Le(&cluster[e + 2], chars);
  }
  return "";
}

// False for a directory that cannot be read or says it is larger than the whole file system,
// as a damaged one may: The Sleuth Kit would map every block of that size before reading any.
bool FitsOnDisk(TskFsVolume& v, TSK_INUM_T address) {
  if (TSK_FS_TYPE_ISEXT(v.Fs->ftype) && !ExtInodeFits(v, address)) return false;
  if (v.Record) v.Record->name = nullptr;
  TSK_FS_FILE* file = tsk_fs_file_open_meta(v.Fs, v.Record, address);
  tsk_error_reset();
  if (!file) {
    if (v.Record) DropRecord(v);
    return false;
  }
  v.Record = file;
  TSK_OFF_T diskBytes = static_cast<TSK_OFF_T>(v.Fs->block_count * v.Fs->block_size);
  return file->meta && file->meta->size >= 0 && file->meta->size <= diskBytes;
}

TSK_WALK_RET_ENUM CountBlock(const TSK_FS_BLOCK*, void* count) {
  ++*static_cast<int64_t*>(count);
  return TSK_WALK_CONT;
}

}  // namespace

TskFsVolumePtr OpenTskFsVolume(SectorSource& source, bool searchPartitions) {
  if (source.Size() < static_cast<int64_t>(kSectorBytes)) return nullptr;
  TskFsVolumePtr v(new TskFsVolume);
  v->Img = TskImageOf(source, kSectorBytes);
  if (!v->Img) return nullptr;
  // FAT and ISO 9660 have readers of their own.
  v->Fs = searchPartitions
              ? OpenFsInFirstPartition(v->Img, TSK_VS_TYPE_DETECT, TSK_FS_TYPE_DETECT, IsShownKind)
              : OpenFsAt(v->Img, 0, TSK_FS_TYPE_DETECT, IsShownKind);
  if (!v->Fs) return nullptr;
  if (v->Fs->ftype == TSK_FS_TYPE_EXFAT && !ReadExfatLayout(*v, v->Exfat)) return nullptr;
  if (TSK_FS_TYPE_ISEXT(v->Fs->ftype)) v->Ext = ReadExtLayout(*v);
  return v;
}

ImageKind TskFsKind(const TskFsVolume& volume) {
  switch (volume.Fs->ftype) {
    case TSK_FS_TYPE_NTFS:
      return ImageKind::Ntfs;
    case TSK_FS_TYPE_EXFAT:
      return ImageKind::Exfat;
    case TSK_FS_TYPE_HFS:
      return ImageKind::HfsPlus;
    case TSK_FS_TYPE_EXT2:
      return ImageKind::Ext2;
    case TSK_FS_TYPE_EXT3:
      return ImageKind::Ext3;
    default:
      break;
  }
  return ImageKind::Ext4;
}

ImageItem TskFsRoot(const TskFsVolume& volume) {
  ImageItem root;
  root.Entry.Attr = kAttrDirectory;
  root.Start = root.Place = volume.Fs->root_inum;
  return root;
}

namespace {

// A directory whose metadata is not read, by its name alone: it is found unreadable when listed.
ImageItem DamagedDir(const TSK_FS_NAME& name) {
  ImageItem item;
  item.Stored = item.LongName = name.name;
  item.Entry.Attr = kAttrDirectory;
  item.Start = item.Place = name.meta_addr;
  return item;
}

// Loads the metadata of a listing's entry into the volume's record as tsk_fs_dir_get loads it
// into one of its own, the name pointing at the listing's. False when there is no record or the
// load failed; a failed one drops the record, so that no state a failure left is carried on.
bool LoadListed(TskFsVolume& v, TSK_FS_NAME& name) {
  if (!v.Record) return false;
  v.Record->name = &name;
  if (v.Fs->file_add_meta(v.Fs, v.Record, name.meta_addr) == 0) return true;
  tsk_error_reset();
  DropRecord(v);
  return false;
}

}  // namespace

void ListTskFsDir(TskFsVolume& volume, const ImageItem& dir, ImageDir& out) {
  out = ImageDir();
  out.Self = dir.Entry;
  TSK_FS_DIR* listing =
      FitsOnDisk(volume, dir.Start) ? tsk_fs_dir_open_meta(volume.Fs, dir.Start) : nullptr;
  if (!listing) {
    tsk_error_reset();
    out.Readable = false;
    return;
  }
  size_t n = tsk_fs_dir_getsize(listing);
  std::vector<ImageItem> items;
  items.reserve(n);
  std::unordered_set<std::string_view> seen;  // names the listing holds
  seen.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TSK_FS_NAME* name = tsk_fs_dir_get_name(listing, i);
    if (!IsListedName(volume, name)) continue;
    if (TSK_FS_TYPE_ISEXT(volume.Fs->ftype) && !ExtInodeFits(volume, name->meta_addr)) {
      // A directory stays, to be shown as one that cannot be read; a file is left out.
      if (name->type == TSK_FS_NAME_TYPE_DIR && seen.insert(name->name).second) {
        items.push_back(DamagedDir(*name));
      }
      continue;
    }
    // Without an address or an allocated name tsk_fs_dir_get loads no metadata.
    if (!name->meta_addr && !(name->flags & TSK_FS_NAME_FLAG_ALLOC)) continue;
    TSK_FS_FILE* file =
        LoadListed(volume, const_cast<TSK_FS_NAME&>(*name)) ? volume.Record : nullptr;
    TSK_FS_FILE* own = nullptr;
    if (!file) {  // loaded again as the library loads it, for what a failure leaves to show
      own = file = tsk_fs_dir_get(listing, i);
      tsk_error_reset();
      if (!file) continue;
    }
    bool current = file->meta && file->meta->seq == name->meta_seq;
    if (current && IsListedMeta(file) && seen.insert(name->name).second) {
      bool isDir = name->type == TSK_FS_NAME_TYPE_DIR;
      ImageItem item;
      item.Stored = item.LongName = name->name;
      item.Entry = EntryOf(volume, file, isDir, item.Stored);
      item.Start = item.Place = name->meta_addr;
      items.push_back(std::move(item));
    }
    if (own) tsk_fs_file_close(own);
  }
  if (volume.Record) volume.Record->name = nullptr;
  tsk_fs_dir_close(listing);
  tsk_error_reset();
  AssignImageShortNames(items, out);
}

std::string TskFsLabel(TskFsVolume& volume) {
  if (volume.Fs->ftype == TSK_FS_TYPE_NTFS) return NtfsLabel(volume);
  if (volume.Fs->ftype == TSK_FS_TYPE_EXFAT) return ExfatLabel(volume);
  if (TSK_FS_TYPE_ISEXT(volume.Fs->ftype)) return ExtLabel(volume);
  return "";
}

namespace {

// `blocks` of `blockBytes` in bytes, at most the largest count there is: a damaged file system
// may record more blocks than any disk holds.
int64_t BytesOfBlocks(uint64_t blocks, uint64_t blockBytes) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(blocks, blockBytes, &bytes) || bytes > uint64_t{INT64_MAX}) {
    return INT64_MAX;
  }
  return static_cast<int64_t>(bytes);
}

}  // namespace

void TskFsDiskSpace(TskFsVolume& volume, int64_t& freeBytes, int64_t& totalBytes) {
  TSK_FS_INFO* fs = volume.Fs;
  if (volume.FreeBlocks < 0) {
    int64_t count = 0;
    auto flags = static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(TSK_FS_BLOCK_WALK_FLAG_UNALLOC |
                                                          TSK_FS_BLOCK_WALK_FLAG_AONLY);
    bool walked =
        tsk_fs_block_walk(fs, fs->first_block, fs->last_block, flags, CountBlock, &count) == 0;
    tsk_error_reset();
    volume.FreeBlocks = walked ? count : 0;  // 0: not known
  }
  totalBytes = BytesOfBlocks(fs->block_count, fs->block_size);
  if (fs->ftype == TSK_FS_TYPE_EXFAT) {  // its cluster heap, as FAT counts its data area
    totalBytes = BytesOfBlocks(volume.Exfat.Clusters, volume.Exfat.ClusterBytes());
  }
  freeBytes = BytesOfBlocks(static_cast<uint64_t>(volume.FreeBlocks), fs->block_size);
}

}  // namespace dos
