// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/generation_writer.h"

#include <sqlite3.h>

namespace store {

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
            entryInsert_.Prepare(db_,
                                 "INSERT INTO entries(dir, name, long_name, size, time, attr)"
                                 " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                                 error);
  return ok || Fail(error);
}

bool GenerationWriter::AddDir(std::string_view dosPath, std::string& error) {
  dirInsert_.Reset();
  dirInsert_.Bind(1, generation_);
  dirInsert_.Bind(2, dosPath);
  if (!dirInsert_.Run()) return Fail(error);
  dir_ = sqlite3_last_insert_rowid(db_.Handle());
  return true;
}

bool GenerationWriter::AddEntry(const dos::FileEntry& entry, std::string_view longName,
                                std::string& error) {
  entryInsert_.Reset();
  entryInsert_.Bind(1, dir_);
  entryInsert_.Bind(2, entry.Name);
  entryInsert_.Bind(3, longName);
  entryInsert_.Bind(4, entry.Size);
  entryInsert_.Bind(5, static_cast<int64_t>(entry.Time));
  entryInsert_.Bind(6, static_cast<int64_t>(entry.Attr));
  if (!entryInsert_.Run()) return Fail(error);
  ++entries_;
  return true;
}

bool GenerationWriter::Commit(std::string& error) {
  error.clear();
  if (!db_.Exec("COMMIT", error)) return Fail(error);
  open_ = false;
  return true;
}

}  // namespace store
