// TORVIKS.INI holding any bytes at all: whatever the file says, loading gives settings the
// menu can show, and what is saved from them loads back the same.
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"
#include "shell/name_tables.h"
#include "shell/settings_file.h"

namespace {

void WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  fuzzing::Require(static_cast<bool>(out), "the fuzz input can be written as TORVIKS.INI");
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  WriteHostFile(fp.ProgramDir + "/TORVIKS.INI", data, size);

  Settings set;
  set.IncludeList = "EXE";
  set.SortOption = 'F';
  set.ToTextFile = true;
  LoadSettings(fp.Plat, "C:\\", set);
  CheckLoaded(set);

  SaveSettings(fp.Plat, set);
  Settings again;
  LoadSettings(fp.Plat, "C:\\", again);
  fuzzing::Require(again.ListingType == set.ListingType && again.Destination == set.Destination &&
                       again.PortName == set.PortName,
                   "saved settings load back unchanged");
  return 0;
}
