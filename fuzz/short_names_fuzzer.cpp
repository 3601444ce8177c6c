// SPDX-License-Identifier: GPL-3.0-or-later
// A directory holding any host names: each gets a valid 8.3 name of its own, made from its
// own basis and the same whatever order the host lists them in, and that name, typed in any
// case, reaches that same host entry. The first input byte chooses whether the names are
// also made as real files and reached through DOS path resolution.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/short_names.h"
#include "dos/dos_drives.h"
#include "fuzz_support.h"
#include "media/host_dir.h"

namespace {

using fuzzing::Require;

constexpr size_t kMostNames = 48;
constexpr size_t kMostFiles = 16;
constexpr size_t kHostNameMax = 255;

// The host names of one directory in the order the host lists them: split at '/' and NUL,
// which no host name holds, each name once.
std::vector<std::string> HostNames(const std::string& text) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  size_t start = 0;
  while (start <= text.size() && names.size() < kMostNames) {
    size_t end = text.find_first_of(std::string("/\0", 2), start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, std::min(end - start, kHostNameMax));
    start = end + 1;
    if (name.empty() || name == "." || name == ".." || !seen.insert(name).second) continue;
    names.push_back(name);
  }
  return names;
}

bool IsNameByte(uint8_t c) {
  if (c >= 0x80) return dos::UpperCp437(c) == c;
  if (c <= 0x20 || c == 0x7F || (c >= 'a' && c <= 'z')) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool IsDeviceBase(const std::string& base) {
  for (const char* device : {"CON", "LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
    if (base == device) return true;
  }
  return false;
}

// Upper-case bytes, a base of 1..8, and at most one "." followed by 1..3 more.
void CheckShape(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  Require(!base.empty() && base.size() <= 8, "an 8.3 base has 1 to 8 characters");
  Require(dot == std::string::npos || (!ext.empty() && ext.size() <= 3),
          "an 8.3 extension has 1 to 3 characters");
  for (char c : base + ext) {
    Require(IsNameByte(static_cast<uint8_t>(c)), "an 8.3 name holds only upper-case name bytes");
  }
  Require(!IsDeviceBase(base), "no file takes the name of a device");
}

bool IsTailOf(const std::string& name, const dos::ShortBasis& b) {
  std::string tail = name.substr(0, name.find('.'));
  for (size_t digits = 1; digits <= 6; ++digits) {
    std::string cut = b.Base.substr(0, 7 - digits);
    if (tail.size() != cut.size() + 1 + digits || tail.compare(0, cut.size() + 1, cut + "~") != 0) {
      continue;
    }
    std::string number = tail.substr(cut.size() + 1);
    if (number[0] == '0' || number.find_first_not_of("0123456789") != std::string::npos) continue;
    return true;
  }
  return false;
}

// The name is the host name's basis, or the basis cut for a ~N tail with the same extension.
void CheckBasis(const std::string& host, const std::string& name) {
  dos::ShortBasis b = dos::MakeBasis(host);
  std::string plain = b.Ext.empty() ? b.Base : b.Base + "." + b.Ext;
  if (!b.NeedsTail && name == plain) return;
  std::string ext = name.find('.') == std::string::npos ? "" : name.substr(name.find('.') + 1);
  Require(ext == b.Ext && IsTailOf(name, b), "an 8.3 name comes from its own host name");
}

// The same name in lower case, as a user may type it: the reverse of UpperCp437.
std::string LowerCp437(const std::string& name) {
  static const std::vector<uint8_t> kLower = [] {
    std::vector<uint8_t> lower(256);
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<uint8_t>(c);
    for (int c = 255; c >= 0; --c) {
      uint8_t up = dos::UpperCp437(static_cast<uint8_t>(c));
      if (up != c) lower[up] = static_cast<uint8_t>(c);
    }
    return lower;
  }();
  std::string out = name;
  for (char& c : out) c = static_cast<char>(kLower[static_cast<uint8_t>(c)]);
  return out;
}

std::map<std::string, std::string> AssignNames(const std::vector<std::string>& hosts) {
  dos::DirTable table;
  for (const std::string& host : hosts) table.Items.push_back(dos::DirItem{host, {}});
  dos::AssignShortNames(table);
  Require(table.Items.size() == hosts.size(), "every host entry keeps an 8.3 name");
  std::map<std::string, std::string> names;
  std::set<std::string> taken;
  for (const dos::DirItem& item : table.Items) {
    const std::string& name = item.Entry.Name;
    CheckShape(name);
    CheckBasis(item.MediumName, name);
    Require(taken.insert(name).second, "no two entries of a directory share an 8.3 name");
    const dos::DirItem* found = dos::FindShortName(table, dos::CanonicalDosName(LowerCp437(name)));
    Require(found == &item, "an 8.3 name in any case finds its own entry");
    names[item.MediumName] = name;
  }
  return names;
}

void CheckAnyOrder(const std::vector<std::string>& hosts,
                   const std::map<std::string, std::string>& names) {
  std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
  Require(AssignNames(reversed) == names, "the names do not depend on the host's order");
}

void MakeEntry(const std::string& path, bool directory) {
  int rc = directory ? mkdir(path.c_str(), 0755) : open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  Require(rc >= 0, "the fuzz input's host names can be created");
  if (!directory) close(rc);
}

std::map<std::string, std::string> ListedNames(const std::string& dir) {
  std::shared_ptr<dos::DirTable> table;
  Require(dos::BuildDirTable(dir, true, table) == 0, "a directory of the drive can be listed");
  std::map<std::string, std::string> listed;
  for (const dos::DirItem& item : table->Items) listed[item.MediumName] = item.Entry.Name;
  return listed;
}

// Real entries on drive C: are listed with the names their host names give, and a DOS path
// of such a name, in lower case, reaches the entry.
void CheckOnDrive(const std::vector<std::string>& hosts, uint8_t kinds) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  fuzzing::EmptyDir(fp.Root);
  std::vector<std::string> made(hosts.begin(), hosts.begin() + std::min(hosts.size(), kMostFiles));
  for (size_t i = 0; i < made.size(); ++i) MakeEntry(fp.Root + "/" + made[i], (kinds >> i % 8) & 1);
  std::map<std::string, std::string> listed = ListedNames(fp.Root);
  Require(listed == AssignNames(made), "a listed directory has the names of its host names");
  for (const auto& [host, name] : listed) {
    dos::Resolved r;
    int rc = dos::ResolvePath(fp.Plat.dos, "c:\\" + LowerCp437(name), true, r);
    Require(rc == 0 && r.HostPath == fp.Root + "/" + host, "a DOS path reaches its host entry");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ByteReader in = fuzzing::ReadBytes(data, size);
  uint8_t mode = fuzzing::TakeByte(in);
  uint8_t kinds = fuzzing::TakeByte(in);
  std::vector<std::string> hosts = HostNames(fuzzing::TakeRest(in));
  std::map<std::string, std::string> names = AssignNames(hosts);
  CheckAnyOrder(hosts, names);
  if (mode & 1) CheckOnDrive(hosts, kinds);
  return 0;
}
