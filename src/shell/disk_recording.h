// SPDX-License-Identifier: GPL-3.0-or-later
// A run of Process disk recorded in the catalogue database beside its catalogue: what the run
// walked, its start path, include list and layout, and a disk tag's comments. Recording never
// spoils the run: when the database cannot take the disk, the run goes on and ends with one
// line saying the disk was not recorded and why.
#pragma once

#include <memory>
#include <string>

#include "catalogue/dir_listing.h"
#include "store/background_writer.h"

struct Program;

struct RunRecording {
  std::unique_ptr<store::BackgroundWriter> Writer;  // null when nothing is being recorded
  std::string Failure;  // why the disk is not recorded, "" when it is or recording is off
};

// Opens the catalogue and begins the disk's next generation on the recorder's thread, unless
// no database is set or recording is off (DOSMAP.INI). Call once the report's header data has
// been read.
void BeginRunRecording(Program& prog, RunRecording& rec);

// Packs each listing's rows with their names on the medium as the walk reads them, and
// queues the packed rows for the recorder before `inner` takes the listing.
class RecordingSink : public dos::ListingSink {
 public:
  RecordingSink(dos::ListingSink& inner, RunRecording& rec) : inner_(inner), rec_(rec) {}
  void TakeListing(dos::DirListing&& listing) override;
  bool PreparesRows() const override { return inner_.PreparesRows(); }
  void PrepareRows(dos::DirListing& listing, size_t first, size_t last) const override {
    inner_.PrepareRows(listing, first, last);
  }
  bool PacksRows() const override { return rec_.Writer != nullptr; }
  void BeginPackedRows(std::string& packed, const std::string& path, size_t rows) const override;
  void PackRow(std::string& packed, const dos::FileEntry& row,
               std::string_view mediumName) const override;
  void EndPackedRows(std::string& packed, const std::string& path) const override;

 private:
  dos::ListingSink& inner_;
  RunRecording& rec_;
};

// Commits the generation (with a tag's comments, now known). "" when the disk was recorded or
// recording is off; else the line that says it was not, and why, for the run to show.
std::string FinishRunRecording(Program& prog, RunRecording& rec);
