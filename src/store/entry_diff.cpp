// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/entry_diff.h"

#include <string_view>
#include <unordered_map>

namespace store {

namespace {

// "C:\W\A.TXT" without its "C:".
std::string_view BelowDrive(const std::string& path) {
  // A path with no colon is compared whole.
  size_t colon = path.find(':');
  return colon == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(colon + 1);
}

bool Differ(const FoundEntry& a, const FoundEntry& b) {
  return a.Size != b.Size || a.Time != b.Time || a.Attr != b.Attr;
}

}  // namespace

std::vector<EntryChange> DiffEntries(const std::vector<FoundEntry>& before,
                                     const std::vector<FoundEntry>& after) {
  // The keys are views into the paths of `before`, which stays unchanged while the map is in use.
  // emplace keeps the first index for a path that occurs twice, so a later duplicate in `before`
  // is never matched and comes out as Removed.
  std::unordered_map<std::string_view, size_t> earlier;
  for (size_t i = 0; i < before.size(); ++i) earlier.emplace(BelowDrive(before[i].Path), i);
  std::vector<bool> matched(before.size(), false);
  std::vector<EntryChange> changes;
  for (const FoundEntry& now : after) {
    auto it = earlier.find(BelowDrive(now.Path));
    if (it == earlier.end()) {
      changes.push_back(EntryChange{ChangeKind::Added, FoundEntry{}, now});
      continue;
    }
    // Marked before the comparison, and for an unchanged entry too: otherwise the last loop would
    // report it as Removed.
    matched[it->second] = true;
    const FoundEntry& was = before[it->second];
    if (Differ(was, now)) changes.push_back(EntryChange{ChangeKind::Changed, was, now});
  }
  // Walking `before` by index, not the map, gives the removed entries a stable order.
  for (size_t i = 0; i < before.size(); ++i) {
    if (!matched[i]) changes.push_back(EntryChange{ChangeKind::Removed, before[i], FoundEntry{}});
  }
  return changes;
}

}  // namespace store
