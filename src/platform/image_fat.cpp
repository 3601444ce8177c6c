#include "platform/image_fat.h"

#include <tsk/libtsk.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/short_names.h"

namespace dos {

namespace {

// The Sleuth Kit gives every FAT directory entry an address: 2 is the root directory, and
// from 3 on the entries of the data area count up sector by sector from its first sector.
constexpr TSK_INUM_T kRootAddress = 2;
constexpr TSK_INUM_T kFirstEntryAddress = 3;
constexpr uint32_t kEntryBytes = 32;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeletedEntry = 0xE5;
constexpr uint8_t kKanjiE5 = 0x05;  // a stored name whose first byte is E5h keeps 05h there
constexpr uint32_t kBootBytes = 512;
constexpr uint64_t kFat32BackupBootSector = 6;
constexpr size_t kFatChunkBytes = 3 * 21845;  // whole FAT12 entry pairs, about 64 KiB

// The image as The Sleuth Kit reads it: its own image record must come first.
struct FdImage {
  TSK_IMG_INFO Info;
  int Fd = -1;
};

// Reads only inside the image; a read at or past its end fails.
ssize_t ReadFdImage(TSK_IMG_INFO* img, TSK_OFF_T off, char* buf, size_t len) {
  auto* image = reinterpret_cast<FdImage*>(img);
  if (off < 0 || off >= img->size) return -1;
  len = static_cast<size_t>(std::min<TSK_OFF_T>(static_cast<TSK_OFF_T>(len), img->size - off));
  size_t done = 0;
  while (done < len) {
    ssize_t n = pread(image->Fd, buf + done, len - done, off + static_cast<TSK_OFF_T>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done == 0 && len > 0 ? -1 : static_cast<ssize_t>(done);
}

void CloseFdImage(TSK_IMG_INFO* img) {
  delete reinterpret_cast<FdImage*>(img);
}

void StatFdImage(TSK_IMG_INFO*, FILE*) {}

uint32_t Le16(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Le32(const uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}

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
  uint64_t FirstDataSector = 0;  // after the FATs: the FAT12/16 root, or the FAT32 clusters
  uint64_t Clusters = 0;         // clusters of the data area, numbered from 2
  std::string Label;             // the boot sector's label, trailing blanks dropped
};

struct FatVolume {
  TSK_IMG_INFO* Img = nullptr;
  TSK_FS_INFO* Fs = nullptr;
  FatLayout Layout;
  int64_t FreeClusters = -1;  // counted once: the image never changes under the drive
  ~FatVolume() {
    if (Fs) tsk_fs_close(Fs);
    if (Img) tsk_img_close(Img);
  }
};

void FatVolumeCloser::operator()(FatVolume* volume) const {
  delete volume;
}

namespace {

// A byte no DOS name may hold, which a damaged entry might carry onto a screen or into a path.
bool IsForbiddenNameByte(uint8_t c) {
  return c < 0x20 || c == 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr;
}

// One blank-padded part of a stored name: upper case, trailing blanks dropped, an inner blank
// or a forbidden byte as '_', so that every name can be typed in a DOS path.
std::string StoredPart(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) {
    uint8_t u = static_cast<uint8_t>(c);
    c = static_cast<char>(u == ' ' || IsForbiddenNameByte(u) ? '_' : UpperCp437(u));
  }
  return s;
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
  std::string s(reinterpret_cast<const char*>(p), 11);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) {
    uint8_t u = static_cast<uint8_t>(c);
    c = static_cast<char>(u != ' ' && IsForbiddenNameByte(u) ? '_' : UpperCp437(u));
  }
  return s;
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
  uint64_t rootSectors = (rootEntries * kEntryBytes + l.SectorBytes - 1) / l.SectorBytes;
  uint64_t firstCluster = l.FirstDataSector + rootSectors;
  l.Clusters = totalSectors > firstCluster ? (totalSectors - firstCluster) / l.ClusterSectors : 0;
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
      return true;
    }
    if (!fat32) break;
  }
  return false;
}

bool IsFat(const TSK_FS_INFO* fs) {
  return fs->ftype == TSK_FS_TYPE_FAT12 || fs->ftype == TSK_FS_TYPE_FAT16 ||
         fs->ftype == TSK_FS_TYPE_FAT32;
}

TSK_FS_INFO* OpenFatAt(TSK_IMG_INFO* img, TSK_OFF_T offset) {
  TSK_FS_INFO* fs = tsk_fs_open_img(img, offset, TSK_FS_TYPE_FAT_DETECT);
  if (fs && !IsFat(fs)) {  // exFAT is not a DOS file system
    tsk_fs_close(fs);
    fs = nullptr;
  }
  tsk_error_reset();
  return fs;
}

TSK_FS_INFO* OpenFirstFatPartition(TSK_IMG_INFO* img) {
  TSK_VS_INFO* vs = tsk_vs_open(img, 0, TSK_VS_TYPE_DOS);
  tsk_error_reset();
  if (!vs) return nullptr;
  TSK_FS_INFO* fs = nullptr;
  for (TSK_PNUM_T i = 0; i < vs->part_count && !fs; ++i) {
    const TSK_VS_PART_INFO* part = tsk_vs_part_get(vs, i);
    if (!part || !(part->flags & TSK_VS_PART_FLAG_ALLOC)) continue;
    fs = OpenFatAt(img, static_cast<TSK_OFF_T>(part->start * vs->block_size));
  }
  tsk_vs_close(vs);
  return fs;
}

// The 32 stored bytes of the entry at a Sleuth Kit address; false outside the data area.
bool ReadEntry(FatVolume& v, TSK_INUM_T address, uint8_t (&entry)[kEntryBytes]) {
  if (address < kFirstEntryAddress) return false;
  uint64_t perSector = v.Layout.SectorBytes / kEntryBytes;
  uint64_t index = address - kFirstEntryAddress;
  uint64_t sector = v.Layout.FirstDataSector + index / perSector;
  if (sector >= v.Fs->block_count) return false;
  uint64_t at = sector * v.Layout.SectorBytes + index % perSector * kEntryBytes;
  return tsk_fs_read(v.Fs, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(entry),
                     kEntryBytes) == kEntryBytes;
}

FileEntry EntryOf(const uint8_t* e) {
  FileEntry f;
  f.Attr = e[11] & 0x3F;
  f.Time = Le16(e + 24) << 16 | Le16(e + 22);
  f.Size = (f.Attr & kAttrDirectory) ? 0 : Le32(e + 28);
  f.Name = StoredShortName(e);
  return f;
}

// "." and "..", which The Sleuth Kit gives the addresses of the directories they stand for.
bool IsDotName(const TSK_FS_NAME& name) {
  return name.name && (std::strcmp(name.name, ".") == 0 || std::strcmp(name.name, "..") == 0);
}

// Takes one name of a listing into `out`: a file or directory, or the root's label.
void TakeName(FatVolume& v, const TSK_FS_NAME& name, bool atRoot, ImageDir& out) {
  if (!(name.flags & TSK_FS_NAME_FLAG_ALLOC) || name.type == TSK_FS_NAME_TYPE_VIRT ||
      name.type == TSK_FS_NAME_TYPE_VIRT_DIR || IsDotName(name)) {
    return;
  }
  uint8_t e[kEntryBytes];
  if (!ReadEntry(v, name.meta_addr, e)) return;
  if (e[0] == 0 || e[0] == kDeletedEntry || e[0] == '.' || (e[11] & 0x3F) == kAttrLongName) {
    return;
  }
  if (e[11] & kAttrVolume) {
    if (atRoot && out.Label.empty()) {
      out.Label = StoredLabel(e);
      out.LabelTime = EntryOf(e).Time;
    }
    return;
  }
  ImageItem item;
  item.Entry = EntryOf(e);
  if (item.Entry.Name.empty() || item.Entry.Name[0] == '.') return;
  item.Stored = item.Entry.Name;
  item.Start = name.meta_addr;
  out.Items.push_back(std::move(item));
}

// A name met again in a damaged directory is left out, so each entry keeps its own.
void DropRepeatedNames(std::vector<ImageItem>& items) {
  std::set<std::string> seen;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const ImageItem& i) { return !seen.insert(i.Stored).second; }),
              items.end());
}

// Free entries among clusters 2 .. Clusters + 1, as far as the FAT can be read.
int64_t CountFreeClusters(FatVolume& v) {
  const FatLayout& l = v.Layout;
  uint32_t bits = v.Fs->ftype == TSK_FS_TYPE_FAT12   ? 12
                  : v.Fs->ftype == TSK_FS_TYPE_FAT16 ? 16
                                                     : 32;
  uint64_t fatBytes = l.FatSectors * l.SectorBytes;
  uint64_t entries = std::min<uint64_t>(l.Clusters + 2, fatBytes * 8 / bits);
  uint64_t chunkEntries = kFatChunkBytes * 8 / bits;
  std::vector<uint8_t> buf(kFatChunkBytes + 1);
  int64_t free = 0;
  for (uint64_t first = 0; first < entries; first += chunkEntries) {
    uint64_t count = std::min(chunkEntries, entries - first);
    size_t bytes = static_cast<size_t>((count * bits + 7) / 8);
    TSK_OFF_T at = static_cast<TSK_OFF_T>(l.FatStart * l.SectorBytes + first * bits / 8);
    if (tsk_fs_read(v.Fs, at, reinterpret_cast<char*>(buf.data()), bytes) !=
        static_cast<ssize_t>(bytes)) {
      break;
    }
    buf[bytes] = 0;
    for (uint64_t k = first < 2 ? 2 - first : 0; k < count; ++k) {
      uint32_t value = bits == 12   ? (Le16(&buf[k * 3 / 2]) >> (k % 2 ? 4 : 0)) & 0xFFF
                       : bits == 16 ? Le16(&buf[k * 2])
                                    : Le32(&buf[k * 4]) & 0x0FFFFFFF;
      if (value == 0) ++free;
    }
  }
  tsk_error_reset();
  return free;
}

}  // namespace

FatVolumePtr OpenFatVolume(int fd, int64_t size, bool searchPartitions) {
  if (size < static_cast<int64_t>(kBootBytes)) return nullptr;
  auto* image = new FdImage();
  image->Fd = fd;
  TSK_IMG_INFO* img =
      tsk_img_open_external(image, size, kBootBytes, ReadFdImage, CloseFdImage, StatFdImage);
  if (!img) {
    delete image;
    tsk_error_reset();
    return nullptr;
  }
  FatVolumePtr v(new FatVolume);
  v->Img = img;
  v->Fs = searchPartitions ? OpenFirstFatPartition(img) : OpenFatAt(img, 0);
  if (!v->Fs || !ReadLayout(*v)) return nullptr;
  return v;
}

ImageKind FatKind(const FatVolume& volume) {
  if (volume.Fs->ftype == TSK_FS_TYPE_FAT12) return ImageKind::Fat12;
  return volume.Fs->ftype == TSK_FS_TYPE_FAT16 ? ImageKind::Fat16 : ImageKind::Fat32;
}

ImageItem FatRoot(const FatVolume&) {
  ImageItem root;
  root.Entry.Attr = kAttrDirectory;
  root.Start = kRootAddress;
  return root;
}

void ListFatDir(FatVolume& volume, const ImageItem& dir, ImageDir& out) {
  out = ImageDir();
  out.Self = dir.Entry;
  TSK_FS_DIR* d = tsk_fs_dir_open_meta(volume.Fs, dir.Start);
  if (!d) {
    out.Readable = false;
    tsk_error_reset();
    return;
  }
  for (size_t i = 0, n = tsk_fs_dir_getsize(d); i < n; ++i) {
    const TSK_FS_NAME* name = tsk_fs_dir_get_name(d, i);
    if (name) TakeName(volume, *name, dir.Start == kRootAddress, out);
  }
  tsk_fs_dir_close(d);
  DropRepeatedNames(out.Items);
  tsk_error_reset();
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
