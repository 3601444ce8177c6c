// SPDX-License-Identifier: GPL-3.0-or-later
// A host directory listed in parts: names first, a stop when the listing is refused room, then
// the stats of ranges, each range through a descriptor of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <thread>

#include "base/dos_errors.h"
#include "base/short_names.h"
#include "media/host_dir.h"
#include "media/host_drive.h"
#include "media/medium.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

struct Listed {
  explicit Listed(const TempDir& dir) : Drive(dos::MakeHostDrive(dir.Path())) {
    EXPECT_EQ(dos::kOk, Drive->Check());
    EXPECT_EQ(dos::kOk, Drive->OpenDir("", Handle));
    EXPECT_NE(Parallel, nullptr);  // a host directory is listed in parts
  }
  std::shared_ptr<dos::Medium> Drive;
  dos::ParallelListing* Parallel = Drive->AsParallel();
  dos::DirHandle Handle;
  dos::DirTable Table;
};

TEST(HostListing, ListingInPartsGivesWhatAListingWholeGives) {
  TempDir dir;
  for (int i = 0; i < 6000; ++i) dir.WriteFile("file " + std::to_string(i) + ".txt", "abc");
  dir.MakeDir("sub");
  Listed whole(dir), parts(dir);
  ASSERT_EQ(dos::kOk, whole.Drive->ListDir(whole.Handle, whole.Table));
  bool admitted = false;
  size_t offered = 0;
  // What a call says stays where it is must still be there at the next.
  const dos::DirItem* promised = nullptr;
  size_t stableCalls = 0, moved = 0;
  auto admit = [&](size_t n, size_t stable) {
    offered += n;
    const dos::DirItem* now = parts.Table.Items.data();
    if (promised && now != promised) ++moved;
    promised = stable > 0 ? now : nullptr;
    EXPECT_LE(stable, parts.Table.Items.size());
    if (stable > 0) ++stableCalls;
    return true;
  };
  ASSERT_EQ(dos::kOk, parts.Parallel->ListNames(parts.Handle, parts.Table, admit, admitted));
  EXPECT_TRUE(admitted);
  ASSERT_EQ(6001u, parts.Table.Items.size());
  EXPECT_EQ(6001u, offered);
  EXPECT_GT(stableCalls, 0u);
  EXPECT_EQ(0u, moved);
  unlink((dir / "file 7.txt").c_str());  // gone between the listing and its stat
  // Named before the stats, which must leave the names as they are.
  dos::AssignShortNames(parts.Table);
  std::vector<std::string> named;
  for (const dos::DirItem& item : parts.Table.Items) named.push_back(item.Entry.Name);
  dos::HostCallCounts before = dos::HostCalls();
  for (size_t first = 0; first < 6001; first += 1000) {
    parts.Parallel->ExamineItems(parts.Handle, parts.Table, first,
                                 std::min<size_t>(first + 1000, 6001));
  }
  EXPECT_EQ(6, dos::HostCalls().Opens - before.Opens);  // a descriptor a range but the short one
  auto& items = parts.Table.Items;
  size_t gone = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(named[i], items[i].Entry.Name) << items[i].MediumName;
    EXPECT_FALSE(items[i].MediumName.empty());
    if (dos::IsGone(items[i])) {
      ++gone;
      EXPECT_EQ("file 7.txt", items[i].MediumName);
    }
  }
  EXPECT_EQ(1u, gone);
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](const dos::DirItem& i) { return dos::IsGone(i); }),
              items.end());
  for (dos::DirItem& item : items) item.Entry.Name.clear();
  dos::AssignShortNames(parts.Table);
  std::vector<dos::DirItem> expected = whole.Table.Items;
  expected.erase(std::remove_if(expected.begin(), expected.end(),
                                [](const dos::DirItem& i) { return i.MediumName == "file 7.txt"; }),
                 expected.end());
  ASSERT_EQ(expected.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(expected[i].MediumName, items[i].MediumName);
    EXPECT_EQ(expected[i].Entry.Name, items[i].Entry.Name);
    EXPECT_EQ(expected[i].Entry.Attr, items[i].Entry.Attr);
    EXPECT_EQ(expected[i].Entry.Size, items[i].Entry.Size);
    EXPECT_EQ(expected[i].Entry.Time, items[i].Entry.Time);
  }
}

TEST(HostListing, RefusedListingStopsAndHoldsNothing) {
  TempDir dir;
  for (int i = 0; i < 5000; ++i) dir.WriteFile("a rather long file name " + std::to_string(i), "");
  Listed l(dir);
  bool admitted = true;
  int batches = 0;
  auto refuseSecond = [&batches](size_t, size_t) { return ++batches < 2; };
  ASSERT_EQ(dos::kOk, l.Parallel->ListNames(l.Handle, l.Table, refuseSecond, admitted));
  EXPECT_FALSE(admitted);
  EXPECT_EQ(2, batches);
  EXPECT_TRUE(l.Table.Items.empty());
}

// A walk whose layout shows no directory lines does not examine sub-directories, whole or in
// parts: they are known as directories from the listing, and the files are examined as ever.
TEST(HostListing, SubdirectoriesWithoutDetailsAreNotExamined) {
  TempDir dir;
  dir.WriteFile("a.txt", "abcd");
  dir.MakeDir("sub");
  dir.MakeDir(".hid");
  dir.SetTime("sub", 1999, 5, 6, 7, 8, 10);
  const uint32_t epoch = dos::PackDateTime(dos::DosDateTime{});
  for (bool inParts : {false, true}) {
    for (bool details : {false, true}) {
      SCOPED_TRACE(std::string(inParts ? "in parts" : "whole") + (details ? ", details" : ""));
      Listed l(dir);
      l.Table.SubdirDetails = details;
      dos::HostCallCounts before = dos::HostCalls();
      if (inParts) {
        bool admitted = false;
        auto admitAll = [](size_t, size_t) { return true; };
        ASSERT_EQ(dos::kOk, l.Parallel->ListNames(l.Handle, l.Table, admitAll, admitted));
        l.Parallel->ExamineItems(l.Handle, l.Table, 0, l.Table.Items.size());
      } else {
        ASSERT_EQ(dos::kOk, l.Drive->ListDir(l.Handle, l.Table));
      }
      EXPECT_EQ(details ? 3 : 1, dos::HostCalls().Stats - before.Stats);
      ASSERT_EQ(3u, l.Table.Items.size());
      for (const dos::DirItem& item : l.Table.Items) {
        if (item.MediumName == "a.txt") {
          EXPECT_EQ(4, item.Entry.Size);
          EXPECT_EQ(dos::kAttrArchive, item.Entry.Attr);
          continue;
        }
        uint8_t hidden = item.MediumName == ".hid" ? dos::kAttrHidden : 0;
        EXPECT_EQ(dos::kAttrDirectory | hidden, item.Entry.Attr) << item.MediumName;
        if (item.MediumName == "sub") {
          EXPECT_EQ(details, item.Entry.Time != epoch);
        }
      }
    }
  }
}

// A long range examined on a helper thread is looked at from the thread's own working
// directory: the same DOS forms as on the program's own thread, no descriptor opened for it,
// and the process's working directory left where it was.
TEST(HostListing, HelperThreadExaminesFromItsOwnWorkingDirectory) {
  TempDir dir;
  for (int i = 0; i < 600; ++i) dir.WriteFile("f" + std::to_string(i), std::string(i % 7, 'x'));
  Listed l(dir);
  bool admitted = false;
  auto admitAll = [](size_t, size_t) { return true; };
  ASSERT_EQ(dos::kOk, l.Parallel->ListNames(l.Handle, l.Table, admitAll, admitted));
  dos::DirTable onMain = l.Table, onHelper = l.Table;
  char before[PATH_MAX], after[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(before, sizeof before));
  dos::HostCallCounts start = dos::HostCalls();
  l.Parallel->ExamineItems(l.Handle, onMain, 0, 600);
  EXPECT_EQ(1, dos::HostCalls().Opens - start.Opens);  // its own descriptor
  long helperOpens = -1;
  std::thread helper([&] {
    dos::HostCallCounts mark = dos::HostCalls();
    l.Parallel->ExamineItems(l.Handle, onHelper, 0, 600);
    helperOpens = dos::HostCalls().Opens - mark.Opens;
  });
  helper.join();
  EXPECT_EQ(0, helperOpens);
  ASSERT_NE(nullptr, getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
  for (size_t i = 0; i < 600; ++i) {
    const dos::FileEntry& a = onMain.Items[i].Entry;
    const dos::FileEntry& b = onHelper.Items[i].Entry;
    EXPECT_FALSE(dos::IsGone(onHelper.Items[i]));
    EXPECT_EQ(a.Attr, b.Attr);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Time, b.Time);
  }
}

}  // namespace
