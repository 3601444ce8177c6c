// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/disk_recording.h"

#include "shell/program.h"
#include "store/catalogue_schema.h"
#include "store/disk_identity.h"

namespace {

void StopRecording(RunRecording& rec, const std::string& why) {
  rec.Failure = why;
  rec.Writer.reset();
}

// True once the generation is begun; false, and recording stopped, when it cannot be.
bool EnsureBegun(RunRecording& rec) {
  std::string error;
  if (!rec.Begun && !rec.Writer->Begin(rec.Disk, error)) {
    StopRecording(rec, error);
    return false;
  }
  rec.Begun = true;
  return true;
}

int DriveOf(const std::string& startPath) {
  return startPath.size() >= 2 && startPath[1] == ':' ? (startPath[0] & ~0x20) - 'A' : -1;
}

}  // namespace

void BeginRunRecording(Program& prog, RunRecording& rec) {
  const dos::Dos& dos = prog.Plat.dos;
  if (dos.CataloguePath.empty() || dos.CatalogueOff) return;
  const Settings& set = prog.Set;
  int drive = DriveOf(set.StartPath);
  if (drive < 0 || store::DescribeDisk(prog.Plat.dos, drive, rec.Disk) != dos::kOk) {
    rec.Failure = "its drive cannot be read";
    return;
  }
  rec.Disk.StartPath = set.StartPath;
  rec.Disk.IncludeList = set.IncludeList;
  rec.Disk.Layout = std::string(1, set.ListingType);
  std::string error;
  if (!store::OpenCatalogue(dos.CataloguePath, store::OpenMode::Create, rec.Db, error)) {
    rec.Failure = error;
    return;
  }
  rec.Writer = std::make_unique<store::GenerationWriter>(rec.Db);
}

void RecordingSink::TakeListing(dos::DirListing&& listing) {
  if (rec_.Writer && EnsureBegun(rec_)) {
    std::string error;
    bool ok = rec_.Writer->AddDir(listing.Path, error);
    for (size_t i = 0; ok && i < listing.Entries.size(); ++i) {
      ok = rec_.Writer->AddEntry(listing.Entries[i], "", error);
    }
    if (!ok) StopRecording(rec_, error);
  }
  inner_.TakeListing(std::move(listing));
}

std::string FinishRunRecording(Program& prog, RunRecording& rec) {
  rec.Disk.Comment1 = prog.Rep.Values.TagComments[0];
  rec.Disk.Comment2 = prog.Rep.Values.TagComments[1];
  std::string error;
  if (rec.Writer && EnsureBegun(rec) && !rec.Writer->Commit(error)) StopRecording(rec, error);
  return rec.Failure.empty() ? "" : "Disk not recorded: " + rec.Failure;
}
