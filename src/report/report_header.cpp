// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_header.h"

#include <cassert>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "dos/dos_drives.h"
#include "dos/dos_find.h"
#include "report/output_channel.h"
#include "report/report.h"
#include "report/text_format.h"
#include "screen/console.h"
#include "widgets/field_editor.h"
#include "widgets/screen_primitives.h"

namespace {

// Each name carries its own trailing blank, so FormatRunDate joins day, month and date without
// adding separators.
const char* const kDayNames[] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", "Sat "};
const char* const kMonthNames[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                   "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

// Eight characters of name and three of extension, counted without the ".".
constexpr size_t kLabelLength = 11;
constexpr int kCommentLength = 40;
// FinishReport compares LineCount with this before the summary, whose four line ends are not
// counted, so a nearly full screen can be read before more text follows.
constexpr int kScreenPauseLines = 20;

// The clock is the platform's, so its values are in range; an entry out of range reads empty
// rather than outside the table.
const char* TableEntry(const char* const* table, int size, int index) {
  // A Month of 0 arrives here as index -1 and gives an empty string.
  return index >= 0 && index < size ? table[index] : "";
}

std::string FindVolumeLabel(dos::Dos& dos) {
  dos::DirSearch search;
  dos::FileEntry entry;
  dos::DosError code = dos::FindFirst(dos, "*.*", dos::kAttrVolume, search, entry);
  // An entry without the volume bit is passed over, so a file that the search returns is not taken
  // for the label.
  while (code == dos::kOk && (entry.Attr & dos::kAttrVolume) == 0)
    code = dos::FindNext(dos, search, entry);
  // Any error code ends up here, so a failed search reads the same as a disk without a label and
  // does not stop the run.
  if (code != dos::kOk) return "No label";
  // A label of more than 8 characters comes back in file-name form, with a "." after the
  // eighth character.
  std::string label = entry.Name;
  size_t dot = label.find('.');
  // "BACKUP_1.992" becomes "BACKUP_1992", the 11 characters of the label.
  if (dot != std::string::npos) label.erase(dot, 1);
  return CutText(label, kLabelLength);
}

std::string AskComment(dos::Console& con, int row, const std::string& prompt) {
  std::string text;
  char pendingKey = 0;
  bool escaped = false;
  // Esc still yields what was typed: the comment is whatever the field holds.
  EditField(con, row, 1, 11, 1, prompt, 15, 1, 10, kCommentLength, 'O', pendingKey, text, escaped);
  return text;
}

void ClearInBlack(dos::Console& con) {
  dos::SetBackground(con, 0);
  dos::ClearWindow(con);
}

void WriteListingSummary(Report& report) {
  const std::string prefix = report.Profile.Pitch12 + report.Profile.LeftMargin;
  OutLineEnd(report);
  OutWrite(report, prefix + ListedLine(report.Values));
  OutLineEnd(report);
  OutWrite(report, prefix + DiskLine(report.Values));
  OutLineEnd(report);
  OutLineEnd(report);
}

// These two line ends and the four of WriteDiskTagLines make six, the PageLines of a tag on a
// printer; FinishReport therefore sends no PageEject after a tag.
void WriteTagSummary(Report& report) {
  OutWrite(report, report.Profile.Pitch12 + report.Profile.LeftMargin + SpaceLine(report.Values));
  OutLineEnd(report);
  OutLineEnd(report);
}

void PauseScreen(dos::Console& con, const char* prompt) {
  dos::WriteText(con, prompt);
  WaitForEnter(con);
}

// The start drive was made current by ReadReportHeaderData, so its space is the disk's.
void ReadDiskSpace(Report& report) {
  ReportValues& v = report.Values;
  dos::CheckIo(dos::DiskFree(report.Plat->dos, 0, v.DiskFree, v.DiskTotal), "Summary.DiskFree");
  v.DiskUsed = v.DiskTotal - v.DiskFree;
}

}  // namespace

// With 12 files and 1536 bytes the figures are "    12" and "       2", as KValue rounds 1.5K up.
std::string ListedLine(const ReportValues& v) {
  return "This listing:" + SummaryFigure(v.ListedFiles, 6) + "  files" + KValue(v.ListedBytes, 8) +
         "K bytes";
}

// Each figure is rounded by itself, so the parts need not add up to the total: 512 bytes free and
// 512 used of 1024 print as 1K, 1K and 1K.
std::string DiskLine(const ReportValues& v) {
  return "Entire disk:" + SpaceLine(v) + KValue(v.DiskTotal, 9) + "K total";
}

std::string SpaceLine(const ReportValues& v) {
  return KValue(v.DiskFree, 7) + "K free" + KValue(v.DiskUsed, 9) + "K used";
}

void ReadReportHeaderData(Report& report, const std::string& startPath) {
  dos::Dos& dos = report.Plat->dos;
  // The path must begin with the drive letter and colon: "C:\DOS" gives "C:\". This comes before
  // FindVolumeLabel, whose "*.*" names no drive and so searches the current directory.
  dos::CheckIo(dos::ChangeDir(dos, startPath.substr(0, 2) + "\\"), "ReportHeader.ChangeDir");
  report.Values.VolumeLabel = FindVolumeLabel(dos);
  report.Values.RunDate = FormatRunDate(dos::GetDate(dos));
  report.Values.RunTime = FormatRunTime(dos::GetTime(dos));
}

// DayOfWeek counts from 0 for Sunday, Month from 1. The year is written as two pairs, 1992 as "19"
// and "92", because TwoDigits keeps only the last two digits.
std::string FormatRunDate(const dos::SystemDate& date) {
  return std::string(TableEntry(kDayNames, 7, date.DayOfWeek)) +
         TableEntry(kMonthNames, 12, date.Month - 1) + TwoDigits(date.Day) + ", " +
         TwoDigits(date.Year / 100) + TwoDigits(date.Year % 100);
}

// Hour 15 gives "03" and "P". Hours 0 and 12 both give "00", told apart only by the "A" or "P".
std::string FormatRunTime(const dos::SystemTime& time) {
  return TwoDigits(time.Hour % 12) + ":" + TwoDigits(time.Minute) + (time.Hour < 12 ? "A" : "P") +
         "m";
}

void WriteReportHeader(Report& report) {
  const PrinterProfile& profile = report.Profile;
  const ReportValues& v = report.Values;
  // The listing divides by IndexColumns and breaks pages at PageLines.
  assert(profile.PageLines > 0 && profile.IndexColumns > 0);
  if (report.Set->Destination == kDestinationScreen) ClearInBlack(report.Plat->con);
  OutWrite(report, profile.Pitch12 + profile.LeftMargin + profile.BoldOn + v.VolumeLabel + " -- " +
                       v.RunDate + "  " + v.RunTime + profile.BoldOff);
  OutLineEnd(report);
  report.LineCount = 1;
  // The sections add to both totals as they are written, so the header must come before them; the
  // reset also keeps an earlier catalogue's figures out of this one.
  report.Values.ListedFiles = 0;
  report.Values.ListedBytes = 0;
}

// VolumeLabel must already be set, since the prompt shows it and the tag prints it.
void WriteDiskTag(Report& report) {
  dos::Console& con = report.Plat->con;
  dos::ClearWindow(con);
  dos::WriteText(con, "Enter comments for the disk: " + report.Values.VolumeLabel);
  dos::WriteLineEnd(con);
  dos::WriteLineEnd(con);
  std::string first = AskComment(con, 3, "First comment: ");
  std::string second = AskComment(con, 5, "Second comment: ");
  ClearInBlack(con);
  WriteDiskTagLines(report, first, second);
}

void WriteDiskTagLines(Report& report, const std::string& first, const std::string& second) {
  // Kept in full as given; only the printed copies below are cut to 40 characters.
  report.Values.TagComments[0] = first;
  report.Values.TagComments[1] = second;
  const PrinterProfile& profile = report.Profile;
  OutWrite(report,
           profile.Pitch12 + profile.EnlargeOn + profile.BoldOn + report.Values.VolumeLabel);
  OutLineEnd(report);
  OutLineEnd(report);
  OutWrite(report, profile.PitchCondensed);
  OutWrite(report, CutText(first, kCommentLength));
  OutLineEnd(report);
  OutWrite(report, CutText(second, kCommentLength));
  OutLineEnd(report);
  report.LineCount = 4;
}

std::string CommentFieldText(const std::string& text) {
  std::string kept;
  for (char c : text) {
    // A dropped character takes up none of the 40 places. Bytes above 7Eh fail the test whether
    // char is signed or not.
    if (c >= 0x20 && c <= 0x7E && kept.size() < static_cast<size_t>(kCommentLength)) kept += c;
  }
  return kept;
}

void FinishReport(Report& report) {
  char destination = report.Set->Destination;
  bool tag = IsTagLayout(report.Set->ListingType);
  if (destination == kDestinationScreen && report.LineCount > kScreenPauseLines) {
    PauseScreen(report.Plat->con, "Press <ENTER> to continue ");
  }
  // Must precede both summaries, which print DiskFree and DiskUsed; a failure here ends the
  // program before any summary line is written.
  ReadDiskSpace(report);
  if (tag) {
    WriteTagSummary(report);
  } else {
    WriteListingSummary(report);
  }
  if (destination == kDestinationScreen) {
    PauseScreen(report.Plat->con, "Press <ENTER> to continue");
  } else if (!tag) {
    // For the text file PageEject is empty, so this adds nothing to it.
    OutWrite(report, report.Profile.PageEject);
  }
}
