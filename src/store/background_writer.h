// SPDX-License-Identifier: GPL-3.0-or-later
// A generation recorded on a thread of its own, so that a catalogue run pays for little more
// than a copy of each directory's rows: the inserts happen beside the walk, not on its writer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_entry.h"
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

  // Queues a directory and its entries, packed here (entry_blob.h): one pass over them on the
  // walk's side, and none for the recorder. Waits while kQueuedEntries entries are queued
  // already, so a recording that falls behind holds the walk back rather than piling up the
  // whole disk in memory. Does nothing once recording has failed.
  void Queue(const std::string& dosPath, const std::vector<dos::FileEntry>& entries);

  // Waits for the queue to be recorded, notes `comment1` and `comment2` (a tag's, known only
  // at the end of its run), and commits. False with `error` set when the disk was not recorded.
  bool Finish(const std::string& comment1, const std::string& comment2, std::string& error);

  // Rows (entries and directories) the queue may hold before Queue waits, and the rows that
  // wake the recorder.
  static constexpr size_t kQueuedEntries = 65536;
  static constexpr size_t kWakeEntries = 4096;

 private:
  struct Dir {
    std::string Path;
    std::string Packed;
    int64_t Entries;
    int64_t Bytes;  // of its files
  };
  void Record();
  bool RecordDir(const Dir& dir);

  std::string path_;
  Database db_;
  DiskRecord disk_;
  GenerationWriter writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Dir> queue_;
  size_t queued_ = 0;       // entries in queue_
  bool finishing_ = false;  // no more directories come; commit once the queue is empty
  bool stopping_ = false;   // abandon the recording
  bool done_ = false;       // the thread has ended: result_ and error_ are final
  bool result_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace store
