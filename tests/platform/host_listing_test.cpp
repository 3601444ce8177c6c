// A host directory listed in parts: names first, a stop when the listing is refused room, then
// the stats of ranges, each range through a descriptor of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_errors.h"
#include "platform/drive_kind.h"
#include "platform/host_dir.h"
#include "platform/host_drive.h"
#include "platform/short_names.h"
#include "support/test_platform.h"

namespace {

using testing_support::TempDir;

// Opens the root folder of a drive made on dir, with a handle and table of its own, so two of
// these on one folder share neither. The checks are EXPECT because gtest's ASSERT macros cannot be
// used in a constructor; a failure here is recorded and the test runs on.
struct Listed {
  explicit Listed(const TempDir& dir) : Drive(dos::MakeHostDrive(dir.Path())) {
    EXPECT_EQ(dos::kOk, Drive->Check());
    EXPECT_EQ(dos::kOk, Drive->OpenDir("", Handle));
  }
  std::shared_ptr<dos::DriveKind> Drive;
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
  // Stands in for the caller that grants room. It adds up the names offered, and compares the
  // table's storage with the address noted at the previous call, but only if that call reported a
  // stable count above zero. The first call has nothing to compare with.
  auto admit = [&](size_t n, size_t stable) {
    offered += n;
    const dos::DirItem* now = parts.Table.Items.data();
    if (promised && now != promised) ++moved;
    promised = stable > 0 ? now : nullptr;
    EXPECT_LE(stable, parts.Table.Items.size());
    if (stable > 0) ++stableCalls;
    return true;
  };
  ASSERT_EQ(dos::kOk, parts.Drive->ListNames(parts.Handle, parts.Table, admit, admitted));
  EXPECT_TRUE(admitted);
  ASSERT_EQ(6001u, parts.Table.Items.size());
  // The batches add up to the 6000 files and the one folder, so no name was offered twice or added
  // without asking.
  EXPECT_EQ(6001u, offered);
  EXPECT_GT(stableCalls, 0u);
  EXPECT_EQ(0u, moved);
  unlink((dir / "file 7.txt").c_str());  // gone between the listing and its stat
  // Named before the stats, which must leave the names as they are.
  dos::AssignShortNames(parts.Table);
  std::vector<std::string> named;
  for (const dos::DirItem& item : parts.Table.Items) named.push_back(item.Entry.Name);
  // A snapshot of the running counts, so that only the opens made by the loop below are measured.
  dos::HostCallCounts before = dos::HostCalls();
  // Seven ranges: 0 to 1000, 1000 to 2000 and so on up to 6000, then 6000 to 6001, where the min
  // cuts the end to the table's size. That last range holds a single item and must open nothing,
  // hence six opens.
  for (size_t first = 0; first < 6001; first += 1000) {
    parts.Drive->ExamineItems(parts.Handle, parts.Table, first,
                              std::min<size_t>(first + 1000, 6001));
  }
  EXPECT_EQ(6, dos::HostCalls().Opens - before.Opens);  // a descriptor a range but the short one
  auto& items = parts.Table.Items;
  size_t gone = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(named[i], items[i].Entry.Name) << items[i].HostName;
    EXPECT_FALSE(items[i].HostName.empty());
    // An item that vanished is marked and keeps its place, so the indexes of later ranges still
    // fit.
    if (items[i].Gone) {
      ++gone;
      EXPECT_EQ("file 7.txt", items[i].HostName);
    }
  }
  EXPECT_EQ(1u, gone);
  items.erase(
      std::remove_if(items.begin(), items.end(), [](const dos::DirItem& i) { return i.Gone; }),
      items.end());
  // The first naming still included the removed file. Names are blanked and given again so that
  // the comparison below is of a table named without it.
  for (dos::DirItem& item : items) item.Entry.Name.clear();
  dos::AssignShortNames(parts.Table);
  std::vector<dos::DirItem> expected = whole.Table.Items;
  // The whole listing was named while file 7 existed, so equal names below also show that its
  // absence shifts no other file's short name.
  expected.erase(std::remove_if(expected.begin(), expected.end(),
                                [](const dos::DirItem& i) { return i.HostName == "file 7.txt"; }),
                 expected.end());
  // Must stop the test on a mismatch, as the loop indexes both tables by the same position.
  ASSERT_EQ(expected.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(expected[i].HostName, items[i].HostName);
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
  // Starts as true, so the check below passes only if ListNames itself clears it.
  bool admitted = true;
  int batches = 0;
  // Grants the first batch and refuses the second. The count must then stay at 2: nothing more is
  // asked after a refusal. The result is still kOk, the refusal shows only in admitted, and the
  // names of the granted first batch are dropped too.
  auto refuseSecond = [&batches](size_t, size_t) { return ++batches < 2; };
  ASSERT_EQ(dos::kOk, l.Drive->ListNames(l.Handle, l.Table, refuseSecond, admitted));
  EXPECT_FALSE(admitted);
  EXPECT_EQ(2, batches);
  EXPECT_TRUE(l.Table.Items.empty());
}

}  // namespace
