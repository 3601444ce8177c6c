// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_sources.h"

#include "dos/dos_config.h"

namespace {

// Turns the sources of a run into a list of disks and puts each in a drive when its turn comes.
// RunDisks expands the sources, or the drive's own series, into RunDisk records without changing
// `dos`. InsertRunDisk then acts on one record, through PutSourceInDrive when it names a source;
// an empty Source keeps the drive's mapping and may step its series on.
std::string HostPathFrom(const std::string& baseDir, const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : baseDir + "/" + path;
}

}  // namespace

bool PutSourceInDrive(dos::Dos& dos, int drive, const std::string& source,
                      const std::string& baseDir, std::string& why) {
  if (!dos::MapDriveSource(dos, drive, source, baseDir, why)) return false;
  // The disk before it leaves no name table behind, as when a disk is changed.
  dos::ForgetNames(dos);
  return true;
}

std::vector<RunDisk> RunDisks(const dos::Dos& dos, int drive,
                              const std::vector<std::string>& sources,
                              const std::string& baseDir) {
  std::vector<RunDisk> disks;
  for (const std::string& source : sources) {
    std::vector<std::string> images = dos::SeriesImagesOf(HostPathFrom(baseDir, source));
    // A source that yields no images stays one disk under its own name; whether it can be used
    // shows when it is put in.
    if (images.empty()) disks.push_back(RunDisk{source, source, false});
    for (const std::string& image : images) disks.push_back(RunDisk{image, image, false});
  }
  if (!sources.empty()) return disks;
  const dos::Drive& d = dos.Drives[drive];
  std::vector<std::string> series = d.Exists ? dos::SeriesImagesOf(d.Source) : std::vector<std::string>();
  for (const std::string& image : series) disks.push_back(RunDisk{"", image, true});
  // A drive without a series, or one that does not exist, still gives one disk: drive 2 is named
  // C:.
  if (series.empty()) disks.push_back(RunDisk{"", std::string(1, static_cast<char>('A' + drive)) + ":", false});
  return disks;
}

bool InsertRunDisk(dos::Dos& dos, int drive, const RunDisk& disk, const std::string& baseDir,
                   std::string& why) {
  if (!disk.Source.empty()) return PutSourceInDrive(dos, drive, disk.Source, baseDir, why);
  if (disk.NextOfSeries) dos::DiskInserted(dos, drive);
  return true;
}
