// SPDX-License-Identifier: GPL-3.0-or-later
#include "sectors/sector_server.h"

#include "sectors/cd_image.h"
#include "sectors/floppy_container.h"

namespace sectors {

// Finds the disk in an open file and serves it over a socket. FindDisk settles what the file is,
// and ServeDisk announces that result once, then either hands over the descriptor of a mapped disk
// and ends, or answers one read at a time through AnswerRead. A container that is recognised but
// gives no disk ends the search too, so its reason is what the program hears instead of the CD
// lookup's result.
FoundDisk FindDisk(int fd, const std::string& hostPath) {
  FoundDisk found = OpenFloppyContainer(fd);
  if (found.Disk || !found.Container.empty()) return found;
  return OpenCdImage(fd, hostPath);
}

bool AnswerRead(SectorDisk& disk, const dos::WireRead& read, dos::WireSectors& out) {
  // Widened to 64 bits before multiplying, so a large Count cannot wrap to a small product and
  // pass the limit below.
  uint64_t bytes = uint64_t{read.Count} * disk.SectorBytes();
  // First is checked against SectorCount before the subtraction, which therefore cannot go below
  // zero; adding First and Count instead could wrap. With 2880 sectors, First 2879 and Count 2 are
  // refused, since only 1 sector is left.
  if (read.Count == 0 || bytes > dos::kWireReadBytes || read.First >= disk.SectorCount() ||
      read.Count > disk.SectorCount() - read.First) {
    return false;
  }
  out.First = read.First;
  out.Count = read.Count;
  out.Unreadable.assign(read.Count, false);
  out.Data.assign(static_cast<size_t>(bytes), '\0');
  for (uint32_t i = 0; i < read.Count; ++i) {
    auto* at = reinterpret_cast<uint8_t*>(&out.Data[size_t{i} * disk.SectorBytes()]);
    // A bad sector does not fail the whole answer: it is flagged and its bytes are zeroed, so
    // nothing a failed read left behind is sent.
    if (!disk.ReadSector(read.First + i, at)) {
      out.Unreadable[i] = true;
      std::fill(at, at + disk.SectorBytes(), 0);
    }
  }
  return true;
}

int ServeDisk(int socket, FoundDisk& found) {
  if (!found.Disk) {
    return dos::SendFrame(socket, dos::WireKind::NoDisk, dos::EncodeNoDisk(found.Why)) ? 0 : 1;
  }
  dos::WireDisk disk;
  disk.Container = found.Container;
  disk.SectorBytes = found.Disk->SectorBytes();
  disk.SectorCount = found.Disk->SectorCount();
  int file = -1;
  if (found.Disk->Mapping(disk.Mapping, file)) {
    // The program reads the sectors itself: nothing is left to serve.
    disk.Mapped = true;
    return dos::SendFrameWithFd(socket, dos::WireKind::Disk, dos::EncodeDisk(disk), file) ? 0 : 1;
  }
  if (!dos::SendFrame(socket, dos::WireKind::Disk, dos::EncodeDisk(disk))) return 1;
  for (;;) {
    dos::WireKind kind;
    std::string payload;
    dos::FrameResult got = dos::ReceiveFrame(socket, -1, kind, payload);
    if (got == dos::FrameResult::Closed) return 0;
    dos::WireRead read;
    dos::WireSectors sectors;
    // The order matters: the payload is decoded only from a good Read frame, and AnswerRead sees
    // only a decoded request. A failure at any step ends the session with 1; the peer closing its
    // end, tested above, is the only way out of this loop with 0.
    if (got != dos::FrameResult::Ok || kind != dos::WireKind::Read ||
        !dos::DecodeRead(payload, read) || !AnswerRead(*found.Disk, read, sectors) ||
        !dos::SendFrame(socket, dos::WireKind::Sectors, dos::EncodeSectors(sectors))) {
      return 1;
    }
  }
}

}  // namespace sectors
