// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/disk_recording.h"

#include "shell/program.h"
#include "store/disk_identity.h"
#include "store/entry_blob.h"

namespace {

// Connects a run to the catalogue database. BeginRunRecording creates the writer, RecordingSink
// packs rows and queues each listing on its way to the inner sink, and FinishRunRecording closes
// the work and reports. They share RunRecording: a null Writer means nothing is recorded, and
// Failure holds the reason if there is one.
int DriveOf(const std::string& startPath) {
  return startPath.size() >= 2 && startPath[1] == ':' ? (startPath[0] & ~0x20) - 'A' : -1;
}

}  // namespace

void BeginRunRecording(Program& prog, RunRecording& rec) {
  const dos::Dos& dos = prog.Plat.dos;
  if (dos.CataloguePath.empty() || dos.CatalogueOff) return;
  const Settings& set = prog.Set;
  store::DiskRecord disk;
  int drive = DriveOf(set.StartPath);
  // A path like "c:\DATA" gives drive 2, as the mask turns "c" into "C"; one without a colon in
  // second place gives -1, which must not reach DescribeDisk.
  if (drive < 0 || store::DescribeDisk(prog.Plat.dos, drive, disk) != dos::kOk) {
    rec.Failure = "its drive cannot be read";
    return;
  }
  disk.StartPath = set.StartPath;
  disk.IncludeList = set.IncludeList;
  disk.Layout = std::string(1, set.ListingType);
  rec.Writer = std::make_unique<store::BackgroundWriter>(dos.CataloguePath, disk);
}

void RecordingSink::BeginPackedRows(std::string& packed, const std::string& path,
                                    size_t rows) const {
  store::BeginPackedDir(packed, path, rows);
}

void RecordingSink::PackRow(std::string& packed, const dos::FileEntry& row,
                            std::string_view mediumName) const {
  store::AppendPackedEntry(packed, row, mediumName);
}

void RecordingSink::EndPackedRows(std::string& packed, const std::string& path) const {
  store::EndPackedDir(packed, path);
}

void RecordingSink::TakeListing(dos::DirListing&& listing) {
  // Queued first, because the next line gives the listing away and its rows may be gone
  // afterwards.
  if (rec_.Writer) rec_.Writer->Queue(listing);
  inner_.TakeListing(std::move(listing));
}

std::string FinishRunRecording(Program& prog, RunRecording& rec) {
  std::string error;
  if (rec.Writer &&
      !rec.Writer->Finish(prog.Rep.Values.TagComments[0], prog.Rep.Values.TagComments[1], error)) {
    rec.Failure = error;
  }
  // Dropped whether or not Finish succeeded, so a second call cannot finish the same recording
  // again. A failure from BeginRunRecording arrives with no Writer and is still reported below.
  rec.Writer.reset();
  return rec.Failure.empty() ? "" : "Disk not recorded: " + rec.Failure;
}
