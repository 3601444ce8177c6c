// SPDX-License-Identifier: GPL-3.0-or-later
// Deterministic directory trees for the benchmarks, generated once into a scratch directory.
#pragma once

#include <cstddef>
#include <string>

// The shape of one generated tree.
struct TreeShape {
  std::string Name;        // folder name below the scratch directory, e.g. "deep"
  size_t Dirs = 0;         // directories below the tree's root
  size_t FilesPerDir = 0;  // files in every directory below the root
  size_t RootFiles = 0;    // files in the root itself
  size_t Fanout = 0;       // sub-directories a directory gets; 0 puts them all in the root, 1
                           // nests them in one chain of one-letter names
};

// The trees the catalogue is measured on, whole or (`half`) of half the size:
// deep: 200,000 files in 20,000 directories, 4 sub-directories a level;
// wide: one directory with 20,000 sub-directories of 5 files each;
// flat: 100,000 files in one directory.
TreeShape DeepTree(bool half);
TreeShape WideTree(bool half);
TreeShape FlatTree(bool half);
// huge<entries>: one directory of `entries` files, named as flat's; 3,000,000 of them take
// minutes to make and some 3 million inodes of the scratch directory.
TreeShape HugeTree(size_t entries);
// small: 2,005 files in 200 directories, shaped like deep; for runs under a sanitizer.
TreeShape SmallTree();

// chain: 4,000 nested directories, no files; siblings: 4,000 empty directories in the root.
TreeShape ChainTree();
TreeShape SiblingsTree();

// The host path of the tree, in the scratch directory ($TORVIKS_BENCH_DIR, else
// $TMPDIR/torviks-bench, else /tmp/torviks-bench), generated first when it is not there yet (a
// finished tree is marked beside it, so an interrupted generation starts again). Sizes are sparse,
// times are spread from 1985 to 2040; the same shape always gives the same names, sizes and times.
// Returns "" when the tree cannot be made.
std::string EnsureTree(const TreeShape& shape);

// Number of files of a tree.
size_t TreeFiles(const TreeShape& shape);

// Disk images of generated trees, for the image drives' benchmarks: directories each with its
// files of a few hundred bytes.
struct ImageShape {
  std::string Name;  // file name below the scratch directory
  size_t Dirs = 0;
  size_t FilesPerDir = 0;
  size_t Fanout = 8;  // sub-directories a directory gets; 0 puts them all in the root
};

// fat32.img: a FAT32 image of 33,000 entries (3,000 directories of 10 files); cd.iso: an
// ISO 9660 image of 110,000 entries (10,000 directories of 10 files); fat32-wide.img: a FAT32
// image whose root holds 6,000 directories of 5 files (36,000 entries).
ImageShape FatImageShape();
ImageShape IsoImageShape();
ImageShape WideFatImageShape();

// Entries (files and directories) of an image below its root.
size_t ImageEntries(const ImageShape& shape);

// The host tree an image of `shape` is made from, in the scratch directory, generated when it
// is not there yet (the same numbers always give the same tree, which images of them share);
// "" when it cannot be made.
std::string EnsureImageTree(const ImageShape& shape);

// The image's host path in the scratch directory, made first (by mkfs.fat and mcopy, or by
// genisoimage, from a tree generated and removed again) when it is not there yet; "" when it
// cannot be made.
std::string EnsureFatImage();
std::string EnsureIsoImage();
std::string EnsureWideFatImage();

// floppy.img: a 1.44 MB FAT12 floppy of 180 entries (30 directories of 5 files); the same image
// gzip-compressed as floppy.img.gz; as a floppy container of libdsk's `type` ("imd", "tele"),
// made by dsktrans beside it; cd-raw.cue: cd.iso as raw 2352-byte Mode 1 sectors (cd-raw.bin)
// with its cue sheet; cd-joliet.iso: the tree of cd.iso with a Joliet tree beside its primary
// one. "" when one cannot be made.
ImageShape FloppyImageShape();
ImageShape JolietIsoImageShape();
std::string EnsureFloppyImage();
std::string EnsureGzipFloppyImage();
std::string EnsureJolietIsoImage();
std::string EnsureFloppyContainer(const std::string& type);
std::string EnsureBinCueImage();
// cd.nrg: cd.iso as an NRG image of Mode 2 Form 1 sectors of 2336 bytes after a pregap.
std::string EnsureNrgImage();
// cd-udf.iso: the tree of cd.iso as a UDF file system alone, which the sector helper lists.
ImageShape UdfImageShape();
std::string EnsureUdfImage();
// ext4.img: the tree of ntfs.img as ext4, made by mkfs.ext4 -d (no mount needed).
ImageShape Ext4ImageShape();
std::string EnsureExt4Image();
// ntfs.img: an NTFS image of 33,000 entries (3,000 directories of 10 files), filled through a
// mount of ntfs-3g; "" where it cannot be mounted (not root, no FUSE).
ImageShape NtfsImageShape();
std::string EnsureNtfsImage();
