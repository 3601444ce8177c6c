// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of one large directory, as fork and join: the thread that owns the directory cuts
// its stat step (names) or its format step (rows) into ranges that any thread may take, runs
// them itself beside those that help, and goes on with the directory once the parts count is
// zero. The stat step is offered in parts while the listing still goes on, as its stable
// prefix grows: the parts offered then and the rest offered when it ends are one step.
//
// Invariant: PartsLeft counts the parts offered and not yet handed out plus those handed out
// and not yet ended. It returns to zero exactly once every part offered has ended; until then
// only the owner offers more, takes back (WithdrawParts) or moves on. Withdrawing takes back
// only the parts no thread has taken, so the count then falls to zero as the parts under way
// end.
//
// Plain record and procedures, no lock: the engine calls them under its own.
#pragma once

#include <cstddef>

enum class Step { kStat, kFormat };

struct DirParts {
  Step RangedStep = Step::kStat;
  size_t Units = 0;     // names or rows offered so far
  size_t NextUnit = 0;  // first unit not yet handed out
  size_t PartsLeft = 0;
  bool NamingLeft = false;  // the stat step's naming part is not yet handed out
};

// One range handed out: units [First, Last), or the naming part.
struct PartRange {
  size_t First = 0, Last = 0;
  bool Naming = false;
};

// The parts `units` units make: ranges of `partSize` and a shorter last one.
size_t PartsIn(size_t units, size_t partSize);

// A step starts with nothing offered: the stat step as a listing begins (afresh after a read
// given up), the format step once the directory has settled. Only while PartsLeft is zero.
void BeginStep(DirParts& parts, Step step);

// Offers units [parts.Units, end) of the step in parts; returns the parts added.
size_t OfferParts(DirParts& parts, size_t end, size_t partSize);

// Offers the stat step's naming part, once its listing has ended; returns the parts added.
size_t OfferNaming(DirParts& parts);

// Takes back the parts no thread has taken: the owner then waits for PartsLeft to reach zero.
void WithdrawParts(DirParts& parts, size_t partSize);

// True while some part is not yet handed out.
bool PartsToHand(const DirParts& parts);

// Hands out the next part: the naming part first (it is the longest, and the stat parts fill
// in beside it), then the ranges in order. Only while PartsToHand.
PartRange ClaimPart(DirParts& parts, size_t partSize);

// Counts off a part that ended (or failed); true when it was the last outstanding.
bool EndPart(DirParts& parts);
