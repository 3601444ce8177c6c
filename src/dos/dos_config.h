// SPDX-License-Identifier: GPL-3.0-or-later
// DOSMAP.INI: drive and port mappings, beside the executable or in the user's configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct Dos;

// Applies the lines of a DOSMAP.INI text (read from `fileDir`) to `dos`. On a bad line returns
// false and sets `error` to a message naming the line number and what is wrong.
// Lines are "NAME = value"; a ';' or '#' at the start of a line or after a blank starts a
// comment. "X: = dir [label=NAME]" maps a drive (a relative dir is taken from `fileDir`; one
// that does not exist yet is a drive without a disk); "LPT1".."LPT3", "COM1", "COM2" = a host
// path, "|command args" (words split as SplitCommandWords does), or a PDF port "pdf:PATH" or
// "pdf|command args", each with an optional "paper=letter|a4" (pdf_port.h); "CATALOGUE =" the
// catalogue database's path, or "off" to record no disk. A second line for
// a name already given, a bad command, or a CR without its LF (lines ended by CR alone) is an
// error.
bool ApplyDosMap(Dos& dos, const std::string& text, const std::string& fileDir, std::string& error);

// The folder DOSMAP.INI is read from: `programDir` when it holds one (any case) or cannot be
// listed, else `userDir`.
std::string DosMapFolder(const std::string& programDir, const std::string& userDir);

// Reads DOSMAP.INI (any case) from `programDir` (any folder), if it is there, and applies it;
// relative paths in it are taken from that folder, and its path is kept in Dos::DosMapFile.
// False with `error` naming the file and the line when a line is bad or the file unreadable or
// no regular file (never opened as a pipe or device), and naming the folder when it cannot be
// listed. `error` is fit for a terminal: see below.
bool LoadDosMap(Dos& dos, const std::string& programDir, std::string& error);

// Host text made safe to show on a terminal: every control character (C0, DEL, C1) and every
// byte that is not part of well-formed UTF-8 becomes '?', so no file name can act on it.
std::string PrintableText(std::string_view text);

// Maps `drive` (0 = A:) as a DOSMAP.INI drive line with the host path `value` would (a relative
// path taken from `baseDir`), without a label: a folder, one image file, or a series when a
// file name with wildcards names no entry. False with `why` for an entry of another kind.
bool MapDriveSource(Dos& dos, int drive, const std::string& value, const std::string& baseDir,
                    std::string& why);

// Maps `port` ("LPT1".."LPT3", "COM1", "COM2") as a DOSMAP.INI port line with `value` would,
// a relative path taken from `baseDir`. False with `why` for a bad command or PDF port.
bool MapPortTarget(Dos& dos, const std::string& port, std::string_view value,
                   const std::string& baseDir, std::string& why);

// The images a series mapped from host path `pattern` holds (as MapDriveSource finds them):
// the regular files of its folder that its file name's wildcards match, in bytewise order;
// none when the name has no wildcard or names an entry itself.
std::vector<std::string> SeriesImagesOf(const std::string& pattern);

// Host path or "|command" for a device name ("LPT1".."LPT3", "COM1", "COM2"); "" otherwise.
std::string PortTarget(const Dos& dos, const std::string& device);

// The ports a DOSMAP.INI may map, in order: "LPT1" .. "LPT3", "COM1", "COM2".
std::vector<std::string> PortNames();

// The line of DOSMAP.INI that mapped port `name` (as PortNames gives it); 0 for its default.
int PortLine(const Dos& dos, const std::string& name);

}  // namespace dos
