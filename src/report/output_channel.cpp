#include "report/output_channel.h"

#include <cstdint>

#include "console/message_box.h"
#include "console/screen_primitives.h"
#include "platform/dos_drives.h"
#include "platform/program_stop.h"
#include "report/printer_profile.h"
#include "report/report.h"

namespace {

const char kFileNotAccessible[] = "That file cannot be accessed!";
const char kPortNotAvailable[] = "That printer/port is NOT currently available";

// In a group of opening steps the first failure decides the group's result and the later
// writes are skipped; a close is still attempted so no handle is left behind.
int NextStep(int code, int step) {
  return code != 0 ? code : step;
}

int OpenText(Report& report, dos::OpenMode mode) {
  return dos::OpenText(report.Plat->dos, report.Plat->con, report.OutChannel, report.Set->PortName,
                       mode, PrinterLanguageOf(report.Set->Destination));
}

int StartNewFile(Report& report) {
  int code = OpenText(report, dos::OpenMode::Create);
  if (code == 0) code = dos::WriteLineEnd(report.OutChannel);
  if (code != 0) dos::CloseText(report.OutChannel);
  return code;
}

// Three empty lines part the new catalogue from those already in the file. They are written
// and the file closed again, so a file that cannot take them is refused before the run starts.
int SeparateFromOldText(Report& report) {
  int code = OpenText(report, dos::OpenMode::Append);
  for (int i = 0; i < 3; ++i) {
    if (code == 0) code = dos::WriteLineEnd(report.OutChannel);
  }
  return NextStep(code, dos::CloseText(report.OutChannel));
}

bool OpenTextFile(Report& report) {
  uint8_t attr = 0;
  bool exists = dos::GetFileAttr(report.Plat->dos, report.Set->PortName, attr) == 0;
  int code = exists ? SeparateFromOldText(report) : StartNewFile(report);
  if (code != 0) {
    MessageBox(report.Plat->con, kFileNotAccessible);
    return false;
  }
  if (exists) dos::CheckIo(OpenText(report, dos::OpenMode::Append), "OutChannel.Reopen");
  return true;
}

bool OpenDevice(Report& report) {
  int code = OpenText(report, dos::OpenMode::Create);
  if (code == 0) code = dos::WriteText(report.OutChannel, report.Profile.InitCode);
  if (code == 0) return true;
  // A port that refused InitCode is released at once, so the next run binds it afresh.
  dos::CloseText(report.OutChannel);
  MessageBox(report.Plat->con, kPortNotAvailable);
  return false;
}

}  // namespace

bool OpenOutChannel(Report& report) {
  return report.Set->ToTextFile ? OpenTextFile(report) : OpenDevice(report);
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

void PageBreak(Report& report, const std::string& path) {
  const PrinterProfile& profile = report.Profile;
  report.LineCount = 0;
  OutWrite(report, profile.PageEject);
  char destination = report.Set->Destination;
  if (IsPrinterDestination(destination)) {
    OutWrite(report, profile.BoldOn + profile.Pitch12 + profile.CompressOff + profile.LeftMargin +
                         path + " (Continued)" + profile.BoldOff);
    OutLineEnd(report);
  } else if (destination == 'D') {
    WaitForEnter(report.Plat->con);
  }
}

void CloseOutChannel(Report& report) {
  dos::CheckIo(dos::CloseText(report.OutChannel), "OutChannel.Close");
}
