/*
 * Turns signals into flags plus a byte on a pipe, so a wait on the pipe's read end notices them.
 * Handlers, saved actions and pipe are process-wide, set up once and undone together. After a
 * wait, drain first and check flags second, or a signal arriving in between loses its wake-up.
 */
#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program_stop.h"

namespace dos {

namespace {

int g_wakePipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
bool g_installed = false;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void Wake() {
  // The handler may interrupt code that has yet to read errno, which write can change.
  int saved = errno;
  if (g_wakePipe[1] >= 0) {
    char c = 0;
    ssize_t ignored = write(g_wakePipe[1], &c, 1);
    (void)ignored;  // a full pipe already wakes the reader
  }
  errno = saved;
}

void OnSignal(int sig) {
  if (sig == SIGINT) {
    RequestBreak();
  } else if (sig == SIGWINCH) {
    g_resized = 1;
  } else {
    RequestTermination(sig);
  }
  // Comes after the flag, so a woken reader finds it set.
  Wake();
}

bool MakeWakePipe() {
  if (pipe(g_wakePipe) != 0) return false;
  for (int fd : g_wakePipe) {
    // Keeps a full pipe from blocking the handler and an empty one from blocking the drain.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

}  // namespace

bool InstallTerminalSignals() {
  if (g_installed) return true;
  if (!MakeWakePipe()) return false;
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    // A stop cuts a blocked printer write short, so Ctrl-C is noticed at once; a resize must
    // not make such a write fail, so it restarts it.
    sa.sa_flags = kSignals[i] == SIGWINCH ? SA_RESTART : 0;
    sigaction(kSignals[i], &sa, &g_previous[i]);
  }
  g_installed = true;
  return true;
}

void RemoveTerminalSignals() {
  if (!g_installed) return;
  g_installed = false;
  // Handlers go first, so no later signal writes to a closed descriptor.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  for (int& fd : g_wakePipe) {
    close(fd);
    fd = -1;
  }
}

int SignalWakeFd() {
  return g_wakePipe[0];
}

void DrainSignalWakes() {
  char buf[64];
  while (g_wakePipe[0] >= 0 && read(g_wakePipe[0], buf, sizeof buf) > 0) {
  }
}

bool TakeResize() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace dos
