// SPDX-License-Identifier: GPL-3.0-or-later
// The output channel of a run: opening with its checks, stop-on-failure writes, page breaks.
#pragma once

#include <string>
#include <string_view>

#include "base/unique_fd.h"

struct Report;

// Opens Report.OutChannel from Settings.PortName and ToTextFile (a new file starts with one
// empty line, an existing one gets three; a device gets InitCode). On failure shows the message
// box ("That file cannot be accessed!" or "That printer/port is NOT currently available"),
// leaves the channel closed and returns false.
bool OpenOutChannel(Report& report);

// OpenOutChannel without the message box: false, with the channel closed, where it would show
// one.
bool StartOutChannel(Report& report);

// The text file's channel on a host descriptor opened by the caller (standard output for a
// run from the command line), taken as a new file: its one empty line is written first.
// Stop-on-failure.
void StartOutStream(Report& report, dos::UniqueFd fd);

// The next catalogue on a channel kept open since the last one: what opening it again would
// write first (three empty lines in a text file, InitCode to a device). Stop-on-failure.
void RestartOutChannel(Report& report);

// Stop-on-failure writes: a failed write ends the program with the run-time error report.
void OutWrite(Report& report, std::string_view text);
void OutLineEnd(Report& report);

// A catalogue's sections into a port mapped to a plain file go out in large blocks, as a text
// file's do: HoldOutText starts holding them, PassOnHeldText (stop-on-failure) ends the hold
// and passes on what it held. Other channels are not changed.
void HoldOutText(Report& report);
void PassOnHeldText(Report& report);

// Ends the page: LineCount 0, PageEject, then the bold "(Continued)" heading with `path` on a
// printer, or the wait for Enter on the screen.
void PageBreak(Report& report, const std::string& path);

// Closes the channel; a failure ends the program with the run-time error report.
void CloseOutChannel(Report& report);
