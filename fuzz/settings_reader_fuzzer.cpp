// SPDX-License-Identifier: GPL-3.0-or-later
// TORVIKS.INI holding any bytes at all: whatever the file says, loading gives settings the
// menu can show, a run from them writes to no disk file, and what is saved from them loads
// back the same.
#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

#include "dos/dos_drives.h"
#include "fuzz_support.h"
#include "shell/name_tables.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace {

void WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  fuzzing::Require(static_cast<bool>(out), "the fuzz input can be written as TORVIKS.INI");
}

// A file that a run must leave alone, on the drive the run catalogues; the stored path of a
// text file or a port line naming it must not reach it.
const char kCanary[] = "CAT.TXT";
const char kCanaryText[] = "a catalogue that must stay\r\n";

// Every entry of a host directory with its bytes (directories as "(dir)").
std::map<std::string, std::string> Entries(const std::string& dir) {
  std::map<std::string, std::string> entries;
  DIR* d = opendir(dir.c_str());
  while (d) {
    struct dirent* e = readdir(d);
    if (!e) break;
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    entries[name] = e->d_type == DT_DIR ? "(dir)" : bytes.str();
  }
  if (d) closedir(d);
  return entries;
}

// The run the loaded settings give (ports that exist go nowhere, the screen's pauses are
// answered) creates, empties or writes no file on any drive.
void CheckRunWritesNoFile(fuzzing::FuzzPlatform& fp, const Settings& loaded) {
  for (const char* port : {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
    fp.Plat.dos.Ports.push_back(dos::PortMap{port, "/dev/null"});
  }
  auto root = Entries(fp.Root), program = Entries(fp.ProgramDir);
  Program prog(fp.Plat);
  prog.Set = loaded;
  fp.Keys.Type(std::string(16, '\r'));
  ProcessDisk(prog);
  fuzzing::Require(Entries(fp.Root) == root && Entries(fp.ProgramDir) == program,
                   "a run from the loaded settings writes to no disk file");
  fp.Plat.dos.Ports.clear();
}

void CheckLoaded(const Settings& set) {
  using fuzzing::Require;
  Require(set.ListingType >= 'A' && set.ListingType <= 'G', "ListingType is A..G");
  Require(set.Destination >= 'A' && set.Destination <= 'E', "Destination is A..E");
  Require(set.PortName.size() <= 255, "PortName holds at most 255 characters");
  Require(!NameOfLetter(ListingTypeNames, set.ListingType).empty(), "the listing type has a name");
  Require(!NameOfLetter(DestinationNames, set.Destination).empty(), "the destination has a name");
  Require(!NameOfLetter(SortOptionNames, set.SortOption).empty(), "the sort option has a name");
  Require(set.IncludeList.empty() && !set.ToTextFile, "the fields not stored start afresh");
  Require(set.StartPath == "C:", "the start path is the start-up drive");
  bool port = false;
  for (const char* name : {"", "CON", "LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
    port = port || set.PortName == name;
  }
  Require(port, "the port is the console or a printer port, never a path");
  Require(set.Destination != 'E', "a text file is never taken from the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  WriteHostFile(fp.ProgramDir + "/TORVIKS.INI", data, size);
  const uint8_t* canary = reinterpret_cast<const uint8_t*>(kCanaryText);
  WriteHostFile(fp.Root + "/" + kCanary, canary, sizeof kCanaryText - 1);

  Settings set;
  set.IncludeList = "EXE";
  set.SortOption = 'F';
  set.ToTextFile = true;
  LoadSettings(fp.Plat, "C:\\", set);
  CheckLoaded(set);
  CheckRunWritesNoFile(fp, set);

  SaveSettings(fp.Plat, set);
  Settings again;
  LoadSettings(fp.Plat, "C:\\", again);
  fuzzing::Require(again.ListingType == set.ListingType && again.Destination == set.Destination &&
                       again.PortName == set.PortName,
                   "saved settings load back unchanged");
  return 0;
}
