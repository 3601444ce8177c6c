// SPDX-License-Identifier: GPL-3.0-or-later
// A Report bound to a test platform, with the printer port LPT1 writing into a host file and a
// console that remembers what the screen showed at every key wait.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/program_stop.h"
#include "report/printer_profile.h"
#include "report/report.h"
#include "screen/headless_backend.h"
#include "support/test_platform.h"

namespace report_testing {

// Bytes from hexadecimal pairs: "1B 45" is ESC E.
inline std::string Hex(const std::string& pairs) {
  std::istringstream in(pairs);
  std::string out;
  unsigned byte = 0;
  while (in >> std::hex >> byte) out.push_back(static_cast<char>(byte));
  return out;
}

using testing_support::StopOf;

// Keeps the screen as it stood whenever the program waited for a key.
class RecordingBackend : public dos::HeadlessBackend {
 public:
  void Present(const dos::ScreenModel& screen, bool force) override {
    HeadlessBackend::Present(screen, force);
    if (force) last_ = screen;
  }
  dos::PcKey ReadKey() override {
    ShownAtWaits.push_back(last_);
    return HeadlessBackend::ReadKey();
  }
  std::vector<dos::ScreenModel> ShownAtWaits;

 private:
  dos::ScreenModel last_{};
};

// Row `row` (1-based) of a screen, with trailing blanks removed.
inline std::string RowText(const dos::ScreenModel& screen, int row) {
  std::string text(reinterpret_cast<const char*>(screen.Chars[row - 1]), dos::kScreenCols);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

struct ReportFixture {
  ReportFixture() {
    dos::InitConsole(tp.Plat.con, &Screen);
    Set.StartPath = "C:";
    Rep.Plat = &tp.Plat;
    Rep.Set = &Set;
    Host.WriteFile("lpt1", "");
    MapLpt1(Host / "lpt1");
  }

  // Profile and geometry for the two letters; the printers write to LPT1, the screen to CON.
  void Choose(char destination, char listingType) {
    Set.Destination = destination;
    Set.ListingType = listingType;
    Set.PortName = destination == 'D' ? "CON" : "LPT1";
    Set.ToTextFile = false;
    SelectPrinterProfile(Rep.Profile, destination);
    SetPageGeometry(Rep.Profile, listingType, destination);
  }

  // Maps LPT1 to another host target, such as a missing path or a "|command".
  void MapLpt1(const std::string& target) {
    std::vector<dos::PortMap>& ports = tp.Plat.dos.Ports;
    ports.erase(std::remove_if(ports.begin(), ports.end(),
                               [](const dos::PortMap& p) { return p.Name == "LPT1"; }),
                ports.end());
    ports.push_back(dos::PortMap{"LPT1", target});
  }

  // Everything the printer port has received so far.
  std::string Printed() const { return Host.ReadFile("lpt1"); }

  testing_support::TestPlatform tp;
  testing_support::TempDir Host;  // outside every drive: the printer's file lives here
  RecordingBackend Screen;
  Settings Set;
  Report Rep;
};

}  // namespace report_testing
