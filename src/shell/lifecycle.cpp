// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/lifecycle.h"

#include <new>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell/settings_file.h"

const char kFarewell[] = "That's all folks!";

namespace {

// The directory to come back to at the end. It is kept whole: a cut path could not be
// returned to, and the end of a normal run would become a run-time error.
std::string ReadStartDir(dos::Dos& dos) {
  std::string dir = dos::GetCurrentDir(dos);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

}  // namespace

void StartUp(Program& prog) {
  dos::UseNormalAttribute(prog.Plat.con);
  dos::ClearWindow(prog.Plat.con);
  prog.StartDir = ReadStartDir(prog.Plat.dos);
  LoadSettings(prog.Plat, prog.StartDir, prog.Set);
}

int ShutDown(Program& prog) {
  SaveSettings(prog.Plat, prog.Set);
  // A start directory that has gone away (deleted, or its drive's folder missing) is no
  // reason to end a normal use with an error: there is nothing left to return to.
  (void)dos::ChangeDir(prog.Plat.dos, prog.StartDir);
  dos::UseNormalAttribute(prog.Plat.con);
  dos::ClearWindow(prog.Plat.con);
  dos::WriteText(prog.Plat.con, kFarewell);
  dos::WriteLineEnd(prog.Plat.con);
  dos::Present(prog.Plat.con);
  return 0;
}

// A stop unwinds through `prog`, whose output channel then flushes and closes itself and ends
// a printer command it started.
int RunProgram(dos::Platform& plat, bool returnMemoryAfterWalk) {
  Program prog(plat);
  prog.ReturnMemoryAfterWalk = returnMemoryAfterWalk;
  try {
    StartUp(prog);
    MainMenu(prog);
    return ShutDown(prog);
  } catch (const std::bad_alloc&) {
    dos::RunError(dos::kHeapOverflow, "heap");
  }
}
