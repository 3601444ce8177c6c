// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/generation_writer.h"

#include <sqlite3.h>

#include "store/entry_blob.h"

namespace store {

// open_ is true only between a successful BEGIN and the COMMIT or Fail that ends it, so a finished
// writer does nothing here. The Database must outlive the writer.
GenerationWriter::~GenerationWriter() {
  if (!open_) return;
  std::string ignored;
  db_.Exec("ROLLBACK", ignored);
}

// Ends the transaction after any failed step. A message already in `error` is kept; otherwise the
// connection's is taken, and before the ROLLBACK, which may replace it. Clearing open_ keeps the
// destructor from rolling back a second time.
bool GenerationWriter::Fail(std::string& error) {
  if (error.empty()) error = db_.LastError();
  if (open_) {
    std::string ignored;
    db_.Exec("ROLLBACK", ignored);
    open_ = false;
  }
  return false;
}

// Sets disk_, which MakeGeneration needs. A failed Step or Run may return false with `error` still
// empty: Begin passes that to Fail, which fills it in.
bool GenerationWriter::FindOrMakeDisk(const DiskRecord& disk, std::string& error) {
  Statement find;
  if (!find.Prepare(db_, "SELECT id FROM disks WHERE identity = ?1", error)) return false;
  find.Bind(1, disk.Identity);
  StepResult r = find.Step();
  if (r == StepResult::Row) {
    disk_ = find.Int(0);
    Statement serial;
    if (!serial.Prepare(db_, "UPDATE disks SET serial = ?2 WHERE id = ?1", error)) return false;
    serial.Bind(1, disk_);
    serial.Bind(2, disk.Serial);
    return serial.Run();
  }
  if (r == StepResult::Error) return false;
  Statement make;
  if (!make.Prepare(db_, "INSERT INTO disks(identity, serial) VALUES(?1, ?2)", error)) {
    return false;
  }
  make.Bind(1, disk.Identity);
  make.Bind(2, disk.Serial);
  if (!make.Run()) return false;
  // The connection keeps only its latest rowid, so it is read before anything else is inserted.
  disk_ = sqlite3_last_insert_rowid(db_.Handle());
  return true;
}

bool GenerationWriter::MakeGeneration(const DiskRecord& disk, std::string& error) {
  Statement last;
  // max over no rows is NULL, which coalesce turns into 0: a disk's first generation gets 1, and
  // one whose highest is 4 gets 5.
  if (!last.Prepare(db_, "SELECT coalesce(max(number), 0) FROM generations WHERE disk = ?1",
                    error)) {
    return false;
  }
  last.Bind(1, disk_);
  if (last.Step() != StepResult::Row) return false;
  number_ = last.Int(0) + 1;
  Statement make;
  if (!make.Prepare(db_,
                    "INSERT INTO generations(disk, number, label, source, source_size,"
                    " source_time, total_bytes, free_bytes, run_time, start_path, include_list,"
                    " layout, comment1, comment2)"
                    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
                    error)) {
    return false;
  }
  make.Bind(1, disk_);
  make.Bind(2, number_);
  make.Bind(3, disk.Label);
  make.Bind(4, disk.Source);
  make.Bind(5, disk.SourceSize);
  make.Bind(6, disk.SourceTime);
  make.Bind(7, disk.TotalBytes);
  make.Bind(8, disk.FreeBytes);
  make.Bind(9, disk.RunTime);
  make.Bind(10, disk.StartPath);
  make.Bind(11, disk.IncludeList);
  make.Bind(12, disk.Layout);
  make.Bind(13, disk.Comment1);
  make.Bind(14, disk.Comment2);
  if (!make.Run()) return false;
  generation_ = sqlite3_last_insert_rowid(db_.Handle());
  return true;
}

bool GenerationWriter::Begin(const DiskRecord& disk, std::string& error) {
  error.clear();
  // IMMEDIATE takes the write lock before the lookups, so no other writer can add the same disk or
  // number between a SELECT and its INSERT. A failure here has no transaction to roll back.
  if (!db_.Exec("BEGIN IMMEDIATE", error)) return false;
  open_ = true;
  bool ok = FindOrMakeDisk(disk, error) && MakeGeneration(disk, error) &&
            dirInsert_.Prepare(db_, "INSERT INTO dir_runs(generation, dirs) VALUES(?1, ?2)", error);
  return ok || Fail(error);
}

bool GenerationWriter::AddDir(std::string_view dosPath, std::string& error) {
  // Closed first so that its bytes count in the check below. Rows break only between directories
  // and may exceed kRunBytes: with 4000 bytes gathered, a directory packing to 300 makes 4300, and
  // all of it is written now.
  EndDir();
  if (run_.size() >= kRunBytes && !Flush(error)) return false;
  gathering_ = true;
  dirPath_.assign(dosPath);
  return true;
}

bool GenerationWriter::AddRun(std::string_view run, std::string& error) {
  EndDir();
  // The directories gathered so far go out first, however few, so that rows keep the order in
  // which directories were added.
  if (!Flush(error)) return false;
  dirInsert_.Reset();
  dirInsert_.Bind(1, generation_);
  dirInsert_.BindStaticBlob(2, run);
  bool ok = dirInsert_.Run() || Fail(error);
  dirInsert_.Reset();  // SQLite reads the run where it is until here
  return ok;
}

// AddRun counts nothing itself: without this call the totals that Commit stores would lack its
// entries.
void GenerationWriter::CountEntries(int64_t entries, int64_t bytes) {
  entries_ += entries;
  bytes_ += bytes;
}

// A directory without entries is still written, with an empty list.
void GenerationWriter::EndDir() {
  if (!gathering_) return;
  AppendPackedDir(run_, dirPath_, packed_);
  gathering_ = false;
  packed_.clear();
}

// Needs an AddDir before it: the entry goes to packed_, which EndDir writes out only while a
// directory is being gathered.
void GenerationWriter::AddEntry(const dos::FileEntry& entry, std::string_view longName) {
  AppendPackedEntry(packed_, entry, longName);
  ++entries_;
  if (!(entry.Attr & dos::kAttrDirectory)) bytes_ += entry.Size;
}

bool GenerationWriter::Flush(std::string& error) {
  if (run_.empty()) return true;
  // SQLite refuses new bindings on a statement that has been stepped and not reset.
  dirInsert_.Reset();
  dirInsert_.Bind(1, generation_);
  dirInsert_.BindBlob(2, run_);
  if (!dirInsert_.Run()) return Fail(error);
  run_.clear();
  return true;
}

void GenerationWriter::NoteComments(const std::string& comment1, const std::string& comment2) {
  comment1_ = comment1;
  comment2_ = comment2;
  commentsNoted_ = true;
}

bool GenerationWriter::Commit(std::string& error) {
  error.clear();
  // No AddDir follows the last directory, so it is closed and written here.
  EndDir();
  if (!Flush(error)) return false;
  Statement counts;
  // Without NoteComments, ?4 and ?5 stay unbound and so NULL, and coalesce keeps the comments
  // MakeGeneration stored. Noted comments replace them even when empty.
  if (!counts.Prepare(db_,
                      "UPDATE generations SET entry_count = ?2, byte_count = ?3,"
                      " comment1 = coalesce(?4, comment1), comment2 = coalesce(?5, comment2)"
                      " WHERE id = ?1",
                      error)) {
    return Fail(error);
  }
  counts.Bind(1, generation_);
  counts.Bind(2, entries_);
  counts.Bind(3, bytes_);
  if (commentsNoted_) {
    counts.Bind(4, comment1_);
    counts.Bind(5, comment2_);
  }
  // A failed COMMIT can leave the transaction open, so open_ stays true until it succeeds and Fail
  // can roll back.
  if (!counts.Run() || !db_.Exec("COMMIT", error)) return Fail(error);
  open_ = false;
  return true;
}

}  // namespace store
