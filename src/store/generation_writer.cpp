// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/generation_writer.h"

#include <sqlite3.h>

namespace store {

namespace {

const char kEntryInsert[] =
    "INSERT INTO entries(dir, name, long_name, size, time, attr) VALUES(?, ?, ?, ?, ?, ?)";

// The insert of kEntryBatch entries at once: the statement's text is the program's own, its
// values all parameters. One statement a batch costs a fraction of one a row.
std::string BatchInsertSql() {
  std::string sql = kEntryInsert;
  for (size_t i = 1; i < GenerationWriter::kEntryBatch; ++i) sql += ", (?, ?, ?, ?, ?, ?)";
  return sql;
}

}  // namespace

void GenerationWriter::BindEntry(Statement& st, int first, const PendingEntry& e) {
  st.Bind(first + 1, e.Dir);
  st.BindStatic(first + 2, e.Entry.Name);
  st.BindStatic(first + 3, e.LongName);
  st.Bind(first + 4, e.Entry.Size);
  st.Bind(first + 5, static_cast<int64_t>(e.Entry.Time));
  st.Bind(first + 6, static_cast<int64_t>(e.Entry.Attr));
}

GenerationWriter::~GenerationWriter() {
  if (!open_) return;
  std::string ignored;
  db_.Exec("ROLLBACK", ignored);
}

bool GenerationWriter::Fail(std::string& error) {
  if (error.empty()) error = db_.LastError();
  if (open_) {
    std::string ignored;
    db_.Exec("ROLLBACK", ignored);
    open_ = false;
  }
  return false;
}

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
  disk_ = sqlite3_last_insert_rowid(db_.Handle());
  return true;
}

bool GenerationWriter::MakeGeneration(const DiskRecord& disk, std::string& error) {
  Statement last;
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
  if (!db_.Exec("BEGIN IMMEDIATE", error)) return false;
  open_ = true;
  bool ok = FindOrMakeDisk(disk, error) && MakeGeneration(disk, error) &&
            dirInsert_.Prepare(db_, "INSERT INTO dirs(generation, path) VALUES(?1, ?2)", error) &&
            batchInsert_.Prepare(db_, BatchInsertSql().c_str(), error) &&
            entryInsert_.Prepare(db_, kEntryInsert, error);
  return ok || Fail(error);
}

bool GenerationWriter::AddDir(std::string_view dosPath, std::string& error) {
  if (!Flush(error)) return false;
  dirInsert_.Reset();
  dirInsert_.Bind(1, generation_);
  dirInsert_.Bind(2, dosPath);
  if (!dirInsert_.Run()) return Fail(error);
  dir_ = sqlite3_last_insert_rowid(db_.Handle());
  return true;
}

bool GenerationWriter::AddEntry(const dos::FileEntry& entry, std::string_view longName,
                                std::string& error) {
  pending_.push_back(PendingEntry{dir_, entry, std::string(longName)});
  if (!(entry.Attr & dos::kAttrDirectory)) bytes_ += entry.Size;
  return pending_.size() < kEntryBatch || Flush(error);
}

bool GenerationWriter::Flush(std::string& error) {
  if (pending_.empty()) return true;
  bool whole = pending_.size() == kEntryBatch;
  Statement& st = whole ? batchInsert_ : entryInsert_;
  for (size_t row = 0; row < pending_.size(); row += whole ? kEntryBatch : 1) {
    size_t rows = whole ? kEntryBatch : 1;
    st.Reset();
    for (size_t i = 0; i < rows; ++i) BindEntry(st, static_cast<int>(i * 6), pending_[row + i]);
    if (!st.Run()) return Fail(error);
  }
  lastEntry_ = sqlite3_last_insert_rowid(db_.Handle());
  if (entries_ == 0) firstEntry_ = lastEntry_ - static_cast<int64_t>(pending_.size()) + 1;
  entries_ += static_cast<int64_t>(pending_.size());
  pending_.clear();
  return true;
}

void GenerationWriter::NoteComments(const std::string& comment1, const std::string& comment2) {
  comment1_ = comment1;
  comment2_ = comment2;
  commentsNoted_ = true;
}

bool GenerationWriter::Commit(std::string& error) {
  error.clear();
  if (!Flush(error)) return false;
  Statement counts;
  if (!counts.Prepare(db_,
                      "UPDATE generations SET entry_count = ?2, byte_count = ?3, first_entry = ?4,"
                      " last_entry = ?5, comment1 = coalesce(?6, comment1),"
                      " comment2 = coalesce(?7, comment2) WHERE id = ?1",
                      error)) {
    return Fail(error);
  }
  counts.Bind(1, generation_);
  counts.Bind(2, entries_);
  counts.Bind(3, bytes_);
  counts.Bind(4, firstEntry_);
  counts.Bind(5, lastEntry_);
  if (commentsNoted_) {
    counts.Bind(6, comment1_);
    counts.Bind(7, comment2_);
  }
  if (!counts.Run() || !db_.Exec("COMMIT", error)) return Fail(error);
  open_ = false;
  return true;
}

}  // namespace store
