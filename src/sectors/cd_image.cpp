// SPDX-License-Identifier: GPL-3.0-or-later
#include "sectors/cd_image.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "base/whole_io.h"
#include "sectors/proc_fd_path.h"

namespace sectors {

namespace {

constexpr uint32_t kUserBytes = 2048;
constexpr uint32_t kRawBytes = 2352;
constexpr uint32_t kRawMode1DataAt = 16;  // after the sync and the header
constexpr uint32_t kRawMode2DataAt = 24;  // and the XA subheader
constexpr off_t kCueSheetLimit = 64 * 1024;
constexpr size_t kNrgFooterBytes = 12;
constexpr unsigned char kRawSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

class CdDisk : public SectorDisk {
 public:
  CdDisk(CdIo_t* cd, lsn_t start, uint64_t count) : cd_(cd), start_(start), count_(count) {}

  // Takes the BIN file the track lies in, and keeps `mapping` of it when the sectors libcdio
  // reads (the first, the 17th, the last) lie there as it says.
  void OfferMapping(dos::UniqueFd file, const dos::WireMapping& mapping) {
    std::vector<uint8_t> want(kUserBytes), got(kUserBytes);
    for (uint64_t n : {uint64_t{0}, std::min<uint64_t>(16, count_ - 1), count_ - 1}) {
      uint64_t at = mapping.FirstByte + n * mapping.Stride + mapping.DataAt;
      if (!ReadSector(n, want.data()) ||
          dos::ReadWholeAt(file.get(), at, got.data(), kUserBytes) != kUserBytes || want != got) {
        return;
      }
    }
    file_ = std::move(file);
    mapping_ = mapping;
  }
  // Where the track's first sector starts in a file of `stride`-byte sectors.
  uint64_t FirstByte(uint32_t stride) const { return static_cast<uint64_t>(start_) * stride; }
  bool Mapping(dos::WireMapping& mapping, int& fd) const override {
    if (!file_.IsOpen()) return false;
    mapping = mapping_;
    fd = file_.get();
    return true;
  }
  ~CdDisk() override { cdio_destroy(cd_); }
  CdDisk(const CdDisk&) = delete;
  CdDisk& operator=(const CdDisk&) = delete;

  uint32_t SectorBytes() const override { return kUserBytes; }
  uint64_t SectorCount() const override { return count_; }
  bool ReadSector(uint64_t n, uint8_t* out) override {
    lsn_t lsn = static_cast<lsn_t>(start_ + static_cast<lsn_t>(n));
    return cdio_read_data_sectors(cd_, out, lsn, kUserBytes, 1) == DRIVER_OP_SUCCESS;
  }

 private:
  CdIo_t* cd_;
  lsn_t start_;
  uint64_t count_;
  dos::UniqueFd file_;
  dos::WireMapping mapping_;
};

// A track of plain 2048-byte sectors that is a whole file, as a cue sheet's MODE1/2048 track
// is: libcdio 2.1 counts and reads such a track as if its sectors were raw 2352-byte ones.
class PlainTrack : public SectorDisk {
 public:
  PlainTrack(dos::UniqueFd file, uint64_t count) : file_(std::move(file)), count_(count) {}
  uint32_t SectorBytes() const override { return kUserBytes; }
  uint64_t SectorCount() const override { return count_; }
  bool ReadSector(uint64_t n, uint8_t* out) override {
    return dos::ReadWholeAt(file_.get(), n * kUserBytes, out, kUserBytes) == kUserBytes;
  }
  bool Mapping(dos::WireMapping& mapping, int& fd) const override {
    mapping = dos::WireMapping{0, kUserBytes, 0};
    fd = file_.get();
    return true;
  }

 private:
  dos::UniqueFd file_;
  uint64_t count_;
};

// libcdio opens images only by names it likes ("disc.cue" beside "disc.bin"): a private
// folder holds links by those names to the descriptors this process holds, for as long as the
// library takes to open them. The links and the folder go when this does.
class LinkFolder {
 public:
  LinkFolder() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/torviks-sectors.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) path_ = name.data();
  }
  ~LinkFolder() {
    for (const std::string& link : links_) unlink(link.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  LinkFolder(const LinkFolder&) = delete;
  LinkFolder& operator=(const LinkFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of a link `name` in the folder to the descriptor `fd`; "" when none can be made.
  std::string Link(const std::string& name, int fd) {
    if (path_.empty()) return "";
    std::string link = path_ + "/" + name;
    if (symlink(ProcFdPath(fd).c_str(), link.c_str()) != 0) return "";
    links_.push_back(link);
    return link;
  }

 private:
  std::string path_;
  std::vector<std::string> links_;
};

FoundDisk NoDisk(const std::string& container, const std::string& why) {
  FoundDisk found;
  found.Container = container;
  found.Why = why;
  return found;
}

// The first data track of an open image as the disk.
FoundDisk FirstDataTrack(CdIo_t* cd, const std::string& container) {
  if (!cd) return NoDisk(container, container + " image that cannot be read");
  track_t first = cdio_get_first_track_num(cd), tracks = cdio_get_num_tracks(cd);
  for (track_t t = first; tracks != CDIO_INVALID_TRACK && t < first + tracks; ++t) {
    track_format_t format = cdio_get_track_format(cd, t);
    if (format != TRACK_FORMAT_DATA && format != TRACK_FORMAT_XA) continue;
    lsn_t start = cdio_get_track_lsn(cd, t);
    unsigned count = cdio_get_track_sec_count(cd, t);
    if (start == CDIO_INVALID_LSN || start < 0 || count == 0) break;
    FoundDisk found;
    found.Container = container;
    found.Disk = std::make_unique<CdDisk>(cd, start, count);
    return found;
  }
  cdio_destroy(cd);
  return NoDisk(container, container + " image holding no data track");
}

bool IsNrg(int fd, off_t size) {
  unsigned char foot[kNrgFooterBytes];
  if (size < static_cast<off_t>(sizeof foot) ||
      dos::ReadWholeAt(fd, static_cast<uint64_t>(size) - sizeof foot, foot, sizeof foot) !=
          sizeof foot) {
    return false;
  }
  return std::memcmp(foot, "NER5", 4) == 0 || std::memcmp(foot + 4, "NERO", 4) == 0;
}

bool IsRawBin(int fd) {
  unsigned char head[sizeof kRawSync];
  return dos::ReadWholeAt(fd, 0, head, sizeof head) == sizeof head &&
         std::memcmp(head, kRawSync, sizeof head) == 0;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A track sheet: a cue sheet ("TRACK 01 MODE1/2352", "FILE \"x.bin\" BINARY") or cdrdao's
// TOC file ("TRACK MODE1_RAW", "DATAFILE \"x.bin\""). File is the first file it names, Mode the
// first track's mode, upper case.
struct TrackSheet {
  bool Toc = false;
  std::string File;
  std::string Mode;
};

// The line's words after its first; a quoted one without its quotes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
    size_t stop = line[at] == '"' ? line.find('"', at + 1) : line.find_first_of(" \t\r", at);
    size_t from = line[at] == '"' ? at + 1 : at;
    words.push_back(line.substr(from, stop == std::string::npos ? std::string::npos : stop - from));
    at = stop == std::string::npos ? line.size() : stop + 1;
  }
  return words;
}

// True for text with a TRACK line and a line naming a file.
bool ReadTrackSheet(int fd, off_t size, TrackSheet& sheet) {
  if (size <= 0 || size > kCueSheetLimit) return false;
  std::string text(static_cast<size_t>(size), '\0');
  if (dos::ReadWholeAt(fd, 0, text.data(), text.size()) != text.size()) return false;
  bool tracks = false;
  for (size_t line = 0; line < text.size();) {
    size_t end = std::min(text.find('\n', line), text.size());
    std::string one = text.substr(line, end - line);
    line = end + 1;
    for (char c : one) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') return false;
    }
    std::vector<std::string> words = Words(one);
    if (words.empty() || words[0].compare(0, 2, "//") == 0) continue;
    std::string word = Upper(words[0]);
    if (word == "TRACK" && !tracks && words.size() >= 2) {
      tracks = true;
      // A cue sheet numbers its tracks; a TOC file names the mode at once.
      sheet.Toc = words[1].find_first_not_of("0123456789") != std::string::npos;
      sheet.Mode = Upper(words[sheet.Toc ? 1 : std::min<size_t>(2, words.size() - 1)]);
    }
    if ((word == "FILE" || word == "DATAFILE") && sheet.File.empty() && words.size() >= 2) {
      sheet.File = words[1];
    }
  }
  return tracks && !sheet.File.empty();
}

bool LeavesFolder(const std::string& name) {
  if (name.empty() || name[0] == '/') return true;
  std::string padded = "/" + name + "/";
  return padded.find("/../") != std::string::npos;
}

// The folder of `hostPath`, when `hostPath` there names the file `fd` holds.
dos::UniqueFd FolderHolding(int fd, const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  std::string folder = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  dos::UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat held, named;
  if (!dir.IsOpen() || base.empty() || fstat(fd, &held) != 0 ||
      fstatat(dir.get(), base.c_str(), &named, 0) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    return dos::UniqueFd();
  }
  return dir;
}

// The disc of a track sheet: its first data track, read from the file the sheet names in the
// sheet's folder. libcdio opens the sheet and that file only by names it likes (a cue sheet's
// BIN by the sheet's own name, a TOC file's files from the working folder): the links it gets
// are named so, in a private folder that is the working one while it opens them.
FoundDisk OpenTrackSheet(int fd, const std::string& hostPath, const TrackSheet& sheet) {
  const std::string kind = sheet.Toc ? "cdrdao TOC" : "BIN/CUE";
  const std::string what = sheet.Toc ? "TOC file" : "cue sheet";
  if (LeavesFolder(sheet.File) || (sheet.Toc && sheet.File.find('/') != std::string::npos)) {
    return NoDisk(kind, what + " naming a file outside its folder");
  }
  dos::UniqueFd dir = FolderHolding(fd, hostPath);
  if (!dir.IsOpen()) return NoDisk(kind, what + " whose folder cannot be told");
  dos::UniqueFd bin(
      openat(dir.get(), sheet.File.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (!bin.IsOpen() || fstat(bin.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return NoDisk(kind, what + " whose BIN file is missing: " + sheet.File);
  }
  if (sheet.Mode == (sheet.Toc ? "MODE1" : "MODE1/2048")) {
    uint64_t count = static_cast<uint64_t>(st.st_size) / kUserBytes;
    if (count == 0) return NoDisk(kind, what + " whose BIN file is empty: " + sheet.File);
    FoundDisk found;
    found.Container = kind;
    found.Disk = std::make_unique<PlainTrack>(std::move(bin), count);
    return found;
  }
  LinkFolder links;
  std::string name = links.Link(sheet.Toc ? "disc.toc" : "disc.cue", fd);
  if (name.empty() || links.Link(sheet.Toc ? sheet.File : "disc.bin", bin.get()).empty()) {
    return NoDisk(kind, what + " that cannot be read");
  }
  CdIo_t* cd = nullptr;
  if (sheet.Toc) {
    dos::UniqueFd here(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (chdir(links.Path().c_str()) == 0) cd = cdio_open_cdrdao("disc.toc");
    if (here.IsOpen() && fchdir(here.get()) != 0) {
      if (cd) cdio_destroy(cd);
      return NoDisk(kind, what + " that cannot be read");
    }
  } else {
    cd = cdio_open_cue(name.c_str());
  }
  FoundDisk found = FirstDataTrack(cd, kind);
  // A track of raw sectors, at equal steps in its file: the program may read it itself.
  bool mode1 = sheet.Mode == "MODE1/2352" || sheet.Mode == "MODE1_RAW";
  bool mode2 = sheet.Mode == "MODE2/2352" || sheet.Mode == "MODE2_RAW";
  if (found.Disk && (mode1 || mode2)) {
    auto* track = static_cast<CdDisk*>(found.Disk.get());
    track->OfferMapping(std::move(bin),
                        dos::WireMapping{track->FirstByte(kRawBytes), kRawBytes,
                                         mode1 ? kRawMode1DataAt : kRawMode2DataAt});
  }
  return found;
}

uint64_t Be(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// libcdio's NRG parser trusts the footer (it stops the process on a bad one, or reads past
// it), so the footer is checked first: whole chunks up to END!, one track table of the kinds
// written track at once (ETNF, ETN2) whose tracks are of known modes, start where their first
// sectors say and hold whole sectors, and 4-byte SINF and MTYP records. "" when it holds, else
// why not.
constexpr size_t kNrgFooterLimit = 4096;

std::string NrgFooterFault(int fd, off_t size) {
  unsigned char foot[kNrgFooterBytes];
  if (dos::ReadWholeAt(fd, static_cast<uint64_t>(size) - sizeof foot, foot, sizeof foot) !=
      sizeof foot) {
    return "cannot be read";
  }
  uint64_t start = std::memcmp(foot, "NER5", 4) == 0 ? Be(foot + 4, 8) : Be(foot + 8, 4);
  if (start >= static_cast<uint64_t>(size) ||
      static_cast<uint64_t>(size) - start > kNrgFooterLimit) {
    return "whose track table lies outside it";
  }
  std::vector<unsigned char> chunks(static_cast<size_t>(static_cast<uint64_t>(size) - start));
  if (dos::ReadWholeAt(fd, start, chunks.data(), chunks.size()) != chunks.size()) {
    return "cannot be read";
  }
  bool table = false;
  for (size_t at = 0;;) {
    if (at + 8 > chunks.size()) return "whose track table is cut short";
    std::string id(reinterpret_cast<const char*>(&chunks[at]), 4);
    uint64_t len = Be(&chunks[at + 4], 4);
    if (id == "END!") return table ? "" : "without a track table";
    if (len > chunks.size() - at - 8) return "whose track table is cut short";
    const unsigned char* data = &chunks[at + 8];
    if (id == "SINF" || id == "MTYP") {
      if (len != 4) return "whose track table is damaged";
    } else if (id == "ETNF" || id == "ETN2") {
      size_t entry = id == "ETNF" ? 20 : 32;
      if (table || len == 0 || len % entry != 0) return "whose track table is damaged";
      table = true;
      for (size_t e = 0; e < len; e += entry) {
        bool wide = id == "ETN2";
        uint64_t offset = Be(data + e, wide ? 8 : 4);
        uint64_t bytes = Be(data + e + (wide ? 8 : 4), wide ? 8 : 4);
        uint64_t mode = Be(data + e + (wide ? 16 : 8), 4);
        uint64_t first = Be(data + e + (wide ? 20 : 12), 4);
        uint64_t block = mode == 0 || mode == 2 ? 2048 : mode == 3 ? 2336 : mode == 7 ? 2352 : 0;
        if (block == 0 || bytes % block != 0 || first * block != offset) {
          return "whose track table is damaged";
        }
      }
    } else {
      return "written disc at once, which the sector helper does not read";
    }
    at += 8 + static_cast<size_t>(len);
  }
}

FoundDisk OpenNrg(int fd, off_t size) {
  std::string fault = NrgFooterFault(fd, size);
  if (!fault.empty()) return NoDisk("NRG", "NRG image " + fault);
  LinkFolder links;
  std::string nrg = links.Link("disc.nrg", fd);
  return FirstDataTrack(nrg.empty() ? nullptr : cdio_open_nrg(nrg.c_str()), "NRG");
}

}  // namespace

FoundDisk OpenCdImage(int fd, const std::string& hostPath) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  if (IsNrg(fd, st.st_size)) return OpenNrg(fd, st.st_size);
  TrackSheet sheet;
  if (ReadTrackSheet(fd, st.st_size, sheet)) return OpenTrackSheet(fd, hostPath, sheet);
  if (IsRawBin(fd)) return NoDisk("BIN", "BIN without a cue sheet: tracks unknown");
  return {};
}

}  // namespace sectors
