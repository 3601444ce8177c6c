// SPDX-License-Identifier: GPL-3.0-or-later
// Parallel read-ahead of the directory walk: worker threads read the directories that come
// next in the walk's order while one consumer (the writer) takes them strictly in that order.
//
// The order is depth-first pre-order: a directory, then the whole subtree of each of its
// sub-directories in listing order. What follows a directory is known only once it has been
// read, so the engine keeps the walk as a tree that grows as directories are read. The window
// is the stretch of that order ahead of the consumer: a free worker takes the nearest work in
// it, leaving the directory the consumer waits for to the consumer itself unless nothing else
// is left (a worker reading exactly what the writer waits for keeps the two in lockstep, no
// faster than one thread). A large directory is read in parts, so that several threads stat
// and format it at once. The entries the window holds beyond the consumer's own directory are
// capped, so memory stays within a fixed bound above the single-threaded walk.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// What the reader keeps of one directory from its first step until the consumer lets it go;
// the reader's own record derives from it.
struct DirRead {
  virtual ~DirRead() = default;
};

// Handed to the reader's steps that may hold many entries or take long.
struct ReadControl;

// Asks for room for `count` more entries of the directory being listed (the room of a small
// directory is taken when its listing ends). False when its read must be given up now: a stop
// was asked for, or the window is full and the directory is not the one the consumer takes
// next. It is read again from the start when the consumer reaches it.
bool ReserveEntries(ReadControl& control, size_t count);

// Offers names [0, stable) of the directory being listed for StatNames while its listing goes
// on, in whole parts (and only where worker threads may take them): the listing leaves them
// where they are and untouched until it calls again. A smaller `stable` than before takes
// back what no thread has started and waits for the parts under way to end, so that the
// listing may then move or free its names; so does a refusing ReserveEntries. The parts
// offered count as the first of the directory's stat step.
void OfferNames(ReadControl& control, size_t stable);

// Hands on the sub-directories SettleDir has appended to `subdirs` so far (and empties it), so
// that they may be read while it goes on; those it appends afterwards follow them.
void HandOnSubdirs(ReadControl& control, std::vector<std::unique_ptr<DirRead>>& subdirs);

// True once the read-ahead is stopping; a long step polls it and returns early.
bool StopRequested(const ReadControl& control);

// True when the directory being read is the one the consumer takes next: it has taken every
// directory before it in walk order. It stays so until the consumer has taken it.
bool ReadsConsumersNext(ReadControl& control);

// The work of reading one directory, in four steps run one after the other. Steps of
// different directories run at once on different threads; the two ranged steps of one
// directory are cut into ranges that may run at once, each touching only its own range: the
// whole range when it holds at most PartSize units, else [k·PartSize, (k+1)·PartSize) and a
// shorter last one; the stat ranges of a directory cut up run beside its NameEntries, or are
// followed by its naming rounds (NamesInRounds), whose pieces run at once too.
class DirReader {
 public:
  virtual ~DirReader() = default;
  // Opens and lists the directory: `names` is the number of names found, the range of
  // StatNames. Calls ReserveEntries as the names come in, and may offer them (OfferNames);
  // false when ReserveEntries refused, with everything `dir` held of the read dropped, ready
  // to be listed again.
  virtual bool ListNames(DirRead& dir, ReadControl& control, size_t& names) = 0;
  // Drops everything the read of `dir` holds, whatever step it has come to, when the window
  // then has no room for it: `dir` must be left ready to be listed again, as after a refused
  // ListNames.
  virtual void DropNames(DirRead& dir) = 0;
  // Reads the details of names [first, last).
  virtual void StatNames(DirRead& dir, size_t first, size_t last) = 0;
  // For a directory read in parts, whatever of SettleDir's work needs only the names (8.3
  // names), run once, at the same time as the StatNames ranges of the directory, which leave
  // the names alone. A reader that does all of it in SettleDir needs nothing here.
  virtual void NameEntries(DirRead& /*dir*/) {}
  // For a directory read in parts: true when its 8.3 naming is cut into rounds that follow its
  // stat ranges (NamingRound, NamePiece) instead of being NameEntries beside them. Asked as
  // its stat step is cut up.
  virtual bool NamesInRounds(DirRead& /*dir*/) { return false; }
  // Readies naming round `round` (0, 1, ...) of a directory named in rounds, once its stat
  // ranges and every piece of the round before have ended, and returns its pieces; 0 ends the
  // naming, and SettleDir follows.
  virtual size_t NamingRound(DirRead& /*dir*/, size_t /*round*/) { return 0; }
  // Runs piece `piece` of naming round `round`; the pieces of a round run at once.
  virtual void NamePiece(DirRead& /*dir*/, size_t /*round*/, size_t /*piece*/) {}
  // Everything that needs the whole directory at once (short names, filter, sort): returns
  // the number of rows, the range of FormatRows, and appends the sub-directories to walk, in
  // listing order, each ready for ListNames (handing on those made so far now and then, when
  // they are many: HandOnSubdirs).
  virtual size_t SettleDir(DirRead& dir, ReadControl& control,
                           std::vector<std::unique_ptr<DirRead>>& subdirs) = 0;
  // Formats rows [first, last).
  virtual void FormatRows(DirRead& dir, size_t first, size_t last) = 0;
  // Takes back a directory the consumer is done with, on any thread, with no lock held; the
  // default frees it. A reader may keep its storage for the directories it makes next.
  virtual void Recycle(std::unique_ptr<DirRead> dir) { dir.reset(); }
};

struct ReadAheadLimits {
  size_t EntryCap = 65536;  // entries held beyond the consumer's directory
  size_t DirCap = 4096;     // directories started beyond the consumer's directory
  size_t PartSize = 2048;   // names or rows in one part of a large directory
};

// The figures of a read-ahead so far, for tests and benchmarks.
struct ReadAheadStats {
  size_t PeakEntriesAhead = 0;  // the most entries held at once beyond the consumer's directory
  size_t DirsReadByConsumer = 0;
  size_t DirsGivenUp = 0;    // reads refused room and left for later
  size_t PartsRun = 0;       // ranges run as parts of a directory cut up
  size_t ConsumerWaits = 0;  // times the consumer slept until its next directory was read
  size_t WorkerWaits = 0;    // times a worker slept for want of work it could take
};

struct ReadAheadState;
class WalkSpares;

// One read-ahead walk from a start directory. The destructor stops it and joins its workers.
struct ReadAhead {
  // Starts `workers` threads (0: the consumer does all the work itself, as it takes each
  // directory) on the walk from `start`. Its jobs come from `spares` (walk_spares.h), which
  // must outlive it; with none, from spares of its own.
  ReadAhead(DirReader& reader, std::unique_ptr<DirRead> start, int workers,
            const ReadAheadLimits& limits = ReadAheadLimits{}, WalkSpares* spares = nullptr);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  std::unique_ptr<ReadAheadState> State;
};

enum class TakeResult {
  kDir,          // the next directory is ready
  kEnd,          // the walk has listed everything
  kInterrupted,  // `interrupted` said so while the consumer waited
  kStopped,      // StopReadAhead came first
};

// The consumer's wait for the next directory in walk order, reading it on the calling thread
// when no worker has started it. `dir` stays valid until ReleaseDir. `interrupted`, when not
// null, is polled while waiting. A failure (an exception) of a worker is thrown here.
TakeResult TakeNextDir(ReadAhead& ahead, DirRead*& dir, bool (*interrupted)() = nullptr);

// The consumer is done with the directory TakeNextDir returned: its entries leave the window
// (with worker threads, a few directories at a time, at the latest when the consumer next
// waits).
void ReleaseDir(ReadAhead& ahead);

// Stops the walk: every worker ends its current step early and is joined; TakeNextDir hands
// on nothing afterwards. Safe to call more than once.
void StopReadAhead(ReadAhead& ahead);

// Runs one piece of work a worker could take now, on the calling thread: for tests that play
// a worker step by step with no worker threads. False when there is none it may take.
bool RunWorkerStep(ReadAhead& ahead);

// The entries held by the window now, the consumer's directory included.
size_t EntriesHeld(ReadAhead& ahead);
ReadAheadStats StatsOf(ReadAhead& ahead);

// The worker threads for `cpus` usable CPUs: one each, at most 16, none with a single CPU.
int ReadAheadWorkers(int cpus);
