// DOSMAP.INI: drive and port mappings beside the executable.
#pragma once

#include <string>

namespace dos {

struct Dos;

// Applies the lines of a DOSMAP.INI text (read from `fileDir`) to `dos`. On a bad line returns
// false and sets `error` to a message naming the line number and what is wrong.
bool ApplyDosMap(Dos& dos, const std::string& text, const std::string& fileDir,
                 std::string& error);

// Host path or "|command" for a device name ("LPT1".."LPT3", "COM1", "COM2"); "" otherwise.
std::string PortTarget(const Dos& dos, const std::string& device);

}  // namespace dos
