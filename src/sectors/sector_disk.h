// SPDX-License-Identifier: GPL-3.0-or-later
// A disk the sector helper found inside a container file, read sector by sector in logical
// order, and what it found when it found none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/sector_wire.h"

namespace sectors {

class SectorDisk {
 public:
  virtual ~SectorDisk() = default;
  virtual uint32_t SectorBytes() const = 0;
  virtual uint64_t SectorCount() const = 0;
  // Reads sector `n` (below SectorCount) into `out`, SectorBytes long: false when the container
  // holds no good copy of it (missing, or recorded with a data error).
  virtual bool ReadSector(uint64_t n, uint8_t* out) = 0;
  // Where the sectors lie in a file the disk holds open as `fd`, when they lie there at equal
  // steps and the program may read them itself; false otherwise.
  virtual bool Mapping(dos::WireMapping& mapping, int& fd) const {
    (void)mapping;
    (void)fd;
    return false;
  }
};

// What a look into a file found. Disk set: the container named; else Container and Why say what
// the file is and why it gives no disk ("ImageDisk container, but sector 0 is missing"), or
// both are empty for a file that is no container the helper knows.
struct FoundDisk {
  std::string Container;  // "ImageDisk", "Teledisk", "BIN/CUE" ...
  std::string Why;
  std::unique_ptr<SectorDisk> Disk;
};

}  // namespace sectors
