// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/ascii.h"
#include "base/command_words.h"
#include "base/dos_errors.h"
#include "base/host_folders.h"
#include "base/program_stop.h"
#include "base/short_names.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "media/host_drive.h"
#include "media/medium.h"
#include "printer/pdf_port.h"
#include "screen/console.h"

namespace dos {

namespace {

constexpr char kEndMark = 0x1A;
constexpr size_t kEndMarkWindow = 128;
constexpr size_t kWriteBufferMax = size_t{64} * 1024;
constexpr size_t kReadChunk = size_t{64} * 1024;
// How long a printer command that is being ended may take to go after its SIGTERM.
constexpr int kEndGraceSteps = 200;
constexpr long kEndGraceStepNs = 10 * 1000 * 1000;

// A printer command that has gone away must give a write error, not end the program. Where
// the terminal's handler already takes SIGPIPE it tells such a write from a signal sent.
void IgnoreBrokenPipes() {
  static const bool done = [] {
    struct sigaction now;
    if (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
      signal(SIGPIPE, SIG_IGN);
    }
    return true;
  }();
  (void)done;
}

void ClearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Writes all of `data`; a signal that asks the program to stop ends a blocked write early.
DosError WriteAll(int fd, std::string_view data, size_t& written, bool device) {
  written = 0;
  PortWriteScope scope;
  while (written < data.size()) {
    ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    int err = n < 0 ? errno : EIO;
    if (err == EINTR && !BreakRequested()) continue;
    // Whatever stops a port (a full device, a line that hung up, a printer unplugged) is a
    // device fault, never a disk error.
    return device ? kDeviceWriteFault : ErrorFromErrno(err, true);
  }
  return kOk;
}

DosError FlushBuffer(TextChannel& ch) {
  size_t written = 0;
  DosError err = WriteAll(ch.Fd.get(), ch.WriteBuffer, written, ch.Kind == ChannelKind::Device);
  ch.WriteBuffer.erase(0, written);
  return err;
}

DosError HoldText(TextChannel& ch, std::string_view text) {
  ch.WriteBuffer.append(text);
  return ch.WriteBuffer.size() >= kWriteBufferMax ? FlushBuffer(ch) : kOk;
}

DosError PortOpenError(int err) {
  if (err == EACCES || err == EPERM || err == EROFS || err == EMFILE || err == ENFILE) {
    return ErrorFromErrno(err, true);
  }
  return kDeviceWriteFault;
}

// True when the folder that would hold `path` is /dev or lies below it, however it is named.
bool InDeviceFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return true;
  std::string resolved = real;
  free(real);
  return resolved == "/dev" || resolved.compare(0, 5, "/dev/") == 0;
}

// A port mapped to a file that is not there yet captures the printer bytes in a new file
// (0666 less the umask). Never under /dev, where a missing name is an unplugged device, and
// never through a dangling link (O_EXCL does not follow it).
UniqueFd CreatePortFile(const std::string& path, int flags) {
  if (InDeviceFolder(path)) {
    errno = ENOENT;  // a device that is not there: an unplugged printer
    return UniqueFd();
  }
  UniqueFd fd(open(path.c_str(), flags | O_CREAT | O_EXCL, 0666));
  if (!fd.IsOpen() && errno == EEXIST) fd.reset(open(path.c_str(), flags));
  return fd;
}

// A regular file as a port is held by one run at a time, so two runs never mix their pages.
DosError LockPortFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kOk;
  return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? kDeviceWriteFault : kOk;
}

DosError OpenDevicePath(TextChannel& ch, const std::string& path) {
  // Non-blocking only while opening: a serial line must not wait for its carrier here.
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd(open(path.c_str(), flags));
  if (!fd.IsOpen() && errno == ENOENT) fd = CreatePortFile(path, flags);
  if (!fd.IsOpen()) return PortOpenError(errno);
  if (DosError err = LockPortFile(fd.get())) return err;
  ClearNonBlocking(fd.get());
  struct stat st;
  ch.PlainFilePort = fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  ch.Kind = ChannelKind::Device;
  ch.Fd = std::move(fd);
  return kOk;
}

// In the child: the pipe is its input, its output goes nowhere (the screen belongs to the
// program), and a failed exec reports its errno through `status`.
// The command leads a process group of its own, so that it and whatever it starts can be
// ended together, and so that the terminal's signals reach only the program.
[[noreturn]] void RunChild(int input, int nul, int status, char* const* argv) {
  setpgid(0, 0);
  dup2(input, 0);
  fcntl(0, F_SETFD, 0);
  if (nul >= 0) {
    dup2(nul, 1);
    dup2(nul, 2);
  }
  signal(SIGPIPE, SIG_DFL);
  execvp(argv[0], argv);
  int err = errno;
  ssize_t ignored = write(status, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// True once the command has ended and been reaped (or is no child of ours any more).
bool ReapedNow(pid_t pid) {
  pid_t got;
  do {
    got = waitpid(pid, nullptr, WNOHANG);
  } while (got < 0 && errno == EINTR);
  return got != 0;
}

// True once the command has ended within the grace time.
bool EndsWithinGrace(pid_t pid) {
  struct timespec step = {0, kEndGraceStepNs};
  for (int i = 0; i < kEndGraceSteps; ++i) {
    if (ReapedNow(pid)) return true;
    nanosleep(&step, nullptr);
  }
  return false;
}

// Ends the command and everything in its group: SIGTERM (and SIGCONT, so a stopped one sees
// it), a short grace to finish, then SIGKILL; always reaped, so nothing is left behind. A
// command that took a whole document (`hasDocument`) is first given the grace to finish with
// it.
void EndCommand(pid_t pid, bool hasDocument) {
  if (hasDocument && EndsWithinGrace(pid)) return;
  kill(-pid, SIGTERM);
  kill(-pid, SIGCONT);
  if (EndsWithinGrace(pid)) return;
  kill(-pid, SIGKILL);
  Reap(pid);
}

// Waits for the command, which has the end of its input: 0 when it succeeded. A break or a
// termination, pending already or coming during the wait, ends it instead. The wait is made
// in short steps, so that a signal just before a step is seen at the next one.
DosError FinishCommand(pid_t pid) {
  struct timespec step = {0, kEndGraceStepNs};
  int status = 0;
  for (;;) {
    if (BreakRequested()) {
      EndCommand(pid, false);
      return kDeviceWriteFault;
    }
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) return kDeviceWriteFault;
    nanosleep(&step, nullptr);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kOk : kDeviceWriteFault;
}

// True when the child reported that its exec failed.
bool ExecFailed(int status) {
  int err = 0;
  ssize_t n;
  do {
    n = read(status, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// A close-on-exec pipe, both ends owned: false with errno when none could be made.
bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  return true;
}

// "|command args": the command runs without a shell, its input the channel.
DosError StartCommand(TextChannel& ch, std::string_view commandLine) {
  std::vector<std::string> words;
  std::string why;
  bool split = SplitCommandWords(commandLine, words, why);
  if (!split || words.empty() || words[0].empty()) return kDeviceWriteFault;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  UniqueFd input, data, status, statusWrite;
  if (!MakePipe(input, data)) return PortOpenError(errno);
  if (!MakePipe(status, statusWrite)) return PortOpenError(errno);
  UniqueFd nul(open("/dev/null", O_WRONLY | O_CLOEXEC));
  pid_t pid = fork();
  if (pid == 0) RunChild(input.get(), nul.get(), statusWrite.get(), argv.data());
  if (pid > 0) setpgid(pid, pid);  // also here, so the group exists whichever runs first
  // The child's ends close here, so that the status pipe ends when its exec succeeds.
  input.reset();
  statusWrite.reset();
  nul.reset();
  bool failed = pid < 0 || ExecFailed(status.get());
  status.reset();
  if (failed) {
    data.reset();
    if (pid > 0) Reap(pid);
    return kDeviceWriteFault;
  }
  ch.Kind = ChannelKind::Pipe;
  ch.Fd = std::move(data);
  ch.Child = pid;
  return kOk;
}

// Drawing an empty page finds the fonts, so a PDF port without them is refused at once.
bool Drawable(const Dos& dos, PrinterLanguage printer) {
  std::string scratch, why;
  return dos.RenderPdf && dos.RenderPdf(PrintedPages(), printer, scratch, why);
}

// At a sheet's first open: its own drawer finds the fonts, and keeps them for its pages.
bool SheetDrawable(const Dos& dos, PdfSheet& sheet, PrinterLanguage printer) {
  std::string scratch, why;
  return sheet.Drawer ? sheet.Drawer->Draw(PrintedPages(), printer, scratch, why)
                      : Drawable(dos, printer);
}

// The session's sheet of the port `device`, made at its first open (and made anew when its
// line has changed since), opened for one run; the job holds it while the run lasts.
DosError OpenSheetPort(Dos& dos, const std::string& device, const PdfTarget& target,
                       PrinterLanguage printer, SheetItemSize item, PdfJob& job) {
  std::shared_ptr<PortSheet>& held = dos.Sheets[device];
  if (!held || PdfTargetText(held->Sheet.Target) != PdfTargetText(target)) {
    held = std::make_shared<PortSheet>();
    held->Sheet.Target = target;
    held->Sheet.Render = dos.RenderPdf;
    if (dos.MakeDrawer) held->Sheet.Drawer = dos.MakeDrawer();
    held->Sheet.Language = printer;
  }
  PdfSheet& sheet = held->Sheet;
  if (!sheet.Started && !SheetDrawable(dos, sheet, printer)) {
    sheet.Refused = "the PDF fonts are missing";
    return kDeviceWriteFault;
  }
  if (DosError err = OpenPdfSheet(sheet, item)) return err;
  job.Sheet = std::shared_ptr<PdfSheet>(held, &sheet);
  return kOk;
}

// "pdf:FILE" or "pdf|command": the file is made (never replacing one) or the command started
// now, so a port that cannot be used is refused before the run; the pages follow at the close.
// A sheet port's file is made at its first open in the session, its command started at the
// session's end.
DosError OpenPdfPort(Dos& dos, TextChannel& ch, const std::string& device,
                     const std::string& target, PrinterLanguage printer, SheetItemSize item) {
  PdfTarget pdf;
  std::string why;
  if (!ParsePdfTarget(target, "", pdf, why)) return kDeviceWriteFault;
  auto job = std::make_shared<PdfJob>();
  if (pdf.Sheet) {
    if (DosError err = OpenSheetPort(dos, device, pdf, printer, item, *job)) return err;
  } else if (!Drawable(dos, printer)) {
    return kDeviceWriteFault;
  } else if (pdf.ToCommand) {
    if (DosError err = StartCommand(ch, pdf.Command)) return err;
  } else if (!(ch.Fd = CreatePdfFile(*job, pdf.Path)).IsOpen()) {
    return PortOpenError(errno);
  }
  ch.Kind = ChannelKind::Pdf;
  ch.Pdf = std::move(job);
  StartPrinter(ch.Pdf->Printer, printer, pdf.Paper);
  // A sheet's pieces are cut from the printing as a whole, never by the printer's page ends.
  if (pdf.Sheet) PrintOnRoll(ch.Pdf->Printer.Page);
  ch.Pdf->Render = dos.RenderPdf;
  ch.Pdf->ToCommand = pdf.ToCommand;
  return kOk;
}

DosError OpenPort(Dos& dos, TextChannel& ch, const std::string& device, PrinterLanguage printer,
                  SheetItemSize item) {
  if (ch.Mode == OpenMode::Read) return kAccessDenied;
  IgnoreBrokenPipes();
  std::string target = PortTarget(dos, device);
  if (target.empty()) return kDeviceWriteFault;
  if (IsPdfTarget(target)) return OpenPdfPort(dos, ch, device, target, printer, item);
  if (target[0] == '|') return StartCommand(ch, std::string_view(target).substr(1));
  return OpenDevicePath(ch, target);
}

DosError OpenConsole(TextChannel& ch, Console& con) {
  if (ch.Mode == OpenMode::Read) return kAccessDenied;
  ch.Kind = ChannelKind::Console;
  ch.Con = &con;
  return kOk;
}

// Cuts the file at the first end mark among its last 128 bytes, so appended text follows the
// old text directly.
DosError CutAtEndMark(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return ErrorFromErrno(errno, false);
  off_t size = st.st_size;
  off_t window = static_cast<off_t>(kEndMarkWindow);
  off_t from = size > window ? size - window : 0;
  char tail[kEndMarkWindow];
  ssize_t n = pread(fd, tail, static_cast<size_t>(size - from), from);
  if (n < 0) return ErrorFromErrno(errno, false);
  const char* mark = std::find(tail, tail + n, kEndMark);
  if (mark == tail + n) return kOk;
  if (ftruncate(fd, from + (mark - tail)) != 0) return ErrorFromErrno(errno, true);
  return kOk;
}

bool IsAppending(OpenMode mode) {
  return mode == OpenMode::Append || mode == OpenMode::AppendOrCreate;
}

bool MayCreate(OpenMode mode) {
  return mode == OpenMode::Create || mode == OpenMode::CreateNew ||
         mode == OpenMode::AppendOrCreate;
}

// A file being written belongs to this run until it is closed: the lock comes before any
// change, so a file another run holds is never emptied or cut. A host without locks on that
// file system still writes.
DosError LockForWriting(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return kOk;
  return kAccessDenied;
}

// O_APPEND puts every write at the end of the file, whatever another program has added since.
DosError AppendAlways(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return ErrorFromErrno(errno, true);
  return kOk;
}

// After the checks and the lock: Create empties the file, the appending modes cut it and
// write at its end from then on.
DosError PrepareFile(int fd, OpenMode mode) {
  if (mode == OpenMode::Read) return kOk;
  DosError err = LockForWriting(fd);
  if (err == kOk && mode == OpenMode::Create && ftruncate(fd, 0) != 0) {
    err = ErrorFromErrno(errno, true);
  }
  if (err == kOk && IsAppending(mode)) err = CutAtEndMark(fd);
  if (err == kOk && IsAppending(mode)) err = AppendAlways(fd);
  return err;
}

// Appending reads the end mark back.
FileAccess AccessOf(OpenMode mode) {
  if (mode == OpenMode::Read) return FileAccess::Read;
  return IsAppending(mode) ? FileAccess::ReadWrite : FileAccess::Write;
}

// Opens the regular file `name` of the open directory `dir` in the channel's mode; `created`
// tells whether the open made it. CreateNew refuses a file that was there (opened, never
// written), so nothing is ever written through an entry that existed.
DosError OpenFileAt(Medium& medium, const DirHandle& dir, const std::string& name, OpenMode mode,
                    UniqueFd& fd, bool& created) {
  created = false;
  DosError err = medium.OpenFile(dir, name, AccessOf(mode), MayCreate(mode), fd, created);
  if (err == kOk && mode == OpenMode::CreateNew && !created) err = kFileExists;
  if (err == kOk) err = PrepareFile(fd.get(), mode);
  if (err != kOk) fd.reset();
  return err;
}

// Opens the file in the directory that holds it, by descriptor: a folder on the way that has
// become a link since the path was resolved is not followed.
DosError OpenResolvedFile(Dos& dos, const Resolved& r, OpenMode mode, UniqueFd& fd, bool& created) {
  DirHandle dir;
  DosError err = OpenResolvedDir(dos, r, false, dir);
  if (err != kOk) return err == kAccessDenied ? err : kPathNotFound;
  return OpenFileAt(MediumOf(dos, r.Drive), dir, r.Name, mode, fd, created);
}

void BindDiskFile(TextChannel& ch, UniqueFd fd, bool created) {
  ClearNonBlocking(fd.get());
  ch.Kind = ChannelKind::DiskFile;
  ch.Fd = std::move(fd);
  ch.Created = created;
}

DosError OpenDiskFile(Dos& dos, TextChannel& ch, const std::string& name) {
  Resolved r;
  DosError err = ResolvePath(dos, name, !MayCreate(ch.Mode), r);
  if (err != kOk) return err;
  if (r.Exists && r.IsDirectory) return kAccessDenied;
  if (r.Exists && ch.Mode == OpenMode::CreateNew) return kFileExists;
  UniqueFd fd;
  bool created = false;
  err = OpenResolvedFile(dos, r, ch.Mode, fd, created);
  if (err != kOk) return err;
  if (ch.Mode != OpenMode::Read) NoteHostChange(dos, r);
  BindDiskFile(ch, std::move(fd), created);
  return kOk;
}

// The settings folder is held open like a drive's root, though no drive reaches it.
Medium& SettingsMediumOf(Dos& dos) {
  if (!dos.SettingsMedium || dos.SettingsMedium->Source() != dos.SettingsDir) {
    dos.SettingsMedium = MakeHostDrive(dos.SettingsDir);
  }
  return *dos.SettingsMedium;
}

// Opens the settings folder for the file `name`, which must be a plain file name.
DosError OpenSettingsFolder(Dos& dos, const std::string& name, DirHandle& dir) {
  if (dos.SettingsDir.empty() || name.empty() || name.find('/') != std::string::npos) {
    return kPathNotFound;
  }
  Medium& medium = SettingsMediumOf(dos);
  if (medium.Check() != kOk || medium.OpenDir("", dir) != kOk) return kPathNotFound;
  return kOk;
}

// The state of `name` in the settings folder now: 0 for a regular file or none at all.
DosError SettingsEntry(Dos& dos, const DirHandle& dir, const std::string& name, EntryState& state) {
  DosError err = SettingsMediumOf(dos).StatEntry(dir, name, state);
  if (err == kOk && state.Exists && !state.Regular) err = kAccessDenied;
  return err;
}

// DOS teletype output knows no text window: it writes at the cursor and scrolls the whole
// screen. The window is set back afterwards, even when a break ends the write.
struct WholeScreen {
  explicit WholeScreen(ScreenModel& s)
      : Screen(s), Left(s.WinLeft), Top(s.WinTop), Right(s.WinRight), Bottom(s.WinBottom) {
    s.WinLeft = 1;
    s.WinTop = 1;
    s.WinRight = kScreenCols;
    s.WinBottom = kScreenRows;
  }
  ~WholeScreen() {
    Screen.WinLeft = Left;
    Screen.WinTop = Top;
    Screen.WinRight = Right;
    Screen.WinBottom = Bottom;
  }
  ScreenModel& Screen;
  int Left, Top, Right, Bottom;
};

void WriteTeletype(Console& con, std::string_view text) {
  WholeScreen whole(con.Screen);
  WriteText(con, text);
}

DosError CheckReadable(const TextChannel& ch) {
  if (ch.Kind == ChannelKind::Closed) return kFileNotOpen;
  return ch.Mode == OpenMode::Read ? kOk : kFileNotOpenForInput;
}

DosError CheckWritable(const TextChannel& ch) {
  if (ch.Kind == ChannelKind::Closed) return kFileNotOpen;
  return ch.Mode == OpenMode::Read ? kFileNotOpenForOutput : kOk;
}

DosError Refill(TextChannel& ch) {
  ch.ReadBuffer.resize(kReadChunk);
  ssize_t n;
  do {
    n = read(ch.Fd.get(), ch.ReadBuffer.data(), kReadChunk);
  } while (n < 0 && errno == EINTR);
  ch.ReadPos = 0;
  if (n < 0) {
    ch.ReadBuffer.clear();
    return ErrorFromErrno(errno, false);
  }
  ch.ReadBuffer.resize(static_cast<size_t>(n));
  if (n == 0) ch.AtEnd = true;
  return kOk;
}

// The next character without taking it: 1Ah at the end of the file or at a 1Ah in it.
DosError Peek(TextChannel& ch, char& c) {
  c = kEndMark;
  if (!ch.AtEnd && ch.ReadPos >= ch.ReadBuffer.size()) {
    if (DosError err = Refill(ch)) return err;
  }
  if (ch.AtEnd) return kOk;
  c = ch.ReadBuffer[ch.ReadPos];
  if (c == kEndMark) ch.AtEnd = true;
  return kOk;
}

void Reset(TextChannel& ch) {
  ch.Kind = ChannelKind::Closed;
  ch.Fd.reset();
  ch.Child = -1;
  ch.Created = false;
  ch.Con = nullptr;
  ch.PlainFilePort = false;
  ch.HoldingPort = false;
  ch.WriteBuffer.clear();
  ch.Pdf.reset();
  ch.ReadBuffer.clear();
  ch.ReadPos = 0;
  ch.AtEnd = false;
}

// Flushes and closes; a printer command is waited for only when `waitForCommand` is set, and
// ended otherwise.
DosError CloseChannel(TextChannel& ch, bool waitForCommand) {
  DosError err = kOk;
  if (!ch.WriteBuffer.empty()) err = FlushBuffer(ch);
  if (ch.Kind == ChannelKind::Pdf) err = FinishPdfJob(*ch.Pdf, ch.Fd, waitForCommand);
  bool delivered = ch.Kind == ChannelKind::Pdf && ch.Pdf->Delivered;
  int closed = ch.Fd.Close();
  if (closed != 0 && err == kOk) {
    err = ErrorFromErrno(closed, ch.Mode != OpenMode::Read);
  }
  if (ch.Child > 0) {
    DosError ended = kOk;
    if (waitForCommand) {
      ended = FinishCommand(ch.Child);
    } else {
      // After a break or termination even a command that took everything is ended at once.
      EndCommand(ch.Child, delivered && !StoppingOnSignal());
    }
    if (err == kOk) err = ended;
  }
  Reset(ch);
  return err;
}

// Moves everything `from` holds into `to`, which must be Closed, and leaves `from` Closed.
void HandOn(TextChannel& from, TextChannel& to) {
  to.Kind = from.Kind;
  to.Mode = from.Mode;
  to.Fd = std::move(from.Fd);
  to.Child = from.Child;
  to.Created = from.Created;
  to.Con = from.Con;
  to.PlainFilePort = from.PlainFilePort;
  to.HoldingPort = from.HoldingPort;
  to.WriteBuffer = std::move(from.WriteBuffer);
  to.Pdf = std::move(from.Pdf);
  to.ReadBuffer = std::move(from.ReadBuffer);
  to.ReadPos = from.ReadPos;
  to.AtEnd = from.AtEnd;
  Reset(from);
}

}  // namespace

void OpenTextStream(TextChannel& ch, UniqueFd fd) {
  EndText(ch);
  ch.Mode = OpenMode::Create;
  BindDiskFile(ch, std::move(fd), true);
}

TextChannel::TextChannel(TextChannel&& other) noexcept {
  HandOn(other, *this);
}

TextChannel& TextChannel::operator=(TextChannel&& other) noexcept {
  if (this != &other) {
    EndText(*this);
    HandOn(other, *this);
  }
  return *this;
}

TextChannel::~TextChannel() {
  EndText(*this);
}

PortSheet::~PortSheet() {
  std::string pdf;
  if (!EndPdfSheet(Sheet) || !SheetDocument(Sheet, pdf)) return;
  TextChannel ch;
  ch.Mode = OpenMode::Create;
  if (StartCommand(ch, Sheet.Target.Command) != kOk) return;
  bool mayWait = !StoppingOnSignal();
  if (WritePdfToCommand(ch.Fd.get(), pdf, mayWait) == kOk && mayWait) {
    (void)CloseText(ch);
  } else {
    EndText(ch);
  }
}

std::string PortRefusal(const Dos& dos, const std::string& device) {
  auto held = dos.Sheets.find(device);
  return held == dos.Sheets.end() ? "" : held->second->Sheet.Refused;
}

std::string DeviceOf(const std::string& name) {
  if (name.empty()) return "CON";
  std::string_view n = name;
  if (n.back() == ':') n.remove_suffix(1);
  std::string_view last = LastComponent(n);
  std::string base = UpperAscii(last.substr(0, last.find('.')));
  return IsDeviceBase(base) ? base : "";
}

DosError OpenText(Dos& dos, Console& con, TextChannel& ch, const std::string& name, OpenMode mode,
                  PrinterLanguage printer, SheetItemSize item) {
  // A channel opened again lets its old binding go; only the new open's result is told.
  if (ch.Kind != ChannelKind::Closed) (void)CloseText(ch);
  Reset(ch);
  ch.Mode = mode;
  std::string device = DeviceOf(name);
  DosError err = device.empty()    ? OpenDiskFile(dos, ch, name)
                 : device == "CON" ? OpenConsole(ch, con)
                                   : OpenPort(dos, ch, device, printer, item);
  if (err != kOk) Reset(ch);
  return err;
}

DosError ReadChar(TextChannel& ch, char& c) {
  c = kEndMark;
  DosError err = CheckReadable(ch);
  if (err == kOk) err = Peek(ch, c);
  if (err == kOk && !ch.AtEnd) ++ch.ReadPos;
  return err;
}

DosError ReadToCR(TextChannel& ch, std::string& text, size_t maxLen) {
  text.clear();
  DosError err = CheckReadable(ch);
  char c;
  while (err == kOk && text.size() < maxLen) {
    err = Peek(ch, c);
    if (err != kOk || ch.AtEnd || c == '\r') break;
    text += c;
    ++ch.ReadPos;
  }
  return err;
}

DosError SkipLineEnd(TextChannel& ch) {
  DosError err = CheckReadable(ch);
  char c = 0;
  while (err == kOk && c != '\r') {
    err = Peek(ch, c);
    if (err != kOk || ch.AtEnd) return err;
    ++ch.ReadPos;
  }
  if (err == kOk) err = Peek(ch, c);
  if (err == kOk && !ch.AtEnd && c == '\n') ++ch.ReadPos;
  return err;
}

DosError WriteText(TextChannel& ch, std::string_view text) {
  DosError err = CheckWritable(ch);
  if (err != kOk) return err;
  size_t written = 0;
  switch (ch.Kind) {
    case ChannelKind::Console:
      WriteTeletype(*ch.Con, text);
      return kOk;
    case ChannelKind::DiskFile:
      return HoldText(ch, text);
    case ChannelKind::Device:
      if (ch.HoldingPort) return HoldText(ch, text);
      // Text held before is passed on first, so the port sees every byte in order.
      if (!ch.WriteBuffer.empty() && (err = FlushBuffer(ch)) != kOk) return err;
      return WriteAll(ch.Fd.get(), text, written, true);
    case ChannelKind::Pdf:
      FeedPrinter(ch.Pdf->Printer, text);
      return kOk;
    default:
      return WriteAll(ch.Fd.get(), text, written, true);
  }
}

DosError WriteLineEnd(TextChannel& ch) {
  return WriteText(ch, "\r\n");
}

DosError FlushText(TextChannel& ch) {
  DosError err = CheckWritable(ch);
  if (err == kOk && !ch.WriteBuffer.empty()) err = FlushBuffer(ch);
  return err;
}

void HoldPortText(TextChannel& ch, bool hold) {
  ch.HoldingPort = hold && ch.Kind == ChannelKind::Device && ch.PlainFilePort;
}

DosError SyncText(TextChannel& ch) {
  DosError err = FlushText(ch);
  if (err == kOk && ch.Kind == ChannelKind::DiskFile && fsync(ch.Fd.get()) != 0) {
    err = ErrorFromErrno(errno, true);
  }
  return err;
}

DosError CloseText(TextChannel& ch) {
  return CloseChannel(ch, true);
}

void EndText(TextChannel& ch) {
  if (ch.Kind != ChannelKind::Closed) (void)CloseChannel(ch, false);
}

// The state of a resolved entry now, from the directory that holds it.
DosError EntryNow(Dos& dos, const Resolved& r, DirHandle& dir, EntryState& state) {
  DosError err = OpenResolvedDir(dos, r, false, dir);
  if (err == kOk) err = MediumOf(dos, r.Drive).StatEntry(dir, r.Name, state);
  return err;
}

DosError RenameFile(Dos& dos, const std::string& from, const std::string& to) {
  Resolved source, target;
  DosError err = ResolvePath(dos, from, true, source);
  if (err == kOk) err = ResolvePath(dos, to, false, target);
  if (err != kOk) return err;
  // Only regular files are renamed or replaced, as only they are ever opened.
  DirHandle sourceDir, targetDir;
  EntryState sourceNow, targetNow;
  if (EntryNow(dos, source, sourceDir, sourceNow) != kOk || !sourceNow.Regular) {
    return kAccessDenied;
  }
  if (source.Drive != target.Drive || EntryNow(dos, target, targetDir, targetNow) != kOk ||
      (targetNow.Exists && !targetNow.Regular)) {
    return kAccessDenied;
  }
  if (target.Exists && (target.Attr & kAttrReadOnly) != 0) return kAccessDenied;
  err = MediumOf(dos, source.Drive).Rename(sourceDir, source.Name, targetDir, target.Name);
  if (err != kOk) return err;
  NoteHostChange(dos, source);
  NoteHostChange(dos, target);
  return kOk;
}

DosError DeleteFile(Dos& dos, const std::string& name) {
  Resolved r;
  DosError err = ResolvePath(dos, name, true, r);
  if (err != kOk) return err;
  if (r.IsDirectory) return kAccessDenied;
  DirHandle dir;
  err = OpenResolvedDir(dos, r, false, dir);
  if (err == kOk) err = MediumOf(dos, r.Drive).Delete(dir, r.Name);
  if (err != kOk) return err;
  NoteHostChange(dos, r);
  return kOk;
}

DosError OpenSettingsText(Dos& dos, TextChannel& ch, const std::string& name, OpenMode mode) {
  if (ch.Kind != ChannelKind::Closed) (void)CloseText(ch);
  Reset(ch);
  ch.Mode = mode;
  if (mode != OpenMode::Read && !dos.SettingsDir.empty() && !MakeFolders(dos.SettingsDir)) {
    return kPathNotFound;
  }
  DirHandle dir;
  UniqueFd fd;
  bool created = false;
  DosError err = OpenSettingsFolder(dos, name, dir);
  if (err == kOk) err = OpenFileAt(SettingsMediumOf(dos), dir, name, mode, fd, created);
  if (err != kOk) {
    Reset(ch);
    return err;
  }
  if (mode != OpenMode::Read) NoteHostFolderChange(dos, dos.SettingsDir);
  BindDiskFile(ch, std::move(fd), created);
  return kOk;
}

DosError ReplaceSettingsFile(Dos& dos, const std::string& from, const std::string& to) {
  DirHandle dir;
  if (OpenSettingsFolder(dos, from, dir) != kOk || to.empty() ||
      to.find('/') != std::string::npos) {
    return kPathNotFound;
  }
  EntryState source, target;
  if (SettingsEntry(dos, dir, from, source) != kOk || !source.Exists) return kAccessDenied;
  // A read-only file keeps its place, as DOS keeps it.
  if (SettingsEntry(dos, dir, to, target) != kOk || (target.Entry.Attr & kAttrReadOnly) != 0) {
    return kAccessDenied;
  }
  DosError err = SettingsMediumOf(dos).Rename(dir, from, dir, to);
  if (err == kOk) NoteHostFolderChange(dos, dos.SettingsDir);
  return err;
}

DosError DeleteSettingsFile(Dos& dos, const std::string& name) {
  DirHandle dir;
  EntryState state;
  DosError err = OpenSettingsFolder(dos, name, dir);
  if (err == kOk) err = SettingsEntry(dos, dir, name, state);
  if (err == kOk && !state.Exists) err = kFileNotFound;
  if (err == kOk) err = SettingsMediumOf(dos).Delete(dir, name);
  if (err == kOk) NoteHostFolderChange(dos, dos.SettingsDir);
  return err;
}

}  // namespace dos
