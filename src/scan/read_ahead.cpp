// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace {

constexpr int kMaxWorkers = 16;
// Entries a listing admits before it takes the lock to reserve them; a small directory's
// entries are reserved once, with the lock its listing takes when it ends anyway.
constexpr size_t kReserveBatch = 1024;
// Directories the consumer is done with that it releases in one trip through the lock.
constexpr size_t kReleaseBatch = 32;
constexpr std::chrono::milliseconds kPollInterval(10);
// Directories a worker takes at once at most.
constexpr size_t kClaimBatch = 8;
// Jobs released kept to be made again.
constexpr size_t kSpareJobsMax = 1024;

enum class JobState { kUnstarted, kGivenUp, kRunning, kReady, kConsumed };
enum class Step { kStat, kFormat };

// One directory of the walk. A job owns its sub-directories' jobs; it is freed once the
// consumer has taken it and every job below it has been freed.
struct ReadJob {
  std::unique_ptr<DirRead> Read;
  ReadJob* Parent = nullptr;
  size_t Index = 0;  // among the parent's sub-directories
  size_t Depth = 0;
  std::vector<std::unique_ptr<ReadJob>> Subdirs;
  size_t SubdirsLeft = 0;  // sub-directories not yet freed
  // Changed under the lock; the consumer also reads it without, to find its next directory
  // ready, so everything the job held by then is published with it.
  std::atomic<JobState> State{JobState::kUnstarted};
  size_t Charged = 0;  // entries reserved
  // The ranged step under way when it is cut into parts.
  Step RangedStep = Step::kStat;
  size_t Units = 0;
  size_t NextUnit = 0;  // first unit not yet handed out
  size_t PartsLeft = 0;
  bool NamingLeft = false;  // the stat step's naming part is not yet handed out
  // Its listing goes on and has offered the first parts of its stat step (OfferNames): they
  // end without ending the step.
  bool Offering = false;
};

// Walk (pre-)order of two jobs of one tree: the first differing ancestors decide, and an
// ancestor comes before everything below it.
bool Before(const ReadJob* a, const ReadJob* b) {
  if (a == b) return false;
  const ReadJob* x = a;
  const ReadJob* y = b;
  while (x->Depth > y->Depth) x = x->Parent;
  if (x == y) return false;  // b is above a
  while (y->Depth > x->Depth) y = y->Parent;
  if (x == y) return true;  // a is above b
  while (x->Parent != y->Parent) {
    x = x->Parent;
    y = y->Parent;
  }
  return x->Index < y->Index;
}

struct WalkOrder {
  bool operator()(const ReadJob* a, const ReadJob* b) const { return Before(a, b); }
};

using JobSet = std::pmr::set<ReadJob*, WalkOrder>;

// One piece of work: a job's listing, or one range of a ranged step.
struct Work {
  ReadJob* Job = nullptr;
  bool Part = false;
  size_t First = 0, Last = 0;
  bool Naming = false;  // the part that names the directory's entries
};

using Lock = std::unique_lock<std::mutex>;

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
  DirReader* Reader = nullptr;
  ReadAheadLimits Limits;
  std::mutex Mutex;
  std::condition_variable WorkChanged;  // workers wait on it
  std::condition_variable HeadChanged;  // the consumer waits on it
  std::condition_variable PartsEnded;   // a listing that takes back its offer waits on it
  std::unique_ptr<ReadJob> Root;
  ReadJob* Head = nullptr;  // the consumer's next directory as the workers know it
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
  std::vector<std::unique_ptr<ReadJob>> SpareJobs;  // released jobs to make new ones from
  // The nodes of the two sets, used again as jobs come and go (only ever under the mutex).
  std::pmr::unsynchronized_pool_resource SetNodes;
  JobSet Unstarted = JobSet(&SetNodes);  // jobs known and not started, given-up ones excepted
  JobSet Parted = JobSet(&SetNodes);     // jobs with parts not yet handed out
  size_t Charged = 0;                    // entries reserved by every job not yet released
  size_t Started = 0;                    // jobs started and not released
  std::atomic<bool> Stopping{false};     // written under the mutex, polled without it
  size_t IdleWorkers = 0;                // workers waiting on WorkChanged
  bool ConsumerWaiting = false;          // the consumer waits on HeadChanged
  std::exception_ptr Failure;
  ReadAheadStats Stats;
  std::vector<std::thread> Workers;  // the consumer's own to change and look at
  size_t WorkerShares = 1;           // workers to leave work for, fixed before the first starts
  // Worker threads were asked for (listings then offer their names, releases are batched and
  // the allocator is tuned for them), fixed before the first starts.
  bool Threaded = false;
};

namespace {

bool HasStarted(const ReadJob* job) {
  return job->State != JobState::kUnstarted && job->State != JobState::kGivenUp;
}

size_t EntriesAhead(const ReadAheadState& s) {
  return s.Charged - (s.Head ? s.Head->Charged : 0);
}

size_t DirsAhead(const ReadAheadState& s) {
  return s.Started - (s.Head && HasStarted(s.Head) ? 1 : 0);
}

bool RoomAhead(const ReadAheadState& s) {
  return EntriesAhead(s) < s.Limits.EntryCap && DirsAhead(s) < s.Limits.DirCap;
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

// The job after `job` in walk order once `job` has been read; null at the end of the walk.
ReadJob* NextInWalk(ReadJob* job) {
  if (!job->Subdirs.empty()) return job->Subdirs.front().get();
  for (ReadJob* n = job; n->Parent; n = n->Parent) {
    if (n->Index + 1 < n->Parent->Subdirs.size()) return n->Parent->Subdirs[n->Index + 1].get();
  }
  return nullptr;
}

// Takes out of the tree a consumed job with nothing left below it, then every ancestor that
// thereby becomes one, into `retired`, to be freed once the lock is let go. Iterative, so a
// deep chain of directories cannot exhaust the stack.
void Retire(ReadAheadState& s, ReadJob* job, std::vector<std::unique_ptr<ReadJob>>& retired) {
  while (job->State == JobState::kConsumed && job->SubdirsLeft == 0) {
    ReadJob* parent = job->Parent;
    if (!parent) {
      retired.push_back(std::move(s.Root));
      return;
    }
    retired.push_back(std::move(parent->Subdirs[job->Index]));
    --parent->SubdirsLeft;
    job = parent;
  }
}

// Frees a whole tree without recursion.
void FreeTree(std::unique_ptr<ReadJob> root) {
  std::vector<std::unique_ptr<ReadJob>> pending;
  if (root) pending.push_back(std::move(root));
  while (!pending.empty()) {
    std::unique_ptr<ReadJob> job = std::move(pending.back());
    pending.pop_back();
    for (auto& sub : job->Subdirs) {
      if (sub) pending.push_back(std::move(sub));
    }
  }
}

// Takes a job out of the set of unstarted ones. It is nearly always the first, or the second
// after the consumer's next directory, and then found without a search through the set.
void LeaveUnstarted(ReadAheadState& s, ReadJob* job) {
  JobSet::iterator at = s.Unstarted.begin();
  for (int tries = 0; tries < 2 && at != s.Unstarted.end(); ++tries, ++at) {
    if (*at == job) {
      s.Unstarted.erase(at);
      return;
    }
  }
  s.Unstarted.erase(job);
}

void ClaimJob(ReadAheadState& s, ReadJob* job, Work& w) {
  if (job->State == JobState::kUnstarted) LeaveUnstarted(s, job);
  job->State = JobState::kRunning;
  ++s.Started;
  w = Work{job, false, 0, 0};
}

bool PartsToHand(const ReadJob* job) {
  return job->NamingLeft || job->NextUnit < job->Units;
}

// The naming part goes first: it is the longest, and the stat parts fill in beside it.
void ClaimPart(ReadAheadState& s, ReadJob* job, Work& w) {
  if (job->NamingLeft) {
    job->NamingLeft = false;
    w = Work{job, true, 0, 0, true};
  } else {
    size_t last = std::min(job->NextUnit + s.Limits.PartSize, job->Units);
    w = Work{job, true, job->NextUnit, last};
    job->NextUnit = last;
  }
  if (!PartsToHand(job)) s.Parted.erase(job);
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
  if (head->State != JobState::kRunning || !PartsToHand(head)) return false;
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
  auto it = s.Unstarted.begin();
  if (it != s.Unstarted.end() && *it == s.Head) ++it;
  if (it != s.Unstarted.end() && RoomAhead(s)) fresh = *it;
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

// Room a release must leave before it wakes the workers that wait for room: waking one for
// every directory written would cost the writer a system call each time.
bool RoomForBatch(const ReadAheadState& s) {
  size_t dirs = std::min<size_t>(64, s.Limits.DirCap / 4 + 1);
  size_t entries = std::min<size_t>(4096, s.Limits.EntryCap / 4 + 1);
  return DirsAhead(s) + dirs <= s.Limits.DirCap && EntriesAhead(s) + entries <= s.Limits.EntryCap;
}

bool WorkLeft(const ReadAheadState& s) {
  if (!s.Parted.empty()) return true;
  size_t fresh = s.Unstarted.size() - (s.Head && s.Head->State == JobState::kUnstarted ? 1 : 0);
  return fresh > 0 && RoomAhead(s);
}

void RunRange(ReadAheadState& s, ReadJob* job, Step step, size_t first, size_t last) {
  if (step == Step::kStat) {
    s.Reader->StatNames(*job->Read, first, last);
  } else {
    s.Reader->FormatRows(*job->Read, first, last);
  }
}

void BeginRanged(ReadAheadState& s, ReadJob* job, Step step, size_t units, Lock& lock);

size_t PartsIn(const ReadAheadState& s, size_t units) {
  return (units + s.Limits.PartSize - 1) / s.Limits.PartSize;
}

// Parts for the stat step of names [job->Units, end) of a directory still being listed.
void OfferParts(ReadAheadState& s, ReadJob* job, size_t end) {
  size_t parts = PartsIn(s, end - job->Units);
  job->Offering = true;
  job->RangedStep = Step::kStat;
  job->Units = end;
  job->PartsLeft += parts;
  s.Parted.insert(job);
  WakeWorkers(s, parts);
  if (job == s.Head) WakeConsumer(s);
}

// Takes back the offered parts no thread has taken and waits for those under way.
void WithdrawParts(ReadAheadState& s, ReadJob* job, Lock& lock) {
  job->PartsLeft -= PartsIn(s, job->Units - job->NextUnit);
  job->Units = job->NextUnit;
  s.Parted.erase(job);
  while (job->PartsLeft > 0) s.PartsEnded.wait(lock);
}

void EndOffers(ReadAheadState& s, ReadControl& control, Lock& lock) {
  if (!control.PartsOut) return;
  WithdrawParts(s, control.Job, lock);
  control.Offered = control.Job->Units;
  control.PartsOut = false;
}

// A job listed afresh, or read in one go, starts its stat step from nothing.
void ForgetOffers(ReadJob* job) {
  job->Offering = false;
  job->Units = job->NextUnit = 0;
}

// The rest of the stat step of a directory that offered its first parts while it was listed:
// the names not offered, in parts, and its naming part.
void ContinueOffered(ReadAheadState& s, ReadJob* job, size_t units) {
  size_t more = PartsIn(s, units - job->Units);
  job->Offering = false;
  job->Units = units;
  job->PartsLeft += more + 1;
  job->NamingLeft = true;
  s.Parted.insert(job);
  WakeWorkers(s, more + 1);
  if (job == s.Head) WakeConsumer(s);
}

void MarkReady(ReadAheadState& s, ReadJob* job) {
  job->State = JobState::kReady;
  if (job == s.Head) WakeConsumer(s);
}

using ReadList = std::vector<std::unique_ptr<DirRead>>;

// A job made from a spare one when there is one: a walk makes one for every directory and
// releases it later, on another thread, which costs the allocator more than reusing it.
std::unique_ptr<ReadJob> NewJob(ReadAheadState& s) {
  if (s.SpareJobs.empty()) return std::make_unique<ReadJob>();
  std::unique_ptr<ReadJob> job = std::move(s.SpareJobs.back());
  s.SpareJobs.pop_back();
  return job;
}

// Leaves a retired job as a new one (its list of sub-directories keeps its room), or frees it
// when there are spares enough.
void KeepSpare(ReadAheadState& s, std::unique_ptr<ReadJob>& job) {
  if (s.SpareJobs.size() >= kSpareJobsMax) return;
  ReadJob& j = *job;
  j.Read.reset();
  j.Parent = nullptr;
  j.Index = j.Depth = 0;
  j.Subdirs.clear();
  j.SubdirsLeft = 0;
  j.State = JobState::kUnstarted;
  j.Charged = 0;
  j.RangedStep = Step::kStat;
  j.Units = j.NextUnit = j.PartsLeft = 0;
  j.NamingLeft = j.Offering = false;
  s.SpareJobs.push_back(std::move(job));
}

// Adds jobs for sub-directories after those the job has. Siblings follow each other in walk
// order with nothing between them, so each goes into the set just after the one before, at no
// search. Only the consumer looks at a job's sub-directories without the lock, and only once
// the job is ready, when they are all there.
void AttachSubdirs(ReadAheadState& s, ReadJob* job, ReadList& reads) {
  job->Subdirs.reserve(job->Subdirs.size() + reads.size());
  JobSet::iterator at = s.Unstarted.end();
  for (auto& read : reads) {
    std::unique_ptr<ReadJob> sub = NewJob(s);
    sub->Read = std::move(read);
    sub->Parent = job;
    sub->Index = job->Subdirs.size();
    sub->Depth = job->Depth + 1;
    ReadJob* added = sub.get();
    job->Subdirs.push_back(std::move(sub));
    at = at == s.Unstarted.end() ? s.Unstarted.insert(added).first
                                 : s.Unstarted.insert(std::next(at), added);
  }
  job->SubdirsLeft += reads.size();
  WakeWorkers(s, reads.size());
  reads.clear();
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

void EndRanged(ReadAheadState& s, ReadJob* job, Step step, Lock& lock) {
  if (s.Stopping) return;
  if (step == Step::kStat) {
    Settle(s, job, lock);
  } else {
    MarkReady(s, job);
  }
}

// A step over `units` names or rows: run at once when small, else cut into parts that any
// thread may take; whoever ends the last part goes on with the job.
void BeginRanged(ReadAheadState& s, ReadJob* job, Step step, size_t units, Lock& lock) {
  if (job->Offering) {
    ContinueOffered(s, job, units);
    return;
  }
  if (units <= s.Limits.PartSize) {
    lock.unlock();
    RunRange(s, job, step, 0, units);
    lock.lock();
    EndRanged(s, job, step, lock);
    return;
  }
  job->RangedStep = step;
  job->Units = units;
  job->NextUnit = 0;
  job->PartsLeft = PartsIn(s, units);
  job->NamingLeft = step == Step::kStat;
  if (job->NamingLeft) ++job->PartsLeft;
  s.Parted.insert(job);
  WakeWorkers(s, job->PartsLeft);
  if (job == s.Head) WakeConsumer(s);
}

// Reserves what the listing of control.Job admitted so far, under the lock: always for the
// consumer's next directory, else only while the window keeps within its cap.
bool ReserveUnreserved(ReadAheadState& s, ReadControl& control) {
  size_t count = control.Unreserved;
  control.Unreserved = 0;
  if (s.Stopping) return false;
  bool head = control.Job == s.Head;
  if (!head && EntriesAhead(s) + count > s.Limits.EntryCap) return false;
  control.Job->Charged += count;
  s.Charged += count;
  s.Stats.PeakEntriesAhead = std::max(s.Stats.PeakEntriesAhead, EntriesAhead(s));
  return true;
}

void GiveUp(ReadAheadState& s, ReadJob* job) {
  ForgetOffers(job);
  job->State = JobState::kGivenUp;
  s.Charged -= job->Charged;
  job->Charged = 0;
  --s.Started;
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
    ForgetOffers(l.Job);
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
  size_t share = s.Unstarted.size() / s.WorkerShares;
  Work w;
  for (auto it = s.Unstarted.begin(); it != s.Unstarted.end() && n < kClaimBatch && n <= share;) {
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
  Step step = job->RangedStep;
  lock.unlock();
  try {
    if (w.Naming) {
      s.Reader->NameEntries(*job->Read);
    } else {
      RunRange(s, job, step, w.First, w.Last);
    }
  } catch (...) {
    lock.lock();
    --job->PartsLeft;
    s.PartsEnded.notify_all();
    throw;
  }
  lock.lock();
  if (--job->PartsLeft > 0) return;
  if (job->Offering) {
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
  dos::TuneAllocatorForThreads(workers + 1);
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
  garbage.Retired.reserve(s.Pending.size());
  for (ReadJob* done : s.Pending) {
    s.Charged -= done->Charged;
    done->Charged = 0;
    --s.Started;
    done->State = JobState::kConsumed;
    garbage.Reads.push_back(std::move(done->Read));
    Retire(s, done, garbage.Retired);
  }
  for (auto& job : garbage.Retired) KeepSpare(s, job);
  garbage.Retired.erase(std::remove(garbage.Retired.begin(), garbage.Retired.end(), nullptr),
                        garbage.Retired.end());
  s.Pending.clear();
  s.Head = s.Cursor;
  // Only while some worker is busy and so comes back for it, and never much of it.
  bool busy = s.IdleWorkers < s.Workers.size();
  if (busy && s.TrashReads.size() < kReleaseBatch * 8) {
    for (auto& read : garbage.Reads) s.TrashReads.push_back(std::move(read));
    for (auto& job : garbage.Retired) s.TrashJobs.push_back(std::move(job));
    garbage.Reads.clear();
    garbage.Retired.clear();
  }
  if (s.IdleWorkers > 0 && RoomForBatch(s) && WorkLeft(s)) s.WorkChanged.notify_all();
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
    OfferParts(s, control.Job, end);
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

bool ReadsConsumersNext(ReadControl& control) {
  ReadAheadState& s = *control.State;
  Lock lock(s.Mutex);
  return control.Job == s.Head;
}

ReadAhead::ReadAhead(DirReader& reader, std::unique_ptr<DirRead> start, int workers,
                     const ReadAheadLimits& limits)
    : State(std::make_unique<ReadAheadState>()) {
  ReadAheadState& s = *State;
  s.Reader = &reader;
  s.Limits = limits;
  s.Limits.PartSize = std::max<size_t>(s.Limits.PartSize, 1);
  s.Root = std::make_unique<ReadJob>();
  s.Root->Read = std::move(start);
  s.Head = s.Cursor = s.Root.get();
  s.Unstarted.insert(s.Head);
  StartWorkers(s, std::clamp(workers, 0, kMaxWorkers));
  if (s.Threaded) s.ReleaseBatch = kReleaseBatch;
}

ReadAhead::~ReadAhead() {
  StopReadAhead(*this);
  FreeTree(std::move(State->Root));
  if (State->Threaded) dos::ReturnFreeMemory();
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
  Lock lock(s.Mutex);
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
  return ahead.State->Charged;
}

ReadAheadStats StatsOf(ReadAhead& ahead) {
  std::lock_guard<std::mutex> guard(ahead.State->Mutex);
  return ahead.State->Stats;
}

int ReadAheadWorkers(int cpus) {
  if (cpus <= 1) return 0;
  return std::min(cpus, kMaxWorkers);
}
