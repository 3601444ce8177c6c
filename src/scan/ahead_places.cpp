// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ahead_places.h"

PlaceClaim AheadPlaces::Claim(const PlacedDir& dir, bool consumersNext) {
  std::lock_guard<std::mutex> hold(lock_);
  // The consumer has taken every directory before this one, so what it passes over now is
  // what this one lies in.
  if (consumersNext && PassesOver(dir)) return PlaceClaim::kSkip;
  auto [at, fresh] = holders_.try_emplace(dir.Place, Holder{dir.Serial, false});
  Holder& holder = at->second;
  if (fresh || holder.Serial == dir.Serial) return PlaceClaim::kList;
  if (holder.Taken) return PlaceClaim::kSkip;
  if (!consumersNext) return PlaceClaim::kWait;
  // The holder comes later in walk order than the consumer's next directory.
  holder.Serial = dir.Serial;
  return PlaceClaim::kList;
}

PlaceTaken AheadPlaces::Take(const PlacedDir& dir, bool placed) {
  std::lock_guard<std::mutex> hold(lock_);
  if (PassesOver(dir)) {
    // A place it holds goes back, for a later directory to list.
    auto at = placed ? holders_.find(dir.Place) : holders_.end();
    if (at != holders_.end() && at->second.Serial == dir.Serial && !at->second.Taken) {
      holders_.erase(at);
    }
    return PlaceTaken::kPassOver;
  }
  passing_ = false;
  if (!placed) return PlaceTaken::kWrite;
  Holder& holder = holders_[dir.Place];
  if (holder.Taken && holder.Serial != dir.Serial) {
    passing_ = true;
    passDepth_ = dir.Depth;
    return PlaceTaken::kListedBefore;
  }
  holder = Holder{dir.Serial, true};
  return PlaceTaken::kWrite;
}
