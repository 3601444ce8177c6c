#include "shell/settings_file.h"

#include "platform/dos_files.h"

namespace {

const char kFileName[] = "TORVIKS.INI";
const char kNewFileName[] = "TORVIKS.$$$";

// The program's directory with its trailing backslash; Z:\ when the program path has none.
std::string ProgramDirPrefix(const dos::Dos& dos) {
  size_t slash = dos.ProgramPath.rfind('\\');
  return slash == std::string::npos ? "Z:\\" : dos.ProgramPath.substr(0, slash + 1);
}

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
  int rc = dos::OpenText(plat.dos, plat.con, ch, SettingsFilePath(plat.dos), dos::OpenMode::Read);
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

std::string SettingsFilePath(const dos::Dos& dos) {
  return ProgramDirPrefix(dos) + kFileName;
}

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
  std::string dir = ProgramDirPrefix(plat.dos);
  std::string path = dir + kFileName;
  std::string newPath = dir + kNewFileName;
  dos::TextChannel ch;
  int rc = dos::OpenText(plat.dos, plat.con, ch, newPath, dos::OpenMode::Create);
  if (rc != 0) return;
  rc = WriteStoredFields(ch, set);
  int closeRc = dos::CloseText(ch);
  if (rc == 0 && closeRc == 0 && dos::RenameFile(plat.dos, newPath, path) == 0) return;
  dos::DeleteFile(plat.dos, newPath);
}
