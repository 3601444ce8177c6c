// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/dir_parts.h"

#include <algorithm>

size_t PartsIn(size_t units, size_t partSize) {
  return (units + partSize - 1) / partSize;
}

void BeginStep(DirParts& parts, Step step) {
  parts.RangedStep = step;
  parts.Units = parts.NextUnit = 0;
  parts.NamingLeft = false;
}

size_t OfferParts(DirParts& parts, size_t end, size_t partSize) {
  size_t added = end > parts.Units ? PartsIn(end - parts.Units, partSize) : 0;
  parts.Units = std::max(parts.Units, end);
  parts.PartsLeft += added;
  return added;
}

size_t OfferNaming(DirParts& parts) {
  parts.NamingLeft = true;
  ++parts.PartsLeft;
  return 1;
}

void WithdrawParts(DirParts& parts, size_t partSize) {
  parts.PartsLeft -= PartsIn(parts.Units - parts.NextUnit, partSize);
  parts.Units = parts.NextUnit;
  if (parts.NamingLeft) --parts.PartsLeft;
  parts.NamingLeft = false;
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
  return --parts.PartsLeft == 0;
}
