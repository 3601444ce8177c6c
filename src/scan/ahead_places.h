// SPDX-License-Identifier: GPL-3.0-or-later
// Which directory of a walk with workers reading ahead lists each place of a medium that has
// them (Medium::DirPlace: where a directory's records lie on a disk image), so that the walk
// lists every place once, and at the directory where the walk on one thread lists it: the
// first in walk order. The others are "cannot be read" and are not entered.
//
// Workers read in no fixed order, so a directory may list a place before an earlier one that
// shares it has been found. A place is therefore held by the directory that listed it until
// the consumer takes one holding it, and then for good. An earlier directory that finds it
// held by another waits for the consumer (it is given up, and read again as the consumer's
// next directory), and then takes it over: the later one, and everything below it, are passed
// over when the consumer comes to them. The consumer's passes over a stretch of the walk are
// kept here too, so that a directory inside one is not read once it is the consumer's next.
//
// One record per walk, shared by its threads. The places are kept in parts, each under a lock
// of its own, so that threads claiming different places seldom wait for each other: a claim
// takes the lock of its place's part once. The consumer marks a place taken through the
// holder its directory's claim handed it, with no lock, as the only one that marks it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <unordered_map>

#include "base/table_parts.h"

// Who holds a place: the directory that listed it, and whether the consumer has taken that one.
struct PlaceHolder {
  explicit PlaceHolder(uint64_t serial = 0) : Serial(serial) {}
  // Changed under its part's lock, and then only for the consumer's next directory, which the
  // consumer cannot be taking at the same time.
  uint64_t Serial;
  std::atomic<bool> Taken{false};  // by the consumer, for good; set by the consumer alone
};

// One directory of the walk as the record knows it.
struct PlacedDir {
  uint64_t Place = 0;
  uint64_t Serial = 0;            // no two directories of one walk share one
  size_t Depth = 0;               // below the start directory
  PlaceHolder* Holder = nullptr;  // set by a claim that says kList
};

enum class PlaceClaim {
  kList,  // list the directory
  kSkip,  // it cannot be read: an earlier directory has its place, or the consumer passes it
  kWait,  // give it up, to be read again as the consumer's next directory
};

enum class PlaceTaken {
  kWrite,         // hand the listing on as it is
  kListedBefore,  // hand it on as "cannot be read": an earlier directory listed its place
  kPassOver,      // hand nothing on: it lies below a directory that was listed before
};

class AheadPlaces {
 public:
  // A directory about to be listed; `consumersNext` when ReadsConsumersNext says so.
  PlaceClaim Claim(PlacedDir& dir, bool consumersNext);

  // The consumer takes the next directory in walk order: `placed` when it was listed at a
  // place (Claim said kList), else `dir.Place` is not looked at.
  PlaceTaken Take(const PlacedDir& dir, bool placed);

  // True while the consumer passes over the directories below one that was listed before.
  bool Passing() const { return passing_.load(std::memory_order_relaxed); }

 private:
  // A holder stays where it is in its map until the directory holding it is passed over. The
  // map's nodes come from memory of its own, freed at once with the record: made by the workers
  // and freed one by one, they cost the consumer a lock of each worker's allocator per node.
  struct HolderShard {
    std::mutex Lock;
    std::pmr::monotonic_buffer_resource Memory;
    std::pmr::unordered_map<uint64_t, PlaceHolder> Holders{&Memory};
  };

  static constexpr size_t kShards = 16;
  HolderShard& ShardOf(uint64_t place) { return shards_[PartOf(place, kShards)]; }

  // Only the consumer changes what it passes over, and Claim looks at it only for the
  // consumer's next directory, which the consumer has not reached yet: the two never run at
  // once (the engine publishes its next directory after the consumer's last Take).
  bool PassesOver(const PlacedDir& dir) const {
    return passing_.load(std::memory_order_relaxed) &&
           dir.Depth > passDepth_.load(std::memory_order_relaxed);
  }

  HolderShard shards_[kShards];
  std::atomic<bool> passing_{false};
  std::atomic<size_t> passDepth_{0};  // the depth of the directory whose subtree is passed over
};
