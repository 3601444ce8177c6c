// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/disk_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/unique_fd.h"
#include "dos/dos_clock.h"
#include "dos/dos_drives.h"

namespace store {

namespace {

constexpr off_t kIsoVolumeOffset = 16 * 2048;  // the first volume descriptor

bool ReadAt(int fd, off_t offset, unsigned char* buf, size_t size) {
  return pread(fd, buf, size, offset) == static_cast<ssize_t>(size);
}

std::string Trimmed(const unsigned char* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The primary volume's identifier and creation time ("2024010112000000" and its zone byte
// left out), when the image holds one.
bool IsoIdentity(int fd, std::string& serial, std::string& volume) {
  unsigned char pvd[2048];
  if (!ReadAt(fd, kIsoVolumeOffset, pvd, sizeof pvd)) return false;
  if (pvd[0] != 1 || std::string(reinterpret_cast<char*>(pvd + 1), 5) != "CD001") return false;
  volume = Trimmed(pvd + 40, 32);
  serial = Trimmed(pvd + 813, 16);
  return true;
}

// The volume serial number of a FAT boot sector at the start of the image, from its extended
// boot record (signature 29h), at the place FAT32 or FAT12/16 keeps it.
bool FatSerial(int fd, std::string& serial) {
  unsigned char boot[512];
  if (!ReadAt(fd, 0, boot, sizeof boot) || boot[510] != 0x55 || boot[511] != 0xAA) return false;
  bool fat32 = boot[22] == 0 && boot[23] == 0;
  size_t sig = fat32 ? 0x42 : 0x26;
  if (boot[sig] != 0x29) return false;
  const unsigned char* s = boot + sig + 1;
  char text[10];
  std::snprintf(text, sizeof text, "%02X%02X-%02X%02X", s[3], s[2], s[1], s[0]);
  serial = text;
  return true;
}

// The UUID of the file system holding `folder`: the name in /dev/disk/by-uuid of the device
// whose number is the folder's st_dev.
std::string HostUuid(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return "";
  DIR* dir = opendir("/dev/disk/by-uuid");
  if (!dir) return "";
  std::string found;
  while (dirent* e = readdir(dir)) {
    struct stat dev;
    if (e->d_name[0] == '.' || fstatat(dirfd(dir), e->d_name, &dev, 0) != 0) continue;
    if (S_ISBLK(dev.st_mode) && dev.st_rdev == st.st_dev) {
      found = e->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

void ImageIdentity(const std::string& source, std::string& identity, std::string& serial) {
  dos::UniqueFd fd(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  std::string volume;
  if (fd.IsOpen() && IsoIdentity(fd.get(), serial, volume)) {
    identity = "iso:" + volume + "@" + serial;
  } else if (fd.IsOpen() && FatSerial(fd.get(), serial)) {
    identity = "fat:" + serial;
  } else {
    serial.clear();
    identity = "image:" + source;
  }
}

}  // namespace

void DiskIdentityOf(const std::string& source, std::string& identity, std::string& serial) {
  struct stat st;
  if (stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    ImageIdentity(source, identity, serial);
    return;
  }
  serial = HostUuid(source);
  identity = serial.empty() ? "host:" + source : "host:" + serial + ":" + source;
}

std::string RunTimeNow(const dos::Dos& dos) {
  dos::SystemDate d = dos::GetDate(dos);
  dos::SystemTime t = dos::GetTime(dos);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, t.Hour,
                t.Minute, t.Second);
  return text;
}

dos::DosError DescribeDisk(dos::Dos& dos, int drive, DiskRecord& disk) {
  if (dos::DosError err = dos::CheckDrive(dos, drive)) return err;
  disk.Source = dos.Drives[drive].Source;
  DiskIdentityOf(disk.Source, disk.Identity, disk.Serial);
  struct stat st;
  if (stat(disk.Source.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    disk.SourceSize = st.st_size;
    disk.SourceTime = st.st_mtime;
  }
  disk.Label = dos::VolumeLabelOf(dos, drive);
  if (dos::DosError err = dos::DiskFree(dos, drive + 1, disk.FreeBytes, disk.TotalBytes)) {
    return err;
  }
  disk.RunTime = RunTimeNow(dos);
  return dos::kOk;
}

}  // namespace store
