// SPDX-License-Identifier: GPL-3.0-or-later
#define NCURSES_WIDECHAR 1
#include "screen/terminal/terminal_backend.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/program_stop.h"
#include "base/terminal_signals.h"
#include "screen/key_decoder.h"
#include "screen/terminal/terminal_input.h"
#include "screen/terminal/terminal_screen.h"

namespace dos {

namespace {

// Drawing at most this often keeps a long run fast while its screen still moves.
constexpr int kPresentIntervalMs = 50;

// What must be given back, kept outside the backend so exit paths can reach it.
struct TerminalSession {
  volatile sig_atomic_t Active = 0;
  struct termios Original = {};
  SCREEN* Screen = nullptr;
  TerminalLook Look;
};

TerminalSession g_session;

// Exactly the line discipline the program needs: bytes one at a time without echo, no flow
// control so Ctrl-Q arrives, but Ctrl-C still raises SIGINT. Ctrl-\ and Ctrl-Z are keys like
// any other, so that no key can dump core or stop the program with the screen taken over.
void SetProgramMode() {
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  t.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// What gives the terminal back without curses, for a signal that cannot wait for the way out:
// plain attributes, the cursor shown in the terminal's own style, the normal screen.
std::string GiveBackBytes() {
  std::string bytes;
  for (const char* cap : {"sgr0", "cnorm", "Se", "rmcup"}) {
    bytes += TerminalStringBytes(tigetstr(const_cast<char*>(cap)));
  }
  return bytes;
}

// A terminal that cannot place the cursor would show the program as a stray character or two
// and let it run blind, so it is refused before anything is written to it.
bool CheckTerminalType(std::string& error) {
  const char* term = getenv("TERM");
  std::string named = std::string("the terminal type \"") + (term ? term : "") + "\"";
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    error = named + " is not known";
    return false;
  }
  char* cup = tigetstr(const_cast<char*>("cup"));
  bool placesCursor = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!placesCursor) error = named + " cannot place the cursor";
  return placesCursor;
}

bool StartCurses(std::string& error) {
  if (!CheckTerminalType(error)) return false;
  // The terminal's own size counts, never an exported LINES or COLUMNS left from elsewhere.
  use_env(FALSE);
  use_tioctl(TRUE);
  g_session.Screen = newterm(nullptr, stdout, stdin);
  if (!g_session.Screen) {
    error = "the terminal cannot be set up";
    return false;
  }
  set_term(g_session.Screen);
  cbreak();
  noecho();
  nonl();
  // Without this ncurses cuts a redraw short whenever a key is typed ahead.
  typeahead(-1);
  intrflush(stdscr, FALSE);
  SetProgramMode();
  def_prog_mode();
  SetSignalGiveBack(GiveBackBytes(), g_session.Original);
  InitTerminalLook(g_session.Look);
  erase();
  return true;
}

// Takes the terminal's new size after SIGWINCH.
void FollowResize() {
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  erase();
  clearok(curscr, TRUE);
}

// An exception nobody catches must not leave the user's terminal without echo.
std::terminate_handler g_previousTerminate = nullptr;

void RestoreThenTerminate() {
  RestoreTerminal();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

class TerminalBackend : public ConsoleBackend {
 public:
  // The Esc wait follows $ESCDELAY, as it does in curses programs.
  TerminalBackend() { input_.Decoder.Timeouts = KeyTimeoutsFor(getenv("ESCDELAY")); }
  ~TerminalBackend() override { RestoreTerminal(); }
  void Present(const ScreenModel& screen, bool force) override;
  bool KeyWaiting() override;
  PcKey ReadKey() override;
  void Beep() override;
  uint8_t StartAttribute() override { return 0x07; }
  uint8_t StartVideoMode() override { return g_session.Look.Colour ? 3 : 7; }
  void Shutdown() override { RestoreTerminal(); }

 private:
  void Draw(const ScreenModel& screen);
  void CatchUpWithResize();
  void StopWhenInterrupted();

  TerminalInput input_;
  ScreenModel last_ = {};  // the latest model given, to redraw it after a resize
  bool haveLast_ = false;
  ScreenModel drawn_ = {};  // what the terminal shows now
  bool haveDrawn_ = false;
  int64_t lastDrawMs_ = 0;
};

// Whether two models look the same on the terminal (the window does not show).
bool SameView(const ScreenModel& a, const ScreenModel& b) {
  return memcmp(a.Chars, b.Chars, sizeof a.Chars) == 0 &&
         memcmp(a.Attrs, b.Attrs, sizeof a.Attrs) == 0 && a.CursorCol == b.CursorCol &&
         a.CursorRow == b.CursorRow && a.CursorStart == b.CursorStart && a.CursorEnd == b.CursorEnd;
}

void TerminalBackend::Draw(const ScreenModel& screen) {
  if (TerminalTooSmall()) {
    DrawSizeNotice(g_session.Look);
    haveDrawn_ = false;
  } else {
    DrawModel(g_session.Look, screen);
    drawn_ = screen;
    haveDrawn_ = true;
  }
  lastDrawMs_ = MonotonicMs();
}

void TerminalBackend::CatchUpWithResize() {
  if (!TakeResize() || !g_session.Active) return;
  FollowResize();
  haveDrawn_ = false;
  if (haveLast_) Draw(last_);
}

void TerminalBackend::Present(const ScreenModel& screen, bool force) {
  if (!g_session.Active) return;
  last_ = screen;
  haveLast_ = true;
  if (TakeResize()) {
    FollowResize();
    haveDrawn_ = false;
    force = true;
  }
  if (!force && MonotonicMs() - lastDrawMs_ < kPresentIntervalMs) return;
  // A program that asks for the screen often during a long run costs nothing while it is still.
  if (haveDrawn_ && SameView(drawn_, screen)) return;
  Draw(screen);
}

// A key wait ends the program promptly on Ctrl-C, on a termination signal, and when the
// terminal has gone away (as a hang-up would).
void TerminalBackend::StopWhenInterrupted() {
  if (input_.Closed) RequestTermination(SIGHUP);
  CheckInterrupts();
}

bool TerminalBackend::KeyWaiting() {
  CatchUpWithResize();
  PollTerminalInput(input_);
  if (TerminalTooSmall()) input_.Keys.clear();
  return !input_.Keys.empty();
}

PcKey TerminalBackend::ReadKey() {
  for (;;) {
    CatchUpWithResize();
    StopWhenInterrupted();
    if (!WaitTerminalInput(input_)) continue;
    // Keys typed at a screen that cannot be seen would act blindly.
    if (TerminalTooSmall()) {
      input_.Keys.clear();
      continue;
    }
    PcKey key = input_.Keys.front();
    input_.Keys.pop_front();
    return key;
  }
}

void TerminalBackend::Beep() {
  if (g_session.Active) beep();
}

}  // namespace

std::unique_ptr<ConsoleBackend> StartTerminalBackend(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  if (g_session.Active) {
    error = "the terminal is in use already";
    return nullptr;
  }
  // The user's own locale decides whether the terminal can show the code page's glyphs. Numbers,
  // dates and collation stay as the program writes them, whatever the user's conventions are.
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  setlocale(LC_TIME, "C");
  setlocale(LC_COLLATE, "C");
  tcgetattr(STDIN_FILENO, &g_session.Original);
  // Handlers in place before ncurses starts keep it from installing its own, which would end
  // the program on Ctrl-C behind the console's back.
  if (!InstallTerminalSignals()) {
    error = "the terminal's signals cannot be set up";
    return nullptr;
  }
  if (!StartCurses(error)) {
    RemoveTerminalSignals();
    return nullptr;
  }
  g_session.Active = 1;
  static bool registered = false;
  if (!registered) {
    registered = atexit(RestoreTerminal) == 0;
    g_previousTerminate = std::set_terminate(RestoreThenTerminate);
  }
  return std::make_unique<TerminalBackend>();
}

void RestoreTerminal() {
  if (!g_session.Active) return;
  g_session.Active = 0;
  ResetCursorStyle(g_session.Look);
  curs_set(1);
  endwin();
  delscreen(g_session.Screen);
  g_session.Screen = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_session.Original);
  RemoveTerminalSignals();
  std::fflush(stdout);
}

}  // namespace dos
