// SPDX-License-Identifier: GPL-3.0-or-later
// The sector helper seen from the program: found beside the executable or not at all, its disk
// read as the raw image holds it, a missing sector a short read, and a helper that ends, says
// nothing sensible or answers garbage a source that fails cleanly.
#include "media/helper_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "support/image_tools.h"
#include "support/test_platform.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;

// A fake helper's disk record: "X", 512-byte sectors, 2880 of them, asked for sector by
// sector.
const char kDiskRecord[] =
    "printf '\\020\\000\\000\\000\\001\\001\\000X\\000\\002\\000\\000"
    "\\100\\013\\000\\000\\000\\000\\000\\000\\000' >&4";

dos::UniqueFd OpenRead(const std::string& path) {
  return dos::UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

TEST(SectorHelper, FoundInTheFirstFolderThatHoldsAnExecutableOne) {
  TempDir dir;
  dir.WriteFile("plain/torviks-sectors", "#!/bin/sh\n");  // not executable
  dir.MakeDir("folder/torviks-sectors");                  // no file
  dir.WriteFile("good/torviks-sectors", "#!/bin/sh\n");
  dir.SetMode("good/torviks-sectors", 0755);
  dir.WriteFile("later/torviks-sectors", "#!/bin/sh\n");
  dir.SetMode("later/torviks-sectors", 0755);
  struct Case {
    std::vector<std::string> Folders;
    std::string Found;
  } cases[] = {
      {{dir / "none", dir / "folder", dir / "good", dir / "later"}, dir / "good/torviks-sectors"},
      {{"", dir / "later"}, dir / "later/torviks-sectors"},
      {{dir / "none", dir / "folder"}, ""},
      {{}, ""},
  };
  // As root every file may be executed: the plain file counts only for an ordinary user.
  if (geteuid() != 0) cases[2].Folders.push_back(dir / "plain");
  for (const Case& c : cases) EXPECT_EQ(dos::FindSectorHelper(c.Folders), c.Found);
  EXPECT_EQ(dos::SectorHelperPath().substr(dos::SectorHelperPath().rfind('/') + 1),
            "torviks-sectors")
      << "the helper is built beside the tests";
}

class HelperSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helper_ = dos::SectorHelperPath();
    ASSERT_FALSE(helper_.empty());
    raw_ = dir_ / "floppy.img";
    testing_support::MakeSampleFloppy(work_, raw_);
  }
  std::string Convert(const std::string& type) {
    std::string out = dir_ / ("floppy." + type);
    EXPECT_TRUE(RunTool({"dsktrans", "-itype", "raw", "-otype", type, raw_, out}));
    return out;
  }
  // A helper of the test's own: a shell script that does `script` with the socket on 4.
  std::string FakeHelper(const std::string& script) {
    dir_.WriteFile("fake/torviks-sectors", "#!/bin/sh\n" + script + "\n");
    dir_.SetMode("fake/torviks-sectors", 0755);
    return dir_ / "fake/torviks-sectors";
  }
  TempDir work_, dir_;
  std::string helper_, raw_;
};

TEST_F(HelperSourceTest, AContainersDiskReadsAsTheRawImage) {
  if (access("/usr/bin/dsktrans", X_OK) != 0) GTEST_SKIP() << "no dsktrans (libdsk-utils)";
  dos::UniqueFd fd = OpenRead(Convert("imd"));
  std::string why = "unset";
  auto source = dos::OpenHelperSource(helper_, fd.get(), "", &why);
  ASSERT_TRUE(source) << why;
  EXPECT_STREQ(source->Container(), "ImageDisk");
  std::string raw = dir_.ReadFile("floppy.img");
  ASSERT_EQ(source->Size(), static_cast<int64_t>(raw.size()));
  // Across sectors and across the helper's largest answer, and cut short at the disk's end.
  struct Case {
    uint64_t Offset;
    size_t Size, Read;
  } cases[] = {{0, 512, 512},
               {700, 3000, 3000},
               {1000, 200000, 200000},
               {raw.size() - 10, 100, 10},
               {raw.size(), 1, 0}};
  for (const Case& c : cases) {
    std::string got(c.Size, '\0');
    ASSERT_EQ(source->ReadAt(c.Offset, got.data(), c.Size), c.Read) << c.Offset;
    EXPECT_EQ(got.substr(0, c.Read), raw.substr(c.Offset, c.Read)) << c.Offset;
  }
}

TEST_F(HelperSourceTest, ThreadsReadingAtOnceEachGetTheirOwnBytes) {
  if (access("/usr/bin/dsktrans", X_OK) != 0) GTEST_SKIP() << "no dsktrans (libdsk-utils)";
  dos::UniqueFd fd = OpenRead(Convert("tele"));
  std::string why;
  auto source = dos::OpenHelperSource(helper_, fd.get(), "", &why);
  ASSERT_TRUE(source) << why;
  std::string raw = dir_.ReadFile("floppy.img");
  constexpr int kThreads = 4;
  std::vector<std::string> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (uint64_t at = static_cast<uint64_t>(t) * 4096; at < raw.size(); at += kThreads * 4096) {
        std::string got(4096, '\0');
        size_t n = source->ReadAt(at, got.data(), got.size());
        if (got.substr(0, n) != raw.substr(at, 4096)) mismatches[t] += std::to_string(at) + " ";
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& m : mismatches) EXPECT_EQ(m, "");
}

TEST_F(HelperSourceTest, AHelperThatFailsGivesItsReasonAndNoDisk) {
  const std::string disk = kDiskRecord;
  struct Case {
    std::string Script;
    std::string Why;  // "" when the source opens
  } cases[] = {
      {"exit 0", "the sector helper ended without an answer"},
      {"printf 'garbage!' >&4", "the sector helper answered garbage"},
      {"printf '\\001\\000\\000\\000\\007x' >&4", "the sector helper answered garbage"},
      {"printf '\\004\\000\\000\\000\\002\\002\\000ok' >&4", "ok"},
      {disk, ""},
  };
  dos::UniqueFd fd = OpenRead(raw_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Script);
    std::string why = "unset";
    auto source = dos::OpenHelperSource(FakeHelper(c.Script), fd.get(), "", &why);
    EXPECT_EQ(source == nullptr, !c.Why.empty());
    if (!source) {
      EXPECT_EQ(why, c.Why);
    }
  }
}

TEST_F(HelperSourceTest, AHelperThatDiesOrAnswersGarbageMakesReadsFail) {
  const std::string disk = kDiskRecord;
  const std::string cases[] = {
      disk,                                                            // ends at once
      disk + "; printf '\\003\\000\\000\\000\\004abc' >&4",            // an answer too short
      disk + "; head -c 17 <&4 >/dev/null; printf 'zzzzzzzzzzz' >&4",  // garbage
  };
  dos::UniqueFd fd = OpenRead(raw_);
  for (const std::string& script : cases) {
    SCOPED_TRACE(script);
    std::string why;
    auto source = dos::OpenHelperSource(FakeHelper(script), fd.get(), "", &why);
    ASSERT_TRUE(source) << why;
    char buf[512];
    errno = 0;
    EXPECT_EQ(source->ReadAt(0, buf, sizeof buf), 0u);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(source->ReadAt(512, buf, sizeof buf), 0u) << "and every read after it";
  }
}

}  // namespace
