// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler: one lock over the walk tree (walk_tree.h), the window (read_window.h) and the
// parts of large directories (dir_parts.h); the claim rules that say which work a thread takes
// next; and the loops of the worker threads and of the consumer.
#include "scan/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory_resource>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "base/host_threads.h"
#include "scan/dir_parts.h"
#include "scan/read_window.h"
#include "scan/walk_spares.h"
#include "scan/walk_tree.h"

namespace {

constexpr int kMaxWorkers = 16;
// Entries a listing admits before it takes the lock to reserve them; a small directory's
// entries are reserved once, with the lock its listing takes when it ends anyway.
constexpr size_t kReserveBatch = 1024;
// Directories the consumer is done with that it releases in one trip through the lock, and the
// batches it holds back at most while a worker has the lock.
constexpr size_t kReleaseBatch = 32;
constexpr size_t kReleaseBatchesHeld = 4;
constexpr std::chrono::milliseconds kPollInterval(10);
// Directories a worker takes at once at most.
constexpr size_t kClaimBatch = 8;

// One piece of work: a job's listing, or one range of a ranged step.
struct Work {
  ReadJob* Job = nullptr;
  bool Part = false;
  PartRange Range;
};

using Lock = std::unique_lock<std::mutex>;
using ReadList = std::vector<std::unique_ptr<DirRead>>;

}  // namespace

struct ReadControl {
  ReadAheadState* State;
  ReadJob* Job;
  size_t Unreserved = 0;  // entries admitted but not yet reserved under the lock
  size_t Offered = 0;     // names offered so far (OfferNames)
  bool PartsOut = false;  // parts offered may still be waiting or under way
  // Sub-directories are handed on while the directory settles: not while a small one is read
  // in one go, whose room is not yet reserved and which may yet be given up.
  bool HandsOn = false;
};

struct ReadAheadState {
  ReadAheadState(DirReader& reader, std::unique_ptr<DirRead> start, const ReadAheadLimits& limits,
                 WalkSpares* spares)
      : Reader(&reader),
        Limits(limits),
        Tree(std::move(start), spares ? *spares : OwnSpares),
        Window(limits) {}

  DirReader* Reader;
  ReadAheadLimits Limits;
  WalkSpares OwnSpares;  // when the walk is handed none
  std::mutex Mutex;
  std::condition_variable WorkChanged;  // workers wait on it
  std::condition_variable HeadChanged;  // the consumer waits on it
  std::condition_variable PartsEnded;   // a listing that takes back its offer waits on it
  WalkTree Tree;
  ReadWindow Window;
  // Jobs with parts not yet handed out, in walk order, with nodes used again as they come and
  // go (only ever under the mutex).
  std::pmr::unsynchronized_pool_resource PartedNodes;
  JobSet Parted{&PartedNodes};
  ReadJob* Head = nullptr;  // the consumer's next directory as the workers know it
  // Head published for ReadsConsumersNext, which every directory of an image asks without the
  // lock; stored after everything the consumer did with the directories before it.
  std::atomic<const ReadJob*> PublishedHead{nullptr};
  // The consumer's own: its next directory, and those it is done with whose release waits
  // for the next trip through the lock (releasing each at once would take the lock, under
  // the workers' feet, for every directory written).
  ReadJob* Cursor = nullptr;
  std::vector<ReadJob*> Pending;
  size_t ReleaseBatch = 1;
  // What releases freed, left for a worker to free: the workers allocated most of it, and
  // the consumer freeing it would queue on the allocator's lock behind them.
  std::vector<std::unique_ptr<DirRead>> TrashReads;
  std::vector<std::unique_ptr<ReadJob>> TrashJobs;
  std::atomic<bool> Stopping{false};  // written under the mutex, polled without it
  size_t IdleWorkers = 0;             // workers waiting on WorkChanged
  bool ConsumerWaiting = false;       // the consumer waits on HeadChanged
  std::exception_ptr Failure;
  ReadAheadStats Stats;
  std::vector<std::thread> Workers;  // the consumer's own to change and look at
  size_t WorkerShares = 1;           // workers to leave work for, fixed before the first starts
  // Worker threads were asked for (listings then offer their names and releases are
  // batched), fixed before the first starts.
  bool Threaded = false;
};

namespace {

bool RoomAhead(const ReadAheadState& s) {
  return s.Window.Room(s.Head);
}

// Wakes as many idle workers as there are new pieces of work, and no more: waking them all
// for every directory would cost each a trip through the scheduler for nothing.
void WakeWorkers(ReadAheadState& s, size_t pieces) {
  if (s.IdleWorkers == 0 || pieces == 0) return;
  if (pieces >= s.IdleWorkers) {
    s.WorkChanged.notify_all();
    return;
  }
  for (size_t i = 0; i < pieces; ++i) s.WorkChanged.notify_one();
}

void WakeConsumer(ReadAheadState& s) {
  if (s.ConsumerWaiting) s.HeadChanged.notify_all();
}

// New parts of `job` are there to take.
void PartsAdded(ReadAheadState& s, ReadJob* job, size_t parts) {
  s.Parted.insert(job);
  WakeWorkers(s, parts);
  if (job == s.Head) WakeConsumer(s);
}

void ClaimJob(ReadAheadState& s, ReadJob* job, Work& w) {
  s.Tree.Start(job);
  s.Window.Start();
  w = Work{job, false, PartRange{}};
}

// A naming round's parts are its pieces, one by one.
size_t PartSizeOf(const ReadAheadState& s, Step step) {
  return step == Step::kName ? 1 : s.Limits.PartSize;
}

void ClaimPart(ReadAheadState& s, ReadJob* job, Work& w) {
  w = Work{job, true, ClaimPart(job->Parts, PartSizeOf(s, job->Parts.RangedStep))};
  if (!PartsToHand(job->Parts)) s.Parted.erase(job);
  ++s.Stats.PartsRun;
}

// The consumer works only on what it waits for: the next directory, or its parts.
bool ClaimForConsumer(ReadAheadState& s, Work& w) {
  ReadJob* head = s.Head;
  if (!HasStarted(head)) {
    ClaimJob(s, head, w);
    ++s.Stats.DirsReadByConsumer;
    return true;
  }
  if (head->State != JobState::kRunning || !PartsToHand(head->Parts)) return false;
  ClaimPart(s, head, w);
  return true;
}

// A worker takes the nearest work in walk order: a part of a directory cut up, or a directory
// not started while the window has room, but not the consumer's next directory unless
// nothing else is left.
bool ClaimForWorker(ReadAheadState& s, Work& w) {
  if (s.Stopping || !s.Head) return false;
  ReadJob* part = s.Parted.empty() ? nullptr : *s.Parted.begin();
  ReadJob* fresh = nullptr;
  const JobSet& unstarted = s.Tree.Unstarted();
  auto it = unstarted.begin();
  if (it != unstarted.end() && *it == s.Head) ++it;
  if (it != unstarted.end() && RoomAhead(s)) fresh = *it;
  if (!part && !fresh && !HasStarted(s.Head)) fresh = s.Head;
  if (part && (!fresh || Before(part, fresh))) {
    ClaimPart(s, part, w);
  } else if (fresh) {
    ClaimJob(s, fresh, w);
  } else {
    return false;
  }
  return true;
}

bool WorkLeft(const ReadAheadState& s) {
  if (!s.Parted.empty()) return true;
  const JobSet& unstarted = s.Tree.Unstarted();
  size_t fresh = unstarted.size() - (s.Head && s.Head->State == JobState::kUnstarted ? 1 : 0);
  return fresh > 0 && RoomAhead(s);
}

void RunRange(ReadAheadState& s, ReadJob* job, Step step, size_t first, size_t last) {
  if (step == Step::kStat) {
    s.Reader->StatNames(*job->Read, first, last);
  } else if (step == Step::kName) {
    for (size_t piece = first; piece < last; ++piece) {
      s.Reader->NamePiece(*job->Read, job->Parts.Round, piece);
    }
  } else {
    s.Reader->FormatRows(*job->Read, first, last);
  }
}

void BeginRanged(ReadAheadState& s, ReadJob* job, Step step, size_t units, Lock& lock);

// Takes back the offered parts no thread has taken and waits for those under way.
void EndOffers(ReadAheadState& s, ReadControl& control, Lock& lock) {
  if (!control.PartsOut) return;
  ReadJob* job = control.Job;
  WithdrawParts(job->Parts, s.Limits.PartSize);
  s.Parted.erase(job);
  while (job->Parts.PartsLeft > 0) s.PartsEnded.wait(lock);
  control.Offered = job->Parts.Units;
  control.PartsOut = false;
}

void MarkReady(ReadAheadState& s, ReadJob* job) {
  job->State = JobState::kReady;
  if (job == s.Head) WakeConsumer(s);
}

// Only the consumer looks at a job's sub-directories without the lock, and only once the job
// is ready, when they are all there.
void AttachSubdirs(ReadAheadState& s, ReadJob* job, ReadList& reads) {
  size_t added = reads.size();
  s.Tree.Attach(job, reads);
  WakeWorkers(s, added);
}

void Settle(ReadAheadState& s, ReadJob* job, Lock& lock) {
  ReadList subdirs;
  ReadControl control{&s, job};
  control.HandsOn = true;
  lock.unlock();
  size_t rows = s.Reader->SettleDir(*job->Read, control, subdirs);
  lock.lock();
  if (s.Stopping) return;
  AttachSubdirs(s, job, subdirs);
  BeginRanged(s, job, Step::kFormat, rows, lock);
}

// Naming round `round` of a directory named in rounds, or its settling when the naming is
// over.
void BeginNamingRound(ReadAheadState& s, ReadJob* job, size_t round, Lock& lock) {
  lock.unlock();
  size_t pieces = s.Reader->NamingRound(*job->Read, round);
  lock.lock();
  if (s.Stopping) return;
  if (pieces == 0) {
    Settle(s, job, lock);
    return;
  }
  job->Parts.Round = round;
  BeginRanged(s, job, Step::kName, pieces, lock);
}

void EndRanged(ReadAheadState& s, ReadJob* job, Step step, Lock& lock) {
  if (s.Stopping) return;
  if (step == Step::kStat && job->Parts.InRounds) {
    BeginNamingRound(s, job, 0, lock);
  } else if (step == Step::kStat) {
    Settle(s, job, lock);
  } else if (step == Step::kName) {
    BeginNamingRound(s, job, job->Parts.Round + 1, lock);
  } else {
    MarkReady(s, job);
  }
}

// A step over `units` names or rows: run at once when small, else cut into parts that any
// thread may take; whoever ends the last part goes on with the job.
void BeginRanged(ReadAheadState& s, ReadJob* job, Step step, size_t units, Lock& lock) {
  if (step == Step::kStat) job->Parts.InRounds = s.Reader->NamesInRounds(*job->Read);
  if (job->Parts.Offering) {
    PartsAdded(s, job, ContinueOffered(job->Parts, units, s.Limits.PartSize));
    return;
  }
  size_t partSize = PartSizeOf(s, step);
  if (units <= partSize) {
    lock.unlock();
    RunRange(s, job, step, 0, units);
    lock.lock();
    EndRanged(s, job, step, lock);
    return;
  }
  PartsAdded(s, job, BeginParts(job->Parts, step, units, partSize));
}

// Reserves what the listing of control.Job admitted so far, under the lock: always for the
// consumer's next directory, else only while the window keeps within its cap.
bool ReserveUnreserved(ReadAheadState& s, ReadControl& control) {
  size_t count = control.Unreserved;
  control.Unreserved = 0;
  if (s.Stopping) return false;
  return s.Window.Reserve(control.Job, count, s.Head);
}

void GiveUp(ReadAheadState& s, ReadJob* job) {
  ForgetOffers(job->Parts);
  s.Tree.GiveUp(job);
  s.Window.Release(job);
  ++s.Stats.DirsGivenUp;
  WakeWorkers(s, 1);
  WakeConsumer(s);
}

// What the steps after the listing of a small directory left, run without the lock.
struct SmallRead {
  ReadList Subdirs;
  size_t Rows = 0;
  bool Formatted = false;  // its rows too were few enough to format in one go
};

void ReadToEnd(ReadAheadState& s, ReadJob* job, size_t names, ReadControl& control,
               SmallRead& read) {
  s.Reader->StatNames(*job->Read, 0, names);
  read.Rows = s.Reader->SettleDir(*job->Read, control, read.Subdirs);
  read.Formatted = read.Rows <= s.Limits.PartSize;
  if (read.Formatted) s.Reader->FormatRows(*job->Read, 0, read.Rows);
}

void FinishSmall(ReadAheadState& s, ReadJob* job, SmallRead& read, Lock& lock) {
  AttachSubdirs(s, job, read.Subdirs);
  if (read.Formatted) {
    MarkReady(s, job);
  } else {
    BeginRanged(s, job, Step::kFormat, read.Rows, lock);
  }
}

// A directory's listing as read without the lock, for the lock's next holder to hand on.
struct Listed {
  ReadJob* Job = nullptr;
  ReadControl Control{nullptr, nullptr};
  bool Ok = false;     // it was listed, not given up
  bool Whole = false;  // small enough to be read to the end in one go
  size_t Names = 0;
  SmallRead Small;
};

// A directory too small to cut up is read to the end in one go, and the lock taken once
// more only to reserve its room and hand on its sub-directories; a large one goes on in parts.
void ReadListed(ReadAheadState& s, ReadJob* job, Listed& l) {
  l.Job = job;
  l.Control = ReadControl{&s, job};
  l.Ok = s.Reader->ListNames(*job->Read, l.Control, l.Names);
  l.Whole = l.Ok && l.Names <= s.Limits.PartSize && !s.Stopping;
  if (l.Whole) ReadToEnd(s, job, l.Names, l.Control, l.Small);
}

void FinishListed(ReadAheadState& s, Listed& l, Lock& lock) {
  if (l.Ok && !ReserveUnreserved(s, l.Control)) {
    EndOffers(s, l.Control, lock);
    lock.unlock();
    l.Small = SmallRead{};
    s.Reader->DropNames(*l.Job->Read);
    lock.lock();
    l.Ok = false;
  }
  if (!l.Ok) {
    GiveUp(s, l.Job);
    return;
  }
  if (s.Stopping) return;
  if (l.Whole) {
    ForgetOffers(l.Job->Parts);
    FinishSmall(s, l.Job, l.Small, lock);
  } else {
    BeginRanged(s, l.Job, Step::kStat, l.Names, lock);
  }
}

void ListJob(ReadAheadState& s, ReadJob* job, Lock& lock) {
  Listed listed;
  lock.unlock();
  ReadListed(s, job, listed);
  lock.lock();
  FinishListed(s, listed, lock);
}

// A worker that takes a directory takes the next few in walk order with it while there are
// enough for every worker: it reads them one after another and hands them all on in one trip
// through the lock, instead of a trip (and often a wake-up) for each small directory.
size_t ClaimBatch(ReadAheadState& s, ReadJob* first, ReadJob* (&batch)[kClaimBatch]) {
  batch[0] = first;
  size_t n = 1;
  const JobSet& unstarted = s.Tree.Unstarted();
  size_t share = unstarted.size() / s.WorkerShares;
  Work w;
  for (auto it = unstarted.begin(); it != unstarted.end() && n < kClaimBatch && n <= share;) {
    ReadJob* job = *it++;
    if (job == s.Head || !RoomAhead(s)) break;
    ClaimJob(s, job, w);
    batch[n++] = job;
  }
  return n;
}

void ListJobs(ReadAheadState& s, ReadJob* first, Lock& lock) {
  ReadJob* batch[kClaimBatch];
  size_t n = ClaimBatch(s, first, batch);
  Listed listed[kClaimBatch];
  lock.unlock();
  size_t read = 0;
  while (read < n && (read == 0 || !s.Stopping)) {
    ReadListed(s, batch[read], listed[read]);
    ++read;
  }
  lock.lock();
  for (size_t i = 0; i < read; ++i) FinishListed(s, listed[i], lock);
}

// A part that ends is counted off even when it fails, so that a listing waiting for its
// offered parts never waits for one that will not end.
void RunPart(ReadAheadState& s, const Work& w, Lock& lock) {
  ReadJob* job = w.Job;
  Step step = job->Parts.RangedStep;
  lock.unlock();
  try {
    if (w.Range.Naming) {
      s.Reader->NameEntries(*job->Read);
    } else {
      RunRange(s, job, step, w.Range.First, w.Range.Last);
    }
  } catch (...) {
    lock.lock();
    EndPart(job->Parts);
    s.PartsEnded.notify_all();
    throw;
  }
  lock.lock();
  if (!EndPart(job->Parts)) return;
  if (job->Parts.Offering) {
    s.PartsEnded.notify_all();
  } else {
    EndRanged(s, job, step, lock);
  }
}

void RunWork(ReadAheadState& s, const Work& w, Lock& lock) {
  if (w.Part) {
    RunPart(s, w, lock);
  } else {
    ListJob(s, w.Job, lock);
  }
}

void Fail(ReadAheadState& s, Lock& lock) {
  if (!lock.owns_lock()) lock.lock();
  if (!s.Failure) s.Failure = std::current_exception();
  s.Stopping = true;
  s.WorkChanged.notify_all();
  s.HeadChanged.notify_all();
}

// Frees what the consumer left to free, outside the lock.
void EmptyTrash(ReadAheadState& s, Lock& lock) {
  std::vector<std::unique_ptr<DirRead>> reads;
  std::vector<std::unique_ptr<ReadJob>> jobs;
  reads.swap(s.TrashReads);
  jobs.swap(s.TrashJobs);
  lock.unlock();
  for (auto& read : reads) s.Reader->Recycle(std::move(read));
  jobs.clear();
  lock.lock();
}

void WorkerLoop(ReadAheadState& s) {
  Lock lock(s.Mutex);
  try {
    // The lock is let go and taken again in every step, so a stop is looked for after each.
    while (!s.Stopping) {
      if (!s.TrashReads.empty() || !s.TrashJobs.empty()) {
        EmptyTrash(s, lock);
        continue;
      }
      Work w;
      if (ClaimForWorker(s, w)) {
        // What a single wake-up made claimable may be more than one worker's share.
        if (WorkLeft(s)) WakeWorkers(s, 1);
        if (w.Part) {
          RunPart(s, w, lock);
        } else {
          ListJobs(s, w.Job, lock);
        }
      } else {
        ++s.IdleWorkers;
        ++s.Stats.WorkerWaits;
        s.WorkChanged.wait(lock);
        --s.IdleWorkers;
      }
    }
  } catch (...) {
    Fail(s, lock);
  }
}

void StartWorkers(ReadAheadState& s, int workers) {
  if (workers == 0) return;
  s.WorkerShares = static_cast<size_t>(workers);
  s.Threaded = true;
  dos::SignalsBlocked blocked;
  for (int i = 0; i < workers; ++i) {
    try {
      s.Workers.emplace_back(WorkerLoop, std::ref(s));
    } catch (const std::system_error&) {
      break;  // the threads that did start are enough; with none the consumer reads alone
    }
  }
}

void WaitForHead(ReadAheadState& s, Lock& lock, bool (*interrupted)()) {
  s.ConsumerWaiting = true;
  ++s.Stats.ConsumerWaits;
  if (interrupted) {
    s.HeadChanged.wait_for(lock, kPollInterval);
  } else {
    s.HeadChanged.wait(lock);
  }
  s.ConsumerWaiting = false;
}

// What a release frees: the directory's read, handed back to the reader, and the jobs done
// with, once the lock is let go (a Garbage is declared before the lock, so it goes after it).
struct Garbage {
  explicit Garbage(DirReader& reader) : Reader(reader) {}
  ~Garbage() {
    for (auto& read : Reads) Reader.Recycle(std::move(read));
  }
  Garbage(const Garbage&) = delete;
  Garbage& operator=(const Garbage&) = delete;
  DirReader& Reader;
  std::vector<std::unique_ptr<DirRead>> Reads;
  std::vector<std::unique_ptr<ReadJob>> Retired;
};

// Releases the directories the consumer is done with: their entries leave the window, the
// jobs done with go, and the workers learn the consumer's next directory.
void ApplyReleases(ReadAheadState& s, Garbage& garbage) {
  if (s.Pending.empty()) return;
  garbage.Reads.reserve(s.Pending.size());
  for (ReadJob* done : s.Pending) {
    s.Window.Release(done);
    garbage.Reads.push_back(s.Tree.Consume(done, garbage.Retired));
  }
  s.Pending.clear();
  s.Head = s.Cursor;
  s.PublishedHead.store(s.Head, std::memory_order_release);
  // Only while some worker is busy and so comes back for it, and never much of it.
  bool busy = s.IdleWorkers < s.Workers.size();
  if (busy && s.TrashReads.size() < kReleaseBatch * 8) {
    for (auto& read : garbage.Reads) s.TrashReads.push_back(std::move(read));
    for (auto& job : garbage.Retired) s.TrashJobs.push_back(std::move(job));
    garbage.Reads.clear();
    garbage.Retired.clear();
  }
  if (s.IdleWorkers > 0 && s.Window.RoomForBatch(s.Head) && WorkLeft(s)) {
    s.WorkChanged.notify_all();
  }
}

TakeResult TakeLocked(ReadAheadState& s, Lock& lock, DirRead*& dir, bool (*interrupted)()) {
  for (;;) {
    if (s.Failure) {
      std::exception_ptr failure = s.Failure;
      lock.unlock();
      std::rethrow_exception(failure);
    }
    if (s.Stopping) return TakeResult::kStopped;
    if (!s.Head) return TakeResult::kEnd;
    if (s.Head->State == JobState::kReady) {
      dir = s.Head->Read.get();
      return TakeResult::kDir;
    }
    Work w;
    if (ClaimForConsumer(s, w)) {
      RunWork(s, w, lock);
      continue;
    }
    if (interrupted && interrupted()) return TakeResult::kInterrupted;
    // Its next directory is in a worker's hands: rather than sleep until it is (a wake-up
    // each time, and the two then in lockstep), the consumer reads further on meanwhile.
    if (ClaimForWorker(s, w)) {
      RunWork(s, w, lock);
      continue;
    }
    WaitForHead(s, lock, interrupted);
  }
}

}  // namespace

bool ReserveEntries(ReadControl& control, size_t count) {
  ReadAheadState& s = *control.State;
  control.Unreserved += count;
  if (!s.Stopping && control.Unreserved < kReserveBatch) return true;
  Lock lock(s.Mutex);
  if (ReserveUnreserved(s, control)) return true;
  EndOffers(s, control, lock);
  return false;
}

void HandOnSubdirs(ReadControl& control, std::vector<std::unique_ptr<DirRead>>& subdirs) {
  ReadAheadState& s = *control.State;
  if (!control.HandsOn) return;
  Lock lock(s.Mutex);
  if (!s.Stopping) AttachSubdirs(s, control.Job, subdirs);
}

void OfferNames(ReadControl& control, size_t stable) {
  ReadAheadState& s = *control.State;
  if (!s.Threaded) return;
  size_t part = s.Limits.PartSize;
  // Only a directory too large for one part is offered, so one read in one go never was.
  size_t end = stable > part ? stable / part * part : 0;
  if (end > control.Offered) {
    Lock lock(s.Mutex);
    if (s.Stopping) return;
    ReadJob* job = control.Job;
    PartsAdded(s, job, OfferParts(job->Parts, end, part));
    control.Offered = end;
    control.PartsOut = true;
  } else if (stable < control.Offered && control.PartsOut) {
    Lock lock(s.Mutex);
    EndOffers(s, control, lock);
  }
}

bool StopRequested(const ReadControl& control) {
  return control.State->Stopping;
}

// Once the head, a job stays so until the consumer has taken it, which it cannot while the job
// is read: a head seen a moment late only makes a false answer, never a wrong true one.
bool ReadsConsumersNext(ReadControl& control) {
  return control.Job == control.State->PublishedHead.load(std::memory_order_acquire);
}

namespace {

ReadAheadLimits Sane(ReadAheadLimits limits) {
  limits.PartSize = std::max<size_t>(limits.PartSize, 1);
  return limits;
}

}  // namespace

ReadAhead::ReadAhead(DirReader& reader, std::unique_ptr<DirRead> start, int workers,
                     const ReadAheadLimits& limits, WalkSpares* spares)
    : State(std::make_unique<ReadAheadState>(reader, std::move(start), Sane(limits), spares)) {
  ReadAheadState& s = *State;
  s.Head = s.Cursor = s.Tree.Root();
  s.PublishedHead.store(s.Head, std::memory_order_release);
  StartWorkers(s, std::clamp(workers, 0, kMaxWorkers));
  if (s.Threaded) s.ReleaseBatch = kReleaseBatch;
}

ReadAhead::~ReadAhead() {
  StopReadAhead(*this);
  State->Tree.Clear();
}

TakeResult TakeNextDir(ReadAhead& ahead, DirRead*& dir, bool (*interrupted)()) {
  ReadAheadState& s = *ahead.State;
  if (!s.Stopping && s.Cursor && s.Cursor->State == JobState::kReady) {
    dir = s.Cursor->Read.get();
    return TakeResult::kDir;
  }
  Garbage garbage(*s.Reader);
  Lock lock(s.Mutex);
  ApplyReleases(s, garbage);
  TakeResult result = TakeLocked(s, lock, dir, interrupted);
  lock.unlock();
  return result;
}

void ReleaseDir(ReadAhead& ahead) {
  ReadAheadState& s = *ahead.State;
  ReadJob* done = s.Cursor;
  if (!done || done->State != JobState::kReady) return;
  s.Pending.push_back(done);
  s.Cursor = NextInWalk(done);
  if (s.Pending.size() < s.ReleaseBatch) return;
  Garbage garbage(*s.Reader);
  // A worker holding the lock would keep the writer waiting: the releases wait for a later
  // trip instead, up to a few batches.
  Lock lock(s.Mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    if (s.Pending.size() < s.ReleaseBatch * kReleaseBatchesHeld) return;
    lock.lock();
  }
  ApplyReleases(s, garbage);
  lock.unlock();
}

void StopReadAhead(ReadAhead& ahead) {
  ReadAheadState& s = *ahead.State;
  {
    Lock lock(s.Mutex);
    s.Stopping = true;
    s.WorkChanged.notify_all();
    s.HeadChanged.notify_all();
  }
  for (std::thread& t : s.Workers) {
    if (t.joinable()) t.join();
  }
  s.Workers.clear();
}

bool RunWorkerStep(ReadAhead& ahead) {
  ReadAheadState& s = *ahead.State;
  Lock lock(s.Mutex);
  Work w;
  if (!ClaimForWorker(s, w)) return false;
  RunWork(s, w, lock);
  return true;
}

size_t EntriesHeld(ReadAhead& ahead) {
  std::lock_guard<std::mutex> guard(ahead.State->Mutex);
  return ahead.State->Window.Held();
}

ReadAheadStats StatsOf(ReadAhead& ahead) {
  std::lock_guard<std::mutex> guard(ahead.State->Mutex);
  ReadAheadStats stats = ahead.State->Stats;
  stats.PeakEntriesAhead = ahead.State->Window.PeakAhead();
  return stats;
}

int ReadAheadWorkers(int cpus) {
  if (cpus <= 1) return 0;
  return std::min(cpus, kMaxWorkers);
}
