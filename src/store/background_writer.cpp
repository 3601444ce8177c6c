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

void BackgroundWriter::Queue(dos::DirListing& listing) {
  if (failed_.load(std::memory_order_relaxed)) return;
  std::string& dir = listing.PackedRows;
  if (dir.empty()) {
    AppendPackedDir(filling_.Bytes, listing.Path, "");
  } else if (dir.size() < GenerationWriter::kRunBytes) {
    filling_.Bytes += dir;
  } else {
    // A run of its own, after what came before it.
    if (!filling_.Bytes.empty()) HandOver();
    Chunk own;
    own.Bytes = std::move(dir);
    own.RunEnds.push_back(own.Bytes.size());
    Push(std::move(own));
    return;
  }
  if (filling_.Bytes.size() - runStart_ >= GenerationWriter::kRunBytes) EndRun();
  if (filling_.Bytes.size() >= kChunkBytes) HandOver();
}

void BackgroundWriter::EndRun() {
  if (filling_.Bytes.size() == runStart_) return;
  filling_.RunEnds.push_back(filling_.Bytes.size());
  runStart_ = filling_.Bytes.size();
}

bool BackgroundWriter::Push(Chunk&& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return done_ || queue_.size() < kChunksQueued; });
  if (done_) return false;
  queue_.push_back(std::move(chunk));
  changed_.notify_all();
  return true;
}

void BackgroundWriter::HandOver() {
  EndRun();
  Chunk full = std::move(filling_);
  filling_ = Chunk();
  runStart_ = 0;
  if (!Push(std::move(full))) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (spares_.empty()) return;
  filling_ = std::move(spares_.back());
  spares_.pop_back();
}

bool BackgroundWriter::Finish(const std::string& comment1, const std::string& comment2,
                              std::string& error) {
  if (!filling_.Bytes.empty()) HandOver();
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

bool BackgroundWriter::RecordChunk(const Chunk& chunk) {
  std::string_view bytes = chunk.Bytes;
  size_t start = 0;
  for (size_t end : chunk.RunEnds) {
    if (!writer_.AddRun(bytes.substr(start, end - start), error_)) return false;
    start = end;
  }
  // Counted here, beside the walk, rather than by the walk as it queues them.
  int64_t entries = 0, fileBytes = 0;
  CountPackedRun(bytes.substr(0, start), entries, fileBytes);
  writer_.CountEntries(entries, fileBytes);
  return true;
}

void BackgroundWriter::Record() {
  bool ok = OpenCatalogue(path_, OpenMode::Create, db_, error_);
  if (ok) CheckpointBeside(db_);
  ok = ok && writer_.Begin(disk_, error_);
  std::unique_lock<std::mutex> lock(mutex_);
  while (ok) {
    changed_.wait(lock, [this] { return stopping_ || finishing_ || !queue_.empty(); });
    if (stopping_) break;
    if (queue_.empty()) {
      ok = writer_.Commit(error_);
      result_ = ok;
      break;
    }
    Chunk chunk = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();  // room for the walk's next chunk
    lock.unlock();
    ok = RecordChunk(chunk);
    chunk.Bytes.clear();
    chunk.RunEnds.clear();
    lock.lock();
    spares_.push_back(std::move(chunk));
  }
  // A writer not committed rolls back as it goes; the connection is this thread's until here.
  failed_ = !ok;
  done_ = true;
  changed_.notify_all();
}

}  // namespace store
