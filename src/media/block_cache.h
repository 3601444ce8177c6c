// SPDX-License-Identifier: GPL-3.0-or-later
// A read-through cache of an image file's blocks, shared by the threads that list the image's
// directories at once: every read is a pread of whole blocks, so no thread moves a file
// position another relies on, and the FAT sectors that every cluster chain goes through are
// read from the file once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace dos {

class SectorSource;

// One part of the cache: the blocks whose numbers fall to it, under a lock of its own, so that
// threads reading different blocks seldom wait for each other.
struct BlockShard {
  std::mutex Lock;
  std::unordered_map<uint64_t, size_t> Slots;  // block number -> index in Data, Numbers
  std::vector<uint8_t> Data;                   // the blocks held, BlockBytes each
  std::vector<uint64_t> Numbers;               // the block each slot holds
  size_t Next = 0;                             // the slot replaced next once all are taken
};

// The blocks of `Source` (which outlives the cache), at most BlockLimit of BlockBytes each; once
// full, a shard replaces its blocks in the order it took them.
struct BlockCache {
  SectorSource* Source = nullptr;
  uint64_t FileBytes = 0;
  size_t BlockBytes = 4096;
  size_t BlockLimit = 0;
  std::unique_ptr<BlockShard[]> Shards;
  size_t ShardCount = 0;
  std::atomic<size_t> Reads{0};  // blocks read from the file so far
};

// A cache of at most `limitBytes` of the `fileBytes` of `source`, in blocks of `blockBytes` (a
// power of two).
void InitBlockCache(BlockCache& cache, SectorSource& source, uint64_t fileBytes, size_t blockBytes,
                    size_t limitBytes);

// Copies `size` bytes at `offset` of the file into `out`, the blocks they lie in read from the
// file unless held; a block that cannot be read whole is not kept, and the bytes asked for are
// read alone. False (and `out` undefined) when any of them lies past the end of the file or
// cannot be read. Safe to call from several threads at once.
bool ReadCached(BlockCache& cache, uint64_t offset, void* out, size_t size);

}  // namespace dos
