// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of the catalogue database: add, find, disks, show, export, dupes, diff,
// forget. Each
// takes the words after its own, writes to the two streams and returns the exit status: 0 when it
// found or did something, 1 when it found nothing or could not do it, 2 for a usage error.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "shell/run_command.h"

namespace dos {
struct Dos;
}

// True for the word of one of the subcommands below.
bool IsStoreCommand(std::string_view word);

// The usage of the subcommand `word` (one of the words below, or "show"); "" for any other.
std::string StoreCommandHelp(std::string_view word);

// Runs the subcommand `word` (IsStoreCommand) on `dos`, whose drives and catalogue path are
// set up.
int RunStoreCommand(dos::Dos& dos, std::string_view word, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err);

// add [--drive D:] SOURCE...: records every entry of each disk from its root, a SOURCE being
// a drive letter, or a host folder, image file or pattern of images put in drive D: (C:).
int RunAddCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err);
// find PATTERN [--disk D] [--size-min N] [--size-max N] [--after DATE] [--before DATE]
// [--all-generations] [--format text|csv|json]
int RunFindCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err);
// disks: every disk recorded.
int RunDisksCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err);
// export [DISK...] [--format csv|jsonl]: every entry of the latest generations.
int RunExportCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);
// dupes [--by name|name-size] [--format text|csv|json]: files on more than one disk.
int RunDupesCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err);
// diff DISK [GEN GEN] [--with DISK2]: entries added, removed and changed.
int RunDiffCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err);
// show DISK [--generation G] [the options of torviks run]: the catalogue or tag of a recorded
// disk written as a live run of that generation would have written it; the run's exit status.
int RunShowCommand(dos::Platform& plat, const std::vector<std::string>& args, const RunIo& io,
                   std::ostream& out, std::ostream& err);
// forget DISK [--generation G]
int RunForgetCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);
