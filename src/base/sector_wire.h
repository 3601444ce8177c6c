// SPDX-License-Identifier: GPL-3.0-or-later
// The messages between the program and its sector helper (torviks-sectors), which reads the
// disk inside a floppy container or a CD image and hands its sectors over a socket. Each
// message is one frame: its payload's length (4 bytes, little-endian), its kind (1 byte), the
// payload. Every number is little-endian. A frame that does not decode exactly is refused, so
// that a helper that answers garbage makes reads fail and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

enum class WireKind : uint8_t {
  Disk = 1,     // helper: the disk found (WireDisk)
  NoDisk = 2,   // helper: none, and why ("" for a file it does not know)
  Read = 3,     // program: sectors wanted (WireRead)
  Sectors = 4,  // helper: the sectors read (WireSectors)
};

// No frame is longer: a read is answered in one frame.
constexpr uint32_t kWireFrameLimit = 1u << 20;
// The most bytes one read asks for; the helper refuses more.
constexpr uint32_t kWireReadBytes = 64u * 1024;

// Where a disk's sectors lie in a file, when they lie there one after another at equal steps
// (a BIN track of raw 2352-byte sectors, a plain 2048-byte track): sector n's bytes start at
// FirstByte + n * Stride + DataAt. The helper hands over the file's descriptor with it, so that
// the program reads the sectors itself.
struct WireMapping {
  uint64_t FirstByte = 0;
  uint32_t Stride = 0;
  uint32_t DataAt = 0;
};

struct WireDisk {
  std::string Container;  // "ImageDisk", "Teledisk", "BIN/CUE" ...
  uint32_t SectorBytes = 0;
  uint64_t SectorCount = 0;
  bool Mapped = false;  // the sectors are read through Mapping, not asked for
  WireMapping Mapping;
};

struct WireRead {
  uint64_t First = 0;
  uint32_t Count = 0;
};

struct WireSectors {
  uint64_t First = 0;
  uint32_t Count = 0;
  std::vector<bool> Unreadable;  // one a sector: true when it could not be read
  std::string Data;              // Count sectors; an unreadable one's bytes are zero
};

std::string EncodeDisk(const WireDisk& disk);
// False unless `payload` is exactly one disk record with a sector size that is a power of two
// from 128 to 8192, a container name of 1 to 64 printable bytes and, when mapped, a stride
// that holds the sector at its place.
bool DecodeDisk(const std::string& payload, WireDisk& disk);

std::string EncodeNoDisk(const std::string& why);
// False unless `payload` holds a reason of at most 200 printable bytes.
bool DecodeNoDisk(const std::string& payload, std::string& why);

std::string EncodeRead(const WireRead& read);
bool DecodeRead(const std::string& payload, WireRead& read);

std::string EncodeSectors(const WireSectors& sectors);
// False unless `payload` holds exactly `want`'s sectors of `sectorBytes` each, starting where
// it asked.
bool DecodeSectors(const std::string& payload, const WireRead& want, uint32_t sectorBytes,
                   WireSectors& sectors);

// Sends one frame on the stream socket or pipe `fd`: false when it cannot be written whole (the
// peer gone: no signal is raised).
bool SendFrame(int fd, WireKind kind, const std::string& payload);
// The same with the descriptor `passed` handed over along with the frame.
bool SendFrameWithFd(int fd, WireKind kind, const std::string& payload, int passed);

enum class FrameResult { Ok, Closed, TimedOut, Bad };

// Receives one frame, waiting at most `timeoutMs` for each part of it (a negative value: for
// ever). Closed when the peer has gone, Bad for a frame longer than kWireFrameLimit or an
// error.
// A descriptor handed over with the frame is put in `passed` when given (-1 for none; the
// caller closes it), else closed.
FrameResult ReceiveFrame(int fd, int timeoutMs, WireKind& kind, std::string& payload,
                         int* passed = nullptr);

}  // namespace dos
