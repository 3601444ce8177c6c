// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/settings_file.h"

#include <unistd.h>

#include <cstdio>

#include "base/dos_errors.h"
#include "dos/dos_files.h"

namespace {

const char kFileName[] = "TORVIKS.INI";
// The new record is written to a file made for it alone: TV, six hex digits, .$$$.
const char kNewFileFormat[] = "TV%06X.$$$";
constexpr int kNewFileTries = 16;
// The ports a record may name: nothing it holds can send the output to a disk file.
const char* const kStoredPorts[] = {"", "CON", "LPT1", "LPT2", "LPT3", "COM1", "COM2"};

void SetStoredDefaults(Settings& set) {
  set.ListingType = kListingWithSubdirs;
  set.Destination = kDestinationScreen;
  set.PortName = "CON";
}

// The menu's name lookups need letters in range, and a run from the record alone must never
// write to a disk file: a file with any other letter or port is damaged.
bool StoredFieldsValid(const Settings& set) {
  bool knownPort = false;
  for (const char* port : kStoredPorts) knownPort = knownPort || set.PortName == port;
  return knownPort && IsListingTypeLetter(set.ListingType) && IsDestinationLetter(set.Destination);
}

// The reads of the three lines; the first failure skips the rest, as one group.
dos::DosError ReadStoredFields(dos::TextChannel& ch, Settings& set) {
  dos::DosError rc = dos::ReadChar(ch, set.ListingType);
  if (rc == dos::kOk) rc = dos::SkipLineEnd(ch);
  if (rc == dos::kOk) rc = dos::ReadChar(ch, set.Destination);
  if (rc == dos::kOk) rc = dos::SkipLineEnd(ch);
  if (rc == dos::kOk) rc = dos::ReadToCR(ch, set.PortName, 255);
  if (rc == dos::kOk) rc = dos::SkipLineEnd(ch);
  return rc;
}

bool LoadStoredFields(dos::Platform& plat, Settings& set) {
  dos::TextChannel ch;
  dos::DosError rc = dos::OpenSettingsText(plat.dos, ch, kFileName, dos::OpenMode::Read);
  if (rc != dos::kOk) return false;
  rc = ReadStoredFields(ch, set);
  dos::DosError closeRc = dos::CloseText(ch);
  return rc == dos::kOk && closeRc == dos::kOk && StoredFieldsValid(set);
}

// The name of the next file to try for the new record.
std::string NewFileName(int attempt) {
  char name[16];
  unsigned id = (static_cast<unsigned>(getpid()) + static_cast<unsigned>(attempt)) & 0xFFFFFFu;
  std::snprintf(name, sizeof name, kNewFileFormat, id);
  return name;
}

// Creates a file that did not exist before (one that exists, perhaps a link to another file,
// is never written through); 0 and its name, or the error of the last try.
dos::DosError CreateNewFile(dos::Platform& plat, dos::TextChannel& ch, std::string& name) {
  dos::DosError rc = dos::kFileExists;
  for (int attempt = 0; attempt < kNewFileTries && rc == dos::kFileExists; ++attempt) {
    name = NewFileName(attempt);
    rc = dos::OpenSettingsText(plat.dos, ch, name, dos::OpenMode::CreateNew);
  }
  return rc;
}

dos::DosError WriteStoredFields(dos::TextChannel& ch, const Settings& set) {
  dos::DosError rc = dos::WriteText(ch, std::string(1, set.ListingType));
  if (rc == dos::kOk) rc = dos::WriteLineEnd(ch);
  if (rc == dos::kOk) rc = dos::WriteText(ch, std::string(1, set.Destination));
  if (rc == dos::kOk) rc = dos::WriteLineEnd(ch);
  if (rc == dos::kOk) rc = dos::WriteText(ch, set.PortName);
  if (rc == dos::kOk) rc = dos::WriteLineEnd(ch);
  return rc;
}

}  // namespace

void LoadSettings(dos::Platform& plat, const std::string& startDir, Settings& set) {
  if (!LoadStoredFields(plat, set)) SetStoredDefaults(set);
  // A text-file destination starts as the screen: no path is ever taken from the file.
  if (set.Destination == kDestinationTextFile) {
    set.Destination = kDestinationScreen;
    set.PortName = "CON";
  }
  set.IncludeList.clear();
  set.StartPath = (startDir.empty() ? std::string("C") : startDir.substr(0, 1)) + ":";
  set.SortOption = kSortNone;
  set.ToTextFile = false;
}

void SaveSettings(dos::Platform& plat, Settings& set) {
  if (set.ToTextFile) {
    set.Destination = kDestinationScreen;
    set.PortName = "CON";
  }
  // The new settings are written beside the old ones, synced, and take their place in one
  // rename only once they are whole, so neither a full disk nor a crash can leave a damaged or
  // empty file behind.
  dos::TextChannel ch;
  std::string newName;
  dos::DosError rc = CreateNewFile(plat, ch, newName);
  if (rc != dos::kOk) return;
  rc = WriteStoredFields(ch, set);
  if (rc == dos::kOk) rc = dos::SyncText(ch);
  dos::DosError closeRc = dos::CloseText(ch);
  if (rc == dos::kOk && closeRc == dos::kOk &&
      dos::ReplaceSettingsFile(plat.dos, newName, kFileName) == dos::kOk) {
    return;
  }
  (void)dos::DeleteSettingsFile(plat.dos, newName);
}
