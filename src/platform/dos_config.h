// DOSMAP.INI: drive and port mappings beside the executable.
#pragma once

#include <string>

namespace dos {

struct Dos;

// Applies the lines of a DOSMAP.INI text (read from `fileDir`) to `dos`. On a bad line returns
// false and sets `error` to a message naming the line number and what is wrong.
// Lines are "NAME = value"; a ';' or '#' at the start of a line or after a blank starts a
// comment. "X: = dir [label=NAME]" maps a drive (a relative dir is taken from `fileDir`; one
// that does not exist yet is a drive without a disk); "LPT1".."LPT3", "COM1", "COM2" = a host
// path or "|command args". A later line for the same name wins.
bool ApplyDosMap(Dos& dos, const std::string& text, const std::string& fileDir, std::string& error);

// Reads DOSMAP.INI (any case) from the program's directory, if it is there, and applies it.
// False with `error` naming the file and the line when a line is bad or the file unreadable.
bool LoadDosMap(Dos& dos, const std::string& programDir, std::string& error);

// Host path or "|command" for a device name ("LPT1".."LPT3", "COM1", "COM2"); "" otherwise.
std::string PortTarget(const Dos& dos, const std::string& device);

}  // namespace dos
