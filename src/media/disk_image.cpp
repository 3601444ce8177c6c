// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

#include "base/dos_errors.h"
#include "base/short_names.h"

namespace dos {

namespace {

// Directory tables kept per image, counted in entries, as the host drives' name tables are.
constexpr size_t kCachedEntryLimit = 65536;

bool OpenVolume(DiskImage& image, int64_t size) {
  if ((image.Fat = OpenFatVolume(image.Fd.get(), size, false))) {
    image.Kind = FatKind(*image.Fat);
  } else if ((image.Iso = OpenIsoVolume(image.Fd.get(), size))) {
    image.Kind = ImageKind::Iso9660;
  } else if ((image.Fat = OpenFatVolume(image.Fd.get(), size, true))) {
    image.Kind = FatKind(*image.Fat);
  }
  return image.Fat || image.Iso;
}

const ImageItem* FindSubdir(const ImageDir& dir, const std::string& component) {
  std::string key = CanonicalDosName(component);
  for (const ImageItem& item : dir.Items) {
    if ((item.Entry.Attr & kAttrDirectory) && !key.empty() && item.Entry.Name == key) return &item;
  }
  return nullptr;
}

}  // namespace

DiskImage::~DiskImage() {
  Dirs.clear();
  Fat.reset();
  Iso.reset();  // the descriptor they read through closes after them
}

ImageItem ImageRoot(const DiskImage& image) {
  return image.Fat ? FatRoot(*image.Fat) : IsoRoot(*image.Iso);
}

std::shared_ptr<const ImageDir> ImageDirOf(DiskImage& image, const ImageItem& dir) {
  auto found = image.Dirs.find(dir.Start);
  if (found != image.Dirs.end()) return found->second;
  auto listed = std::make_shared<ImageDir>();
  if (image.Fat) {
    ListFatDir(*image.Fat, dir, *listed);
  } else {
    ListIsoDir(*image.Iso, dir, *listed);
  }
  if (image.CachedEntries + listed->Items.size() > kCachedEntryLimit) {
    image.Dirs.clear();
    image.CachedEntries = 0;
  }
  image.CachedEntries += listed->Items.size();
  image.Dirs[dir.Start] = listed;
  return listed;
}

std::unique_ptr<DiskImage> OpenDiskImage(UniqueFd fd) {
  auto image = std::make_unique<DiskImage>();
  image->Fd = std::move(fd);
  struct stat st;
  if (!image->Fd.IsOpen() || fstat(image->Fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return nullptr;
  }
  if (!OpenVolume(*image, st.st_size)) return nullptr;
  return image;
}

std::unique_ptr<DiskImage> OpenDiskImageFile(const std::string& hostPath) {
  return OpenDiskImage(
      UniqueFd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
}

DosError ListImageDir(DiskImage& image, const std::string& dosPath,
                      std::shared_ptr<const ImageDir>& out) {
  ImageItem at = ImageRoot(image);
  std::shared_ptr<const ImageDir> dir = ImageDirOf(image, at);
  size_t start = 0;
  while (start < dosPath.size()) {
    size_t end = dosPath.find('\\', start);
    if (end == std::string::npos) end = dosPath.size();
    const ImageItem* sub = FindSubdir(*dir, dosPath.substr(start, end - start));
    if (!sub) return kPathNotFound;
    at = *sub;
    dir = ImageDirOf(image, at);
    start = end + 1;
  }
  out = dir;
  return kOk;
}

std::string ImageVolumeLabel(DiskImage& image) {
  if (image.Iso) return DosLabel(IsoVolumeId(*image.Iso));
  std::shared_ptr<const ImageDir> root;
  if (ListImageDir(image, "", root) == kOk && !root->Label.empty()) return root->Label;
  return FatBootLabel(*image.Fat);
}

uint32_t ImageLabelTime(DiskImage& image) {
  if (image.Iso) return ImageRoot(image).Entry.Time;
  return ImageDirOf(image, ImageRoot(image))->LabelTime;
}

void ImageDiskSpace(DiskImage& image, int64_t& freeBytes, int64_t& totalBytes) {
  if (image.Fat) {
    FatDiskSpace(*image.Fat, freeBytes, totalBytes);
    return;
  }
  freeBytes = 0;
  totalBytes = IsoTotalBytes(*image.Iso);
}

}  // namespace dos
