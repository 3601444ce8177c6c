// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/program_stop.h"
#include "base/unique_fd.h"

namespace dos {

namespace {

// The self-pipe that a handler writes to and the input loop waits on; the handler only reads
// the descriptor.
UniqueFd g_wakePipe[2];
volatile sig_atomic_t g_resized = 0;
bool g_installed = false;

// Signals whose default ends the program without a core: they end it through its own way out,
// which gives the terminal back and closes the output file.
const int kStopSignals[] = {SIGHUP,    SIGTERM, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM,
                            SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
// Signals whose default dumps core: a fault may not come back, so the terminal is given back
// in the handler itself, with async-signal-safe calls only.
const int kDumpSignals[] = {SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                            SIGFPE,  SIGSEGV, SIGXCPU, SIGXFSZ, SIGSYS};

struct sigaction g_previous[NSIG];
bool g_handled[NSIG];

char g_giveBack[256];
size_t g_giveBackLength = 0;
struct termios g_tty;
bool g_haveTty = false;

void Wake() {
  int saved = errno;
  if (g_wakePipe[1].IsOpen()) {
    char c = 0;
    ssize_t ignored = write(g_wakePipe[1].get(), &c, 1);
    (void)ignored;  // a full pipe already wakes the reader
  }
  errno = saved;
}

void OnSignal(int sig) {
  if (sig == SIGINT) {
    RequestBreak();
  } else if (sig == SIGWINCH) {
    g_resized = 1;
  } else if (sig == SIGPIPE && PortWriteUnderway()) {
    return;  // the write itself fails, and that is the port's fault
  } else {
    RequestTermination(sig);
  }
  Wake();
}

// The handler runs once (SA_RESETHAND); the signal raised again acts with its default when the
// handler returns, and a fault that returns to its instruction meets the default too.
void OnDumpSignal(int sig) {
  int saved = errno;
  if (g_giveBackLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, g_giveBack, g_giveBackLength);
    (void)ignored;
  }
  if (g_haveTty) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_tty);
  raise(sig);
  errno = saved;
}

bool MakeWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    g_wakePipe[i].reset(ends[i]);
    fcntl(ends[i], F_SETFL, fcntl(ends[i], F_GETFL) | O_NONBLOCK);
    fcntl(ends[i], F_SETFD, FD_CLOEXEC);
  }
  return true;
}

void Handle(int sig, void (*handler)(int), int flags) {
  if (sig <= 0 || sig >= NSIG || g_handled[sig]) return;
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  // A signal that cannot be caught here (one a debugger or valgrind keeps) is left alone.
  g_handled[sig] = sigaction(sig, &sa, &g_previous[sig]) == 0;
}

}  // namespace

bool InstallTerminalSignals() {
  if (g_installed) return true;
  if (!MakeWakePipe()) return false;
  // A stop cuts a blocked printer write short, so Ctrl-C is noticed at once; a resize must not
  // make such a write fail, so it restarts it.
  Handle(SIGINT, OnSignal, 0);
  Handle(SIGWINCH, OnSignal, SA_RESTART);
  for (int sig : kStopSignals) Handle(sig, OnSignal, 0);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, OnSignal, 0);
  for (int sig : kDumpSignals) Handle(sig, OnDumpSignal, SA_RESETHAND);
  g_installed = true;
  return true;
}

void RemoveTerminalSignals() {
  if (!g_installed) return;
  g_installed = false;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_handled[sig]) sigaction(sig, &g_previous[sig], nullptr);
    g_handled[sig] = false;
  }
  for (UniqueFd& fd : g_wakePipe) fd.reset();
}

void SetSignalGiveBack(const std::string& bytes, const struct termios& tty) {
  g_giveBackLength = bytes.size() < sizeof g_giveBack ? bytes.size() : 0;
  memcpy(g_giveBack, bytes.data(), g_giveBackLength);
  g_tty = tty;
  g_haveTty = true;
}

int SignalWakeFd() {
  return g_wakePipe[0].get();
}

void DrainSignalWakes() {
  char buf[64];
  while (g_wakePipe[0].IsOpen() && read(g_wakePipe[0].get(), buf, sizeof buf) > 0) {
  }
}

bool TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace dos
