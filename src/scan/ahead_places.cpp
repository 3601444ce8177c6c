// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ahead_places.h"

PlaceClaim AheadPlaces::Claim(PlacedDir& dir, bool consumersNext) {
  // The consumer has taken every directory before this one, so what it passes over now is
  // what this one lies in.
  if (consumersNext && PassesOver(dir)) return PlaceClaim::kSkip;
  HolderShard& shard = ShardOf(dir.Place);
  std::lock_guard<std::mutex> hold(shard.Lock);
  auto [at, fresh] = shard.Holders.try_emplace(dir.Place, dir.Serial);
  PlaceHolder& holder = at->second;
  dir.Holder = nullptr;
  if (!fresh && holder.Serial != dir.Serial) {
    if (holder.Taken.load(std::memory_order_relaxed)) return PlaceClaim::kSkip;
    if (!consumersNext) return PlaceClaim::kWait;
    // The holder comes later in walk order than the consumer's next directory.
    holder.Serial = dir.Serial;
  }
  dir.Holder = &holder;
  return PlaceClaim::kList;
}

PlaceTaken AheadPlaces::Take(const PlacedDir& dir, bool placed) {
  if (PassesOver(dir)) {
    if (!placed) return PlaceTaken::kPassOver;
    // A place it holds goes back, for a later directory to list.
    HolderShard& shard = ShardOf(dir.Place);
    std::lock_guard<std::mutex> hold(shard.Lock);
    auto at = shard.Holders.find(dir.Place);
    if (at != shard.Holders.end() && at->second.Serial == dir.Serial &&
        !at->second.Taken.load(std::memory_order_relaxed)) {
      shard.Holders.erase(at);
    }
    return PlaceTaken::kPassOver;
  }
  passing_.store(false, std::memory_order_relaxed);
  if (!placed) return PlaceTaken::kWrite;
  // A directory that another took over from is taken after that one, as it comes later.
  PlaceHolder& holder = *dir.Holder;
  if (holder.Serial != dir.Serial) {
    passDepth_.store(dir.Depth, std::memory_order_relaxed);
    passing_.store(true, std::memory_order_relaxed);
    return PlaceTaken::kListedBefore;
  }
  holder.Taken.store(true, std::memory_order_relaxed);
  return PlaceTaken::kWrite;
}
