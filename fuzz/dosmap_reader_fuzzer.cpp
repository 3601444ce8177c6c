// SPDX-License-Identifier: GPL-3.0-or-later
// DOSMAP.INI holding any text: either it is taken whole and every drive and port it sets up
// names a usable host place, or it is refused with a message that names a line of it.
#include <cstdint>
#include <string>

#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "fuzz_support.h"
#include "printer/pdf_port.h"

namespace {

using fuzzing::Require;

bool HoldsNul(const std::string& s) {
  return s.find('\0') != std::string::npos;
}

void CheckDrives(dos::Dos& dos) {
  for (int d = 0; d < 26; ++d) {
    const dos::Drive& drive = dos.Drives[d];
    // The floppy drives of the defaults have no host directory until one is mapped.
    if (!drive.Exists || (!drive.Ready && drive.Source.empty())) continue;
    Require(!drive.Source.empty() && drive.Source[0] == '/', "a drive root is absolute");
    // Every host call would stop at the NUL and reach another directory than the one named.
    Require(!HoldsNul(drive.Source), "a drive root holds no NUL byte");
    if (drive.Label.empty()) continue;
    std::string label = dos::VolumeLabelOf(dos, d);
    Require(label.size() <= 11, "a volume label is at most 11 characters");
    for (char c : label) {
      Require(static_cast<unsigned char>(c) >= 0x20, "a volume label holds no control character");
    }
  }
}

void CheckPorts(const dos::Dos& dos) {
  for (const dos::PortMap& port : dos.Ports) {
    std::string target = dos::PortTarget(dos, port.Name);
    Require(target == port.Target, "a mapped port is found under its name");
    bool command = target.size() > 1 && target[0] == '|';
    dos::PdfTarget pdf;
    std::string why;
    if (dos::IsPdfTarget(target)) {
      Require(dos::ParsePdfTarget(target, "", pdf, why), "a PDF port reads back as it was taken");
      command = pdf.ToCommand && !pdf.Command.empty();
      target = pdf.ToCommand ? "|" + pdf.Command : pdf.Path;
    }
    Require(command || (!target.empty() && target[0] == '/'),
            "a port is an absolute host path or a command");
    Require(!HoldsNul(target), "a port target holds no NUL byte");
  }
}

// The message begins "line N: " with N one of the text's lines.
void CheckRefusal(const std::string& text, const std::string& error) {
  Require(error.compare(0, 5, "line ") == 0, "a refusal names its line");
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  size_t digits = 0;
  size_t number = 0;
  while (5 + digits < error.size() && error[5 + digits] >= '0' && error[5 + digits] <= '9') {
    number = number * 10 + static_cast<size_t>(error[5 + digits] - '0');
    ++digits;
  }
  Require(digits > 0 && number >= 1 && number <= lines, "the line named is in the file");
  Require(error.compare(5 + digits, 2, ": ") == 0 && error.size() > 7 + digits,
          "a refusal says what is wrong");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzPlatform& fp = fuzzing::FreshPlatform();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (dos::ApplyDosMap(fp.Plat.dos, text, fp.ProgramDir, error)) {
    CheckDrives(fp.Plat.dos);
    CheckPorts(fp.Plat.dos);
  } else {
    CheckRefusal(text, error);
  }
  return 0;
}
