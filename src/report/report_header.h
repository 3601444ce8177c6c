// SPDX-License-Identifier: GPL-3.0-or-later
// Report header, disk tags and summary.
#pragma once

#include <string>

#include "dos/dos_clock.h"

struct Report;
struct ReportValues;

// Makes the start drive's root current (stop-on-failure) and sets VolumeLabel, RunDate, RunTime.
void ReadReportHeaderData(Report& report, const std::string& startPath);

// "Sun Jan 05, 1992" and "03:07Pm".
std::string FormatRunDate(const dos::SystemDate& date);
std::string FormatRunTime(const dos::SystemTime& time);

// Listing layouts: clears the screen for the screen destination, writes the bold header line and
// resets LineCount to 1 and ListedFiles and ListedBytes to 0.
void WriteReportHeader(Report& report);

// Tag layouts: asks for the two comments on the screen and writes the tag; LineCount 4.
void WriteDiskTag(Report& report);

// The tag with comments given beforehand, as the two fields would hold them (WriteDiskTag
// without the questions): LineCount 4.
void WriteDiskTagLines(Report& report, const std::string& first, const std::string& second);

// What a comment field holds after `text` is typed into it: its characters from 20h to 7Eh
// (the field takes no others), at most the field's 40.
std::string CommentFieldText(const std::string& text);

// The summary texts, without printer codes: the listing's "This listing:" and "Entire disk:"
// lines and the tag's space line. A figure never touches the word before it.
std::string ListedLine(const ReportValues& v);
std::string DiskLine(const ReportValues& v);
std::string SpaceLine(const ReportValues& v);

// Common end: the screen pause, the disk space, the summary lines and the page eject or wait.
void FinishReport(Report& report);
