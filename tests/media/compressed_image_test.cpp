// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on what a compressed image may hold, at its edge: a disk of exactly the bound is
// decompressed whole, one byte more is refused.
#include "media/compressed_image.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

struct BoundCase {
  uint64_t Bytes;
  bool Taken;
};

TEST(CompressedImage, HoldsUpToTheBoundAndNotAByteMore) {
  for (const BoundCase& c :
       {BoundCase{dos::kDecompressedLimit, true}, BoundCase{dos::kDecompressedLimit + 1, false}}) {
    SCOPED_TRACE(c.Bytes);
    TempDir dir;
    std::string img = dir / "zeros.img";
    ASSERT_TRUE(RunTool({"truncate", "-s", std::to_string(c.Bytes), img}));
    ASSERT_TRUE(RunTool({"gzip", "-1", img}));
    dos::UniqueFd fd(open((img + ".gz").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.IsOpen());
    ASSERT_STREQ(dos::CompressionOf(fd.get()), "gzip");
    std::string why;
    dos::UniqueFd disk = dos::DecompressImage(fd.get(), "gzip", why);
    EXPECT_EQ(disk.IsOpen(), c.Taken) << why;
    if (c.Taken) {
      struct stat st;
      ASSERT_EQ(fstat(disk.get(), &st), 0);
      EXPECT_EQ(static_cast<uint64_t>(st.st_size), c.Bytes);
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(why, "gzip-compressed image larger than 64 MiB");
    }
  }
}

// The signatures, whatever the names: a file that starts like none of them is not compressed.
TEST(CompressedImage, CompressionIsToldBySignature) {
  TempDir dir;
  dir.WriteFile("plain.gz", std::string(512, '\0'));
  dir.WriteFile("bz.img", std::string("BZh9") + std::string(6, 'x'));  // no block magic
  dir.WriteFile("bz2.img", "BZh91AY&SY" + std::string(6, 'x'));
  const struct {
    const char* Name;
    const char* Compression;
  } cases[] = {{"plain.gz", nullptr}, {"bz.img", nullptr}, {"bz2.img", "bzip2"}};
  for (const auto& c : cases) {
    dos::UniqueFd fd(open((dir / c.Name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.IsOpen());
    const char* got = dos::CompressionOf(fd.get());
    EXPECT_EQ(std::string(got ? got : "none"), c.Compression ? c.Compression : "none") << c.Name;
  }
}

}  // namespace
