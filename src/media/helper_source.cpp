// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/helper_source.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/sector_wire.h"
#include "base/unique_fd.h"
#include "base/whole_io.h"

extern char** environ;

namespace dos {

const char kSectorHelperName[] = "torviks-sectors";

namespace {

// The descriptors the helper finds its image and its socket on.
constexpr int kHelperImageFd = 3;
constexpr int kHelperSocketFd = 4;
// Above every descriptor the helper is given, so that no move onto 3 or 4 overwrites another.
constexpr int kAboveHelperFds = 10;
// A helper that takes longer than this to look at an image or to answer a read is stuck (a
// floppy container is decoded in milliseconds): it is ended and its disk cannot be read.
constexpr int kAnswerTimeoutMs = 10000;

// The bytes of the disk `disk` describes, kept within what a file offset can hold.
int64_t DiskBytes(const WireDisk& disk) {
  if (disk.SectorBytes == 0) return 0;
  uint64_t sectors = std::min<uint64_t>(disk.SectorCount, INT64_MAX / disk.SectorBytes);
  return static_cast<int64_t>(sectors * disk.SectorBytes);
}

std::string ExecutableFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string exe(path, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

class HelperSource : public SectorSource {
 public:
  HelperSource(pid_t pid, UniqueFd socket) : pid_(pid), socket_(std::move(socket)) {}
  ~HelperSource() override { End(); }
  HelperSource(const HelperSource&) = delete;
  HelperSource& operator=(const HelperSource&) = delete;

  // Takes the helper's first answer, what it found: true for a disk, with `mapped` the file it
  // lies in when the helper handed that over; else `why` says why it found none ("" for a file
  // it does not know), and the helper has ended.
  bool Greet(std::string& why, UniqueFd& mapped);
  const WireDisk& Disk() const { return disk_; }

  int64_t Size() const override { return DiskBytes(disk_); }
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override;
  const char* Container() const override { return disk_.Container.c_str(); }

  // Ends the helper: it is killed, as it holds nothing that needs a tidy end, and one that is
  // stuck would not notice its socket closing.
  void End() {
    if (pid_ <= 0) return;
    socket_.reset();
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  bool ReadSectors(const WireRead& want, WireSectors& got);

  std::mutex lock_;  // one round trip at a time
  pid_t pid_;
  UniqueFd socket_;
  WireDisk disk_;
};

bool HelperSource::ReadSectors(const WireRead& want, WireSectors& got) {
  WireKind kind;
  std::string payload;
  if (pid_ > 0 && SendFrame(socket_.get(), WireKind::Read, EncodeRead(want)) &&
      ReceiveFrame(socket_.get(), kAnswerTimeoutMs, kind, payload) == FrameResult::Ok &&
      kind == WireKind::Sectors && DecodeSectors(payload, want, disk_.SectorBytes, got)) {
    return true;
  }
  End();
  return false;
}

bool HelperSource::Greet(std::string& why, UniqueFd& mapped) {
  WireKind kind;
  std::string payload;
  int passed = -1;
  FrameResult got = ReceiveFrame(socket_.get(), kAnswerTimeoutMs, kind, payload, &passed);
  mapped.reset(passed);
  bool disk = got == FrameResult::Ok && kind == WireKind::Disk && DecodeDisk(payload, disk_);
  if (disk && disk_.SectorCount > 0 && disk_.Mapped == mapped.IsOpen()) return true;
  mapped.reset();
  if (got == FrameResult::Ok && kind == WireKind::NoDisk && DecodeNoDisk(payload, why)) {
    End();
    return false;
  }
  why = got == FrameResult::TimedOut ? "the sector helper gave no answer"
        : got == FrameResult::Closed ? "the sector helper ended without an answer"
                                     : "the sector helper answered garbage";
  End();
  return false;
}

size_t HelperSource::ReadAt(uint64_t offset, void* buf, size_t len) {
  std::lock_guard<std::mutex> hold(lock_);
  uint64_t size = static_cast<uint64_t>(Size());
  if (offset >= size) return 0;
  len = static_cast<size_t>(std::min<uint64_t>(len, size - offset));
  const uint32_t sectorBytes = disk_.SectorBytes;
  const uint32_t perRead = std::max<uint32_t>(1, kWireReadBytes / sectorBytes);
  auto* to = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < len) {
    uint64_t at = offset + done;
    WireRead want{at / sectorBytes, 0};
    uint64_t lastSector = (offset + len - 1) / sectorBytes;
    want.Count = static_cast<uint32_t>(std::min<uint64_t>(perRead, lastSector - want.First + 1));
    WireSectors got;
    if (!ReadSectors(want, got)) {
      errno = EIO;
      return done;
    }
    for (uint32_t i = 0; i < got.Count && done < len; ++i) {
      if (got.Unreadable[i]) {
        errno = EIO;
        return done;
      }
      size_t from = static_cast<size_t>((offset + done) % sectorBytes);
      size_t part = std::min<size_t>(sectorBytes - from, len - done);
      std::memcpy(to + done, &got.Data[size_t{i} * sectorBytes + from], part);
      done += part;
    }
  }
  return done;
}

// A disk whose sectors the helper found at equal steps in a file it handed over: read here
// with pread, as a raw image is, the helper no longer needed.
class MappedSource : public SectorSource {
 public:
  MappedSource(UniqueFd file, const WireDisk& disk) : file_(std::move(file)), disk_(disk) {}

  int64_t Size() const override { return DiskBytes(disk_); }
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    uint64_t size = static_cast<uint64_t>(Size());
    if (offset >= size) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, size - offset));
    const WireMapping& m = disk_.Mapping;
    auto* to = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < len) {
      uint64_t sector = (offset + done) / disk_.SectorBytes;
      size_t from = static_cast<size_t>((offset + done) % disk_.SectorBytes);
      size_t part = std::min<size_t>(disk_.SectorBytes - from, len - done);
      uint64_t at = m.FirstByte + sector * m.Stride + m.DataAt + from;
      if (ReadWholeAt(file_.get(), at, to + done, part) != part) {
        errno = EIO;
        return done;
      }
      done += part;
    }
    return done;
  }
  const char* Container() const override { return disk_.Container.c_str(); }

 private:
  UniqueFd file_;
  WireDisk disk_;
};

void SetWhy(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// Starts the helper with `image` and `socket` as its descriptors 3 and 4 and nothing on its
// standard streams; 0 on failure.
pid_t StartHelper(const std::string& helperPath, int image, int socket,
                  const std::string& hostPath) {
  UniqueFd imageCopy(fcntl(image, F_DUPFD_CLOEXEC, kAboveHelperFds));
  UniqueFd socketCopy(fcntl(socket, F_DUPFD_CLOEXEC, kAboveHelperFds));
  if (!imageCopy.IsOpen() || !socketCopy.IsOpen()) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, imageCopy.get(), kHelperImageFd);
  posix_spawn_file_actions_adddup2(&actions, socketCopy.get(), kHelperSocketFd);
  std::string program = helperPath, path = hostPath;
  char* argv[] = {program.data(), path.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, helperPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

}  // namespace

std::string FindSectorHelper(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = folder + "/" + kSectorHelperName;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) {
      return path;
    }
  }
  return "";
}

std::string SectorHelperPath() {
  // An installed program lies in PREFIX/bin and its helper in PREFIX/libexec/torviks, whatever
  // prefix a package put them under.
  std::string folder = ExecutableFolder();
  return FindSectorHelper({folder, folder + "/../libexec/torviks", TORVIKS_HELPER_INSTALL_DIR});
}

std::unique_ptr<SectorSource> OpenHelperSource(const std::string& helperPath, int fd,
                                               const std::string& hostPath, std::string* why) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    SetWhy(why, std::string("sector helper not started: ") + std::strerror(errno));
    return nullptr;
  }
  UniqueFd ours(pair[0]), theirs(pair[1]);
  pid_t pid = StartHelper(helperPath, fd, theirs.get(), hostPath);
  theirs.reset();
  if (pid <= 0) {
    SetWhy(why, "sector helper " + helperPath + " could not be started");
    return nullptr;
  }
  auto source = std::make_unique<HelperSource>(pid, std::move(ours));
  std::string helperWhy;
  UniqueFd mapped;
  if (!source->Greet(helperWhy, mapped)) {
    SetWhy(why, helperWhy);
    return nullptr;
  }
  if (!mapped.IsOpen()) return source;
  return std::make_unique<MappedSource>(std::move(mapped), source->Disk());
}

}  // namespace dos
