// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the file the sector helper is handed: a floppy container for libdsk, an NRG
// image or a cue sheet for libcdio, or nothing it knows. Either no disk, with a reason in
// printable words, or a disk of whole sectors whose every read within it is answered (each
// sector read or marked unreadable) and every read past it refused. The same bytes as the
// helper's messages must be refused or decode within their bounds. Built without The Sleuth Kit
// and the program's own libraries, as the helper is.
//
// The libraries are not hardened against damaged files (libdsk 1.5.9's CopyQM driver, for one,
// follows a null pointer on some), which is why the program reads them in a process of its
// own: a helper that dies is a drive whose disk cannot be read. So each file is looked at in a
// forked child as the helper would: a child killed by a signal is no finding, one that breaks a
// property or trips the address sanitizer is, and so is one that never ends (a hang).
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cdio/logging.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/sector_wire.h"
#include "sectors/sector_server.h"

namespace {

// The helper's reads of one disk this target makes at most, so that a container claiming a
// huge disk is still looked at quickly.
constexpr uint64_t kSectorsRead = 4096;

// The exit status of a child that broke a property.
constexpr int kPropertyFailed = 86;

void Require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
  }
}

// In the forked child: a broken property ends it with its own status.
void RequireInChild(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property failed: %s\n", property);
    _exit(kPropertyFailed);
  }
}

int ImageFd(const uint8_t* data, size_t size) {
  int fd = memfd_create("image", MFD_CLOEXEC);
  Require(fd >= 0, "an in-memory file can be made");
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    Require(n > 0, "the in-memory file takes the input");
    done += static_cast<size_t>(n);
  }
  return fd;
}

void CheckDisk(sectors::SectorDisk& disk) {
  uint32_t bytes = disk.SectorBytes();
  RequireInChild(bytes >= 128 && bytes <= 8192 && (bytes & (bytes - 1)) == 0,
                 "a sector is a power of two from 128 to 8192 bytes");
  RequireInChild(disk.SectorCount() > 0, "a disk has sectors");
  uint32_t perRead = dos::kWireReadBytes / bytes;
  uint64_t count = disk.SectorCount() < kSectorsRead ? disk.SectorCount() : kSectorsRead;
  for (uint64_t first = 0; first < count; first += perRead) {
    dos::WireRead read{first,
                       static_cast<uint32_t>(count - first < perRead ? count - first : perRead)};
    dos::WireSectors got;
    RequireInChild(sectors::AnswerRead(disk, read, got), "a read within the disk is answered");
    dos::WireSectors decoded;
    RequireInChild(dos::DecodeSectors(dos::EncodeSectors(got), read, bytes, decoded),
                   "an answer decodes as what was asked");
  }
  dos::WireSectors past;
  RequireInChild(!sectors::AnswerRead(disk, {disk.SectorCount(), 1}, past),
                 "a read past it is refused");
}

// Looks at the file as the helper would, in this process (the forked child).
[[noreturn]] void LookAtFile(const uint8_t* data, size_t size) {
  // A fault inside the libraries ends the child by its signal, not by the sanitizer's report.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_DFL);
  int fd = ImageFd(data, size);
  sectors::FoundDisk found = sectors::FindDisk(fd, "");
  if (found.Disk) {
    CheckDisk(*found.Disk);
  } else {
    std::string why;
    RequireInChild(dos::DecodeNoDisk(dos::EncodeNoDisk(found.Why), why) && why == found.Why,
                   "a reason is printable words");
  }
  _exit(0);
}

void Quiet(cdio_log_level_t, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (cdio_log_set_handler(Quiet), true);
  (void)quiet;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  dos::WireDisk disk;
  if (dos::DecodeDisk(bytes, disk)) {
    Require(disk.SectorBytes >= 128 && disk.SectorBytes <= 8192, "a decoded disk's sectors fit");
  }
  dos::WireRead read;
  (void)dos::DecodeRead(bytes, read);
  dos::WireSectors sectors;
  if (dos::DecodeSectors(bytes, {0, 3}, 512, sectors)) {
    Require(sectors.Data.size() == 3 * 512, "decoded sectors are whole");
  }

  pid_t child = fork();
  Require(child >= 0, "a child can be forked");
  if (child == 0) LookAtFile(data, size);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  Require(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0),
          "the helper's look at a file ends, keeps its properties and its memory safe");
  return 0;
}
