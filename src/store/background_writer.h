// SPDX-License-Identifier: GPL-3.0-or-later
// A generation recorded on a thread of its own, so that a catalogue run pays for little more
// than a copy of each directory's rows: the inserts happen beside the walk, not on its writer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_entry.h"
#include "catalogue/dir_listing.h"
#include "store/disk_record.h"
#include "store/generation_writer.h"
#include "store/sqlite_db.h"

namespace store {

// Owns the catalogue while it records: its thread opens the connection, and only that thread
// uses it. Directories queued are recorded in their order; Finish commits the generation
// and hands the result back. Destroyed before Finish, it stops and rolls everything back.
class BackgroundWriter {
 public:
  // Begins recording `disk` into the catalogue at `path` (made when missing) on a thread
  // started here, which opens it while the walk begins.
  BackgroundWriter(std::string path, const DiskRecord& disk);
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  ~BackgroundWriter();

  // Queues a directory as the walk packed it (DirListing::PackedRows, entry_blob.h's
  // BeginPackedDir; "" for a directory not listed) into runs of directories of about
  // GenerationWriter::kRunBytes, which the recorder writes as they are: the walk's side copies
  // a small directory once and takes a large one as it is (leaving the listing's PackedRows
  // empty), and takes the lock once a chunk of runs, not once a directory. Waits while
  // kChunksQueued chunks are queued already, so a recording that falls behind holds the walk
  // back rather than piling up the whole disk in memory. Does nothing once recording has
  // failed.
  void Queue(dos::DirListing& listing);

  // Waits for the queue to be recorded, notes `comment1` and `comment2` (a tag's, known only
  // at the end of its run), and commits. False with `error` set when the disk was not recorded.
  bool Finish(const std::string& comment1, const std::string& comment2, std::string& error);

  // The size of a chunk handed to the recorder, and how many may wait for it.
  static constexpr size_t kChunkBytes = 256 * 1024;
  static constexpr size_t kChunksQueued = 4;

 private:
  // Runs of packed directories (entry_blob.h) one after another, each ending at its RunEnds.
  struct Chunk {
    std::string Bytes;
    std::vector<size_t> RunEnds;
  };
  // Ends the run being filled, if it has anything.
  void EndRun();
  // Hands the chunk being filled to the recorder and starts another (from a spare).
  void HandOver();
  // Hands `chunk` to the recorder once there is room; false once recording has ended.
  bool Push(Chunk&& chunk);
  void Record();
  bool RecordChunk(const Chunk& chunk);

  std::string path_;
  Database db_;
  DiskRecord disk_;
  GenerationWriter writer_;
  Chunk filling_;        // the walk's side only
  size_t runStart_ = 0;  // where the run being filled begins in filling_.Bytes
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queue_;
  std::vector<Chunk> spares_;  // chunks recorded, kept with their storage
  bool finishing_ = false;     // no more directories come; commit once the queue is empty
  bool stopping_ = false;      // abandon the recording
  bool done_ = false;          // the thread has ended: result_ and error_ are final
  bool result_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace store
