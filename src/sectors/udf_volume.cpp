// SPDX-License-Identifier: GPL-3.0-or-later
#include "sectors/udf_volume.h"

#include <sys/stat.h>

#include <cdio/udf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/whole_io.h"
#include "sectors/proc_fd_path.h"

namespace sectors {

namespace {

constexpr uint64_t kUdfSectorBytes = 2048;
constexpr uint64_t kFirstRecognitionSector = 16;
constexpr uint64_t kRecognitionSectors = 16;

constexpr size_t kNameLimit = 1024;

// A name or label as the wire takes it: a control byte as "_", at most `limit` bytes.
std::string WireText(const char* text, size_t limit) {
  std::string out(text, std::min(std::strlen(text), limit));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  }
  return out;
}

bool HasNsrDescriptor(int fd) {
  for (uint64_t s = kFirstRecognitionSector; s < kFirstRecognitionSector + kRecognitionSectors;
       ++s) {
    char id[6] = {};
    if (dos::ReadWholeAt(fd, s * kUdfSectorBytes, id, sizeof id) != sizeof id) return false;
    if (std::memcmp(id + 1, "NSR02", 5) == 0 || std::memcmp(id + 1, "NSR03", 5) == 0) return true;
  }
  return false;
}

// libudf lists a directory by walking its dirent, which it frees at the walk's end: a directory
// is opened when its parent is listed, for its first listing, and found again from the root by
// the names on its way for any later one.
class UdfVolume : public ListedVolume {
 public:
  UdfVolume(udf_t* udf, uint64_t totalBytes) : udf_(udf), totalBytes_(totalBytes) {
    paths_.emplace_back();
    kept_.push_back(nullptr);
  }
  ~UdfVolume() override {
    for (udf_dirent_t* dir : kept_) {
      if (dir) udf_dirent_free(dir);
    }
    udf_close(udf_);
  }
  UdfVolume(const UdfVolume&) = delete;
  UdfVolume& operator=(const UdfVolume&) = delete;

  dos::WireVolume Describe() override {
    char id[UDF_VOLID_SIZE + 1] = {};
    udf_get_volume_id(udf_, id, sizeof id);
    return dos::WireVolume{"UDF", WireText(id, UDF_VOLID_SIZE), totalBytes_};
  }

  bool List(uint64_t dir, std::vector<dos::WireEntry>& out) override {
    out.clear();
    if (dir >= paths_.size()) return false;
    udf_dirent_t* at = kept_[dir] ? kept_[dir] : Open(paths_[dir]);
    kept_[dir] = nullptr;
    if (!at) return false;
    const std::vector<std::string> path = paths_[dir];
    while (udf_readdir(at)) {
      const char* name = udf_get_filename(at);
      if (!name || !*name || at->b_parent || std::strchr(name, '/')) continue;
      dos::WireEntry e;
      e.Name = WireText(name, kNameLimit);
      e.Dir = udf_is_dir(at);
      e.Size = e.Dir ? 0 : udf_get_file_length(at);
      e.Modified = udf_get_modification_time(at);
      if (e.Dir) {
        e.Number = paths_.size();
        paths_.push_back(path);
        paths_.back().push_back(name);
        kept_.push_back(udf_opendir(at));
      }
      out.push_back(std::move(e));
    }
    return true;
  }

 private:
  // The directory at `path`, opened for a walk of its entries; null when it is gone. A walk
  // that ends is freed by libudf; one left early is freed here.
  udf_dirent_t* Open(const std::vector<std::string>& path) {
    udf_dirent_t* dir = udf_get_root(udf_, true, 0);
    for (const std::string& part : path) {
      udf_dirent_t* next = nullptr;
      bool walking = dir != nullptr;
      while (walking && !next) {
        walking = udf_readdir(dir) != nullptr;
        if (walking && !dir->b_parent && udf_is_dir(dir) && part == udf_get_filename(dir)) {
          next = udf_opendir(dir);
        }
      }
      if (walking) udf_dirent_free(dir);
      dir = next;
    }
    return dir;
  }

  udf_t* udf_;
  uint64_t totalBytes_;
  std::vector<std::vector<std::string>> paths_;  // by directory number
  // A directory opened when its parent was listed, for its first listing (a walk frees it).
  std::vector<udf_dirent_t*> kept_;
};

}  // namespace

FoundDisk OpenUdfVolume(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !HasNsrDescriptor(fd)) return {};
  FoundDisk found;
  found.Container = "UDF";
  udf_t* udf = udf_open(ProcFdPath(fd).c_str());
  if (!udf) {
    found.Why = "UDF file system that cannot be read";
    return found;
  }
  found.Volume = std::make_unique<UdfVolume>(udf, static_cast<uint64_t>(st.st_size));
  return found;
}

}  // namespace sectors
