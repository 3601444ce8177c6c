// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/sector_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

// Turns message records into little-endian byte strings and back, and carries those strings as
// length-prefixed frames over a descriptor. Encoders append fields through PutLe and PutText, and
// decoders take the same fields in the same order through Reader, so both sides of a message must
// change together. Decoders fill the caller's object while they read and judge it afterwards, so
// after a false result it may hold partial values. Sending builds the whole frame first; receiving
// takes the head, then the payload its length announces, and may pick up a descriptor along the
// way.
constexpr size_t kContainerNameLimit = 64;
constexpr size_t kReasonLimit = 200;
constexpr size_t kVolumeKindLimit = 16;
constexpr size_t kLabelLimit = 128;
constexpr size_t kNameLimit = 1024;
constexpr uint32_t kSmallestSector = 128;
constexpr uint32_t kLargestSector = 8192;
constexpr size_t kFrameHeadBytes = 5;

// Low byte first: 258 in 2 bytes is appended as 02 01. Bits above the given width are dropped, so
// the width must fit the value; it is at most 8, since a shift by 64 is undefined.
void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

// Reads the payload front to back; any read past its end makes the whole decode fail.
struct Reader {
  // A reference, not a copy: the payload must outlive the Reader.
  const std::string& Bytes;
  size_t At = 0;
  // Once false it stays false. Decoders can therefore read several fields in a row and test once,
  // through Ok or AtEnd.
  bool Ok = true;

  uint64_t Le(int bytes) {
    if (At + static_cast<size_t>(bytes) > Bytes.size()) {
      Ok = false;
      return 0;
    }
    uint64_t v = 0;
    // Goes from the highest byte down: 02 01 gives 1, then 1 << 8 | 2 = 258. The cast keeps bytes
    // from 0x80 up from being sign-extended over the rest.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(Bytes[At + i]);
    At += static_cast<size_t>(bytes);
    return v;
  }
  std::string Text() {
    size_t n = static_cast<size_t>(Le(2));
    // Ok is tested first because a length that could not be read comes back as 0, which would pass
    // the range test as an empty text.
    if (!Ok || At + n > Bytes.size()) {
      Ok = false;
      return "";
    }
    std::string s = Bytes.substr(At, n);
    At += n;
    return s;
  }
  // Bytes left over count as a failure too, so this one test covers payloads that are too short
  // and too long.
  bool AtEnd() const { return Ok && At == Bytes.size(); }
};

void PutText(std::string& out, const std::string& text) {
  PutLe(out, text.size(), 2);
  out += text;
}

// Refuses control bytes and DEL; bytes from 0x80 up pass, so UTF-8 text does, and so does an empty
// text. Without the cast a signed char would make those high bytes negative and refuse them.
bool Printable(const std::string& text) {
  for (char c : text) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Waits until `fd` can be read, at most `timeoutMs`: 0 ready, else the result to give.
int AwaitReadable(int fd, int timeoutMs, FrameResult& result) {
  struct pollfd p = {fd, POLLIN, 0};
  int n;
  while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (n == 0) result = FrameResult::TimedOut;
  if (n < 0) result = FrameResult::Bad;
  // A hang-up or socket error also makes poll return a positive count; the receive that follows
  // then finds out which it was.
  return n > 0 ? 0 : -1;
}

// A message of one stretch of bytes with room for one descriptor beside it.
struct OnePartMessage {
  OnePartMessage(char* bytes, size_t size) : Part{bytes, size} {
    // Msg points into this same object, so a copy would still point at the original's Part and
    // Control; that is why copying is deleted.
    Msg.msg_iov = &Part;
    Msg.msg_iovlen = 1;
    Msg.msg_control = Control;
    Msg.msg_controllen = sizeof Control;
  }
  OnePartMessage(const OnePartMessage&) = delete;
  OnePartMessage& operator=(const OnePartMessage&) = delete;

  struct iovec Part;
  alignas(struct cmsghdr) char Control[CMSG_SPACE(sizeof(int))] = {};
  struct msghdr Msg = {};
};

// One receive into `to`, taking a descriptor that comes with it into `passed` (closing any
// other).
ssize_t ReceiveSome(int fd, char* to, size_t size, int& passed) {
  OnePartMessage one(to, size);
  struct msghdr& msg = one.Msg;
  ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
  // After a failed receive the control buffer holds nothing to walk, hence the test of n.
  for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); n >= 0 && c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len includes the header, which CMSG_LEN(0) takes off: one descriptor leaves 4 bytes, a
    // count of 1.
    size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int got;
      std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
      // The last descriptor wins and the one before it is closed, even one from an earlier call
      // for the same frame. `passed` must therefore start at -1.
      if (passed >= 0) close(passed);
      passed = got;
    }
  }
  return n;
}

// Reads exactly `size` bytes; Closed at the end of the stream before any byte of a frame.
FrameResult ReceiveAll(int fd, int timeoutMs, char* to, size_t size, bool frameStart, int& passed) {
  size_t done = 0;
  // A size of 0 returns Ok without waiting, so a frame with an empty payload needs nothing after
  // its head. Otherwise each pass waits anew, so the timeout applies to each piece received, not
  // to the whole.
  while (done < size) {
    FrameResult result = FrameResult::Ok;
    if (AwaitReadable(fd, timeoutMs, result) != 0) return result;
    ssize_t n = ReceiveSome(fd, to + done, size - done, passed);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return frameStart && done == 0 ? FrameResult::Closed : FrameResult::Bad;
    if (n < 0) return errno == ECONNRESET ? FrameResult::Closed : FrameResult::Bad;
    done += static_cast<size_t>(n);
  }
  return FrameResult::Ok;
}

}  // namespace

std::string EncodeDisk(const WireDisk& disk) {
  std::string out;
  PutText(out, disk.Container);
  PutLe(out, disk.SectorBytes, 4);
  PutLe(out, disk.SectorCount, 8);
  // This flag tells the decoder whether the mapping follows. With a 2-byte container name the
  // record is 4 + 4 + 8 + 1 = 17 bytes unmapped and 33 mapped.
  PutLe(out, disk.Mapped ? 1 : 0, 1);
  if (disk.Mapped) {
    PutLe(out, disk.Mapping.FirstByte, 8);
    PutLe(out, disk.Mapping.Stride, 4);
    PutLe(out, disk.Mapping.DataAt, 4);
  }
  return out;
}

bool DecodeDisk(const std::string& payload, WireDisk& disk) {
  Reader in{payload};
  disk.Container = in.Text();
  disk.SectorBytes = static_cast<uint32_t>(in.Le(4));
  disk.SectorCount = in.Le(8);
  uint64_t mapped = in.Le(1);
  disk.Mapped = mapped == 1;
  if (disk.Mapped) {
    disk.Mapping.FirstByte = in.Le(8);
    disk.Mapping.Stride = static_cast<uint32_t>(in.Le(4));
    disk.Mapping.DataAt = static_cast<uint32_t>(in.Le(4));
  }
  uint32_t size = disk.SectorBytes;
  // A power of two has a single bit set: 512 & 511 is 0, while 768 & 767 is 512. Zero would pass
  // that test, so it is excluded first.
  bool powerOfTwo = size != 0 && (size & (size - 1)) == 0;
  // Stride is compared first so that the unsigned subtraction cannot wrap. With a stride of 2352
  // and 2048-byte sectors, DataAt may be at most 304.
  bool fits = !disk.Mapped ||
              (disk.Mapping.Stride >= size && disk.Mapping.DataAt <= disk.Mapping.Stride - size);
  return in.AtEnd() && mapped <= 1 && fits && !disk.Container.empty() &&
         disk.Container.size() <= kContainerNameLimit && Printable(disk.Container) && powerOfTwo &&
         size >= kSmallestSector && size <= kLargestSector;
}

std::string EncodeNoDisk(const std::string& why) {
  std::string out;
  PutText(out, why);
  return out;
}

bool DecodeNoDisk(const std::string& payload, std::string& why) {
  Reader in{payload};
  why = in.Text();
  return in.AtEnd() && why.size() <= kReasonLimit && Printable(why);
}

std::string EncodeRead(const WireRead& read) {
  std::string out;
  PutLe(out, read.First, 8);
  PutLe(out, read.Count, 4);
  return out;
}

bool DecodeRead(const std::string& payload, WireRead& read) {
  Reader in{payload};
  read.First = in.Le(8);
  read.Count = static_cast<uint32_t>(in.Le(4));
  // Checks only that the payload is exactly 12 bytes; whether the sectors exist or are too many is
  // not judged here.
  return in.AtEnd();
}

std::string EncodeSectors(const WireSectors& sectors) {
  std::string out;
  PutLe(out, sectors.First, 8);
  PutLe(out, sectors.Count, 4);
  // One bit a sector, rounded up to whole bytes: 10 sectors take 17 / 8 = 2 bytes.
  std::string bits((sectors.Count + 7) / 8, '\0');
  for (size_t i = 0; i < sectors.Unreadable.size() && i < sectors.Count; ++i) {
    // Low bit first: sector 9 is bit 1 of byte 1. Sectors beyond the end of Unreadable keep a 0
    // bit and count as readable.
    if (sectors.Unreadable[i]) bits[i / 8] = static_cast<char>(bits[i / 8] | 1 << (i % 8));
  }
  out += bits;
  out += sectors.Data;
  return out;
}

bool DecodeSectors(const std::string& payload, const WireRead& want, uint32_t sectorBytes,
                   WireSectors& sectors) {
  Reader in{payload};
  sectors.First = in.Le(8);
  sectors.Count = static_cast<uint32_t>(in.Le(4));
  // The count must equal the one asked for before anything is sized by it, so the peer cannot
  // choose how much is allocated.
  if (!in.Ok || sectors.First != want.First || sectors.Count != want.Count) return false;
  size_t bitBytes = (sectors.Count + 7) / 8;
  // Widened before multiplying, as a 32-bit product could wrap and match a payload of the wrong
  // size.
  uint64_t dataBytes = uint64_t{sectors.Count} * sectorBytes;
  // Le never moves At past the end, so this cannot wrap. The exact match also keeps the bit and
  // data indexes below in range.
  if (payload.size() - in.At != bitBytes + dataBytes) return false;
  sectors.Unreadable.assign(sectors.Count, false);
  for (uint32_t i = 0; i < sectors.Count; ++i) {
    sectors.Unreadable[i] = (static_cast<uint8_t>(payload[in.At + i / 8]) >> (i % 8)) & 1;
  }
  sectors.Data = payload.substr(in.At + bitBytes);
  return true;
}

std::string EncodeVolume(const WireVolume& volume) {
  std::string out;
  PutText(out, volume.Kind);
  PutText(out, volume.Label);
  PutLe(out, volume.TotalBytes, 8);
  return out;
}

bool DecodeVolume(const std::string& payload, WireVolume& volume) {
  Reader in{payload};
  volume.Kind = in.Text();
  volume.Label = in.Text();
  volume.TotalBytes = in.Le(8);
  // A label may be empty, a kind may not.
  return in.AtEnd() && !volume.Kind.empty() && volume.Kind.size() <= kVolumeKindLimit &&
         Printable(volume.Kind) && volume.Label.size() <= kLabelLimit && Printable(volume.Label);
}

std::string EncodeList(uint64_t dir) {
  std::string out;
  PutLe(out, dir, 8);
  return out;
}

bool DecodeList(const std::string& payload, uint64_t& dir) {
  Reader in{payload};
  dir = in.Le(8);
  return in.AtEnd();
}

std::string EncodeListing(const WireListing& listing) {
  std::string out;
  PutLe(out, listing.Dir, 8);
  // Bit 0 is Readable and bit 1 is More, so both together give 3, the highest value DecodeListing
  // accepts.
  PutLe(out, (listing.Readable ? 1 : 0) | (listing.More ? 2 : 0), 1);
  PutLe(out, listing.Entries.size(), 4);
  for (const WireEntry& e : listing.Entries) {
    PutText(out, e.Name);
    PutLe(out, e.Dir ? 1 : 0, 1);
    PutLe(out, e.Size, 8);
    // A negative time travels as its two's complement, -1 as eight FF bytes, and the cast in
    // DecodeListing brings the sign back.
    PutLe(out, static_cast<uint64_t>(e.Modified), 8);
    PutLe(out, e.Number, 8);
  }
  return out;
}

bool DecodeListing(const std::string& payload, uint64_t dir, WireListing& listing) {
  Reader in{payload};
  listing.Dir = in.Le(8);
  uint64_t flags = in.Le(1);
  uint64_t count = in.Le(4);
  // The count is limited before the entries are allocated, and a listing of another directory than
  // the one asked for is refused.
  if (!in.Ok || listing.Dir != dir || flags > 3 || count > kWireListingPart) return false;
  listing.Readable = flags & 1;
  listing.More = flags & 2;
  listing.Entries.assign(static_cast<size_t>(count), WireEntry{});
  for (WireEntry& e : listing.Entries) {
    e.Name = in.Text();
    uint64_t kind = in.Le(1);
    e.Size = in.Le(8);
    e.Modified = static_cast<int64_t>(in.Le(8));
    e.Number = in.Le(8);
    // Tested for each entry, so decoding stops at the first bad one. Refusing "/" keeps every name
    // a single path component.
    if (!in.Ok || kind > 1 || e.Name.empty() || e.Name.size() > kNameLimit || !Printable(e.Name) ||
        e.Name.find('/') != std::string::npos) {
      return false;
    }
    e.Dir = kind == 1;
  }
  return in.AtEnd();
}

bool SendFrame(int fd, WireKind kind, const std::string& payload) {
  return SendFrameWithFd(fd, kind, payload, -1);
}

bool SendFrameWithFd(int fd, WireKind kind, const std::string& payload, int passed) {
  // Refused before any byte is sent, so the stream can still be used. A later failure may leave
  // part of a frame sent, after which the peer can no longer find where the next one starts.
  if (payload.size() > kWireFrameLimit) return false;
  std::string frame;
  PutLe(frame, payload.size(), 4);
  frame += static_cast<char>(kind);
  frame += payload;
  size_t done = 0;
  if (passed >= 0) {
    // The descriptor travels with the frame's first byte.
    OnePartMessage one(frame.data(), 1);
    struct msghdr& msg = one.Msg;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    // The kernel gives the receiver its own duplicate; `passed` stays open here and remains the
    // caller's to close.
    std::memcpy(CMSG_DATA(c), &passed, sizeof passed);
    ssize_t n;
    while ((n = sendmsg(fd, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n != 1) return false;
    // The first byte has gone with the descriptor, so the loop below starts at the second.
    done = 1;
  }
  while (done < frame.size()) {
    ssize_t n = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

FrameResult ReceiveFrame(int fd, int timeoutMs, WireKind& kind, std::string& payload, int* passed) {
  if (passed) *passed = -1;
  // Shared by both receives below, so a descriptor is kept whichever part of the frame it arrives
  // with.
  int got = -1;
  char head[kFrameHeadBytes];
  FrameResult result = ReceiveAll(fd, timeoutMs, head, sizeof head, true, got);
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(head[i]);
  // Checked before the payload is sized; a length of exactly kWireFrameLimit is still accepted.
  if (result == FrameResult::Ok && length > kWireFrameLimit) result = FrameResult::Bad;
  if (result == FrameResult::Ok) {
    // Any byte is taken as a kind, so the caller must expect values that WireKind does not name.
    kind = static_cast<WireKind>(head[4]);
    payload.assign(length, '\0');
    result = ReceiveAll(fd, timeoutMs, payload.data(), length, false, got);
    // A connection reset inside the payload comes back as Closed, but a frame cut short is Bad;
    // Closed is kept for a loss while the head is read.
    if (result == FrameResult::Closed) result = FrameResult::Bad;
  }
  // The caller owns a descriptor only when the result is Ok; on any failure it is closed here and
  // `passed` stays -1.
  if (passed && result == FrameResult::Ok) {
    *passed = got;
  } else if (got >= 0) {
    close(got);
  }
  return result;
}

}  // namespace dos
