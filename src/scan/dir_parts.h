// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of one large directory: its stat step (names), a round of its naming (pieces) or
// its format step (rows) cut into ranges that several threads run at once, and for a directory
// still being listed, the parts of its stat step it offers before the listing ends.
//
// Invariant: PartsLeft counts the parts not yet handed out plus those handed out and not yet
// ended. It returns to zero exactly once every part of the step has ended; the thread whose
// EndPart brings it there goes on with the directory (or, for an offer, the listing may move
// or free its names again). Withdrawing an offer takes back only the parts no thread has
// taken, so the count then falls to zero as the parts under way end.
//
// Plain record and procedures, no lock: the engine calls them under its own.
#pragma once

#include <cstddef>

enum class Step { kStat, kName, kFormat };

struct DirParts {
  Step RangedStep = Step::kStat;
  size_t Units = 0;     // names or rows of the step (for an offer: offered so far)
  size_t NextUnit = 0;  // first unit not yet handed out
  size_t PartsLeft = 0;
  bool NamingLeft = false;  // the stat step's naming part is not yet handed out
  bool InRounds = false;    // the directory is named in rounds after its stat step instead
  size_t Round = 0;         // the naming round of a kName step
  // Its listing goes on and has offered the first parts of its stat step: they end without
  // ending the step.
  bool Offering = false;
};

// One range handed out: units [First, Last), or the naming part.
struct PartRange {
  size_t First = 0, Last = 0;
  bool Naming = false;
};

// The parts `units` units make: ranges of `partSize` and a shorter last one.
size_t PartsIn(size_t units, size_t partSize);

// Cuts a whole step of `units` units into parts (a stat step also gets its naming part unless
// the directory is named in rounds); returns the parts made.
size_t BeginParts(DirParts& parts, Step step, size_t units, size_t partSize);

// Offers the stat step of names [parts.Units, end) of a directory still being listed; returns
// the parts added.
size_t OfferParts(DirParts& parts, size_t end, size_t partSize);

// Takes back the offered parts no thread has taken: the caller then waits for PartsLeft to
// reach zero.
void WithdrawParts(DirParts& parts, size_t partSize);

// A directory listed afresh, or read in one go, starts its stat step from nothing.
void ForgetOffers(DirParts& parts);

// The rest of an offered stat step once its listing has ended with `units` names: the names
// not offered, in parts, and the naming part (unless named in rounds); returns the parts
// added.
size_t ContinueOffered(DirParts& parts, size_t units, size_t partSize);

// True while some part is not yet handed out.
bool PartsToHand(const DirParts& parts);

// Hands out the next part: the naming part first (it is the longest, and the stat parts fill
// in beside it), then the ranges in order. Only while PartsToHand.
PartRange ClaimPart(DirParts& parts, size_t partSize);

// Counts off a part that ended (or failed); true when it was the last outstanding.
bool EndPart(DirParts& parts);
