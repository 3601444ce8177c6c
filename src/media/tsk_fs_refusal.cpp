// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/tsk_fs_refusal.h"

#include <tsk/libtsk.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "media/little_endian.h"
#include "media/sector_source.h"

namespace dos {

namespace {

constexpr size_t kBootBytes = 512;
constexpr uint64_t kSuperAt = 1024;
constexpr size_t kSuperBytes = 0x68;
constexpr uint8_t kBitmapEntry = 0x81;
constexpr size_t kEntryBytes = 32;

// The file system the disk's start names, by its signature; null for none.
struct Named {
  const char* Kind = nullptr;
  TSK_FS_TYPE_ENUM Type = TSK_FS_TYPE_UNSUPP;
};

const char* ExtKind(const uint8_t* super) {
  uint32_t compat = Le32(super + 0x5C), incompat = Le32(super + 0x60);
  if (incompat & (0x40 | 0x80 | 0x200)) return "ext4";  // extents, 64-bit, flexible groups
  return compat & 0x04 ? "ext3" : "ext2";               // a journal
}

Named NamedFileSystem(SectorSource& source) {
  uint8_t boot[kBootBytes] = {}, super[kSuperBytes] = {};
  source.ReadAt(0, boot, sizeof boot);
  if (std::memcmp(boot + 3, "EXFAT   ", 8) == 0) return {"exFAT", TSK_FS_TYPE_EXFAT};
  if (std::memcmp(boot + 3, "NTFS    ", 8) == 0) return {"NTFS", TSK_FS_TYPE_NTFS};
  if (source.ReadAt(kSuperAt, super, sizeof super) != sizeof super) return {};
  if (Le16(super + 56) == 0xEF53) return {ExtKind(super), TSK_FS_TYPE_EXT_DETECT};
  if (std::memcmp(super, "H+", 2) == 0 || std::memcmp(super, "HX", 2) == 0) {
    return {"HFS+", TSK_FS_TYPE_HFS};
  }
  return {};
}

// The allocation bitmap's entry in exFAT's root directory: "" when it is there, its first
// cluster in the cluster heap and its bytes enough for every cluster, else what is wrong.
std::string BitmapFault(const std::vector<uint8_t>& root, uint64_t clusters) {
  for (size_t e = 0; e + kEntryBytes <= root.size() && root[e] != 0; e += kEntryBytes) {
    if (root[e] != kBitmapEntry) continue;
    uint64_t first = Le32(&root[e + 20]);
    uint64_t bytes = static_cast<uint64_t>(Le32(&root[e + 28])) << 32 | Le32(&root[e + 24]);
    bool fits = first >= 2 && first < clusters + 2 && bytes >= (clusters + 7) / 8;
    return fits ? "" : "allocation bitmap damaged";
  }
  return "allocation bitmap missing";
}

// What is wrong with an exFAT volume's own structures; "" when nothing found.
std::string ExfatFault(SectorSource& source) {
  uint8_t boot[kBootBytes];
  if (source.ReadAt(0, boot, sizeof boot) != sizeof boot) return "boot sector cannot be read";
  unsigned sectorShift = boot[108], clusterShift = boot[109];
  if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) {
    return "boot sector damaged";
  }
  uint64_t heap = Le32(boot + 88), clusters = Le32(boot + 92), rootCluster = Le32(boot + 96);
  if (rootCluster < 2 || rootCluster >= clusters + 2) return "root directory outside its clusters";
  uint64_t clusterBytes = uint64_t{1} << (sectorShift + clusterShift);
  std::vector<uint8_t> root(clusterBytes);
  uint64_t at = (heap << sectorShift) + (rootCluster - 2) * clusterBytes;
  if (source.ReadAt(at, root.data(), root.size()) != root.size()) {
    return "root directory cannot be read";
  }
  return BitmapFault(root, clusters);
}

// The Sleuth Kit's reason for refusing the file system of `type`: the words inside its
// "Invalid magic value (...)", first letter in lower case.
std::string TskReason(SectorSource& source, TSK_FS_TYPE_ENUM type) {
  TSK_IMG_INFO* img = TskImageOf(source, kBootBytes);
  if (!img) return "cannot be read";
  TSK_FS_INFO* fs = tsk_fs_open_img(img, 0, type);
  std::string text = fs ? "" : tsk_error_get() ? tsk_error_get() : "";
  if (fs) tsk_fs_close(fs);
  tsk_img_close(img);
  tsk_error_reset();
  size_t open = text.find('(');
  if (open != std::string::npos && text.back() == ')')
    text = text.substr(open + 1, text.size() - open - 2);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == ')' &&
         std::count(text.begin(), text.end(), ')') > std::count(text.begin(), text.end(), '(')) {
    text.pop_back();
  }
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text.empty() ? "cannot be read" : text;
}

}  // namespace

std::string TskFsRefusal(SectorSource& source) {
  Named named = NamedFileSystem(source);
  if (!named.Kind) return "";
  std::string kind = named.Kind;
  std::string fault = kind == "exFAT" ? ExfatFault(source) : "";
  return kind + ": " + (fault.empty() ? TskReason(source, named.Type) : fault);
}

}  // namespace dos
