// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_config.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/ascii.h"
#include "base/command_words.h"
#include "base/short_names.h"
#include "dos/dos_drives.h"
#include "media/host_dir.h"
#include "media/image_drive.h"
#include "printer/pdf_port.h"

namespace dos {

namespace {

constexpr size_t kLabelMax = 11;
const char kFileName[] = "DOSMAP.INI";
const char kCatalogueName[] = "CATALOGUE";

struct DefaultPort {
  const char* Name;
  const char* Target;
};
const DefaultPort kDefaultPorts[] = {
    {"LPT1", "/dev/lp0"},   {"LPT2", "/dev/lp1"},   {"LPT3", "/dev/lp2"},
    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"},
};

bool Fail(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A comment starts at ';' or '#' at the start of a line or after a blank, so that a host
// path may still hold those characters.
std::string_view StripComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    bool mark = line[i] == ';' || line[i] == '#';
    if (mark && (i == 0 || IsBlank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

bool IsPortName(const std::string& name) {
  for (const DefaultPort& p : kDefaultPorts) {
    if (name == p.Name) return true;
  }
  return false;
}

// 0 for "A:" .. 25 for "Z:", -1 for anything else.
int DriveIndex(const std::string& name) {
  if (name.size() != 2 || name[1] != ':' || name[0] < 'A' || name[0] > 'Z') return -1;
  return name[0] - 'A';
}

std::string HostPathFrom(const std::string& fileDir, std::string_view value) {
  std::string path = value[0] == '/' ? std::string(value) : fileDir + "/" + std::string(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

size_t CharacterCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Splits "path   label=NAME" at the last blank-led "label=".
void SplitLabel(std::string_view value, std::string_view& path, std::string_view& label,
                bool& hasLabel) {
  std::string upper = UpperAscii(value);
  size_t at = upper.rfind("LABEL=");
  hasLabel = at != std::string::npos && (at == 0 || IsBlank(upper[at - 1]));
  path = hasLabel ? Trim(value.substr(0, at)) : value;
  label = hasLabel ? Trim(value.substr(at + 6)) : std::string_view();
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?[") != std::string_view::npos;
}

// The pattern that names the files of folder `dir` matching `name` (which may hold wildcards),
// every character of the folder taken as it is: a series comes from one folder.
std::string SeriesPattern(const std::string& dir, const std::string& name) {
  std::string out;
  for (char c : dir) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out + "/" + name;
}

// The regular files a pattern names, in bytewise order of their paths.
std::vector<std::string> SeriesImages(const std::string& pattern) {
  std::vector<std::string> files;
  glob_t found;
  if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat st;
      if (stat(found.gl_pathv[i], &st) == 0 && S_ISREG(st.st_mode)) {
        files.emplace_back(found.gl_pathv[i]);
      }
    }
  }
  globfree(&found);
  std::sort(files.begin(), files.end());
  return files;
}

// A drive on a host directory, on one disk image (a regular file), or on a series of images
// (a file name with wildcards that names no entry itself).
bool MapDrive(Dos& dos, int drive, std::string_view path, const std::string& label,
              const std::string& fileDir, std::string& why) {
  std::string host = HostPathFrom(fileDir, path);
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISREG(st.st_mode)) {
    dos.Drives[drive] = Drive{true, true, host, label, "", MakeImageDrive(host, {host}, false)};
    return true;
  }
  size_t slash = host.rfind('/');
  std::string name = host.substr(slash + 1);
  if (!exists && HasWildcard(name)) {
    std::string pattern = SeriesPattern(host.substr(0, slash), name);
    auto medium = MakeImageDrive(host, SeriesImages(pattern), true);
    dos.Drives[drive] = Drive{true, true, host, label, "", medium};
    return true;
  }
  // A directory that is not there yet is a drive without a disk (an unmounted medium).
  if (exists && !S_ISDIR(st.st_mode)) {
    return Fail(why, host + " is neither a directory nor a disk image file");
  }
  dos.Drives[drive] = Drive{true, true, host, label, ""};
  return true;
}

bool ApplyDrive(Dos& dos, int drive, std::string_view value, const std::string& fileDir,
                std::string& why) {
  std::string_view path, label;
  bool hasLabel = false;
  SplitLabel(value, path, label, hasLabel);
  if (path.empty()) return Fail(why, "a drive needs a host directory");
  if (hasLabel && label.empty()) return Fail(why, "label= needs a name");
  if (CharacterCount(label) > kLabelMax) {
    return Fail(why, "a volume label has at most 11 characters");
  }
  return MapDrive(dos, drive, path, std::string(label), fileDir, why);
}

// A command that could never be started is the file's fault, said at once.
bool CheckCommandWords(std::string_view command, const char* missing, std::string& why) {
  std::vector<std::string> words;
  if (!SplitCommandWords(command, words, why)) return false;
  if (words.empty() || words[0].empty()) return Fail(why, missing);
  return true;
}

bool ApplyPort(Dos& dos, const std::string& name, std::string_view value,
               const std::string& fileDir, std::string& why) {
  std::string target;
  PdfTarget pdf;
  if (IsPdfTarget(value)) {
    if (!ParsePdfTarget(value, fileDir, pdf, why)) return false;
    if (pdf.ToCommand && !CheckCommandWords(pdf.Command, "pdf| needs a command", why)) {
      return false;
    }
    target = PdfTargetText(pdf);
  } else if (value[0] == '|') {
    std::string_view command = Trim(value.substr(1));
    if (!CheckCommandWords(command, "'|' needs a command", why)) return false;
    target = "|" + std::string(command);
  } else {
    target = HostPathFrom(fileDir, value);
  }
  for (PortMap& p : dos.Ports) {
    if (p.Name == name) {
      p.Target = target;
      return true;
    }
  }
  dos.Ports.push_back(PortMap{name, target});
  return true;
}

// "CATALOGUE = off" records nothing (the queries still read the database at its place); any
// other value is the database's host path.
void ApplyCatalogue(Dos& dos, std::string_view value, const std::string& fileDir) {
  dos.CatalogueOff = UpperAscii(value) == "OFF";
  if (!dos.CatalogueOff) dos.CataloguePath = HostPathFrom(fileDir, value);
}

// The line on which each drive or port was given.
using GivenOn = std::map<std::string, int>;

bool ApplyLine(Dos& dos, std::string_view line, const std::string& fileDir, std::string& why,
               int number, GivenOn& given) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return Fail(why, "expected NAME = value");
  std::string name = UpperAscii(Trim(line.substr(0, eq)));
  std::string_view value = Trim(line.substr(eq + 1));
  int drive = DriveIndex(name);
  if (drive < 0 && !IsPortName(name) && name != kCatalogueName) {
    return Fail(why, "\"" + name +
                         "\" is neither a drive (A: to Z:), a port (LPT1 to LPT3, COM1, COM2)"
                         " nor CATALOGUE");
  }
  // Two lines for one name leave the user unsure which one counts: neither is guessed.
  auto first = given.emplace(name, number);
  if (!first.second) {
    return Fail(
        why, name + " is given again (first on line " + std::to_string(first.first->second) + ")");
  }
  if (value.empty()) return Fail(why, name + " needs a value");
  if (drive >= 0) return ApplyDrive(dos, drive, value, fileDir, why);
  if (name == kCatalogueName) {
    ApplyCatalogue(dos, value, fileDir);
    return true;
  }
  return ApplyPort(dos, name, value, fileDir, why);
}

// Each drive and port keeps the line it was given on, so the drive check can say so.
void NoteLines(Dos& dos, const GivenOn& given) {
  for (const auto& [name, line] : given) {
    int drive = DriveIndex(name);
    if (drive >= 0) dos.Drives[drive].Line = line;
    for (PortMap& p : dos.Ports) {
      if (p.Name == name) p.Line = line;
    }
  }
}

// Only a regular file is read: a pipe would block the start for ever, and a device such as
// /dev/zero would never end. It is opened in its folder by descriptor, never through a link.
// False with `why` set when the file cannot be read.
bool ReadWholeFile(const std::string& dir, const std::string& name, std::string& text,
                   std::string& why) {
  UniqueFd dirFd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  UniqueFd fd = dirFd.IsOpen() ? OpenBeneath(dirFd.get(), name, O_RDONLY | O_NONBLOCK) : UniqueFd();
  dirFd.reset();
  if (!fd.IsOpen() && errno == ELOOP) return Fail(why, "not a regular file");
  struct stat st;
  if (!fd.IsOpen() || fstat(fd.get(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) return Fail(why, "not a regular file");
  char buf[4096];
  ssize_t n;
  while ((n = read(fd.get(), buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  if (n < 0) why = std::strerror(errno);
  return n == 0;
}

// The length of the well-formed UTF-8 character at s[i], 0 when it is malformed, overlong, a
// surrogate or a control character (C0, DEL or C1).
size_t PrintableLength(std::string_view s, size_t i) {
  auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
  size_t len = c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  unsigned char second = byte(i + 1);
  bool bad = (c == 0xC2 && second < 0xA0) || (c == 0xE0 && second < 0xA0) ||
             (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
             (c == 0xF4 && second >= 0x90);
  return bad ? 0 : len;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t len = PrintableLength(text, i);
    out.append(len == 0 ? std::string_view("?") : text.substr(i, len));
    i += len == 0 ? 1 : len;
  }
  return out;
}

// The number of the line holding the first CR that is not followed by its LF (0 for none):
// such a file was written with CR alone between lines, and reading it as one long line would
// drop all but the first mapping.
int LineOfLoneCR(std::string_view text) {
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return line;
    line += text[i] == '\n';
  }
  return 0;
}

bool ApplyDosMap(Dos& dos, const std::string& text, const std::string& fileDir,
                 std::string& error) {
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  if (int line = LineOfLoneCR(rest)) {
    error = "line " + std::to_string(line) + ": lines must end in LF or CR LF, not in CR alone";
    return false;
  }
  GivenOn given;
  for (int number = 1; !rest.empty(); ++number) {
    size_t end = rest.find('\n');
    std::string_view line = Trim(StripComment(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string why;
    if (line.find('\0') != std::string_view::npos) {
      // The host would read a path or a command only up to the NUL: refuse rather than cut.
      why = "a NUL byte is not allowed";
    } else if (line.empty() || ApplyLine(dos, line, fileDir, why, number, given)) {
      continue;
    }
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  }
  NoteLines(dos, given);
  return true;
}

std::vector<std::string> PortNames() {
  std::vector<std::string> names;
  for (const DefaultPort& p : kDefaultPorts) names.emplace_back(p.Name);
  return names;
}

int PortLine(const Dos& dos, const std::string& name) {
  for (const PortMap& p : dos.Ports) {
    if (p.Name == name) return p.Line;
  }
  return 0;
}

bool MapDriveSource(Dos& dos, int drive, const std::string& value, const std::string& baseDir,
                    std::string& why) {
  if (value.empty()) return Fail(why, "a drive needs a host directory");
  return MapDrive(dos, drive, value, "", baseDir, why);
}

bool MapPortTarget(Dos& dos, const std::string& port, std::string_view value,
                   const std::string& baseDir, std::string& why) {
  std::string_view trimmed = Trim(value);
  if (trimmed.empty()) return Fail(why, port + " needs a value");
  return ApplyPort(dos, UpperAscii(port), trimmed, baseDir, why);
}

std::vector<std::string> SeriesImagesOf(const std::string& pattern) {
  struct stat st;
  size_t slash = pattern.rfind('/');
  std::string name = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!HasWildcard(name) || stat(pattern.c_str(), &st) == 0) return {};
  std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash);
  return SeriesImages(SeriesPattern(dir, name));
}

std::string PortTarget(const Dos& dos, const std::string& device) {
  std::string name = UpperAscii(device);
  if (!name.empty() && name.back() == ':') name.pop_back();
  for (const PortMap& p : dos.Ports) {
    if (p.Name == name) return p.Target;
  }
  for (const DefaultPort& p : kDefaultPorts) {
    if (name == p.Name) return p.Target;
  }
  return "";
}

namespace {

// Why `dir` cannot be listed, in the host's words.
std::string ListingError(const std::string& dir) {
  UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return std::strerror(fd.IsOpen() ? EACCES : errno);
}

// Looks for DOSMAP.INI (matched as DOS matches names) in `dir`: true with its host name, ""
// when it has none or there is no such folder; false when the folder is there but cannot be
// listed, so that it may hold one under any case.
bool FindDosMap(const std::string& dir, std::string& hostName) {
  hostName.clear();
  std::shared_ptr<DirTable> table;
  if (BuildDirTable(dir, true, table) != 0) return true;
  if (!table->Readable) return false;
  const DirItem* item = FindShortName(*table, kFileName);
  if (item) hostName = item->MediumName;
  return true;
}

}  // namespace

std::string DosMapFolder(const std::string& programDir, const std::string& userDir) {
  // A program folder that cannot be listed is kept, so that loading says why.
  std::string name;
  return FindDosMap(programDir, name) && name.empty() ? userDir : programDir;
}

bool LoadDosMap(Dos& dos, const std::string& programDir, std::string& error) {
  std::string name;
  // Running without the mappings an unlistable folder may hold would send the output where the
  // user did not mean.
  if (!FindDosMap(programDir, name)) {
    error = PrintableText(programDir + ": the folder cannot be listed to look for " + kFileName +
                          ": " + ListingError(programDir));
    return false;
  }
  if (name.empty()) return true;
  std::string path = programDir + "/" + name;
  std::string text;
  std::string why;
  if (!ReadWholeFile(programDir, name, text, why)) {
    error = PrintableText(path + ": " + why);
    return false;
  }
  if (ApplyDosMap(dos, text, programDir, error)) {
    dos.DosMapFile = path;
    return true;
  }
  error = PrintableText(path + ", " + error);
  return false;
}

}  // namespace dos
