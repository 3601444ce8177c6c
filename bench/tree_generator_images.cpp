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

// The image `name` in the scratch directory, made from a generated tree by `make` (a shell
// command given the tree's and the image's paths) unless it is there already.
std::string EnsureImage(const ImageShape& shape, const std::string& make) {
  std::string scratch = ScratchDir();
  std::string image = scratch + "/" + shape.Name;
  std::string done = image + ".done";
  if (Exists(done)) return image;
  std::string tree = image + ".tree";
  mkdir(scratch.c_str(), 0755);
  if (!Run("rm -rf '" + tree + "' '" + image + "'")) return "";
  if (mkdir(tree.c_str(), 0755) != 0 || !MakeImageTree(tree, shape)) return "";
  std::string command = "TREE='" + tree + "' IMAGE='" + image + "' MTOOLS_SKIP_CHECK=1 TZ=UTC " +
                        "PATH=\"$PATH:/usr/sbin:/sbin\" sh -c '" + make + "'";
  if (!Run(command) || !Run("rm -rf '" + tree + "'")) return "";
  std::ofstream(done).put('\n');
  return image;
}

}  // namespace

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
