// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/background_writer.h"

#include <sqlite3.h>

#include <utility>

#include "base/host_threads.h"
#include "store/catalogue_schema.h"
#include "store/entry_blob.h"

namespace store {

namespace {

// Moving the earlier recordings from the write-ahead log into the file, with its wait for the
// disk, is done here as the walk begins, beside it: not as the run ends, when the run would wait
// for it. The connection closes without it, leaving its own generation in the log (as safe
// there as in the file) for the next recording, or another program's connection, to move.
void CheckpointBeside(Database& db) {
  sqlite3_db_config(db.Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string ignored;
  db.Exec("PRAGMA wal_autocheckpoint = 0", ignored);
  db.Exec("PRAGMA wal_checkpoint(PASSIVE)", ignored);
}

}  // namespace

BackgroundWriter::BackgroundWriter(std::string path, const DiskRecord& disk)
    : path_(std::move(path)), disk_(disk), writer_(db_) {
  // Signals stay with the program's own thread, whose waits they must interrupt.
  dos::SignalsBlocked blocked;
  thread_ = std::thread(&BackgroundWriter::Record, this);
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Queue(const std::string& dosPath,
                             const std::vector<dos::FileEntry>& entries) {
  Dir dir{dosPath, std::string(), static_cast<int64_t>(entries.size()), 0};
  for (const dos::FileEntry& e : entries) {
    AppendPackedEntry(dir.Packed, e, "");
    if (!(e.Attr & dos::kAttrDirectory)) dir.Bytes += e.Size;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_ || queued_ < kQueuedEntries; });
  if (done_) return;
  // The recorder is woken for a batch of rows, not for every directory: a tree of many small
  // directories would otherwise cost a switch between the threads for each.
  bool wake = queued_ < kWakeEntries && queued_ + entries.size() >= kWakeEntries;
  queued_ += entries.size() + 1;
  queue_.push_back(std::move(dir));
  if (wake) changed_.notify_all();
}

bool BackgroundWriter::Finish(const std::string& comment1, const std::string& comment2,
                              std::string& error) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The generation's row is written when the thread begins, before any comment is known;
    // the comments go in with the counts at the end.
    writer_.NoteComments(comment1, comment2);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
  }
  thread_.join();
  error = error_;
  return result_;
}

bool BackgroundWriter::RecordDir(const Dir& dir) {
  return writer_.AddPackedDir(dir.Path, dir.Packed, dir.Entries, dir.Bytes, error_);
}

void BackgroundWriter::Record() {
  bool ok = OpenCatalogue(path_, OpenMode::Create, db_, error_);
  if (ok) CheckpointBeside(db_);
  ok = ok && writer_.Begin(disk_, error_);
  std::unique_lock<std::mutex> lock(mutex_);
  while (ok) {
    changed_.wait(lock, [this] { return stopping_ || finishing_ || queued_ >= kWakeEntries; });
    if (stopping_) break;
    if (queue_.empty()) {
      ok = writer_.Commit(error_);
      result_ = ok;
      break;
    }
    // Everything queued is taken at once, and the walk may queue more meanwhile.
    std::deque<Dir> taken;
    taken.swap(queue_);
    bool wasFull = queued_ >= kQueuedEntries;
    queued_ = 0;
    if (wasFull) changed_.notify_all();
    lock.unlock();
    for (const Dir& dir : taken) ok = ok && RecordDir(dir);
    lock.lock();
  }
  // A writer not committed rolls back as it goes; the connection is this thread's until here.
  done_ = true;
  changed_.notify_all();
}

}  // namespace store
