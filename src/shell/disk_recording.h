// SPDX-License-Identifier: GPL-3.0-or-later
// A run of Process disk recorded in the catalogue database beside its catalogue: what the run
// walked, its start path, include list and layout, and a disk tag's comments. Recording never
// spoils the run: when the database cannot take the disk, the run goes on and ends with one
// line saying the disk was not recorded and why.
#pragma once

#include <memory>
#include <string>

#include "catalogue/dir_listing.h"
#include "store/disk_record.h"
#include "store/generation_writer.h"
#include "store/sqlite_db.h"

struct Program;

struct RunRecording {
  store::Database Db;
  std::unique_ptr<store::GenerationWriter> Writer;  // null when nothing is being recorded
  store::DiskRecord Disk;
  bool Begun = false;   // the generation has been begun in the database
  std::string Failure;  // why the disk is not recorded, "" when it is or recording is off
};

// Opens the catalogue for the disk's next generation, unless no database is set or recording
// is off (DOSMAP.INI). The generation is begun with the first listing, or at the end of a run
// that lists nothing (a disk tag), so the database is held for writing no longer than needed.
void BeginRunRecording(Program& prog, RunRecording& rec);

// Hands each listing to `inner` after recording its path and entries.
class RecordingSink : public dos::ListingSink {
 public:
  RecordingSink(dos::ListingSink& inner, RunRecording& rec) : inner_(inner), rec_(rec) {}
  void TakeListing(dos::DirListing&& listing) override;
  bool PreparesRows() const override { return inner_.PreparesRows(); }
  void PrepareRows(dos::DirListing& listing, size_t first, size_t last) const override {
    inner_.PrepareRows(listing, first, last);
  }

 private:
  dos::ListingSink& inner_;
  RunRecording& rec_;
};

// Commits the generation (with a tag's comments, now known). "" when the disk was recorded or
// recording is off; else the line that says it was not, and why, for the run to show.
std::string FinishRunRecording(Program& prog, RunRecording& rec);
