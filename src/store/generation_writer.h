// SPDX-License-Identifier: GPL-3.0-or-later
// Recording one generation of a disk: one transaction, statements prepared once, nothing
// committed until the whole disk is in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_entry.h"
#include "store/disk_record.h"
#include "store/sqlite_db.h"

namespace store {

// Writes a disk's next generation into an open catalogue. Begin, then directories each
// followed by its entries, then Commit; a writer destroyed before Commit rolls everything back,
// so an interrupted recording leaves no trace and every earlier generation as it was.
class GenerationWriter {
 public:
  explicit GenerationWriter(Database& db) : db_(db) {}
  GenerationWriter(const GenerationWriter&) = delete;
  GenerationWriter& operator=(const GenerationWriter&) = delete;
  ~GenerationWriter();

  // Takes the write lock (waiting as the connection allows), finds the disk by its identity
  // or makes it, and makes its next generation. False with `error` set.
  bool Begin(const DiskRecord& disk, std::string& error);
  // A directory of the disk, by its DOS path; the entries that follow are its own. The
  // directories before it are written here once they fill a run (kRunBytes).
  bool AddDir(std::string_view dosPath, std::string& error);
  void AddEntry(const dos::FileEntry& entry, std::string_view longName);
  // A run of directories packed already with their entries (entry_blob.h), written as one
  // row as it is; its entries are counted through CountEntries.
  bool AddRun(std::string_view run, std::string& error);
  // Counts `entries` entries written in runs, `bytes` the size of those that are files.
  void CountEntries(int64_t entries, int64_t bytes);
  // Comments that Commit writes on the generation's row in place of the disk record's.
  void NoteComments(const std::string& comment1, const std::string& comment2);
  // Notes the generation's counts and comments on its row and commits it; false
  // with `error` set (the generation is then absent).
  bool Commit(std::string& error);

  // The generation's number for its disk (1 for a disk's first).
  int64_t Generation() const { return number_; }
  int64_t Entries() const { return entries_; }

  // The size of packed directories that makes a row: large enough that SQLite's work for a
  // row is small beside the entries', small enough that `find` reads little beside a match.
  static constexpr size_t kRunBytes = 4096;

 private:
  // Adds the directory being gathered, if any, to the run.
  void EndDir();
  // Writes the run gathered, if any.
  bool Flush(std::string& error);
  bool Fail(std::string& error);
  bool FindOrMakeDisk(const DiskRecord& disk, std::string& error);
  bool MakeGeneration(const DiskRecord& disk, std::string& error);

  Database& db_;
  bool open_ = false;
  int64_t disk_ = 0;
  int64_t generation_ = 0;
  int64_t number_ = 0;
  int64_t entries_ = 0;
  int64_t bytes_ = 0;  // of the entries that are no directories
  std::string comment1_, comment2_;
  bool commentsNoted_ = false;
  Statement dirInsert_;
  bool gathering_ = false;  // a directory has been added and not written yet
  std::string dirPath_;     // its DOS path
  std::string packed_;      // its entries (entry_blob.h)
  std::string run_;         // the directories before it not written yet
};

}  // namespace store
