// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/drives_command.h"

#include <sys/stat.h>

#include <cstdint>
#include <ostream>

#include "base/cp437.h"
#include "base/dos_errors.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "media/medium.h"
#include "printer/pdf_port.h"
#include "printer/printer_sheet.h"

namespace {

constexpr int kDriveCount = 26;
constexpr size_t kNameWidth = 6;  // "LPT1" and "A:" with the blanks that follow them

std::string Padded(std::string name) {
  name.resize(kNameWidth, ' ');
  return name;
}

std::string Origin(int line) {
  return line == 0 ? "default" : "DOSMAP.INI line " + std::to_string(line);
}

// "1,213,952", as DOS's own listings give a number of bytes.
std::string Grouped(int64_t bytes) {
  std::string digits = std::to_string(bytes);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string Utf8Label(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += dos::Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

// "series of 20 images, image 3 in: /home/me/disk03.img", or "..., none in".
std::string SeriesText(const dos::MediumState& state) {
  std::string text = "series of " + std::to_string(state.SeriesImages) + " image" +
                     (state.SeriesImages == 1 ? "" : "s");
  if (state.SeriesAt == 0) return text + ", none in";
  return text + ", image " + std::to_string(state.SeriesAt) + " in: " + state.InDrive;
}

// What the drive is and holds: its kind, then its label and free space, or why it has no disk.
std::string DriveText(dos::Dos& dos, int drive) {
  dos::MediumState state = dos::DriveState(dos, drive);
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  if (state.Series) add(SeriesText(state));
  // A series with no image in holds no medium to name.
  if (!state.What.empty() && (!state.Series || state.SeriesAt > 0)) add(state.What);
  if (!state.NotReady.empty()) {
    add("no disk: " + state.NotReady);
    return text;
  }
  std::string label = Utf8Label(dos::VolumeLabelOf(dos, drive));
  add(label.empty() ? "No label" : "label " + label);
  int64_t freeBytes = 0, totalBytes = 0;
  if (dos::DiskFree(dos, drive + 1, freeBytes, totalBytes) == dos::kOk) {
    add(Grouped(freeBytes) + " bytes free");
  }
  return text;
}

std::string DriveLine(dos::Dos& dos, int drive) {
  const dos::Drive& d = dos.Drives[drive];
  std::string name = std::string(1, static_cast<char>('A' + drive)) + ":";
  std::string mapping = d.Source.empty() ? "nothing" : d.Source;
  return Padded(name) + mapping + " (" + Origin(d.Line) + "): " + DriveText(dos, drive);
}

// A sheet port's labels and the tags they cannot take, which its open would refuse.
std::string SheetText(const dos::PdfTarget& pdf) {
  const dos::LabelStock* stock = pdf.Stock.empty() ? nullptr : dos::FindLabelStock(pdf.Stock);
  std::string text = stock ? ", label sheets of stock " + pdf.Stock : ", label sheets";
  for (double width : {3.5, 2.75}) {
    dos::SheetItemSize tag = dos::TagSize(width);
    dos::SheetLayout layout = stock ? dos::StockLayout(*stock) : dos::ItemLayout(pdf.Paper, tag);
    std::string why = dos::SheetRefusal(layout, tag);
    if (!why.empty()) text += "; refused: " + why;
  }
  return text;
}

// What a PDF port's target is; its sheet options as opening the port reads them.
std::string PdfKind(const std::string& target) {
  std::string kind = target[3] == '|' ? "PDF command" : "PDF file";
  dos::PdfTarget pdf;
  std::string why;
  if (!dos::ParsePdfTarget(target, "/", pdf, why)) return kind + "; " + why;
  return pdf.Sheet ? kind + SheetText(pdf) : kind;
}

// What a port's target is, as opening the port would take it.
std::string PortKind(const std::string& target) {
  if (dos::IsPdfTarget(target)) return PdfKind(target);
  if (target[0] == '|') return "command";
  struct stat st;
  if (stat(target.c_str(), &st) != 0) {
    // A missing name under /dev is a printer that is unplugged; elsewhere the file is made at
    // the first use of the port.
    return target.compare(0, 5, "/dev/") == 0 ? "device, not there" : "file, not there yet";
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "device";
  return S_ISREG(st.st_mode) ? "file" : "neither a device nor a regular file";
}

std::string PortLineText(const dos::Dos& dos, const std::string& name) {
  std::string target = dos::PortTarget(dos, name);
  return Padded(name) + target + " (" + Origin(dos::PortLine(dos, name)) + "): " + PortKind(target);
}

}  // namespace

int ListDrives(dos::Dos& dos, std::ostream& out) {
  std::string file = dos.DosMapFile.empty() ? "none" : dos.DosMapFile;
  out << dos::PrintableText("DOSMAP.INI: " + file) << '\n';
  for (int drive = 0; drive < kDriveCount; ++drive) {
    if (dos.Drives[drive].Exists) out << dos::PrintableText(DriveLine(dos, drive)) << '\n';
  }
  for (const std::string& port : dos::PortNames()) {
    out << dos::PrintableText(PortLineText(dos, port)) << '\n';
  }
  out.flush();
  return 0;
}

std::string DrivesUsage() {
  return "Usage: torviks drives [-h | --help]\n"
         "Shows every drive and port as this copy of torviks sees them: the mapping and\n"
         "where it came from (default or DOSMAP.INI line N), what it is, and for a drive\n"
         "the label and free space of its disk, or why it holds none.\n";
}
