// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/name_cache.h"

#include "base/dos_errors.h"

namespace dos {

namespace {

// Keeps directory tables in a recency list, with a map from key to list position and a running
// entry total. GetDirTable moves a hit to the front or lists the directory anew, then evicts from
// the back. List, map and total must change together, which is why single removals go through one
// helper.
void ForgetEntry(
    NameCache& cache,
    std::unordered_map<std::string, std::list<NameCache::TablePtr>::iterator>::iterator it) {
  // The table is counted before its list node goes; the extra 1 makes an empty directory cost
  // something.
  cache.Entries -= (*it->second)->Items.size() + 1;
  cache.Recent.erase(it->second);
  cache.ByDir.erase(it);
}

// Drops the least recently used tables until the entries fit, never the newest one and never
// one that is still held elsewhere.
void Evict(NameCache& cache) {
  auto it = cache.Recent.end();
  while (cache.Entries > cache.EntryLimit && it != cache.Recent.begin()) {
    --it;
    // A use count above 1 means a holder outside the list, so freeing it here would save nothing.
    if (it == cache.Recent.begin() || it->use_count() > 1) continue;
    auto next = std::next(it);
    ForgetEntry(cache, cache.ByDir.find((*it)->HostDir));
    it = next;
  }
}

}  // namespace

std::shared_ptr<const DirTable> GetDirTable(NameCache& cache, const std::string& key, bool fresh,
                                            const ListTable& list, DosError& err) {
  err = kOk;
  auto found = cache.ByDir.find(key);
  if (found != cache.ByDir.end() && !fresh) {
    cache.Recent.splice(cache.Recent.begin(), cache.Recent, found->second);
    return *found->second;
  }
  // The old table goes before listing, so a failed refresh leaves no stale one.
  if (found != cache.ByDir.end()) ForgetEntry(cache, found);
  auto table = std::make_shared<DirTable>();
  table->HostDir = key;
  ++cache.Listings;
  err = list(*table);
  if (err != kOk) return nullptr;
  cache.Recent.push_front(table);
  cache.ByDir[key] = cache.Recent.begin();
  cache.Entries += table->Items.size() + 1;
  Evict(cache);
  return table;
}

void DropDirTable(NameCache& cache, const std::string& key) {
  auto found = cache.ByDir.find(key);
  if (found != cache.ByDir.end()) ForgetEntry(cache, found);
}

void ClearNameCache(NameCache& cache) {
  cache.Pinned.clear();
  cache.Recent.clear();
  cache.ByDir.clear();
  cache.Entries = 0;
}

}  // namespace dos
