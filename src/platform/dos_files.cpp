#include "platform/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/console.h"
#include "platform/dos_config.h"
#include "platform/dos_drives.h"
#include "platform/dos_errors.h"
#include "platform/dos_paths.h"
#include "platform/drive_kind.h"
#include "platform/host_drive.h"
#include "platform/host_folders.h"
#include "platform/pdf_port.h"
#include "platform/program_stop.h"
#include "platform/short_names.h"

namespace dos {

namespace {

constexpr char kEndMark = 0x1A;
constexpr size_t kEndMarkWindow = 128;
constexpr size_t kWriteBufferMax = 64 * 1024;
constexpr size_t kReadChunk = 64 * 1024;

// Never destroyed, so a channel that outlives main() can still leave it.
std::vector<TextChannel*>& OpenChannels() {
  static auto* channels = new std::vector<TextChannel*>();
  return *channels;
}

void Track(TextChannel* ch) {
  OpenChannels().push_back(ch);
}

void Untrack(TextChannel* ch) {
  std::vector<TextChannel*>& list = OpenChannels();
  list.erase(std::remove(list.begin(), list.end(), ch), list.end());
}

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

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void ClearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

struct PortWriteScope {
  PortWriteScope() { SetPortWriteUnderway(true); }
  ~PortWriteScope() { SetPortWriteUnderway(false); }
};

// Writes all of `data`; a signal that asks the program to stop ends a blocked write early.
int WriteAll(int fd, std::string_view data, size_t& written, bool device) {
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

int FlushBuffer(TextChannel& ch) {
  size_t written = 0;
  int err = WriteAll(ch.Fd, ch.WriteBuffer, written, false);
  ch.WriteBuffer.erase(0, written);
  return err;
}

int PortOpenError(int err) {
  if (err == EACCES || err == EPERM || err == EROFS || err == EMFILE || err == ENFILE) {
    return ErrorFromErrno(err, true);
  }
  return kDeviceWriteFault;
}

int OpenDevicePath(TextChannel& ch, const std::string& path) {
  // Non-blocking only while opening: a serial line must not wait for its carrier here.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return PortOpenError(errno);
  ClearNonBlocking(fd);
  ch.Kind = ChannelKind::Device;
  ch.Fd = fd;
  return kOk;
}

std::vector<std::string> SplitBlanks(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.emplace_back(s.substr(start, i - start));
  }
  return words;
}

// In the child: the pipe is its input, its output goes nowhere (the screen belongs to the
// program), and a failed exec reports its errno through `status`.
[[noreturn]] void RunChild(int input, int nul, int status, char* const* argv) {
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

// The command's exit status; -1 when it died, or when Ctrl-Break or a termination signal ends
// the wait for a command that does not finish.
int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR || BreakRequested()) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// "|command args": the command runs without a shell, its input the channel.
int StartCommand(TextChannel& ch, std::string_view commandLine) {
  std::vector<std::string> words = SplitBlanks(commandLine);
  if (words.empty()) return kDeviceWriteFault;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int data[2], status[2];
  if (pipe2(data, O_CLOEXEC) != 0) return PortOpenError(errno);
  if (pipe2(status, O_CLOEXEC) != 0) {
    CloseAll({data[0], data[1]});
    return PortOpenError(errno);
  }
  int nul = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) RunChild(data[0], nul, status[1], argv.data());
  CloseAll({data[0], status[1], nul});
  bool failed = pid < 0 || ExecFailed(status[0]);
  close(status[0]);
  if (failed) {
    close(data[1]);
    if (pid > 0) WaitChild(pid);
    return kDeviceWriteFault;
  }
  ch.Kind = ChannelKind::Pipe;
  ch.Fd = data[1];
  ch.Child = pid;
  return kOk;
}

// "pdf:FILE" or "pdf|command": the file is made (never replacing one) or the command started
// now, so a port that cannot be used is refused before the run; the pages follow at the close.
int OpenPdfPort(const Dos& dos, TextChannel& ch, const std::string& target,
                PrinterLanguage printer) {
  PdfTarget pdf;
  std::string why, chosen, scratch;
  // Drawing an empty page finds the fonts, so a PDF port without them is refused at once.
  bool drawable = dos.RenderPdf && dos.RenderPdf(PrintedPages(), printer, scratch, why);
  if (!drawable || !ParsePdfTarget(target, "", pdf, why)) return kDeviceWriteFault;
  if (pdf.ToCommand) {
    if (int err = StartCommand(ch, pdf.Command)) return err;
  } else if ((ch.Fd = CreateFreePdfFile(pdf.Path, chosen)) < 0) {
    return PortOpenError(errno);
  }
  ch.Kind = ChannelKind::Pdf;
  ch.Pdf = std::make_shared<PdfJob>();
  StartPrinter(ch.Pdf->Printer, printer, pdf.Paper);
  ch.Pdf->Render = dos.RenderPdf;
  ch.Pdf->ToCommand = pdf.ToCommand;
  return kOk;
}

int OpenPort(const Dos& dos, TextChannel& ch, const std::string& device, PrinterLanguage printer) {
  if (ch.Mode == OpenMode::Read) return kAccessDenied;
  IgnoreBrokenPipes();
  std::string target = PortTarget(dos, device);
  if (target.empty()) return kDeviceWriteFault;
  if (IsPdfTarget(target)) return OpenPdfPort(dos, ch, target, printer);
  if (target[0] == '|') return StartCommand(ch, std::string_view(target).substr(1));
  return OpenDevicePath(ch, target);
}

int OpenConsole(TextChannel& ch, Console& con) {
  if (ch.Mode == OpenMode::Read) return kAccessDenied;
  ch.Kind = ChannelKind::Console;
  ch.Con = &con;
  return kOk;
}

// Cuts the file at the first end mark among its last 128 bytes, so appended text follows the
// old text directly.
int CutAtEndMark(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return ErrorFromErrno(errno, false);
  off_t size = st.st_size;
  off_t from = size > static_cast<off_t>(kEndMarkWindow) ? size - kEndMarkWindow : 0;
  char tail[kEndMarkWindow];
  ssize_t n = pread(fd, tail, static_cast<size_t>(size - from), from);
  if (n < 0) return ErrorFromErrno(errno, false);
  const char* mark = std::find(tail, tail + n, kEndMark);
  if (mark == tail + n) return kOk;
  if (ftruncate(fd, from + (mark - tail)) != 0) return ErrorFromErrno(errno, true);
  return kOk;
}

// After the checks: Create empties the file, Append cuts it and goes to its end.
int PrepareFile(int fd, OpenMode mode) {
  if (mode == OpenMode::Create && ftruncate(fd, 0) != 0) return ErrorFromErrno(errno, true);
  if (mode != OpenMode::Append) return kOk;
  int err = CutAtEndMark(fd);
  if (err == kOk && lseek(fd, 0, SEEK_END) < 0) err = ErrorFromErrno(errno, true);
  return err;
}

FileAccess AccessOf(OpenMode mode) {
  if (mode == OpenMode::Read) return FileAccess::Read;
  return mode == OpenMode::Create ? FileAccess::Write : FileAccess::ReadWrite;
}

// Opens the regular file `name` of the open directory `dir` in the channel's mode.
int OpenFileAt(DriveKind& kind, const DirHandle& dir, const std::string& name, OpenMode mode,
               int& fd) {
  bool created = false;
  int err = kind.OpenFile(dir, name, AccessOf(mode), mode == OpenMode::Create, fd, created);
  if (err == kOk) err = PrepareFile(fd, mode);
  if (err == kOk) return kOk;
  if (fd >= 0) close(fd);
  fd = -1;
  return err;
}

// Opens the file in the directory that holds it, by descriptor: a folder on the way that has
// become a link since the path was resolved is not followed.
int OpenResolvedFile(Dos& dos, const Resolved& r, OpenMode mode, int& fd) {
  DirHandle dir;
  int err = OpenResolvedDir(dos, r, false, dir);
  if (err != kOk) return err == kAccessDenied ? err : kPathNotFound;
  return OpenFileAt(KindOf(dos, r.Drive), dir, r.Name, mode, fd);
}

void BindDiskFile(TextChannel& ch, int fd) {
  ClearNonBlocking(fd);
  ch.Kind = ChannelKind::DiskFile;
  ch.Fd = fd;
}

int OpenDiskFile(Dos& dos, TextChannel& ch, const std::string& name) {
  Resolved r;
  int err = ResolvePath(dos, name, ch.Mode != OpenMode::Create, r);
  if (err != kOk) return err;
  if (r.Exists && r.IsDirectory) return kAccessDenied;
  int fd = -1;
  err = OpenResolvedFile(dos, r, ch.Mode, fd);
  if (err != kOk) return err;
  if (ch.Mode != OpenMode::Read) NoteHostChange(dos, r);
  BindDiskFile(ch, fd);
  return kOk;
}

// The settings folder is held open like a drive's root, though no drive reaches it.
DriveKind& SettingsKind(Dos& dos) {
  if (!dos.SettingsKind || dos.SettingsKind->Source() != dos.SettingsDir) {
    dos.SettingsKind = MakeHostDrive(dos.SettingsDir);
  }
  return *dos.SettingsKind;
}

// Opens the settings folder for the file `name`, which must be a plain file name.
int OpenSettingsFolder(Dos& dos, const std::string& name, DirHandle& dir) {
  if (dos.SettingsDir.empty() || name.empty() || name.find('/') != std::string::npos) {
    return kPathNotFound;
  }
  DriveKind& kind = SettingsKind(dos);
  if (kind.Check() != kOk || kind.OpenDir("", dir) != kOk) return kPathNotFound;
  return kOk;
}

// The state of `name` in the settings folder now: 0 for a regular file or none at all.
int SettingsEntry(Dos& dos, const DirHandle& dir, const std::string& name, EntryState& state) {
  int err = SettingsKind(dos).StatEntry(dir, name, state);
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

int CheckReadable(const TextChannel& ch) {
  if (ch.Kind == ChannelKind::Closed) return kFileNotOpen;
  return ch.Mode == OpenMode::Read ? kOk : kFileNotOpenForInput;
}

int CheckWritable(const TextChannel& ch) {
  if (ch.Kind == ChannelKind::Closed) return kFileNotOpen;
  return ch.Mode == OpenMode::Read ? kFileNotOpenForOutput : kOk;
}

int Refill(TextChannel& ch) {
  ch.ReadBuffer.resize(kReadChunk);
  ssize_t n;
  do {
    n = read(ch.Fd, ch.ReadBuffer.data(), kReadChunk);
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
int Peek(TextChannel& ch, char& c) {
  c = kEndMark;
  if (!ch.AtEnd && ch.ReadPos >= ch.ReadBuffer.size()) {
    if (int err = Refill(ch)) return err;
  }
  if (ch.AtEnd) return kOk;
  c = ch.ReadBuffer[ch.ReadPos];
  if (c == kEndMark) ch.AtEnd = true;
  return kOk;
}

void Reset(TextChannel& ch) {
  Untrack(&ch);
  ch.Kind = ChannelKind::Closed;
  ch.Fd = -1;
  ch.Child = -1;
  ch.Con = nullptr;
  ch.WriteBuffer.clear();
  ch.Pdf.reset();
  ch.ReadBuffer.clear();
  ch.ReadPos = 0;
  ch.AtEnd = false;
}

// Flushes and closes; a printer command is waited for only when `waitForCommand` is set.
int CloseChannel(TextChannel& ch, bool waitForCommand) {
  int err = kOk;
  if (ch.Kind == ChannelKind::DiskFile && !ch.WriteBuffer.empty()) err = FlushBuffer(ch);
  if (ch.Kind == ChannelKind::Pdf) err = FinishPdfJob(*ch.Pdf, ch.Fd, waitForCommand);
  if (ch.Fd >= 0 && close(ch.Fd) != 0 && err == kOk && errno != EINTR) {
    err = ErrorFromErrno(errno, ch.Mode != OpenMode::Read);
  }
  ch.Fd = -1;
  if (ch.Child > 0 && waitForCommand && WaitChild(ch.Child) != 0 && err == kOk) {
    err = kDeviceWriteFault;
  }
  Reset(ch);
  return err;
}

}  // namespace

TextChannel::~TextChannel() {
  Untrack(this);
}

std::string DeviceOf(const std::string& name) {
  if (name.empty()) return "CON";
  std::string_view n = name;
  if (n.back() == ':') n.remove_suffix(1);
  std::string_view last = LastComponent(n);
  std::string base = UpperAscii(last.substr(0, last.find('.')));
  return IsDeviceBase(base) ? base : "";
}

bool IsDeviceName(const std::string& name) {
  if (name.empty()) return true;
  std::string_view n = name;
  if (n.back() == ':') n.remove_suffix(1);
  return IsDeviceBase(UpperAscii(n.substr(0, n.find('.'))));
}

int OpenText(Dos& dos, Console& con, TextChannel& ch, const std::string& name, OpenMode mode,
             PrinterLanguage printer) {
  if (ch.Kind != ChannelKind::Closed) CloseText(ch);
  Reset(ch);
  ch.Mode = mode;
  std::string device = DeviceOf(name);
  int err = device.empty()    ? OpenDiskFile(dos, ch, name)
            : device == "CON" ? OpenConsole(ch, con)
                              : OpenPort(dos, ch, device, printer);
  if (err != kOk) {
    Reset(ch);
    return err;
  }
  Track(&ch);
  return kOk;
}

int ReadChar(TextChannel& ch, char& c) {
  c = kEndMark;
  int err = CheckReadable(ch);
  if (err == kOk) err = Peek(ch, c);
  if (err == kOk && !ch.AtEnd) ++ch.ReadPos;
  return err;
}

int ReadToCR(TextChannel& ch, std::string& text, size_t maxLen) {
  text.clear();
  int err = CheckReadable(ch);
  char c;
  while (err == kOk && text.size() < maxLen) {
    err = Peek(ch, c);
    if (err != kOk || ch.AtEnd || c == '\r') break;
    text += c;
    ++ch.ReadPos;
  }
  return err;
}

int SkipLineEnd(TextChannel& ch) {
  int err = CheckReadable(ch);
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

int WriteText(TextChannel& ch, std::string_view text) {
  int err = CheckWritable(ch);
  if (err != kOk) return err;
  size_t written = 0;
  switch (ch.Kind) {
    case ChannelKind::Console:
      WriteTeletype(*ch.Con, text);
      return kOk;
    case ChannelKind::DiskFile:
      ch.WriteBuffer.append(text);
      return ch.WriteBuffer.size() >= kWriteBufferMax ? FlushBuffer(ch) : kOk;
    case ChannelKind::Pdf:
      FeedPrinter(ch.Pdf->Printer, text);
      return kOk;
    default:
      return WriteAll(ch.Fd, text, written, true);
  }
}

int WriteLineEnd(TextChannel& ch) {
  return WriteText(ch, "\r\n");
}

int CloseText(TextChannel& ch) {
  return CloseChannel(ch, true);
}

// The state of a resolved entry now, from the directory that holds it.
int EntryNow(Dos& dos, const Resolved& r, DirHandle& dir, EntryState& state) {
  int err = OpenResolvedDir(dos, r, false, dir);
  if (err == kOk) err = KindOf(dos, r.Drive).StatEntry(dir, r.Name, state);
  return err;
}

int RenameFile(Dos& dos, const std::string& from, const std::string& to) {
  Resolved source, target;
  int err = ResolvePath(dos, from, true, source);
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
  err = KindOf(dos, source.Drive).Rename(sourceDir, source.Name, targetDir, target.Name);
  if (err != kOk) return err;
  NoteHostChange(dos, source);
  NoteHostChange(dos, target);
  return kOk;
}

int DeleteFile(Dos& dos, const std::string& name) {
  Resolved r;
  int err = ResolvePath(dos, name, true, r);
  if (err != kOk) return err;
  if (r.IsDirectory) return kAccessDenied;
  DirHandle dir;
  err = OpenResolvedDir(dos, r, false, dir);
  if (err == kOk) err = KindOf(dos, r.Drive).Delete(dir, r.Name);
  if (err != kOk) return err;
  NoteHostChange(dos, r);
  return kOk;
}

int OpenSettingsText(Dos& dos, TextChannel& ch, const std::string& name, OpenMode mode) {
  if (ch.Kind != ChannelKind::Closed) CloseText(ch);
  Reset(ch);
  ch.Mode = mode;
  if (mode != OpenMode::Read && !dos.SettingsDir.empty() && !MakeFolders(dos.SettingsDir)) {
    return kPathNotFound;
  }
  DirHandle dir;
  int fd = -1;
  int err = OpenSettingsFolder(dos, name, dir);
  if (err == kOk) err = OpenFileAt(SettingsKind(dos), dir, name, mode, fd);
  if (err != kOk) {
    Reset(ch);
    return err;
  }
  if (mode != OpenMode::Read) NoteHostFolderChange(dos, dos.SettingsDir);
  BindDiskFile(ch, fd);
  Track(&ch);
  return kOk;
}

int ReplaceSettingsFile(Dos& dos, const std::string& from, const std::string& to) {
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
  int err = SettingsKind(dos).Rename(dir, from, dir, to);
  if (err == kOk) NoteHostFolderChange(dos, dos.SettingsDir);
  return err;
}

int DeleteSettingsFile(Dos& dos, const std::string& name) {
  DirHandle dir;
  EntryState state;
  int err = OpenSettingsFolder(dos, name, dir);
  if (err == kOk) err = SettingsEntry(dos, dir, name, state);
  if (err == kOk && !state.Exists) err = kFileNotFound;
  if (err == kOk) err = SettingsKind(dos).Delete(dir, name);
  if (err == kOk) NoteHostFolderChange(dos, dos.SettingsDir);
  return err;
}

// On the way out a printer command is not waited for: one that never ends would keep the
// program, and the terminal, for ever. It still gets all it was sent and the end of its input.
void CloseAllOpenChannels() {
  std::vector<TextChannel*> open = OpenChannels();
  for (TextChannel* ch : open) CloseChannel(*ch, false);
}

}  // namespace dos
