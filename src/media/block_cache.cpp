// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/block_cache.h"

#include <algorithm>
#include <cstring>

#include "media/sector_source.h"

namespace dos {

namespace {

// Enough shards that eight threads listing at once rarely meet on one lock.
constexpr size_t kShards = 16;

BlockShard& ShardOf(BlockCache& cache, uint64_t block) {
  return cache.Shards[block % cache.ShardCount];
}

size_t ShardBlocks(const BlockCache& cache) {
  return std::max<size_t>(1, cache.BlockLimit / cache.ShardCount);
}

// Copies `size` bytes from `from` on of a held block; false when the shard does not hold it.
bool CopyHeld(BlockCache& cache, BlockShard& shard, uint64_t block, size_t from, uint8_t* out,
              size_t size) {
  auto found = shard.Slots.find(block);
  if (found == shard.Slots.end()) return false;
  std::memcpy(out, &shard.Data[found->second * cache.BlockBytes + from], size);
  return true;
}

void Keep(BlockCache& cache, BlockShard& shard, uint64_t block, const uint8_t* bytes) {
  if (shard.Slots.count(block)) return;  // another thread read it meanwhile
  size_t slot = shard.Numbers.size();
  if (slot == 0) {  // room for all at once, so that no thread waits while the shard grows
    shard.Data.reserve(ShardBlocks(cache) * cache.BlockBytes);
    shard.Numbers.reserve(ShardBlocks(cache));
    shard.Slots.reserve(ShardBlocks(cache));
  }
  if (slot < ShardBlocks(cache)) {
    shard.Numbers.push_back(block);
    shard.Data.resize(shard.Data.size() + cache.BlockBytes);
  } else {
    slot = shard.Next;
    shard.Next = (shard.Next + 1) % shard.Numbers.size();
    shard.Slots.erase(shard.Numbers[slot]);
    shard.Numbers[slot] = block;
  }
  shard.Slots[block] = slot;
  std::memcpy(&shard.Data[slot * cache.BlockBytes], bytes, cache.BlockBytes);
}

// One block's bytes [from, from + size) into `out`. A block at the end of the file may be cut
// short; the bytes asked for must lie inside the file.
bool ReadBlockPart(BlockCache& cache, uint64_t block, size_t from, uint8_t* out, size_t size) {
  BlockShard& shard = ShardOf(cache, block);
  {
    std::lock_guard<std::mutex> hold(shard.Lock);
    if (CopyHeld(cache, shard, block, from, out, size)) return true;
  }
  std::vector<uint8_t> bytes(cache.BlockBytes, 0);
  uint64_t at = block * cache.BlockBytes;
  size_t want = static_cast<size_t>(std::min<uint64_t>(cache.BlockBytes, cache.FileBytes - at));
  cache.Reads.fetch_add(1, std::memory_order_relaxed);
  if (cache.Source->ReadAt(at, bytes.data(), want) != want) {
    // A container may lack single sectors: the bytes asked for may still be there, and a
    // directory beside a missing sector stays readable.
    return cache.Source->ReadAt(at + from, out, size) == size;
  }
  std::memcpy(out, &bytes[from], size);
  std::lock_guard<std::mutex> hold(shard.Lock);
  Keep(cache, shard, block, bytes.data());
  return true;
}

}  // namespace

void InitBlockCache(BlockCache& cache, SectorSource& source, uint64_t fileBytes, size_t blockBytes,
                    size_t limitBytes) {
  cache.Source = &source;
  cache.FileBytes = fileBytes;
  cache.BlockBytes = blockBytes;
  uint64_t fileBlocks = (fileBytes + blockBytes - 1) / blockBytes;  // a floppy needs no more
  cache.BlockLimit = static_cast<size_t>(
      std::max<uint64_t>(1, std::min<uint64_t>(limitBytes / blockBytes, fileBlocks)));
  cache.ShardCount = std::min(kShards, cache.BlockLimit);
  cache.Shards = std::make_unique<BlockShard[]>(cache.ShardCount);
  cache.Reads.store(0);
}

bool ReadCached(BlockCache& cache, uint64_t offset, void* out, size_t size) {
  if (offset > cache.FileBytes || size > cache.FileBytes - offset) return false;
  auto* to = static_cast<uint8_t*>(out);
  while (size > 0) {
    uint64_t block = offset / cache.BlockBytes;
    size_t from = static_cast<size_t>(offset % cache.BlockBytes);
    size_t part = std::min(size, cache.BlockBytes - from);
    if (!ReadBlockPart(cache, block, from, to, part)) return false;
    to += part;
    offset += part;
    size -= part;
  }
  return true;
}

}  // namespace dos
