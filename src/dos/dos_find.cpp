// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_find.h"

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "dos/dos_drives.h"
#include "media/medium.h"

namespace dos {

namespace {

constexpr size_t kBaseLen = 8;
constexpr size_t kExtLen = 3;
constexpr size_t kDotEntries = 2;

// Fills one field of a search template: '*' turns the rest of the field into '?'.
void FillField(std::string& t, size_t at, size_t len, std::string_view part) {
  for (size_t i = 0; i < part.size() && i < len; ++i) {
    if (part[i] == '*') {
      for (size_t k = i; k < len; ++k) t[at + k] = '?';
      return;
    }
    t[at + i] = static_cast<char>(UpperCp437(static_cast<uint8_t>(part[i])));
  }
}

// A name or pattern as DOS compares them: 8 base characters and 3 extension characters, blank
// padded. "." and ".." are bases of their own.
std::string Template(std::string_view name) {
  std::string t(kBaseLen + kExtLen, ' ');
  if (name == "." || name == "..") {
    FillField(t, 0, kBaseLen, name);
    return t;
  }
  size_t dot = name.find('.');
  FillField(t, 0, kBaseLen, name.substr(0, dot));
  if (dot != std::string_view::npos) FillField(t, kBaseLen, kExtLen, name.substr(dot + 1));
  return t;
}

bool Matches(const std::string& tmpl, std::string_view name) {
  std::string n = Template(name);
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] != '?' && tmpl[i] != n[i]) return false;
  }
  return true;
}

// Plain files always match; hidden, system and directory entries only when the mask has
// their bits. A mask of just the volume bit asks for the label alone.
bool MaskAllows(uint8_t mask, uint8_t attr) {
  if (mask == kAttrVolume) return false;
  uint8_t special = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attr & special & ~mask) == 0;
}

// DOS reports a label of more than 8 characters in the form of a file name.
std::string LabelAsName(const std::string& label) {
  return label.size() > kBaseLen ? label.substr(0, kBaseLen) + "." + label.substr(kBaseLen) : label;
}

void PrepareLabel(Dos& dos, int drive, DirSearch& s) {
  std::string label = VolumeLabelOf(dos, drive);
  if (label.empty() || !Matches(s.Template, LabelAsName(label))) return;
  s.LabelPending = true;
  s.Label = LabelAsName(label);
  s.LabelTime = MediumOf(dos, drive).LabelTime();
}

// The candidate at position `i` of the search: "." and ".." first below a root, then the
// directory's entries. False past the end.
bool Candidate(const DirSearch& s, size_t i, FileEntry& e) {
  size_t dots = s.AtRoot ? 0 : kDotEntries;
  if (i < dots) {
    e = s.Table->Self;
    e.Attr = static_cast<uint8_t>(e.Attr | kAttrDirectory);
    e.Size = 0;
    e.Name = i == 0 ? "." : "..";
    return true;
  }
  if (i - dots >= s.Table->Items.size()) return false;
  e = s.Table->Items[i - dots].Entry;
  return true;
}

// Splits a search pattern into the directory to search and the name pattern.
void SplitPattern(const std::string& pattern, std::string& dir, std::string& name) {
  size_t cut = pattern.find_last_of("\\/:");
  if (cut == std::string::npos) {
    dir.clear();
    name = pattern;
    return;
  }
  name = pattern.substr(cut + 1);
  dir = pattern.substr(0, cut + 1);
  // "C:\DIR\" is the directory C:\DIR; "C:\" and "\" stay the root.
  bool rootOnly = dir == "\\" || dir == "/" || (dir.size() == 3 && dir[1] == ':');
  if (!rootOnly && dir.back() != ':') dir.pop_back();
}

}  // namespace

DosError FindFirst(Dos& dos, const std::string& pattern, uint8_t mask, DirSearch& search,
                   FileEntry& entry) {
  search = DirSearch{};
  std::string dir, name;
  SplitPattern(pattern, dir, name);
  if (name.empty()) name = "*.*";
  search.Mask = mask;
  search.Template = Template(name);
  int drive = 0;
  bool list = mask != kAttrVolume;
  DosError err = SearchTable(dos, dir, list, search.Table, search.AtRoot, drive);
  if (err != kOk) return err;
  // A directory that exists but may not be listed is a failed search, not an empty one.
  if (search.Table && !search.Table->Readable) return kAccessDenied;
  if ((mask & kAttrVolume) && search.AtRoot) PrepareLabel(dos, drive, search);
  return FindNext(dos, search, entry);
}

DosError FindNext(Dos&, DirSearch& search, FileEntry& entry) {
  if (search.LabelPending) {
    search.LabelPending = false;
    entry = FileEntry{};
    entry.Attr = kAttrVolume;
    entry.Time = search.LabelTime;
    entry.Name = search.Label;
    return kOk;
  }
  if (!search.Table) return kNoMoreFiles;
  FileEntry e;
  while (Candidate(search, search.Next, e)) {
    ++search.Next;
    if (MaskAllows(search.Mask, e.Attr) && Matches(search.Template, e.Name)) {
      entry = e;
      return kOk;
    }
  }
  return kNoMoreFiles;
}

}  // namespace dos
