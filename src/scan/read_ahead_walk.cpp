#include "scan/read_ahead_walk.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/dos_errors.h"
#include "platform/drive_kind.h"
#include "platform/program_stop.h"
#include "platform/short_names.h"
#include "scan/dir_queue.h"
#include "scan/dir_reading.h"
#include "scan/file_table.h"
#include "scan/traversal.h"

namespace {

using SharedHandle = std::shared_ptr<dos::DirHandle>;

// Sub-directories of a large directory handed on at a time while it settles, for workers to
// start on while it makes the rest.
constexpr size_t kSubdirsHandedOn = 256;

// One directory of the walk, from the moment its parent was read until the sink has it.
struct AheadDir : DirRead {
  dos::DirListing Listing;  // Path set when it is found
  bool IsStart = false;
  std::string HostName;  // its medium name in its parent
  std::string Medium;    // its medium path below the drive's root
  SharedHandle Parent;   // the parent held open until this is listed; null: open by Medium
  SharedHandle Handle;   // this directory, while it is read and its sub-directories opened
  bool Entered = false;  // it was opened
  bool Named = false;    // its entries have their 8.3 names
  dos::DirTable Table;
};

class AheadReader : public DirReader {
 public:
  AheadReader(const Settings& set, const WalkStart& start, const dos::ListingSink& sink,
              const AheadWalkOptions& options)
      : set_(set), start_(start), sink_(sink), options_(options) {}

  std::unique_ptr<AheadDir> StartDir() const {
    auto dir = std::make_unique<AheadDir>();
    dir->Listing.Path = start_.StartPath;
    dir->IsStart = true;
    dir->Medium = start_.Medium;
    return dir;
  }

  bool ListNames(DirRead& d, ReadControl& control, size_t& names) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (options_.BeforeRead) options_.BeforeRead(dir.Listing.Path);
    names = 0;
    dir.Entered = Open(dir);
    dir.Listing.Readable = dir.Entered;
    if (!dir.Entered) return true;
    bool admitted = true;
    auto admit = [&control](size_t count, size_t stable) {
      if (!ReserveEntries(control, count)) return false;
      OfferNames(control, stable);
      return true;
    };
    int code = start_.Kind->ListNames(*dir.Handle, dir.Table, admit, admitted);
    if (!admitted) {
      DropNames(dir);
      return false;
    }
    dir.Listing.Readable = code == dos::kOk && dir.Table.Readable;
    if (!dir.Listing.Readable) {
      OfferNames(control, 0);  // the names offered are the parts' until they end
      dir.Table.Items.clear();
    }
    dir.Parent.reset();
    names = dir.Table.Items.size();
    return true;
  }

  // Given up for now: it is opened and listed afresh when it is read again.
  void DropNames(DirRead& d) override {
    auto& dir = static_cast<AheadDir&>(d);
    dir.Table = dos::DirTable{};
    dir.Named = false;
    dir.Handle.reset();
    dir.Listing.Entries.clear();
    dir.Listing.RowsPerChunk = 0;
    dir.Listing.RowChunks.clear();
    dir.Listing.RowEnds.clear();
  }

  void StatNames(DirRead& d, size_t first, size_t last) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (options_.BeforeStat) options_.BeforeStat(dir.Listing.Path);
    if (first < last) start_.Kind->ExamineItems(*dir.Handle, dir.Table, first, last);
  }

  void NameEntries(DirRead& d) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (dir.Listing.Readable) dos::AssignShortNames(dir.Table);
    dir.Named = true;
  }

  size_t SettleDir(DirRead& d, ReadControl& control,
                   std::vector<std::unique_ptr<DirRead>>& subdirs) override {
    auto& dir = static_cast<AheadDir&>(d);
    // Entries gone between the listing and their stat are left out, as a listing on one
    // thread leaves them out, and the names are given again without them (naming gives every
    // item its name afresh).
    if (DropGone(dir.Table.Items) || !dir.Named) NameEntries(dir);
    FileTable scratch;
    SharedHandle hold = HoldForSubdirs(dir);
    dir.Listing.Entries = SectionRows(set_, dir.Table, scratch, [&](dos::DirItem& item) {
      subdirs.push_back(Subdir(dir, item, hold));
      if (subdirs.size() == kSubdirsHandedOn) HandOnSubdirs(control, subdirs);
    });
    dir.Table = dos::DirTable{};
    dir.Handle.reset();  // the sub-directories hold it now, if anything does
    size_t rows = dir.Listing.Entries.size();
    if (!sink_.PreparesRows() || rows == 0) return 0;
    // The ranges FormatRows gets are the engine's parts, PartSize rows each.
    size_t per = std::max<size_t>(options_.Limits.PartSize, 1);
    dir.Listing.RowsPerChunk = per;
    dir.Listing.RowChunks.resize((rows + per - 1) / per);
    dir.Listing.RowEnds.resize(rows);
    return rows;
  }

  void FormatRows(DirRead& d, size_t first, size_t last) override {
    if (first < last) sink_.PrepareRows(static_cast<AheadDir&>(d).Listing, first, last);
  }

 private:
  // True when there were any.
  static bool DropGone(std::vector<dos::DirItem>& items) {
    auto gone = std::remove_if(items.begin(), items.end(),
                               [](const dos::DirItem& item) { return item.Gone; });
    if (gone == items.end()) return false;
    items.erase(gone, items.end());
    return true;
  }

  bool Open(AheadDir& dir) {
    if (!start_.Found) return false;
    auto handle = std::make_shared<dos::DirHandle>();
    int code;
    if (dir.Parent && !dir.IsStart) {
      code = start_.Kind->OpenSubdir(*dir.Parent, dir.HostName, *handle);
    } else {
      code = start_.Kind->OpenDir(dir.Medium, *handle);
    }
    if (code != dos::kOk) return false;
    dir.Handle = std::move(handle);
    return true;
  }

  // The directory's own handle, shared by its sub-directories while no more than the walk on
  // one thread holds are held; past that they are opened from the drive's root by their
  // medium path, so a deep or wide window never runs the process out of descriptors.
  SharedHandle HoldForSubdirs(AheadDir& dir) {
    if (!dir.Handle || held_.load() >= static_cast<int>(kHeldDirsMax)) return nullptr;
    ++held_;
    std::atomic<int>* held = &held_;
    auto* handle = new dos::DirHandle(std::move(*dir.Handle));
    return SharedHandle(handle, [held](dos::DirHandle* h) {
      delete h;
      --*held;
    });
  }

  std::unique_ptr<DirRead> Subdir(const AheadDir& dir, const dos::DirItem& item,
                                  const SharedHandle& hold) const {
    auto sub = std::make_unique<AheadDir>();
    sub->Listing.Path = dir.Listing.Path + "\\" + item.Entry.Name;
    sub->HostName = item.HostName;
    sub->Medium = dos::JoinMedium(dir.Medium, item.HostName);
    sub->Parent = hold;
    return sub;
  }

  const Settings& set_;
  const WalkStart& start_;
  const dos::ListingSink& sink_;
  const AheadWalkOptions& options_;
  std::atomic<int> held_{0};
};

}  // namespace

void TraverseTreeAhead(dos::Dos& dos, const Settings& set, ScanState& scan,
                       const std::string& startPath, dos::ListingSink& sink,
                       const AheadWalkOptions& options) {
  if (options.Workers <= 0) {
    TraverseTree(dos, set, scan, startPath, sink);
    return;
  }
  WalkStart start = ResolveWalkStart(dos, startPath);
  AheadReader reader(set, start, sink, options);
  ReadAhead ahead(reader, reader.StartDir(), options.Workers, options.Limits);
  std::string lastEntered;
  DirRead* d = nullptr;
  for (;;) {
    // A directory may take long and write nothing (the tree layout, a filter that drops all).
    dos::CheckInterrupts();
    TakeResult taken = TakeNextDir(ahead, d, dos::BreakRequested);
    if (taken == TakeResult::kInterrupted) continue;
    if (taken != TakeResult::kDir) break;
    auto& dir = static_cast<AheadDir&>(*d);
    if (dir.Entered) lastEntered = dir.Listing.Path;
    sink.TakeListing(std::move(dir.Listing));
    ReleaseDir(ahead);
  }
  if (options.Stats) *options.Stats = StatsOf(ahead);
  LeaveCurrentDir(dos, start, lastEntered);
}
