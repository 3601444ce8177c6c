// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/image_listed.h"

#include <sys/stat.h>

#include <vector>

#include "base/short_names.h"
#include "media/helper_source.h"

namespace dos {

namespace {

// What a host entry of the same kind, time and size would show; the owner may write it.
FileEntry HostLikeEntry(const WireEntry& e) {
  struct stat st = {};
  st.st_mode = static_cast<mode_t>((e.Dir ? S_IFDIR : S_IFREG) | 0644);
  st.st_mtim.tv_sec = static_cast<time_t>(e.Modified);
  st.st_size = e.Dir ? 0 : static_cast<off_t>(e.Size);
  return HostEntry(st, e.Name);
}

}  // namespace

ImageItem ListedRoot() {
  ImageItem root;
  root.Entry.Attr = kAttrDirectory;
  return root;
}

void ListListedDir(HelperVolume& volume, const ImageItem& dir, ImageDir& out) {
  out = ImageDir{};
  out.Self = dir.Entry;
  std::vector<WireEntry> entries;
  if (!volume.List(dir.Start, entries)) {
    out.Readable = false;
    return;
  }
  std::vector<ImageItem> items;
  for (const WireEntry& e : entries) {
    ImageItem item;
    item.Stored = e.Name;
    item.LongName = e.Name;
    item.Entry = HostLikeEntry(e);
    item.Start = e.Dir ? e.Number : 0;
    item.Place = item.Start;
    items.push_back(std::move(item));
  }
  AssignImageShortNames(items, out);
}

}  // namespace dos
