// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/dir_parts.h"

#include <algorithm>

size_t PartsIn(size_t units, size_t partSize) {
  // Rounds up: 10 units in parts of 4 give (10 + 3) / 4 = 3, and no units give 0. partSize must
  // not be zero.
  return (units + partSize - 1) / partSize;
}

size_t BeginParts(DirParts& parts, Step step, size_t units, size_t partSize) {
  parts.RangedStep = step;
  parts.Units = units;
  parts.NextUnit = 0;
  parts.PartsLeft = PartsIn(units, partSize);
  parts.NamingLeft = step == Step::kStat && !parts.InRounds;
  if (parts.NamingLeft) ++parts.PartsLeft;
  return parts.PartsLeft;
}

size_t OfferParts(DirParts& parts, size_t end, size_t partSize) {
  // Rounded up for the new names alone, so the count matches the ranges ClaimPart cuts only when
  // the earlier units fill whole parts or are all handed out.
  size_t added = PartsIn(end - parts.Units, partSize);
  parts.Offering = true;
  parts.RangedStep = Step::kStat;
  parts.Units = end;
  parts.PartsLeft += added;
  return added;
}

void WithdrawParts(DirParts& parts, size_t partSize) {
  // Claims move NextUnit up from the front, so [NextUnit, Units) is what no thread has; count it
  // before Units drops.
  parts.PartsLeft -= PartsIn(parts.Units - parts.NextUnit, partSize);
  parts.Units = parts.NextUnit;
}

void ForgetOffers(DirParts& parts) {
  parts.Offering = false;
  parts.Units = parts.NextUnit = 0;
}

size_t ContinueOffered(DirParts& parts, size_t units, size_t partSize) {
  parts.NamingLeft = !parts.InRounds;
  size_t added = PartsIn(units - parts.Units, partSize) + (parts.NamingLeft ? 1 : 0);
  parts.Offering = false;
  parts.Units = units;
  parts.PartsLeft += added;
  return added;
}

bool PartsToHand(const DirParts& parts) {
  return parts.NamingLeft || parts.NextUnit < parts.Units;
}

PartRange ClaimPart(DirParts& parts, size_t partSize) {
  if (parts.NamingLeft) {
    parts.NamingLeft = false;
    return PartRange{0, 0, true};
  }
  size_t last = std::min(parts.NextUnit + partSize, parts.Units);
  PartRange range{parts.NextUnit, last, false};
  parts.NextUnit = last;
  return range;
}

bool EndPart(DirParts& parts) {
  // The count is unsigned: one call too many would wrap it instead of reaching zero.
  return --parts.PartsLeft == 0;
}
