// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tree_generator.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ScratchDir() {
  const char* dir = std::getenv("TORVIKS_BENCH_DIR");
  if (dir && *dir) return dir;
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/torviks-bench";
}

// Files of a few hundred bytes, so that every one takes a single cluster or block and the
// images stay small; 8.3 names, so that both file systems store them as they are.
bool MakeSmallFile(const std::string& path, std::mt19937& rng) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(rng() % 700, 'x');
  out.close();
  if (!out) return false;
  // From 1985 to 2040, as the host trees' times.
  time_t when = static_cast<time_t>(473385600 + rng() % 1735000000u);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The directories of `shape`, each with its files.
bool MakeImageTree(const std::string& root, const ImageShape& shape) {
  std::mt19937 rng(20261231u + static_cast<unsigned>(shape.Dirs));
  std::vector<std::string> made = {root};
  size_t next = 0;
  for (size_t i = 0, parent = 0; i < shape.Dirs; ++i) {
    if (shape.Fanout > 0 && i > 0 && i % shape.Fanout == 0) ++parent;
    char name[32];
    std::snprintf(name, sizeof name, "/D%06zu", i);
    std::string dir = made[parent] + name;
    if (mkdir(dir.c_str(), 0755) != 0) return false;
    for (size_t f = 0; f < shape.FilesPerDir; ++f) {
      char file[32];
      std::snprintf(file, sizeof file, "/F%07zu.TXT", next++);
      if (!MakeSmallFile(dir + file, rng)) return false;
    }
    made.push_back(dir);
  }
  return true;
}

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// The image `name` in the scratch directory, made from its generated tree (kept, for the host
// catalogue it is paired with) by `make` (a shell command given the tree's and the
// image's paths) unless it is there already.
std::string EnsureImage(const ImageShape& shape, const std::string& make) {
  std::string image = ScratchDir() + "/" + shape.Name;
  std::string done = image + ".done";
  if (Exists(done)) return image;
  std::string tree = EnsureImageTree(shape);
  if (tree.empty() || !Run("rm -f '" + image + "'")) return "";
  std::string command = "TREE='" + tree + "' IMAGE='" + image + "' MTOOLS_SKIP_CHECK=1 TZ=UTC " +
                        "PATH=\"$PATH:/usr/sbin:/sbin\" sh -c '" + make + "'";
  if (!Run(command)) return "";
  std::ofstream(done).put('\n');
  return image;
}

}  // namespace

std::string EnsureImageTree(const ImageShape& shape) {
  std::string scratch = ScratchDir();
  // Named by its shape, so that the images of one shape share it.
  char name[80];
  std::snprintf(name, sizeof name, "/image-tree-%zu-%zu-%zu", shape.Dirs, shape.FilesPerDir,
                shape.Fanout);
  std::string tree = scratch + name;
  std::string done = tree + ".done";
  if (Exists(done)) return tree;
  mkdir(scratch.c_str(), 0755);
  if (!Run("rm -rf '" + tree + "'")) return "";
  if (mkdir(tree.c_str(), 0755) != 0 || !MakeImageTree(tree, shape)) return "";
  std::ofstream(done).put('\n');
  return tree;
}

size_t ImageEntries(const ImageShape& shape) {
  return shape.Dirs * (shape.FilesPerDir + 1);
}

ImageShape FatImageShape() {
  return ImageShape{"fat32.img", 3000, 10, 8};
}

ImageShape IsoImageShape() {
  return ImageShape{"cd.iso", 10000, 10, 8};
}

ImageShape WideFatImageShape() {
  return ImageShape{"fat32-wide.img", 6000, 5, 0};
}

// 4 KiB clusters, more than FAT32 needs (65,525) and room for every file and directory.
const char kMakeFat32[] =
    "mkfs.fat -F 32 -S 512 -s 8 -n BENCHFAT -C \"$IMAGE\" 524288 >/dev/null && "
    "mcopy -s -m -i \"$IMAGE\" \"$TREE\"/* ::/";

std::string EnsureFatImage() {
  return EnsureImage(FatImageShape(), kMakeFat32);
}

std::string EnsureWideFatImage() {
  return EnsureImage(WideFatImageShape(), kMakeFat32);
}

std::string EnsureIsoImage() {
  return EnsureImage(IsoImageShape(), "genisoimage -quiet -V BENCHCD -o \"$IMAGE\" \"$TREE\"");
}

ImageShape FloppyImageShape() {
  return ImageShape{"floppy.img", 30, 5, 8};
}

ImageShape JolietIsoImageShape() {
  ImageShape shape = IsoImageShape();
  shape.Name = "cd-joliet.iso";
  return shape;
}

const char kMakeFloppy[] =
    "mkfs.fat -n BENCHFLP -C \"$IMAGE\" 1440 >/dev/null && mcopy -s -m -i \"$IMAGE\" \"$TREE\"/* "
    "::/";

std::string EnsureFloppyImage() {
  return EnsureImage(FloppyImageShape(), kMakeFloppy);
}

std::string EnsureGzipFloppyImage() {
  ImageShape shape = FloppyImageShape();
  shape.Name += ".gz";
  // The same tree (its shape's numbers seed it) on the same floppy, then compressed.
  return EnsureImage(shape, std::string("IMAGE=\"$IMAGE.raw\"; ") + kMakeFloppy +
                                " && gzip -c \"$IMAGE\" > \"${IMAGE%.raw}\" && rm \"$IMAGE\"");
}

std::string EnsureJolietIsoImage() {
  return EnsureImage(JolietIsoImageShape(),
                     "genisoimage -quiet -J -V BENCHCD -o \"$IMAGE\" \"$TREE\"");
}

std::string EnsureFloppyContainer(const std::string& type) {
  std::string raw = EnsureFloppyImage();
  if (raw.empty()) return "";
  std::string image = raw + "." + type;
  if (Exists(image)) return image;
  if (!Run("dsktrans -itype raw -otype " + type + " '" + raw + "' '" + image + "' >/dev/null")) {
    return "";
  }
  return image;
}

namespace {

char Bcd(size_t n) {
  return static_cast<char>(n / 10 * 16 + n % 10);
}

}  // namespace

std::string EnsureBinCueImage() {
  std::string iso = EnsureIsoImage();
  if (iso.empty()) return "";
  std::string cue = ScratchDir() + "/cd-raw.cue", bin = ScratchDir() + "/cd-raw.bin";
  if (Exists(cue)) return cue;
  std::ifstream in(iso, std::ios::binary);
  std::ofstream out(bin, std::ios::binary);
  std::string sector(2048, '\0');
  for (size_t lba = 150; in.read(sector.data(), 2048); ++lba) {
    out << std::string("\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00", 12) << Bcd(lba / 4500)
        << Bcd(lba / 75 % 60) << Bcd(lba % 75) << '\x01' << sector << std::string(288, '\0');
  }
  out.close();
  if (!out) return "";
  std::ofstream(cue) << "FILE \"cd-raw.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                     << "    INDEX 01 00:00:00\r\n";
  return cue;
}

namespace {

std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}

}  // namespace

std::string EnsureNrgImage() {
  std::string iso = EnsureIsoImage();
  if (iso.empty()) return "";
  std::string nrg = ScratchDir() + "/cd.nrg";
  if (Exists(nrg)) return nrg;
  const uint32_t kBlock = 2336, kPregap = 150;
  std::ifstream in(iso, std::ios::binary);
  std::ofstream out(nrg, std::ios::binary);
  out << std::string(size_t{kPregap} * kBlock, '\0');
  std::string sector(2048, '\0');
  uint32_t sectors = 0;
  for (; in.read(sector.data(), 2048); ++sectors) {
    out << std::string("\0\0\x08\0\0\0\x08\0", 8) << sector << std::string(280, '\0');
  }
  uint32_t start = kPregap * kBlock, bytes = sectors * kBlock;
  std::string table = Be32(start) + Be32(bytes) + Be32(3) + Be32(kPregap) + Be32(0);
  out << "ETNF" << Be32(static_cast<uint32_t>(table.size())) << table << "END!" << Be32(0) << "NERO"
      << Be32(start + bytes);
  out.close();
  return out ? nrg : "";
}

ImageShape UdfImageShape() {
  ImageShape shape = IsoImageShape();
  shape.Name = "cd-udf.iso";
  return shape;
}

std::string EnsureUdfImage() {
  // genisoimage writes UDF beside ISO 9660; the ISO volume's descriptors lose their "CD001".
  return EnsureImage(UdfImageShape(),
                     "genisoimage -quiet -udf -V BENCHUDF -o \"$IMAGE\" \"$TREE\" && "
                     "for s in 16 17; do printf XXXXX | dd of=\"$IMAGE\" bs=1 "
                     "seek=$((s * 2048 + 1)) conv=notrunc status=none; done");
}

ImageShape Ext4ImageShape() {
  return ImageShape{"ext4.img", 3000, 10, 8};
}

std::string EnsureExt4Image() {
  return EnsureImage(Ext4ImageShape(),
                     "mkfs.ext4 -q -F -L BENCHEXT -d \"$TREE\" \"$IMAGE\" 256M >/dev/null 2>&1");
}

ImageShape NtfsImageShape() {
  return ImageShape{"ntfs.img", 3000, 10, 8};
}

std::string EnsureNtfsImage() {
  // mkntfs and ntfscp put files only into the root: the tree goes in through a mount of
  // ntfs-3g, which needs root and /dev/fuse. The mount is undone whether the copy worked or not.
  return EnsureImage(NtfsImageShape(),
                     "mnt=\"$IMAGE.mnt\" && truncate -s 512M \"$IMAGE\" && "
                     "mkntfs -q -F -Q -L BENCHNTFS \"$IMAGE\" >/dev/null 2>&1 && "
                     "mkdir -p \"$mnt\" && ntfs-3g \"$IMAGE\" \"$mnt\" 2>/dev/null && "
                     "{ cp -r --preserve=timestamps \"$TREE\"/. \"$mnt\"/; copied=$?; "
                     "umount \"$mnt\"; rmdir \"$mnt\"; [ $copied -eq 0 ]; }");
}
