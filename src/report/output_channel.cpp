// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/output_channel.h"

#include <cstdint>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "dos/dos_drives.h"
#include "report/printer_profile.h"
#include "report/report.h"
#include "widgets/message_box.h"
#include "widgets/screen_primitives.h"

namespace {

const char kFileNotAccessible[] = "That file cannot be accessed!";
const char kPortNotAvailable[] = "That printer/port is NOT currently available";
constexpr double kTagWideInches = 3.5;
constexpr double kTagNarrowInches = 2.75;

// What a run prints onto a label sheet: a tag of its width; a listing's size is known only
// once it is printed.
dos::SheetItemSize SheetPiece(char listingType) {
  if (listingType == kListingTagWide) return dos::TagSize(kTagWideInches);
  if (listingType == kListingTagNarrow) return dos::TagSize(kTagNarrowInches);
  return {};
}

dos::DosError OpenText(Report& report, dos::OpenMode mode) {
  return dos::OpenText(report.Plat->dos, report.Plat->con, report.OutChannel, report.Set->PortName,
                       mode, PrinterLanguageOf(report.Set->Destination),
                       SheetPiece(report.Set->ListingType));
}

// A new file begins with one empty line; three part a new catalogue from those already in the
// file (or sent to a device named as the file). Those three are passed on at once, so a file
// that cannot take them is refused before the run starts.
dos::DosError WriteSeparator(Report& report, bool fresh) {
  if (fresh) return dos::WriteLineEnd(report.OutChannel);
  dos::DosError code = dos::kOk;
  for (int i = 0; i < 3 && code == dos::kOk; ++i) code = dos::WriteLineEnd(report.OutChannel);
  return code == dos::kOk ? dos::FlushText(report.OutChannel) : code;
}

// One open, with the file locked, spans the whole run from the separating lines to the close:
// a second program on the same file is refused rather than mixing its lines into these, and a
// file that appears between the look and the open is appended to, never emptied.
bool OpenTextFile(Report& report) {
  uint8_t attr = 0;
  bool exists = dos::GetFileAttr(report.Plat->dos, report.Set->PortName, attr) == dos::kOk;
  dos::DosError code = OpenText(report, dos::OpenMode::AppendOrCreate);
  const dos::TextChannel& ch = report.OutChannel;
  bool fresh = ch.Kind == dos::ChannelKind::DiskFile ? ch.Created : !exists;
  if (code == dos::kOk) code = WriteSeparator(report, fresh);
  if (code == dos::kOk) return true;
  (void)dos::CloseText(report.OutChannel);
  return false;
}

bool OpenDevice(Report& report) {
  dos::DosError code = OpenText(report, dos::OpenMode::Create);
  if (code == dos::kOk) code = dos::WriteText(report.OutChannel, report.Profile.InitCode);
  if (code == dos::kOk) return true;
  // A port that refused InitCode is released at once, so the next run binds it afresh.
  (void)dos::CloseText(report.OutChannel);
  return false;
}

}  // namespace

bool StartOutChannel(Report& report) {
  return report.Set->ToTextFile ? OpenTextFile(report) : OpenDevice(report);
}

bool OpenOutChannel(Report& report) {
  if (StartOutChannel(report)) return true;
  MessageBox(report.Plat->con, report.Set->ToTextFile ? kFileNotAccessible : kPortNotAvailable);
  return false;
}

void StartOutStream(Report& report, dos::UniqueFd fd) {
  dos::OpenTextStream(report.OutChannel, std::move(fd));
  dos::CheckIo(WriteSeparator(report, true), "OutChannel.Open");
}

void RestartOutChannel(Report& report) {
  int code = report.Set->ToTextFile ? WriteSeparator(report, false)
                                    : dos::WriteText(report.OutChannel, report.Profile.InitCode);
  dos::CheckIo(code, "OutChannel.Write");
}

void OutWrite(Report& report, std::string_view text) {
  // A long run that reads no keys still stops promptly on Ctrl-Break.
  dos::CheckInterrupts();
  dos::CheckIo(dos::WriteText(report.OutChannel, text), "OutChannel.Write");
}

void OutLineEnd(Report& report) {
  dos::CheckInterrupts();
  dos::CheckIo(dos::WriteLineEnd(report.OutChannel), "OutChannel.LineEnd");
}

void HoldOutText(Report& report) {
  dos::HoldPortText(report.OutChannel, true);
}

void PassOnHeldText(Report& report) {
  dos::HoldPortText(report.OutChannel, false);
  // A text file's own buffer is left as it is: it is passed on as it fills or at the close.
  if (report.OutChannel.Kind == dos::ChannelKind::Device) {
    dos::CheckIo(dos::FlushText(report.OutChannel), "OutChannel.Write");
  }
}

void PageBreak(Report& report, const std::string& path) {
  const PrinterProfile& profile = report.Profile;
  report.LineCount = 0;
  OutWrite(report, profile.PageEject);
  char destination = report.Set->Destination;
  if (IsPrinterDestination(destination)) {
    OutWrite(report, profile.BoldOn + profile.Pitch12 + profile.CompressOff + profile.LeftMargin +
                         path + " (Continued)" + profile.BoldOff);
    OutLineEnd(report);
  } else if (destination == kDestinationScreen) {
    WaitForEnter(report.Plat->con);
  }
}

void CloseOutChannel(Report& report) {
  dos::CheckIo(dos::CloseText(report.OutChannel), "OutChannel.Close");
}
