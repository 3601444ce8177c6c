// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_dir.h"

#include "base/short_names.h"

namespace dos {

// Runs the stored names through a temporary DirTable to get 8.3 names, then appends the matched
// items to `out`.
void AssignImageShortNames(std::vector<ImageItem>& items, ImageDir& out) {
  DirTable table;
  for (const ImageItem& item : items) table.Items.push_back(DirItem{item.Stored, {}});
  AssignShortNames(table);
  size_t i = 0;
  // `i` never moves back, so the table must keep the order of `items`; items it lacks are skipped.
  for (const DirItem& named : table.Items) {
    while (i < items.size() && items[i].Stored != named.MediumName) ++i;
    if (i == items.size()) break;
    items[i].Entry.Name = named.Entry.Name;
    out.Items.push_back(items[i]);
  }
}

}  // namespace dos
