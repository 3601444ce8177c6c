// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a large directory alone: the ranges handed out cover the step once, and the
// parts outstanding return to zero exactly when the last part ends, for whole steps, offers
// taken back and offers continued.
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
    bool inRounds = false;  // named in rounds afterwards: no naming part
  } cases[] = {
      {Step::kStat, 10, 4, 4, "N 0-4 4-8 8-10 "},     {Step::kStat, 8, 4, 3, "N 0-4 4-8 "},
      {Step::kStat, 10, 4, 3, "0-4 4-8 8-10 ", true}, {Step::kName, 3, 1, 3, "0-1 1-2 2-3 ", true},
      {Step::kFormat, 10, 4, 3, "0-4 4-8 8-10 "},     {Step::kFormat, 5, 5, 1, "0-5 "},
  };
  for (const Case& c : cases) {
    DirParts parts;
    parts.InRounds = c.inRounds;
    EXPECT_EQ(BeginParts(parts, c.step, c.units, c.partSize), c.parts);
    int lastEnds = 0;
    EXPECT_EQ(RunAll(parts, c.partSize, lastEnds), c.ranges);
    EXPECT_EQ(parts.PartsLeft, 0u);
    EXPECT_EQ(lastEnds, 1);
  }
}

TEST(DirParts, AnOfferContinuedEndsTheStepOnceAfterTheRestOfTheNames) {
  DirParts parts;
  EXPECT_EQ(OfferParts(parts, 8, 4), 2u);
  EXPECT_TRUE(parts.Offering);
  PartRange first = ClaimPart(parts, 4);  // an offer has no naming part
  EXPECT_FALSE(first.Naming);
  EXPECT_EQ(first.Last, 4u);
  EXPECT_EQ(OfferParts(parts, 12, 4), 1u);  // the listing went on
  EXPECT_EQ(ContinueOffered(parts, 14, 4), 2u);
  EXPECT_FALSE(parts.Offering);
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
    ForgetOffers(parts);
    EXPECT_EQ(BeginParts(parts, Step::kStat, 6, 4), 3u);
    int lastEnds = 0;
    EXPECT_EQ(RunAll(parts, 4, lastEnds), "N 0-4 4-6 ");
    EXPECT_EQ(lastEnds, 1);
  }
}

}  // namespace
