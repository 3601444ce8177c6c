// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a large directory alone: the ranges handed out cover the step once, and the
// parts outstanding return to zero exactly when the last part ends, for whole steps, offers
// taken back and offers that grow with the listing.
#include "scan/dir_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands out every part left and ends them; the ranges handed out as "first-last" and "N".
std::string RunAll(DirParts& parts, size_t partSize, int& lastEnds) {
  std::vector<PartRange> out;
  while (PartsToHand(parts)) out.push_back(ClaimPart(parts, partSize));
  std::string ranges;
  for (const PartRange& r : out) {
    ranges += r.Naming ? "N " : std::to_string(r.First) + "-" + std::to_string(r.Last) + " ";
    if (EndPart(parts)) ++lastEnds;
  }
  return ranges;
}

TEST(DirParts, AWholeStepIsCutIntoRangesAndEndsOnce) {
  struct Case {
    Step step;
    size_t units, partSize;
    size_t parts;
    const char* ranges;
  } cases[] = {
      {Step::kStat, 10, 4, 4, "N 0-4 4-8 8-10 "},
      {Step::kStat, 8, 4, 3, "N 0-4 4-8 "},
      {Step::kFormat, 10, 4, 3, "0-4 4-8 8-10 "},
      {Step::kFormat, 5, 5, 1, "0-5 "},
  };
  for (const Case& c : cases) {
    DirParts parts;
    BeginStep(parts, c.step);
    size_t made = OfferParts(parts, c.units, c.partSize);
    if (c.step == Step::kStat) made += OfferNaming(parts);
    EXPECT_EQ(made, c.parts);
    int lastEnds = 0;
    EXPECT_EQ(RunAll(parts, c.partSize, lastEnds), c.ranges);
    EXPECT_EQ(parts.PartsLeft, 0u);
    EXPECT_EQ(lastEnds, 1);
  }
}

TEST(DirParts, AnOfferGrownWithTheListingEndsTheStepOnceAfterTheRestOfTheNames) {
  DirParts parts;
  EXPECT_EQ(OfferParts(parts, 8, 4), 2u);
  PartRange first = ClaimPart(parts, 4);  // no naming part while the listing goes on
  EXPECT_FALSE(first.Naming);
  EXPECT_EQ(first.Last, 4u);
  EXPECT_EQ(OfferParts(parts, 12, 4), 1u);                       // the listing went on
  EXPECT_EQ(OfferParts(parts, 14, 4) + OfferNaming(parts), 2u);  // and ended
  EXPECT_FALSE(EndPart(parts));  // the first part ends while the rest waits
  int lastEnds = 0;
  EXPECT_EQ(RunAll(parts, 4, lastEnds), "N 4-8 8-12 12-14 ");
  EXPECT_EQ(parts.PartsLeft, 0u);
  EXPECT_EQ(lastEnds, 1);
}

TEST(DirParts, AnOfferTakenBackLeavesOnlyThePartsUnderWay) {
  // Parts offered, of which `taken` were handed out before the offer is taken back.
  struct Case {
    size_t offered, taken;
  } cases[] = {{3, 0}, {3, 1}, {3, 3}};
  for (const Case& c : cases) {
    DirParts parts;
    OfferParts(parts, c.offered * 4, 4);
    for (size_t i = 0; i < c.taken; ++i) ClaimPart(parts, 4);
    WithdrawParts(parts, 4);
    EXPECT_FALSE(PartsToHand(parts));
    EXPECT_EQ(parts.PartsLeft, c.taken);
    for (size_t i = 0; i < c.taken; ++i) EXPECT_EQ(EndPart(parts), i + 1 == c.taken);
    EXPECT_EQ(parts.PartsLeft, 0u);
    // Listed afresh, the stat step starts from nothing.
    BeginStep(parts, Step::kStat);
    EXPECT_EQ(OfferParts(parts, 6, 4) + OfferNaming(parts), 3u);
    int lastEnds = 0;
    EXPECT_EQ(RunAll(parts, 4, lastEnds), "N 0-4 4-6 ");
    EXPECT_EQ(lastEnds, 1);
  }
}

// A stop while the owner joins takes back the naming part too, and what is under way still
// brings the count to zero.
TEST(DirParts, AStepTakenBackWholeLeavesOnlyThePartsUnderWay) {
  DirParts parts;
  OfferParts(parts, 10, 4);
  OfferNaming(parts);
  EXPECT_EQ(parts.PartsLeft, 4u);
  ClaimPart(parts, 4);  // the naming part
  ClaimPart(parts, 4);  // 0-4
  WithdrawParts(parts, 4);
  EXPECT_FALSE(PartsToHand(parts));
  EXPECT_EQ(parts.PartsLeft, 2u);
  EXPECT_FALSE(EndPart(parts));
  EXPECT_TRUE(EndPart(parts));

  DirParts unnamed;
  OfferParts(unnamed, 10, 4);
  OfferNaming(unnamed);
  WithdrawParts(unnamed, 4);  // nothing taken: the naming part goes back with the ranges
  EXPECT_FALSE(PartsToHand(unnamed));
  EXPECT_EQ(unnamed.PartsLeft, 0u);
}

}  // namespace
