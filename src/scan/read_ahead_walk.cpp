// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/read_ahead_walk.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/dos_errors.h"
#include "base/host_threads.h"
#include "base/program_stop.h"
#include "base/short_names.h"
#include "base/table_spares.h"
#include "dos/dos_drives.h"
#include "media/medium.h"
#include "scan/ahead_places.h"
#include "scan/dir_reading.h"
#include "scan/file_table.h"
#include "scan/held_dirs.h"
#include "scan/traversal.h"

namespace {

using SharedHandle = std::shared_ptr<dos::DirHandle>;

// Sub-directories of a large directory handed on at a time while it settles, for workers to
// start on while it makes the rest.
constexpr size_t kSubdirsHandedOn = 256;
// Room made at a directory's first sub-directory, for it and the next few.
constexpr size_t kSubdirsReserved = 16;
// Pieces of a naming round at most.
constexpr size_t kNamingPiecesMost = 64;
// Parts a directory has at the least for its names to be given in rounds.
constexpr size_t kRoundsFromParts = 16;

// Where a directory named in rounds has come to.
enum class RoundsDone { kNaming, kCountingRows, kMovingRows };

// One directory of the walk, from the moment its parent was read until the sink has it.
struct AheadDir : DirRead {
  dos::DirListing Listing;  // Path set when it is found
  std::string MediumName;   // its medium name in its parent
  std::string Medium;       // its medium path below the drive's root
  SharedHandle Parent;      // the parent held open until this is listed; null: open by Medium
  dos::DirHandle Handle;    // this directory, while it is read and its sub-directories opened
  bool Entered = false;     // it was opened, and no directory before it listed its place
  bool Placed = false;      // listed at Where.Place (AheadPlaces)
  PlacedDir Where;          // Serial and Depth set when it is found
  bool Named = false;       // its entries have their 8.3 names
  std::atomic<bool> AnyGone{false};  // a stat range found an entry gone
  dos::DirTable Table;
  // A directory read in parts is named in rounds, and then its rows are made in two more: one
  // that counts the rows of each range of items, one that moves them to their places.
  RoundsDone Rounds = RoundsDone::kNaming;
  size_t RowsRound = 0;            // the round that counts the rows
  std::vector<size_t> RowsBefore;  // rows of each range, then the rows before each
  dos::ShardedNaming Naming;
};

// A parent's handle shared by its sub-directories, with the hold it was given (held_dirs.h).
struct HeldHandle {
  HeldHandle(dos::DirHandle handle, HeldDirs& held) : Handle(std::move(handle)), Held(held) {}
  ~HeldHandle() { Held.Release(); }
  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;
  dos::DirHandle Handle;
  HeldDirs& Held;
};

// A directory the walk is done with is kept (walk_spares.h) with the storage it had only when
// that is small (a directory with prepared rows is never small), so what the spares hold stays
// small.
constexpr size_t kKeptItemsMax = 256;

bool WorthKeeping(const AheadDir& dir) {
  const dos::DirListing& l = dir.Listing;
  return l.Entries.capacity() <= kKeptItemsMax && l.RowChunks.empty();
}

// Empties a listing's entries and prepared rows, keeping their storage.
void ClearRows(dos::DirListing& l) {
  l.Entries.clear();
  l.RowsPerChunk = 0;
  l.RowChunks.clear();
  l.RowEnds.clear();
  l.PackedRows.clear();
}

void ForgetRounds(AheadDir& dir) {
  dir.Rounds = RoundsDone::kNaming;
  dir.RowsBefore.clear();
  dir.Naming = dos::ShardedNaming{};
}

// Leaves a kept directory as a new one, with its storage (Recycle let go of its handles).
void MakeFresh(AheadDir& dir) {
  dos::DirListing& l = dir.Listing;
  l.Path.clear();
  l.Readable = true;
  ClearRows(l);
  dir.MediumName.clear();
  dir.Medium.clear();
  dir.Entered = false;
  dir.Placed = false;
  dir.Where = PlacedDir{};
  dir.Named = false;
  dir.AnyGone = false;
  dir.Table = dos::DirTable{};
  ForgetRounds(dir);
}

// What the consumer hands on of a directory whose place was listed before: word that it
// cannot be read.
void MakeUnread(AheadDir& dir) {
  dir.Listing.Readable = false;
  ClearRows(dir.Listing);
  dir.Entered = false;
}

// What SettleDir hands each sub-directory it finds to, in one record: std::function keeps a
// callable of two pointers in place, and allocates for a larger one.
struct SubdirsFound {
  AheadDir& Dir;
  ReadControl& Control;
  std::vector<std::unique_ptr<DirRead>>& Subdirs;
  bool Held = false;  // the directory's handle is shared from the first one on
  SharedHandle Hold;
};

class AheadReader : public DirReader {
 public:
  AheadReader(const Settings& set, const WalkStart& start, const dos::ListingSink& sink,
              const AheadWalkOptions& options, WalkSpares& spares)
      : set_(set),
        start_(start),
        sink_(sink),
        options_(options),
        spares_(spares),
        namesStored_(start.Found && start.Mounted->NamesItsEntries()) {}

  std::unique_ptr<AheadDir> StartDir() {
    auto dir = std::make_unique<AheadDir>();
    dir->Listing.Path = start_.StartPath;
    dir->Medium = start_.Medium;
    dir->Where.Serial = ++serials_;
    return dir;
  }

  // What the consumer does with the next directory in walk order.
  PlaceTaken Take(AheadDir& dir) {
    if (!dir.Placed && !places_.Passing()) return PlaceTaken::kWrite;
    PlaceTaken taken = places_.Take(dir.Where, dir.Placed);
    if (taken == PlaceTaken::kListedBefore) MakeUnread(dir);
    return taken;
  }

  bool ListNames(DirRead& d, ReadControl& control, size_t& names) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (options_.BeforeRead) options_.BeforeRead(dir.Listing.Path);
    names = 0;
    dir.Entered = Open(dir);
    PlaceClaim claim = dir.Entered ? ClaimPlace(dir, control) : PlaceClaim::kList;
    if (claim == PlaceClaim::kWait) {
      DropNames(dir);
      return false;
    }
    if (claim == PlaceClaim::kSkip) {
      dir.Handle.Close();
      dir.Entered = false;
    }
    dir.Listing.Readable = dir.Entered;
    if (!dir.Entered) return true;
    spares_.LendTable(dir.Table);
    dir.Table.SubdirDetails = ListsSubdirEntries(set_.ListingType);
    bool admitted = true;
    auto admit = [&control](size_t count, size_t stable) {
      if (!ReserveEntries(control, count)) return false;
      OfferNames(control, stable);
      return true;
    };
    int code = dos::ListNamesInParts(*start_.Mounted, dir.Handle, dir.Table, admit, admitted);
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
    ForgetRounds(dir);
    dir.Named = false;
    dir.AnyGone = false;
    dir.Handle.Close();
    ClearRows(dir.Listing);
  }

  void StatNames(DirRead& d, size_t first, size_t last) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (options_.BeforeStat) options_.BeforeStat(dir.Listing.Path);
    dos::ParallelListing* parallel = first < last ? start_.Mounted->AsParallel() : nullptr;
    if (parallel && parallel->ExamineItems(dir.Handle, dir.Table, first, last) > 0) {
      dir.AnyGone = true;
    }
  }

  // A medium that stores its entries' names gave them with the listing: they are never made
  // again by the rule for host names, which would change the stored bytes.
  void NameEntries(DirRead& d) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (dir.Listing.Readable && !namesStored_) dos::AssignShortNames(dir.Table);
    dir.Named = true;
  }

  // A directory of many parts is named by several threads at once (the table of a walk is
  // looked nothing up in, so it needs no index). One of fewer is named on one thread beside
  // its stats, as a wide tree's root of 20,000 names measured no faster in rounds, and the
  // rest of its walk waits for it.
  bool NamesInRounds(DirRead& d) override {
    auto& dir = static_cast<AheadDir&>(d);
    size_t many = kRoundsFromParts * std::max<size_t>(options_.Limits.PartSize, 1);
    return dir.Listing.Readable && !namesStored_ && dir.Table.Items.size() >= many;
  }

  size_t NamingRound(DirRead& d, size_t round) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (round == 0) ForgetRounds(dir);
    if (dir.Rounds == RoundsDone::kNaming) return NameInRounds(dir, round);
    if (dir.Rounds == RoundsDone::kCountingRows) {
      PlaceRows(dir);
      return dir.RowsBefore.size();
    }
    return 0;
  }

  void NamePiece(DirRead& d, size_t round, size_t piece) override {
    auto& dir = static_cast<AheadDir&>(d);
    if (dir.Rounds == RoundsDone::kNaming) {
      dos::NameShard(dir.Table, dir.Naming, round, piece);
      return;
    }
    size_t count = dir.Table.Items.size(), pieces = dir.RowsBefore.size();
    size_t first = count * piece / pieces, last = count * (piece + 1) / pieces;
    if (round == dir.RowsRound) {
      dir.RowsBefore[piece] = RowsInRange(set_, dir.Table, first, last);
    } else {
      MoveRowsInRange(set_, dir.Table, first, last, dir.Listing.Entries, dir.RowsBefore[piece]);
    }
  }

  // The naming's own rounds, then the round that counts the rows (unless an entry was found
  // gone: the settling then names the rest again and makes the rows itself).
  size_t NameInRounds(AheadDir& dir, size_t round) {
    if (round == 0) dos::BeginShardedNaming(dir.Table, dir.Naming, NamingPieces());
    size_t pieces = dos::StartShardedRound(dir.Table, dir.Naming, round);
    if (pieces > 0) return pieces;
    dir.Named = true;
    dir.Naming = dos::ShardedNaming{};
    LetGoOfHugeIndex(dir.Table);
    if (dir.AnyGone) return 0;
    dir.Rounds = RoundsDone::kCountingRows;
    dir.RowsRound = round;
    dir.RowsBefore.assign(NamingPieces(), 0);
    return dir.RowsBefore.size();
  }

  // Room for the rows counted, and where the rows of each range go.
  void PlaceRows(AheadDir& dir) {
    if (sink_.PacksRows()) PackRows(dir);  // while the items still hold the rows
    size_t rows = 0;
    for (size_t& before : dir.RowsBefore) rows += std::exchange(before, rows);
    std::vector<dos::FileEntry>& entries = dir.Listing.Entries;
    entries.clear();
    if (dir.Table.Spares) dir.Table.Spares->TakeRows(entries, rows);
    entries.resize(rows);
    dir.Rounds = RoundsDone::kMovingRows;
  }

  size_t SettleDir(DirRead& d, ReadControl& control,
                   std::vector<std::unique_ptr<DirRead>>& subdirs) override {
    auto& dir = static_cast<AheadDir&>(d);
    SubdirsFound found{dir, control, subdirs, false, nullptr};
    auto subdir = [this, &found](dos::DirItem& item) { AddSubdir(found, item); };
    if (dir.Rounds == RoundsDone::kMovingRows) {
      FinishSectionRows(set_, dir.Table, dir.Listing.Entries, subdir);
    } else {
      // Entries gone between the listing and their stat are left out, as a listing on one
      // thread leaves them out, and the names are given again without them (naming gives
      // every item its name afresh).
      if ((dir.AnyGone && DropGone(dir.Table.Items)) || !dir.Named) NameEntries(dir);
      if (sink_.PacksRows()) PackRows(dir);
      FileTable scratch;
      scratch.Rows = std::move(dir.Listing.Entries);  // its storage, when it has some
      scratch.Rows.clear();
      dir.Listing.Entries = SectionRows(set_, dir.Table, scratch, subdir);
    }
    ForgetRounds(dir);
    spares_.KeepTable(dir.Table);
    dir.Handle.Close();  // the sub-directories hold it now, if anything does
    size_t rows = dir.Listing.Entries.size();
    // The ranges FormatRows gets are the engine's parts, PartSize rows each. Only a directory
    // with rows for more than one part has them prepared, by several threads at once: the
    // rows of a smaller one cost less to format on the consumer, as it writes them, than to
    // format on a worker and then copy from that worker's memory.
    size_t per = std::max<size_t>(options_.Limits.PartSize, 1);
    if (!sink_.PreparesRows() || rows <= per) return 0;
    dir.Listing.RowsPerChunk = per;
    dir.Listing.RowChunks.resize((rows + per - 1) / per);
    dir.Listing.RowEnds.resize(rows);
    return rows;
  }

  void FormatRows(DirRead& d, size_t first, size_t last) override {
    if (first < last) sink_.PrepareRows(static_cast<AheadDir&>(d).Listing, first, last);
  }

  void Recycle(std::unique_ptr<DirRead> d) override {
    auto& dir = static_cast<AheadDir&>(*d);
    if (!WorthKeeping(dir)) {
      spares_.KeepRows(dir.Listing.Entries);
      return;
    }
    dir.Parent.reset();
    dir.Handle.Close();
    spares_.KeepDir(d);
  }

 private:
  // Two pieces for every thread that may take one, so that a piece of a large group of names
  // leaves the other threads pieces to take meanwhile.
  size_t NamingPieces() const {
    return std::min<size_t>(2 * (static_cast<size_t>(options_.Workers) + 1), kNamingPiecesMost);
  }

  // True when there were any.
  static bool DropGone(std::vector<dos::DirItem>& items) {
    auto gone = std::remove_if(items.begin(), items.end(),
                               [](const dos::DirItem& item) { return dos::IsGone(item); });
    if (gone == items.end()) return false;
    items.erase(gone, items.end());
    return true;
  }

  // The sink's record of the rows, made while the items still hold them and the directory's
  // handle is its own (its sub-directories take it as they are found).
  void PackRows(AheadDir& dir) {
    std::vector<std::string> longNames;
    if (dir.Listing.Readable) start_.Mounted->LongNames(dir.Handle, longNames);
    PackSectionRows(set_, dir.Table, longNames, sink_, dir.Listing);
  }

  // Claims the place of a directory just opened, on a medium that has places.
  PlaceClaim ClaimPlace(AheadDir& dir, ReadControl& control) {
    dir.Placed = start_.Mounted->DirPlace(dir.Handle, dir.Where.Place);
    if (!dir.Placed) return PlaceClaim::kList;
    PlaceClaim claim = places_.Claim(dir.Where, ReadsConsumersNext(control));
    dir.Placed = claim == PlaceClaim::kList;
    return claim;
  }

  bool Open(AheadDir& dir) {
    if (!start_.Found) return false;
    int code;
    if (dir.Parent) {
      code = start_.Mounted->OpenSubdir(*dir.Parent, dir.MediumName, dir.Handle);
    } else {
      code = start_.Mounted->OpenDir(dir.Medium, dir.Handle);
    }
    return code == dos::kOk;
  }

  // The directory's own handle, shared by its sub-directories while the bound on held
  // directories allows (held_dirs.h); past it they are opened from the drive's root by their
  // medium paths.
  SharedHandle HoldForSubdirs(AheadDir& dir) {
    if (!dir.Handle.IsOpen() || !held_.TryHold()) return nullptr;
    auto held = std::make_shared<HeldHandle>(std::move(dir.Handle), held_);
    return SharedHandle(held, &held->Handle);
  }

  void AddSubdir(SubdirsFound& found, const dos::DirItem& item) {
    if (!found.Held) {
      found.Hold = HoldForSubdirs(found.Dir);
      found.Held = true;
    }
    if (found.Subdirs.empty()) found.Subdirs.reserve(kSubdirsReserved);
    found.Subdirs.push_back(Subdir(found.Dir, item, found.Hold));
    if (found.Subdirs.size() == kSubdirsHandedOn) HandOnSubdirs(found.Control, found.Subdirs);
  }

  std::unique_ptr<DirRead> Subdir(const AheadDir& dir, const dos::DirItem& item,
                                  const SharedHandle& hold) {
    std::unique_ptr<AheadDir> sub = KeptOrNewDir();
    sub->Listing.Path.assign(dir.Listing.Path).append("\\").append(item.Entry.Name);
    sub->MediumName.assign(item.MediumName);
    dos::JoinMediumInto(sub->Medium, dir.Medium, item.MediumName);
    sub->Parent = hold;
    sub->Where.Serial = ++serials_;
    sub->Where.Depth = dir.Where.Depth + 1;
    return sub;
  }

  // A kept directory is made fresh here, on the thread that goes on to fill it, rather than
  // on the one that gave it back: its storage is then in the right cache.
  std::unique_ptr<AheadDir> KeptOrNewDir() {
    std::unique_ptr<DirRead> kept = spares_.TakeDir();
    if (!kept) return std::make_unique<AheadDir>();
    std::unique_ptr<AheadDir> dir(static_cast<AheadDir*>(kept.release()));
    MakeFresh(*dir);
    return dir;
  }

  const Settings& set_;
  const WalkStart& start_;
  const dos::ListingSink& sink_;
  const AheadWalkOptions& options_;
  WalkSpares& spares_;
  const bool namesStored_;
  HeldDirs held_;
  std::atomic<uint64_t> serials_{0};
  AheadPlaces places_;
};

// Hands the sink every directory in walk order; returns the last one entered.
std::string WriteInOrder(const Settings& set, const WalkStart& start, dos::ListingSink& sink,
                         const AheadWalkOptions& options) {
  WalkSpares ownSpares;
  WalkSpares& spares = options.Spares ? *options.Spares : ownSpares;
  AheadReader reader(set, start, sink, options, spares);
  ReadAhead ahead(reader, reader.StartDir(), options.Workers, options.Limits, &spares);
  std::string lastEntered;
  DirRead* d = nullptr;
  for (;;) {
    // A directory may take long and write nothing (the tree layout, a filter that drops all).
    dos::CheckInterrupts();
    TakeResult taken = TakeNextDir(ahead, d, dos::BreakRequested);
    if (taken == TakeResult::kInterrupted) continue;
    if (taken != TakeResult::kDir) break;
    auto& dir = static_cast<AheadDir&>(*d);
    if (reader.Take(dir) == PlaceTaken::kPassOver) {
      ReleaseDir(ahead);
      continue;
    }
    if (dir.Entered) lastEntered = dir.Listing.Path;
    sink.TakeListing(std::move(dir.Listing));
    ReleaseDir(ahead);
  }
  if (options.Stats) *options.Stats = StatsOf(ahead);
  return lastEntered;
}

}  // namespace

bool TuneAllocatorForWalks(int workers) {
  if (workers <= 0) return false;
  dos::TuneAllocatorForThreads(workers + 1);
  return true;
}

void TraverseTreeAhead(dos::Dos& dos, const Settings& set, ScanState& scan,
                       const std::string& startPath, dos::ListingSink& sink,
                       const AheadWalkOptions& options) {
  if (options.Workers <= 0) {
    TraverseTree(dos, set, scan, startPath, sink);
    return;
  }
  WalkStart start = ResolveWalkStart(dos, startPath);
  std::string lastEntered = WriteInOrder(set, start, sink, options);
  if (options.ReturnMemoryAfter) dos::ReturnFreeMemory();
  LeaveCurrentDir(dos, start, lastEntered);
}
