#include "shell/settings_file.h"

#include "platform/dos_files.h"

namespace {

const char kFileName[] = "TORVIKS.INI";
const char kNewFileName[] = "TORVIKS.$$$";

void SetStoredDefaults(Settings& set) {
  set.ListingType = 'A';
  set.Destination = 'D';
  set.PortName = "CON";
}

// The menu's name lookups need letters in range; a file with any other letter is damaged.
bool StoredLettersValid(const Settings& set) {
  return set.ListingType >= 'A' && set.ListingType <= 'G' && set.Destination >= 'A' &&
         set.Destination <= 'E';
}

// The reads of the three lines; the first failure skips the rest, as one group.
int ReadStoredFields(dos::TextChannel& ch, Settings& set) {
  int rc = dos::ReadChar(ch, set.ListingType);
  if (rc == 0) rc = dos::SkipLineEnd(ch);
  if (rc == 0) rc = dos::ReadChar(ch, set.Destination);
  if (rc == 0) rc = dos::SkipLineEnd(ch);
  if (rc == 0) rc = dos::ReadToCR(ch, set.PortName, 255);
  if (rc == 0) rc = dos::SkipLineEnd(ch);
  return rc;
}

bool LoadStoredFields(dos::Platform& plat, Settings& set) {
  dos::TextChannel ch;
  int rc = dos::OpenSettingsText(plat.dos, ch, kFileName, dos::OpenMode::Read);
  if (rc != 0) return false;
  rc = ReadStoredFields(ch, set);
  int closeRc = dos::CloseText(ch);
  return rc == 0 && closeRc == 0 && StoredLettersValid(set);
}

int WriteStoredFields(dos::TextChannel& ch, const Settings& set) {
  int rc = dos::WriteText(ch, std::string(1, set.ListingType));
  if (rc == 0) rc = dos::WriteLineEnd(ch);
  if (rc == 0) rc = dos::WriteText(ch, std::string(1, set.Destination));
  if (rc == 0) rc = dos::WriteLineEnd(ch);
  if (rc == 0) rc = dos::WriteText(ch, set.PortName);
  if (rc == 0) rc = dos::WriteLineEnd(ch);
  return rc;
}

}  // namespace

void LoadSettings(dos::Platform& plat, const std::string& startDir, Settings& set) {
  if (!LoadStoredFields(plat, set)) SetStoredDefaults(set);
  set.IncludeList.clear();
  set.StartPath = (startDir.empty() ? std::string("C") : startDir.substr(0, 1)) + ":";
  set.SortOption = 'A';
  set.ToTextFile = false;
}

void SaveSettings(dos::Platform& plat, Settings& set) {
  if (set.ToTextFile) {
    set.Destination = 'D';
    set.PortName = "CON";
  }
  // The new settings are written beside the old ones and take their place only once they are
  // whole, so a disk that fills at the end cannot leave a damaged or empty file behind.
  dos::TextChannel ch;
  int rc = dos::OpenSettingsText(plat.dos, ch, kNewFileName, dos::OpenMode::Create);
  if (rc != 0) return;
  rc = WriteStoredFields(ch, set);
  int closeRc = dos::CloseText(ch);
  if (rc == 0 && closeRc == 0 && dos::ReplaceSettingsFile(plat.dos, kNewFileName, kFileName) == 0) {
    return;
  }
  dos::DeleteSettingsFile(plat.dos, kNewFileName);
}
