// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the real platform (drives on host directories, the terminal console) and runs the
// program on it.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/host_folders.h"
#include "base/host_threads.h"
#include "base/program_stop.h"
#include "base/terminal_signals.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/platform.h"
#include "printer/pdf/pdf_pages.h"
#include "scan/read_ahead.h"
#include "scan/read_ahead_walk.h"
#include "screen/console_backend.h"
#include "screen/headless_backend.h"
#include "screen/terminal/terminal_backend.h"
#include "shell/command_line.h"
#include "shell/drives_command.h"
#include "shell/lifecycle.h"
#include "shell/run_command.h"
#include "shell/run_options.h"
#include "shell/store_commands.h"
#include "store/catalogue_schema.h"

namespace {

// Errors before the screen is taken over stand on the user's terminal: any host text in them
// (a path, a line of DOSMAP.INI, $TERM) is shown without its control characters.
void ReportStartError(const std::string& error) {
  std::fprintf(stderr, "torviks: %s\n", dos::PrintableText(error).c_str());
}

bool HostCurrentDir(std::string& dir) {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return false;
  dir = buf;
  return true;
}

bool HostExecutable(std::string& dir, std::string& file) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return false;
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  dir = slash == 0 ? "/" : path.substr(0, slash);
  file = path.substr(slash + 1);
  return true;
}

// DOSMAP.INI is optional; a bad line ends the program before the screen is taken over.
bool ApplyDosMapFile(dos::Dos& dos, const std::string& folder) {
  std::string error;
  if (dos::LoadDosMap(dos, folder, error)) return true;
  ReportStartError(error);
  return false;
}

bool BuildDrives(dos::Dos& dos) {
  std::string startDir, programDir, programFile;
  if (!HostCurrentDir(startDir)) {
    ReportStartError("the current directory cannot be read");
    return false;
  }
  if (!HostExecutable(programDir, programFile)) {
    ReportStartError("the program's own directory cannot be found");
    return false;
  }
  dos::InitDefaultDrives(dos, startDir, programDir, programFile);
  dos.RenderPdf = dos::RenderPdf;
  dos.MakeDrawer = dos::MakePdfDrawer;
  // A copy in a folder of its own keeps its settings there; an installed one, in the user's.
  // DOSMAP.INI is still read beside either kind when it is there: reading writes nothing.
  std::string userDir = dos::UserConfigFolder();
  dos.SettingsDir = dos::SettingsFolder(programDir, userDir, TORVIKS_INSTALL_BINDIR);
  dos.CataloguePath = store::DefaultCataloguePath();
  return ApplyDosMapFile(dos, dos::DosMapFolder(programDir, userDir));
}

// The terminal is given back before anything is printed, so the report stands on the user's
// own screen; the output channel has closed itself while the stop left the program.
int EndAfterStop(dos::ConsoleBackend& backend, const dos::ProgramStop& stop) {
  backend.Shutdown();
  // A termination signal ends the program without a word.
  if (!stop.Message.empty()) std::printf("%s\n", stop.Message.c_str());
  std::fflush(stdout);
  return stop.ExitCode;
}

int RunOnTerminal(dos::Platform& plat, dos::ConsoleBackend& backend) {
  try {
    // The allocator is set up once, here, for the walks' workers; each walk with workers then
    // hands back the free memory their arenas keep as it ends.
    bool returnMemory = TuneAllocatorForWalks(ReadAheadWorkers(dos::UsableCpuCount()));
    int code = RunProgram(plat, returnMemory);
    backend.Shutdown();
    // The terminal's alternate screen is gone now; the farewell must stand on the normal one.
    std::printf("%s\n", kFarewell);
    std::fflush(stdout);
    return code;
  } catch (const dos::ProgramStop& stop) {
    return EndAfterStop(backend, stop);
  }
}

// The drive check sees the drives and ports as the program would at start, a bad DOSMAP.INI
// ending it with the same line.
int AnswerDrives() {
  auto plat = std::make_unique<dos::Platform>();
  if (!BuildDrives(plat->dos)) return 1;
  return ListDrives(plat->dos, std::cout);
}

// -h or --help, --version and drives are answered at once, terminal or not; any other argument
// is refused.
// Returns the exit status, or -1 when the program is to run.
int AnswerCommandLine(int argc, char** argv) {
  std::string bad;
  switch (ReadCommandLine(argc, argv, bad)) {
    case CommandLineAction::Run:
      return -1;
    case CommandLineAction::ShowHelp:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CommandLineAction::ShowVersion:
      std::printf("%s\n", VersionText().c_str());
      return 0;
    case CommandLineAction::ListDrives:
      return AnswerDrives();
    case CommandLineAction::ShowDrivesHelp:
      std::fputs(DrivesUsage().c_str(), stdout);
      return 0;
    case CommandLineAction::Refuse:
      break;
  }
  ReportStartError("unknown argument \"" + bad + "\"");
  std::fprintf(stderr, "%sTry \"torviks --help\" for more.\n", UsageLine().c_str());
  return 2;
}

// "torviks help [SUBCOMMAND]": the help on standard output; an unknown subcommand is bad usage.
int AnswerHelpCommand(int argc, char** argv) {
  std::string text;
  if (HelpOfCommand(argc, argv, text)) {
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  ReportStartError("help: no subcommand \"" + std::string(argv[2]) + "\"");
  std::fputs(text.c_str(), stderr);
  return 2;
}

// "torviks run": no terminal is taken over; the console the program writes to is never shown,
// and the signals only set the flags the run looks at as it writes.
int RunFromCommandLine(int argc, char** argv) {
  RunOptions opts;
  std::string why;
  if (!ReadRunOptions(std::vector<std::string>(argv + 2, argv + argc), opts, why)) {
    ReportStartError("run: " + why);
    std::fputs(RunUsageText().c_str(), stderr);
    return kRunBadUsage;
  }
  if (opts.Help) {
    std::fputs(RunUsageText().c_str(), stdout);
    return 0;
  }
  auto plat = std::make_unique<dos::Platform>();
  RunIo io;
  if (!BuildDrives(plat->dos) || !HostCurrentDir(io.BaseDir)) return 1;
  dos::HeadlessBackend unseen;
  dos::InitConsole(plat->con, &unseen);
  io.ProgressShown = !opts.Quiet && isatty(STDERR_FILENO) == 1;
  io.ReturnMemoryAfterWalk = TuneAllocatorForWalks(ReadAheadWorkers(dos::UsableCpuCount()));
  if (!dos::InstallTerminalSignals()) {
    ReportStartError("run: the signals cannot be watched");
    return 1;
  }
  int code = RunCommand(*plat, opts, io);
  dos::RemoveTerminalSignals();
  return code;
}

// "torviks show": a recorded disk catalogued through the steps of "torviks run".
int ShowFromCommandLine(int argc, char** argv) {
  auto plat = std::make_unique<dos::Platform>();
  RunIo io;
  if (!BuildDrives(plat->dos) || !HostCurrentDir(io.BaseDir)) return 1;
  dos::HeadlessBackend unseen;
  dos::InitConsole(plat->con, &unseen);
  io.ProgressShown = isatty(STDERR_FILENO) == 1;
  if (!dos::InstallTerminalSignals()) {
    ReportStartError("show: the signals cannot be watched");
    return 1;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  int code = RunShowCommand(*plat, args, io, std::cout, std::cerr);
  std::cout.flush();
  dos::RemoveTerminalSignals();
  return code;
}

// A subcommand of the catalogue database runs on the drives, without a terminal.
int RunStoreWord(int argc, char** argv) {
  auto plat = std::make_unique<dos::Platform>();
  if (!BuildDrives(plat->dos)) return 1;
  std::vector<std::string> args(argv + 2, argv + argc);
  return RunStoreCommand(plat->dos, argv[1], args, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "show") return ShowFromCommandLine(argc, argv);
  if (argc > 1 && IsStoreCommand(argv[1])) return RunStoreWord(argc, argv);
  switch (SubcommandOf(argc, argv)) {
    case Subcommand::Run:
      return RunFromCommandLine(argc, argv);
    case Subcommand::Help:
      return AnswerHelpCommand(argc, argv);
    case Subcommand::Drives:  // read with the program's own options below
    case Subcommand::Menu:
      break;
  }
  int answered = AnswerCommandLine(argc, argv);
  if (answered >= 0) return answered;
  auto plat = std::make_unique<dos::Platform>();
  if (!BuildDrives(plat->dos)) return 1;
  std::string error;
  std::unique_ptr<dos::ConsoleBackend> backend = dos::StartTerminalBackend(error);
  if (!backend) {
    ReportStartError(error);
    return 1;
  }
  dos::InitConsole(plat->con, backend.get());
  return RunOnTerminal(*plat, *backend);
}
