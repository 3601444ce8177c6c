// SPDX-License-Identifier: GPL-3.0-or-later
// The menu texts of the option letters: slot k belongs to the letter with code 64 + k.
#pragma once

#include <array>
#include <string>

// Each table has 19 slots; the pick-lists show the first 5 or 7, which can be passed on as
// consecutive item texts.
constexpr int kNameSlots = 19;
using NameTable = std::array<std::string, kNameSlots>;

// Listing layouts 'A'..'G'; destinations and ports 'A'..'E'; sort options 'A'..'G'. Slots past
// the named ones are empty.
extern const NameTable ListingTypeNames;
extern const NameTable DestinationNames;
extern const NameTable PortNames;
extern const NameTable SortOptionNames;

// The slot of `letter` ('A' is slot 1); the empty text for a letter that has no slot, so a
// damaged value can never index outside the table.
const std::string& NameOfLetter(const NameTable& table, char letter);

// The letter of item `n` of a pick-list (1 gives 'A').
char LetterOfItem(int n);
