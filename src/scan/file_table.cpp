#include "scan/file_table.h"

#include "report/report.h"

void ClearFileTable(FileTable& table) {
  table.EntryCount = 0;
}

bool PassesIncludeFilter(const std::string& includeList, const std::string& name) {
  if (includeList.empty()) return true;
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return false;
  return includeList.find(name.c_str() + dot + 1, 0, name.size() - dot - 1) != std::string::npos;
}

void AddEntry(Report& report, FileTable& table, const dos::FileEntry& entry) {
  if (!PassesIncludeFilter(report.Set->IncludeList, entry.Name)) return;
  ++report.Values.ListedFiles;
  // Copying into a row kept from an earlier directory reuses its name's storage.
  if (table.EntryCount < table.Rows.size()) {
    table.Rows[table.EntryCount] = entry;
  } else {
    table.Rows.push_back(entry);
  }
  ++table.EntryCount;
}
