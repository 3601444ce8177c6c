// SPDX-License-Identifier: GPL-3.0-or-later
// The sector helper's messages: each decodes to what was encoded, and anything else, a byte too
// few or too many included, is refused; frames cross a socket whole and a peer that goes is
// told from one that sends garbage.
#include "base/sector_wire.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "base/unique_fd.h"

namespace {

using dos::WireDisk;
using dos::WireRead;
using dos::WireSectors;

// Tests the payloads and the frames that carry them. The encoders turn a struct or a text into a
// payload string, and the decoders check such a string before its contents are used; the one for
// sectors also takes the request being answered. The socket tests hold both ends of a socket pair
// in one thread, so what one call sends the next can receive, and the order of sends, receives and
// closes decides each result.
WireDisk Disk(const std::string& container, uint32_t sectorBytes, uint64_t count) {
  WireDisk disk;
  disk.Container = container;
  disk.SectorBytes = sectorBytes;
  disk.SectorCount = count;
  return disk;
}

TEST(SectorWire, EachMessageDecodesToWhatWasEncoded) {
  WireDisk disk = Disk("ImageDisk", 512, 2880), gotDisk;
  ASSERT_TRUE(dos::DecodeDisk(dos::EncodeDisk(disk), gotDisk));
  EXPECT_EQ(gotDisk.Container, "ImageDisk");
  EXPECT_EQ(gotDisk.SectorBytes, 512u);
  EXPECT_EQ(gotDisk.SectorCount, 2880u);

  WireDisk mapped = Disk("BIN/CUE", 2048, 175);
  mapped.Mapped = true;
  // DataAt + SectorBytes = 16 + 2048 = 2064, which stays within the stride of 2352.
  mapped.Mapping = {2352 * 150, 2352, 16};
  // gotDisk still holds the first disk, so the fields checked below must have been overwritten.
  ASSERT_TRUE(dos::DecodeDisk(dos::EncodeDisk(mapped), gotDisk));
  EXPECT_TRUE(gotDisk.Mapped);
  EXPECT_EQ(gotDisk.Mapping.FirstByte, 2352u * 150);
  EXPECT_EQ(gotDisk.Mapping.Stride, 2352u);
  EXPECT_EQ(gotDisk.Mapping.DataAt, 16u);

  std::string why;
  ASSERT_TRUE(dos::DecodeNoDisk(dos::EncodeNoDisk("BIN without a cue sheet"), why));
  EXPECT_EQ(why, "BIN without a cue sheet");

  // The first sector needs 33 bits, so a field cut to 32 would show.
  WireRead read{0x123456789ull, 9}, gotRead;
  ASSERT_TRUE(dos::DecodeRead(dos::EncodeRead(read), gotRead));
  EXPECT_EQ(gotRead.First, read.First);
  EXPECT_EQ(gotRead.Count, read.Count);

  // Nine sectors with flags 1 and 8 set: the last flag lies beyond the first eight, so flags
  // packed into a single byte would lose it.
  WireSectors sectors{read.First,
                      9,
                      {false, true, false, false, false, false, false, false, true},
                      std::string(9 * 128, 'x')};
  WireSectors got;
  // The request and the sector size tell the decoder what to expect, here 9 * 128 = 1152 data
  // bytes.
  ASSERT_TRUE(dos::DecodeSectors(dos::EncodeSectors(sectors), read, 128, got));
  EXPECT_EQ(got.Unreadable, sectors.Unreadable);
  EXPECT_EQ(got.Data, sectors.Data);
}

TEST(SectorWire, AnythingButAWholeGoodMessageIsRefused) {
  std::string disk = dos::EncodeDisk(Disk("DSK", 512, 720));
  WireDisk d;
  struct Case {
    const char* What;
    std::string Payload;
  } disks[] = {
      {"a byte short", disk.substr(0, disk.size() - 1)},
      {"a byte over", disk + "x"},
      {"a sector of 500 bytes", dos::EncodeDisk(Disk("DSK", 500, 720))},
      {"a sector of 16 KiB", dos::EncodeDisk(Disk("DSK", 16384, 720))},
      {"no name", dos::EncodeDisk(Disk("", 512, 720))},
      {"a control byte in the name", dos::EncodeDisk(Disk("D\x1bK", 512, 720))},
      {"empty", ""},
      {"a sector that leaves its stride",
       [] {
         WireDisk bad = Disk("BIN/CUE", 2048, 10);
         bad.Mapped = true;
         // 305 + 2048 = 2353, one byte past the stride of 2352.
         bad.Mapping = {0, 2352, 305};
         return dos::EncodeDisk(bad);
       }()},
  };
  for (const Case& c : disks) EXPECT_FALSE(dos::DecodeDisk(c.Payload, d)) << c.What;

  WireRead want{100, 2};
  // The answer that fits `want`: sectors 100 and 101 with 2 * 512 = 1024 data bytes. The cases
  // below each depart from it.
  std::string sectors = dos::EncodeSectors({100, 2, {false, false}, std::string(1024, 'y')});
  WireSectors s;
  Case answers[] = {
      {"a byte short", sectors.substr(0, sectors.size() - 1)},
      {"a byte over", sectors + "y"},
      {"other sectors", dos::EncodeSectors({101, 2, {false, false}, std::string(1024, 'y')})},
      {"fewer sectors", dos::EncodeSectors({100, 1, {false}, std::string(512, 'y')})},
  };
  for (const Case& c : answers) EXPECT_FALSE(dos::DecodeSectors(c.Payload, want, 512, s)) << c.What;

  std::string why;
  // A reason of 201 characters can be encoded but is refused on decoding.
  EXPECT_FALSE(dos::DecodeNoDisk(dos::EncodeNoDisk(std::string(201, 'w')), why));
  WireRead r;
  EXPECT_FALSE(dos::DecodeRead(dos::EncodeRead(want) + "z", r));
}

TEST(SectorWire, FramesCrossASocketAndAnEndIsToldFromGarbage) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  dos::UniqueFd a(pair[0]), b(pair[1]);
  std::string big(dos::kWireReadBytes + 100, 'q');
  ASSERT_TRUE(dos::SendFrame(a.get(), dos::WireKind::Sectors, big));
  dos::WireKind kind;
  std::string payload;
  // The frame is larger than the socket's buffer holds at once: it is read in parts.
  ASSERT_EQ(dos::ReceiveFrame(b.get(), 1000, kind, payload), dos::FrameResult::Ok);
  EXPECT_EQ(kind, dos::WireKind::Sectors);
  EXPECT_EQ(payload, big);

  // With no time to wait and nothing sent since, this also shows that the receive before left no
  // bytes of its frame behind.
  EXPECT_EQ(dos::ReceiveFrame(b.get(), 0, kind, payload), dos::FrameResult::TimedOut);
  std::string tooLong = "\xff\xff\xff\x7f\x04";
  // Only a header is written, so the frame is refused for the length it announces and not for its
  // contents.
  ASSERT_EQ(write(a.get(), tooLong.data(), tooLong.size()), 5);
  EXPECT_EQ(dos::ReceiveFrame(b.get(), 1000, kind, payload), dos::FrameResult::Bad);
  // The explicit size of 5 keeps the 0 bytes, at which a plain C string would end. The header
  // announces 8 payload bytes and only 3 follow.
  std::string cut = std::string("\x08\0\0\0\x04", 5) + "abc";
  ASSERT_EQ(write(a.get(), cut.data(), cut.size()), 8);
  // Closing the sender ends the stream in the middle of the frame, which is Bad. The receive after
  // that finds the end with no frame begun, which is Closed.
  a.reset();
  EXPECT_EQ(dos::ReceiveFrame(b.get(), 1000, kind, payload), dos::FrameResult::Bad);
  EXPECT_EQ(dos::ReceiveFrame(b.get(), 1000, kind, payload), dos::FrameResult::Closed);
  // Sending to a peer that is gone has to come back as false; a SIGPIPE with its default action
  // would end the process here.
  EXPECT_FALSE(dos::SendFrame(b.get(), dos::WireKind::Read, "x"));
}

TEST(SectorWire, ADescriptorTravelsWithItsFrame) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  dos::UniqueFd a(pair[0]), b(pair[1]);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  dos::UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
  ASSERT_TRUE(dos::SendFrameWithFd(a.get(), dos::WireKind::Disk, "payload", writeEnd.get()));
  dos::WireKind kind;
  std::string payload;
  int passed = -1;
  ASSERT_EQ(dos::ReceiveFrame(b.get(), 1000, kind, payload, &passed), dos::FrameResult::Ok);
  // The receiver owns the passed descriptor, so a UniqueFd takes it at once.
  dos::UniqueFd got(passed);
  EXPECT_EQ(payload, "payload");
  ASSERT_TRUE(got.IsOpen());
  ASSERT_EQ(write(got.get(), "z", 1), 1);  // the pipe's own write end, another number
  char c = 0;
  ASSERT_EQ(read(readEnd.get(), &c, 1), 1);
  EXPECT_EQ(c, 'z');
  // A frame without one gives none.
  ASSERT_TRUE(dos::SendFrame(a.get(), dos::WireKind::Disk, "x"));
  // `passed` still holds the number from the first frame, so ReceiveFrame itself has to set it to
  // -1.
  ASSERT_EQ(dos::ReceiveFrame(b.get(), 1000, kind, payload, &passed), dos::FrameResult::Ok);
  EXPECT_EQ(passed, -1);
}

}  // namespace
