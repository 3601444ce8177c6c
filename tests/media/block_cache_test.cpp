// SPDX-License-Identifier: GPL-3.0-or-later
// The image block cache: any stretch of the file read as the file holds it, each block read
// from the file once while it is held, never more blocks held than the bound allows.
#include "media/block_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "media/sector_source.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

constexpr size_t kBlock = 512;
constexpr size_t kFileBytes = 10 * kBlock + 100;  // the last block cut short

std::string Pattern() {
  std::string bytes(kFileBytes, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

class BlockCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = dir_ / "image.bin";
    std::ofstream(path, std::ios::binary) << bytes_;
    fd_ = dos::UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd_.IsOpen());
    source_ = dos::RawFileSource(fd_.get(), static_cast<int64_t>(kFileBytes));
  }
  void Init(size_t limitBytes) {
    dos::InitBlockCache(cache_, *source_, kFileBytes, kBlock, limitBytes);
  }
  TempDir dir_;
  std::string bytes_ = Pattern();
  dos::UniqueFd fd_;
  std::unique_ptr<dos::SectorSource> source_;
  dos::BlockCache cache_;
};

TEST_F(BlockCacheTest, StretchesReadAsTheFileHoldsThem) {
  Init(64 * kBlock);
  struct Case {
    uint64_t Offset;
    size_t Size;
    bool Read;
  } cases[] = {
      {0, 4, true},                     // inside the first block
      {kBlock - 3, 9, true},            // across two blocks
      {kBlock + 5, 3 * kBlock, true},   // across four
      {kFileBytes - 100, 100, true},    // the short last block to its end
      {kFileBytes - 1, 2, false},       // one byte past the end
      {kFileBytes, 0, true},            // nothing, at the end
      {kFileBytes + kBlock, 1, false},  // wholly past the end
      {0, kFileBytes, true},            // the whole file
  };
  for (const Case& c : cases) {
    std::vector<char> out(c.Size + 1, '\x55');
    bool read = dos::ReadCached(cache_, c.Offset, out.data(), c.Size);
    EXPECT_EQ(read, c.Read) << c.Offset << "+" << c.Size;
    if (read && c.Read) {
      EXPECT_EQ(std::string(out.data(), c.Size), bytes_.substr(c.Offset, c.Size))
          << c.Offset << "+" << c.Size;
    }
  }
}

TEST_F(BlockCacheTest, HeldBlocksAreReadFromTheFileOnce) {
  Init(64 * kBlock);
  char out[kBlock];
  ASSERT_TRUE(dos::ReadCached(cache_, kBlock - 10, out, 20));  // blocks 0 and 1
  EXPECT_EQ(cache_.Reads.load(), 2u);
  ASSERT_TRUE(dos::ReadCached(cache_, 0, out, kBlock));
  ASSERT_TRUE(dos::ReadCached(cache_, kBlock + 100, out, 30));
  EXPECT_EQ(cache_.Reads.load(), 2u);
}

TEST_F(BlockCacheTest, BoundedBlocksGiveWayToNewOnes) {
  Init(2 * kBlock);  // two shards of one block each
  char out[4];
  for (uint64_t block = 0; block < 8; ++block) {
    ASSERT_TRUE(dos::ReadCached(cache_, block * kBlock, out, sizeof out));
  }
  EXPECT_EQ(cache_.Reads.load(), 8u);
  ASSERT_TRUE(dos::ReadCached(cache_, 7 * kBlock, out, sizeof out));  // held still
  EXPECT_EQ(cache_.Reads.load(), 8u);
  ASSERT_TRUE(dos::ReadCached(cache_, 0, out, sizeof out));  // replaced long since
  EXPECT_EQ(cache_.Reads.load(), 9u);
  EXPECT_EQ(std::string(out, sizeof out), bytes_.substr(0, sizeof out));
}

}  // namespace

namespace {

// The pattern file as a container that lacks the bytes [kHoleStart, kHoleEnd): a read stops
// short before them, as the sector helper's source does at a missing sector.
constexpr uint64_t kHoleStart = 3 * kBlock + 128, kHoleEnd = 3 * kBlock + 256;

class HoledSource : public dos::SectorSource {
 public:
  explicit HoledSource(const std::string& bytes) : bytes_(bytes) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(uint64_t offset, void* buf, size_t len) override {
    if (offset >= bytes_.size()) return 0;
    size_t n = std::min<size_t>(len, bytes_.size() - offset);
    if (offset < kHoleEnd && offset + n > kHoleStart) {
      n = offset < kHoleStart ? static_cast<size_t>(kHoleStart - offset) : 0;
      errno = EIO;
    }
    std::memcpy(buf, bytes_.data() + offset, n);
    return n;
  }
  const char* Container() const override { return "holed"; }

 private:
  std::string bytes_;
};

TEST(BlockCacheHoles, BytesBesideAnUnreadablePartOfABlockAreStillRead) {
  std::string bytes = Pattern();
  HoledSource source(bytes);
  dos::BlockCache cache;
  dos::InitBlockCache(cache, source, kFileBytes, kBlock, 64 * kBlock);
  struct Case {
    uint64_t Offset;
    size_t Size;
    bool Read;
  } cases[] = {
      {3 * kBlock, 128, true},              // the block's bytes before the hole
      {kHoleEnd, kBlock - 256, true},       // and after it
      {kHoleStart - 1, 2, false},           // into the hole
      {3 * kBlock, kBlock, false},          // the whole block
      {2 * kBlock + 500, 12 + 129, false},  // from the block before, into the hole
      {2 * kBlock + 500, 12 + 128, true},   // from the block before, up to the hole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Offset);
    std::string got(c.Size, '\0');
    ASSERT_EQ(dos::ReadCached(cache, c.Offset, got.data(), c.Size), c.Read);
    if (c.Read) {
      EXPECT_EQ(got, bytes.substr(c.Offset, c.Size));
    }
  }
}

}  // namespace
