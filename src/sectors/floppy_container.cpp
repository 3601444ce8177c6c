// SPDX-License-Identifier: GPL-3.0-or-later
#include "sectors/floppy_container.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// libdsk.h uses size_t without including its header.
#include <libdsk.h>

#include "base/unique_fd.h"
#include "base/whole_io.h"
#include "sectors/proc_fd_path.h"

namespace sectors {

namespace {

constexpr off_t kCopyLimit = off_t{64} << 20;
constexpr size_t kCopyChunk = 256 * 1024;
constexpr unsigned kMostHeads = 2;
constexpr unsigned kMostCylinders = 255;
constexpr unsigned kMostSectors = 255;

// The libdsk drivers tried, each with the name the drive check shows. Only drivers that know a
// container by its content: the raw ones take any file, and the program reads raw images itself.
// JV3 has no signature and comes last.
// A container's signature, where it has one, names a file that the driver then refuses as a
// damaged container rather than as none.
struct DriverName {
  const char* Driver;
  const char* Shown;
  const char* Signature;
};
constexpr DriverName kDrivers[] = {
    {"imd", "ImageDisk", "IMD "},   {"tele", "Teledisk", "TD"},
    {"copyqm", "CopyQM", "CQ\x14"}, {"edsk", "Extended DSK", "EXTENDED CPC DSK"},
    {"dsk", "DSK", "MV - CPC"},     {"apridisk", "APRIDISK", "ACT Apricot disk image"},
    {"ldbs", "LDBS", "LBS\x01"},    {"qrst", "QRST", "QRST"},
    {"ydsk", "YDSK", "<CPM_Disk>"}, {"sap", "SAP", nullptr},
    {"cfi", "CFI", nullptr},        {"jv3", "JV3", nullptr},
};

// The container whose signature the file starts with; null for none.
const DriverName* SignedAs(int fd) {
  char head[32] = {};
  size_t n = dos::ReadWholeAt(fd, 0, head, sizeof head);
  for (const DriverName& d : kDrivers) {
    if (d.Signature && std::strlen(d.Signature) <= n &&
        std::memcmp(head, d.Signature, std::strlen(d.Signature)) == 0) {
      return &d;
    }
  }
  return nullptr;
}

// An anonymous in-memory copy of the file; none when it is too large or cannot be read.
dos::UniqueFd MemoryCopy(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > kCopyLimit) return dos::UniqueFd();
  dos::UniqueFd copy(memfd_create("torviks-floppy", MFD_CLOEXEC));
  if (!copy.IsOpen()) return copy;
  std::vector<char> chunk(kCopyChunk);
  for (uint64_t at = 0; at < static_cast<uint64_t>(st.st_size);) {
    size_t got = dos::ReadWholeAt(fd, at, chunk.data(), chunk.size());
    if (got == 0 || dos::WriteWhole(copy.get(), chunk.data(), got) != 0) return dos::UniqueFd();
    at += got;
  }
  return copy;
}

class FloppyDisk : public SectorDisk {
 public:
  FloppyDisk(dos::UniqueFd copy, DSK_PDRIVER drive, const DSK_GEOMETRY& geometry)
      : copy_(std::move(copy)), drive_(drive), geometry_(geometry) {}
  ~FloppyDisk() override { dsk_close(&drive_); }
  FloppyDisk(const FloppyDisk&) = delete;
  FloppyDisk& operator=(const FloppyDisk&) = delete;

  uint32_t SectorBytes() const override { return static_cast<uint32_t>(geometry_.dg_secsize); }
  uint64_t SectorCount() const override {
    return uint64_t{geometry_.dg_cylinders} * geometry_.dg_heads * geometry_.dg_sectors;
  }
  bool ReadSector(uint64_t n, uint8_t* out) override {
    return dsk_lread(drive_, &geometry_, out, static_cast<dsk_lsect_t>(n)) == DSK_ERR_OK;
  }

 private:
  dos::UniqueFd copy_;  // the memory the library reads, by its name under /proc
  DSK_PDRIVER drive_;
  DSK_GEOMETRY geometry_;
};

bool IsFloppyGeometry(const DSK_GEOMETRY& g) {
  size_t size = g.dg_secsize;
  return g.dg_heads >= 1 && g.dg_heads <= kMostHeads && g.dg_cylinders >= 1 &&
         g.dg_cylinders <= kMostCylinders && g.dg_sectors >= 1 && g.dg_sectors <= kMostSectors &&
         size >= 128 && size <= 8192 && (size & (size - 1)) == 0;
}

FoundDisk NoDisk(const std::string& container, const std::string& why) {
  FoundDisk found;
  found.Container = container;
  found.Why = container + " container, " + why;
  return found;
}

// The disk of an open container: its geometry, and sector 0 read to show it is there.
FoundDisk DiskOf(dos::UniqueFd copy, DSK_PDRIVER drive, const std::string& shown) {
  DSK_GEOMETRY geometry{};
  dsk_err_t err = dsk_getgeom(drive, &geometry);
  // The geometry starts at the lowest sector the first track holds: a sector below it that
  // the track lists without its data is a missing first sector, not another numbering.
  std::vector<uint8_t> probe(8192);
  if (err == DSK_ERR_OK && geometry.dg_secbase > 0 && geometry.dg_secsize <= probe.size() &&
      dsk_pread(drive, &geometry, probe.data(), 0, 0, geometry.dg_secbase - 1) == DSK_ERR_NODATA) {
    err = DSK_ERR_NODATA;
  }
  if (err == DSK_ERR_NOADDR || err == DSK_ERR_NODATA || err == DSK_ERR_DATAERR) {
    dsk_close(&drive);
    return NoDisk(shown, "but sector 0 is missing");
  }
  if (err != DSK_ERR_OK || !IsFloppyGeometry(geometry)) {
    dsk_close(&drive);
    return NoDisk(shown, "but its geometry is no floppy disk's");
  }
  auto disk = std::make_unique<FloppyDisk>(std::move(copy), drive, geometry);
  std::vector<uint8_t> first(disk->SectorBytes());
  if (!disk->ReadSector(0, first.data())) return NoDisk(shown, "but sector 0 is missing");
  FoundDisk found;
  found.Container = shown;
  found.Disk = std::move(disk);
  return found;
}

}  // namespace

FoundDisk OpenFloppyContainer(int fd) {
  dos::UniqueFd copy = MemoryCopy(fd);
  if (!copy.IsOpen()) return {};
  std::string name = ProcFdPath(copy.get());
  for (const DriverName& d : kDrivers) {
    DSK_PDRIVER drive = nullptr;
    if (dsk_open(&drive, name.c_str(), d.Driver, nullptr) != DSK_ERR_OK) continue;
    FoundDisk found = DiskOf(std::move(copy), drive, d.Shown);
    // A driver without a signature opens files that are no container of its kind at all: its
    // refusal says nothing about the file.
    if (!found.Disk && !d.Signature) return {};
    return found;
  }
  const DriverName* known = SignedAs(fd);
  if (known) return NoDisk(known->Shown, "but it cannot be read (damaged or cut short)");
  return {};
}

}  // namespace sectors
