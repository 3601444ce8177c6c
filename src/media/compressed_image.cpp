// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/compressed_image.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/whole_io.h"
#include "media/medium.h"

namespace dos {

namespace {

// Recognises a compressed disk image by its leading bytes and unpacks it into an anonymous memory
// file, whose descriptor goes to the caller. CompressionOf gives the name of the compression, and
// DecompressImage hands that name to OpenReader, which picks the libarchive filter or format by
// comparing the text, so the names must agree in both places. libarchive then pulls its input
// through three callbacks that share one FileReader. A failure at any step returns an empty
// UniqueFd with the reason in `why`.
struct Signature {
  const char* Name;
  const char* Magic;
  // Given explicitly because a magic may hold a zero byte: xz's sixth byte is one, and strlen
  // would stop at 5.
  size_t Bytes;
};

// bzip2's "BZh", a block size digit, then the first block's own magic (the digits of pi).
constexpr Signature kSignatures[] = {
    {"gzip", "\x1F\x8B\x08", 3},
    {"xz",
     "\xFD"
     "7zXZ\x00",
     6},
    {"zstd", "\x28\xB5\x2F\xFD", 4},
    {"zip", "PK\x03\x04", 4},
};
constexpr char kBzip2BlockMagic[] = "\x31\x41\x59\x26\x53\x59";
// The longest signature, bzip2's: 3 letters, 1 digit and 6 magic bytes.
constexpr size_t kHeadBytes = 10;
constexpr size_t kReadChunk = 64 * 1024;

bool IsBzip2(const unsigned char* head, size_t n) {
  return n >= kHeadBytes && std::memcmp(head, "BZh", 3) == 0 && head[3] >= '1' && head[3] <= '9' &&
         std::memcmp(head + 4, kBzip2BlockMagic, 6) == 0;
}

// libarchive reads the file through the descriptor the drive holds, at offsets of its own, so
// that nothing else sharing the descriptor sees its position move.
struct FileReader {
  int Fd = -1;
  int64_t Offset = 0;
  int64_t Size = 0;
  std::vector<unsigned char> Buffer = std::vector<unsigned char>(kReadChunk);
};

la_ssize_t ReadChunk(struct archive* a, void* data, const void** block) {
  auto* r = static_cast<FileReader*>(data);
  // A count of 0 means either the end of the file or a failed read, and only errno tells them
  // apart; an old value left in it would turn a normal end into an error.
  errno = 0;
  size_t got =
      ReadWholeAt(r->Fd, static_cast<uint64_t>(r->Offset), r->Buffer.data(), r->Buffer.size());
  if (got == 0 && errno != 0) {
    archive_set_error(a, errno, "%s", HostErrorWords(errno).c_str());
    return -1;
  }
  r->Offset += static_cast<int64_t>(got);
  *block = r->Buffer.data();
  // 0 tells libarchive that the input has ended. The block handed over is the shared Buffer, which
  // the next call overwrites.
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* r = static_cast<FileReader*>(data);
  // Any other `whence` counts from the end: with Size 1000, an offset of -22 leads to 978.
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->Offset : r->Size;
  if (base + offset < 0) return ARCHIVE_FATAL;
  r->Offset = base + offset;
  return r->Offset;
}

la_int64_t SkipBy(struct archive*, void* data, la_int64_t request) {
  auto* r = static_cast<FileReader*>(data);
  // Nothing is read here; the next ReadChunk simply starts further on.
  r->Offset += request;
  return request;
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

// A reader of one compression: a compressed stream as the one "file" of the raw format, or a
// zip archive by its central directory.
ArchivePtr OpenReader(FileReader& file, const std::string& compression) {
  ArchivePtr a(archive_read_new());
  if (!a) return nullptr;
  if (compression == "zip") {
    archive_read_support_format_zip(a.get());
  } else {
    if (compression == "gzip") archive_read_support_filter_gzip(a.get());
    if (compression == "xz") archive_read_support_filter_xz(a.get());
    if (compression == "bzip2") archive_read_support_filter_bzip2(a.get());
    if (compression == "zstd") archive_read_support_filter_zstd(a.get());
    archive_read_support_format_raw(a.get());
  }
  archive_read_set_callback_data(a.get(), &file);
  archive_read_set_read_callback(a.get(), ReadChunk);
  // Zip needs this: its central directory stands at the end of the file.
  archive_read_set_seek_callback(a.get(), SeekTo);
  archive_read_set_skip_callback(a.get(), SkipBy);
  return a;
}

std::string Damaged(const std::string& what, struct archive* a) {
  const char* text = archive_error_string(a);
  return what + " damaged" + (text && *text ? std::string(": ") + text : "");
}

// The next entry that is a file, skipping a zip archive's folders; false at the end or on an
// error (then `why` is set).
bool NextFile(struct archive* a, const std::string& what, std::string& why) {
  struct archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) return false;
    // Warnings rank above this limit, so an entry that came with one is still used.
    if (r < ARCHIVE_WARN) {
      why = Damaged(what, a);
      return false;
    }
    if (archive_entry_filetype(entry) != AE_IFDIR) return true;
  }
}

// Copies the entry's data into `out` until its end or `limit` + 1 bytes; the count copied, or -1
// with `why` set.
int64_t CopyData(struct archive* a, int out, uint64_t limit, const std::string& what,
                 std::string& why) {
  std::vector<char> chunk(kReadChunk);
  uint64_t total = 0;
  // The one byte beyond the limit tells "exactly full" from "too large": with a limit of 100, a
  // 100-byte image returns 100, while a longer one stops at 101.
  while (total <= limit) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), limit + 1 - total));
    la_ssize_t got = archive_read_data(a, chunk.data(), want);
    if (got < 0) {
      why = Damaged(what, a);
      return -1;
    }
    if (got == 0) break;
    int err = WriteWhole(out, chunk.data(), static_cast<size_t>(got));
    if (err != 0) {
      why = what + " that cannot be held in memory: " + HostErrorWords(err);
      return -1;
    }
    total += static_cast<uint64_t>(got);
  }
  return static_cast<int64_t>(total);
}

std::string MebiBytes(uint64_t bytes) {
  // Rounds down to whole MiB.
  return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

const char* CompressionOf(int fd) {
  unsigned char head[kHeadBytes] = {};
  size_t n = ReadWholeAt(fd, 0, head, sizeof head);
  for (const Signature& s : kSignatures) {
    // `n` is checked first, so a file shorter than a signature never matches on the zeros that
    // fill `head`.
    if (n >= s.Bytes && std::memcmp(head, s.Magic, s.Bytes) == 0) return s.Name;
  }
  return IsBzip2(head, n) ? "bzip2" : nullptr;
}

// `why` must come in empty: the tests after NextFile take any text in it as an error.
UniqueFd DecompressImage(int fd, const char* compression, std::string& why) {
  const uint64_t limit = kDecompressedLimit;
  std::string name = compression;
  std::string what = name + "-compressed image";
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = what + " that cannot be read: " + HostErrorWords(errno);
    return UniqueFd();
  }
  // Declared before the archive so that it is destroyed after it; the callbacks hold a pointer to
  // it.
  FileReader file;
  file.Fd = fd;
  file.Size = st.st_size;
  ArchivePtr a = OpenReader(file, name);
  if (!a) {
    why = what + " that cannot be read: out of memory";
    return UniqueFd();
  }
  if (archive_read_open1(a.get()) != ARCHIVE_OK) {
    why = Damaged(what, a.get());
    return UniqueFd();
  }
  if (!NextFile(a.get(), what, why)) {
    // An empty `why` means the archive ended without an error, so it held no file or only folders.
    if (why.empty()) why = what + " holding no file";
    return UniqueFd();
  }
  UniqueFd disk(memfd_create("torviks-image", MFD_CLOEXEC));
  if (!disk.IsOpen()) {
    why = what + " that cannot be held in memory: " + HostErrorWords(errno);
    return UniqueFd();
  }
  int64_t bytes = CopyData(a.get(), disk.get(), limit, what, why);
  if (bytes < 0) return UniqueFd();
  if (static_cast<uint64_t>(bytes) > limit) {
    why = what + " larger than " + MebiBytes(limit);
    return UniqueFd();
  }
  if (name == "zip") {
    // Starts at 1 for the file already copied. The others are only counted by their headers, so
    // folders beside a single image do no harm, but a second file refuses the archive.
    size_t files = 1;
    while (NextFile(a.get(), what, why)) ++files;
    // A damaged later header discards the image too, although its own data was copied whole.
    if (!why.empty()) return UniqueFd();
    if (files > 1) {
      why = "zip archive of " + std::to_string(files) + " files, not one image";
      return UniqueFd();
    }
  }
  return disk;
}

}  // namespace dos
