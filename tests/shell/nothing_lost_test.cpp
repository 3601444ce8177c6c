// SPDX-License-Identifier: GPL-3.0-or-later
// Output files, the settings file, ports and the way out under hostile and unlucky use: two
// programs on one catalogue file, a settings file that names a disk file, a temporary file that
// is a link, a printer command that never reads, a start directory that goes away. Each case
// checks the bytes of every file involved afterwards.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "base/terminal_signals.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "dos/dos_files.h"
#include "report/output_channel.h"
#include "shell/lifecycle.h"
#include "shell/paced_keys.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/settings_file.h"
#include "support/test_platform.h"

namespace {

using testing_support::PacedKeys;
using testing_support::TempDir;
using testing_support::TestPlatform;

const char kFileMessage[] = "That file cannot be accessed!";
const char kPortMessage[] = "That printer/port is NOT currently available";
const char kFarewell[] = "That's all folks!";

// Every file below `dir`, by its path below it, with its bytes.
using Files = std::map<std::string, std::string>;

void AddFiles(const std::string& dir, const std::string& below, Files& files) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      AddFiles(path, below + name + "/", files);
    } else if (S_ISLNK(st.st_mode)) {
      files[below + name] = "(link)";  // never opened: it may name a device or another's file
    } else {
      FILE* f = fopen(path.c_str(), "rb");
      std::string bytes;
      for (int c; f && (c = fgetc(f)) != EOF;) bytes += static_cast<char>(c);
      if (f) fclose(f);
      files[below + name] = bytes;
    }
  }
  closedir(d);
}

Files FilesIn(const TempDir& dir) {
  Files files;
  AddFiles(dir.Path(), "", files);
  return files;
}

std::string ScreenText(const dos::ScreenModel& screen) {
  std::string text;
  for (int row = 0; row < dos::kScreenRows; ++row) {
    text.append(reinterpret_cast<const char*>(screen.Chars[row]), dos::kScreenCols);
    text += '\n';
  }
  return text;
}

// Paced keys that remember the screen shown at every key wait, and can act on the world
// (delete a directory, say) when a batch is about to be typed.
class WatchedKeys : public PacedKeys {
 public:
  void Present(const dos::ScreenModel& screen, bool force) override {
    PacedKeys::Present(screen, force);
    last_ = screen;
  }
  dos::PcKey ReadKey() override {
    Shown += ScreenText(last_);
    if (!KeyWaiting() && AtBatch) AtBatch(++batches_);
    return PacedKeys::ReadKey();
  }
  std::string Shown;                 // every screen waited on, one after the other
  std::function<void(int)> AtBatch;  // called with 1, 2, ... before each batch is typed

 private:
  dos::ScreenModel last_{};
  int batches_ = 0;
};

// How a child process ended: its exit status (-1 when it did not exit) and its screens.
struct Ending {
  int Status = -1;
  std::string Shown;
};

// Runs `body` in a child bounded by alarm(), so nothing in it can hang the test; the body's
// result is the child's exit status, and the screens it waited on come back through a pipe.
Ending InChild(const std::function<int(WatchedKeys&)>& body) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    alarm(20);
    close(out[0]);
    WatchedKeys keys;
    int status = body(keys);
    std::string shown = keys.Shown;
    for (size_t at = 0; at < shown.size();) {
      ssize_t n = write(out[1], shown.data() + at, shown.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    _exit(status);
  }
  close(out[1]);
  Ending end;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) end.Shown.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  end.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

// The whole program from the menu on `keys`: its exit status, as main() would end with it
// (99 when it waits for a key the script does not hold).
int WholeProgram(TestPlatform& tp, WatchedKeys& keys) {
  dos::InitConsole(tp.Plat.con, &keys);
  try {
    int status = RunProgram(tp.Plat);
    keys.Shown += ScreenText(tp.Plat.con.Screen);
    return status;
  } catch (const dos::ProgramStop& stop) {
    return stop.ExitCode & 0xFF;
  } catch (const dos::KeysExhausted&) {
    return 99;
  }
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void MakeTree(const TempDir& root, int files) {
  for (int i = 0; i < files; ++i) {
    root.WriteFile("FILES/F" + std::to_string(i) + ".DAT", std::string(i % 7, 'x'));
  }
}

// The settings of a text-file run to `path`, layout A, no sort, from C:.
void UseTextFile(Program& prog, const std::string& path) {
  prog.Set.ListingType = 'A';
  prog.Set.Destination = 'E';
  prog.Set.PortName = path;
  prog.Set.ToTextFile = true;
  prog.Set.StartPath = "C:";
  prog.Set.SortOption = 'A';
}

void MapPort(TestPlatform& tp, const std::string& port, const std::string& target) {
  for (dos::PortMap& p : tp.Plat.dos.Ports) {
    if (p.Name == port) p.Target = target;
  }
  if (dos::PortTarget(tp.Plat.dos, port) != target) {
    tp.Plat.dos.Ports.push_back(dos::PortMap{port, target});
  }
}

// A run that waits for no key, or is refused with a message box answered by the one Enter
// typed: the screen it waited on, "" when it ran.
std::string RunShowing(TestPlatform& tp, Program& prog) {
  WatchedKeys keys;
  keys.TypeAhead("\r");
  dos::InitConsole(tp.Plat.con, &keys);
  ProcessDisk(prog);
  dos::InitConsole(tp.Plat.con, &tp.Keys);
  return keys.Shown;
}

// The catalogue with its free and used figures taken out: they follow the host's disk.
std::string Steady(std::string text) {
  const std::string mark = "Entire disk:";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    text.erase(at + mark.size(), text.find("\r\n", at) - at - mark.size());
  }
  return text;
}

TEST(OutputFile, ARunHoldsItsFileFromTheSeparatorToTheClose) {
  // What the file held before; what it holds after the first run's catalogue.
  const struct {
    const char* Old;
    const char* Expected;
  } cases[] = {
      {nullptr, "\r\nfirst half\r\nsecond half\r\n"},
      {"old catalogue\r\n\x1a", "old catalogue\r\n\r\n\r\n\r\nfirst half\r\nsecond half\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Old ? c.Old : "(no file)");
    TestPlatform tp;
    if (c.Old) tp.ProgramDir.WriteFile("CAT.TXT", c.Old);
    int halfway[2], go[2];
    ASSERT_EQ(pipe(halfway), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t first = fork();
    if (first == 0) {
      alarm(20);
      Program prog(tp.Plat);
      UseTextFile(prog, "Z:\\CAT.TXT");
      if (!OpenOutChannel(prog.Rep)) _exit(2);
      OutWrite(prog.Rep, "first half");
      OutLineEnd(prog.Rep);
      (void)dos::FlushText(prog.Rep.OutChannel);
      char byte = 0;
      if (write(halfway[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
      OutWrite(prog.Rep, "second half");
      OutLineEnd(prog.Rep);
      CloseOutChannel(prog.Rep);
      _exit(0);
    }
    close(halfway[1]);
    close(go[0]);
    char byte = 0;
    ASSERT_EQ(read(halfway[0], &byte, 1), 1);
    // The second program, while the first is half way: refused, and the file not touched.
    std::string during = tp.ProgramDir.ReadFile("CAT.TXT");
    Program second(tp.Plat);
    UseTextFile(second, "Z:\\CAT.TXT");
    EXPECT_TRUE(Holds(RunShowing(tp, second), kFileMessage));
    dos::TextChannel create;
    EXPECT_EQ(dos::OpenText(tp.Plat.dos, tp.Plat.con, create, "Z:\\CAT.TXT", dos::OpenMode::Create),
              dos::kAccessDenied);
    EXPECT_EQ(tp.ProgramDir.ReadFile("CAT.TXT"), during);
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(halfway[0]);
    close(go[1]);
    EXPECT_EQ(FilesIn(tp.ProgramDir), (Files{{"CAT.TXT", c.Expected}}));
  }
}

TEST(OutputFile, TwoRunsAtOnceLeaveWholeCataloguesOrARefusal) {
  TestPlatform tp;
  MakeTree(tp.Root, 3000);  // a catalogue of some 200 KB, several buffers long
  Program solo(tp.Plat);
  UseTextFile(solo, "Z:\\CAT.TXT");
  ASSERT_EQ(RunShowing(tp, solo), "");
  const std::string catalogue = Steady(tp.ProgramDir.ReadFile("CAT.TXT").substr(2));
  ASSERT_GT(catalogue.size(), 150000u);
  const std::string separator = "\r\n\r\n\r\n";
  for (const char* old : {static_cast<const char*>(nullptr), "old catalogue\r\n"}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(old ? "old file" : "new file") + ", round " + std::to_string(round));
      unlink((tp.ProgramDir / "CAT.TXT").c_str());
      if (old) tp.ProgramDir.WriteFile("CAT.TXT", old);
      int start[2];
      ASSERT_EQ(pipe(start), 0);
      pid_t runs[2];
      for (pid_t& run : runs) {
        run = fork();
        if (run == 0) {
          alarm(20);
          close(start[1]);
          char c;
          ssize_t ignored = read(start[0], &c, 1);  // both start when the pipe closes
          (void)ignored;
          Program prog(tp.Plat);
          UseTextFile(prog, "Z:\\CAT.TXT");
          std::string shown = RunShowing(tp, prog);
          _exit(shown.empty() ? 0 : Holds(shown, kFileMessage) ? 1 : 2);
        }
      }
      close(start[0]);
      close(start[1]);
      int refused = 0;
      for (pid_t run : runs) {
        int status = 0;
        waitpid(run, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
        refused += WEXITSTATUS(status);
      }
      ASSERT_LE(refused, 1);
      std::string start_text = old ? old + separator : std::string("\r\n");
      std::string got = Steady(tp.ProgramDir.ReadFile("CAT.TXT"));
      // A run that makes the new file can lose the lock to the other one before it takes it;
      // the winner then finds the file there (empty) and appends after the separator.
      if (!old && got.compare(0, separator.size(), separator) == 0) start_text = separator;
      std::string expected = start_text + catalogue;
      if (refused == 0) expected += separator + catalogue;
      // Compared by size first: a mixed-up file is never printed whole.
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected) << "the two catalogues are mixed";
    }
  }
}

TEST(SettingsFile, NothingReadFromItMakesARunWriteToADiskFile) {
  const struct {
    std::string File;
    char ListingType, Destination;
    const char* PortName;
  } cases[] = {
      {"A\r\nE\r\nC:\\CAT.TXT\r\n", 'A', 'D', "CON"},     // a text file naming a path
      {"A\r\nA\r\nC:\\VICTIM.TXT\r\n", 'A', 'D', "CON"},  // a printer on a disk file
      {"A\r\nA\r\nLP\x1aT1\r\n", 'A', 'D', "CON"},        // an end mark cuts the port to LP
      {"B\r\nC\r\nlpt1\r\n", 'A', 'D', "CON"},
      {"B\r\nB\r\nLPT1:\r\n", 'A', 'D', "CON"},
      {"B\r\nB\r\nNUL\r\n", 'A', 'D', "CON"},
      {"B\r\nA\r\nC:\\W\\LPT1.TXT\r\n", 'A', 'D', "CON"},
      {"C\r\nE\r\nLPT1\r\n", 'C', 'D', "CON"},  // a text file starts as the screen
      {"C\r\nA\r\nLPT2\r\n", 'C', 'A', "LPT2"},
      {"E\r\nC\r\nCOM1\r\n", 'E', 'C', "COM1"},
      {"A\r\nB\r\n\r\n", 'A', 'B', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TestPlatform tp;
    for (const char* port : {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
      MapPort(tp, port, "/dev/null");
    }
    tp.Root.WriteFile("CAT.TXT", "precious catalogue\r\n");
    tp.Root.WriteFile("VICTIM.TXT", "precious text\r\n");
    tp.ProgramDir.WriteFile("TORVIKS.INI", c.File);
    const Files root = FilesIn(tp.Root), program = FilesIn(tp.ProgramDir);
    Program prog(tp.Plat);
    LoadSettings(tp.Plat, "C:", prog.Set);
    EXPECT_EQ(prog.Set.ListingType, c.ListingType);
    EXPECT_EQ(prog.Set.Destination, c.Destination);
    EXPECT_EQ(prog.Set.PortName, c.PortName);
    tp.Keys.Type(std::string(8, '\r'));  // the screen's pauses
    ProcessDisk(prog);
    EXPECT_EQ(FilesIn(tp.Root), root);
    EXPECT_EQ(FilesIn(tp.ProgramDir), program);
  }
}

TEST(SettingsFile, SavedThroughANewFileNeverThroughOneThatWasThere) {
  TestPlatform tp;
  TempDir elsewhere;
  elsewhere.WriteFile("VICTIM.TXT", "precious text\r\n");
  elsewhere.WriteFile("OLD.INI", "C\r\nA\r\nLPT2\r\n");
  // The name tried first, and the old name of the temporary file, both links to the victim;
  // the settings file itself a link to another file.
  char first[16];
  std::snprintf(first, sizeof first, "TV%06X.$$$", static_cast<unsigned>(getpid()) & 0xFFFFFFu);
  for (const char* name : {"TORVIKS.$$$", static_cast<const char*>(first)}) {
    ASSERT_EQ(link((elsewhere / "VICTIM.TXT").c_str(), (tp.ProgramDir / name).c_str()), 0);
  }
  ASSERT_EQ(link((elsewhere / "OLD.INI").c_str(), (tp.ProgramDir / "TORVIKS.INI").c_str()), 0);
  Settings set;
  LoadSettings(tp.Plat, "C:", set);
  EXPECT_EQ(set.PortName, "LPT2");
  set.ListingType = 'B';
  SaveSettings(tp.Plat, set);
  EXPECT_EQ(FilesIn(elsewhere),
            (Files{{"OLD.INI", "C\r\nA\r\nLPT2\r\n"}, {"VICTIM.TXT", "precious text\r\n"}}));
  EXPECT_EQ(FilesIn(tp.ProgramDir), (Files{{"TORVIKS.$$$", "precious text\r\n"},
                                           {first, "precious text\r\n"},
                                           {"TORVIKS.INI", "B\r\nA\r\nLPT2\r\n"}}));
}

// A printer command that goes to `dir`, writes its process id to the file "pid" there and
// then becomes `rest`: one quoted argument for the shell, as a user would write it.
std::string CommandThatTells(const std::string& dir, const std::string& rest) {
  return "|sh -c \"cd '" + dir + "' && echo $$ > pid && exec " + rest + "\"";
}

// The process id in `path`, once the file holds one (within a few seconds), else -1.
pid_t PidFrom(const std::string& path) {
  for (int i = 0; i < 10000; ++i) {
    FILE* f = fopen(path.c_str(), "r");
    long pid = -1;
    bool read = f && fscanf(f, "%ld", &pid) == 1;
    if (f) fclose(f);
    if (read) return static_cast<pid_t>(pid);
    usleep(1000);
  }
  return -1;
}

bool Gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(WayOut, EveryWayOutEndsThePrinterCommandItStarted) {
  const struct {
    const char* Name;
    int Signal;        // sent once the command runs; 0 for none
    const char* Rest;  // what the command does after it told its id
    int Status;
  } cases[] = {
      {"Ctrl-C", SIGINT, "sleep 60", 255},
      {"SIGTERM", SIGTERM, "sleep 60", 143},
      {"SIGHUP", SIGHUP, "sleep 60", 129},
      {"run-time error", 0, "sleep 60 <&-", 160},  // it closes its input: the next write fails
      {"Esc", 0, "cat > printed.prn", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPlatform tp;
    TempDir host;
    MakeTree(tp.Root, 3000);  // more than a pipe holds: a command that never reads blocks it
    const std::string settings = "A\r\nC\r\nLPT1\r\n";
    tp.ProgramDir.WriteFile("TORVIKS.INI", settings);
    MapPort(tp, "LPT1", CommandThatTells(host.Path(), c.Rest));
    const Files root = FilesIn(tp.Root);
    pid_t child = fork();
    if (child == 0) {
      alarm(20);
      dos::InstallTerminalSignals();
      WatchedKeys keys;
      keys.TypeWhenAsked("A\r");
      keys.TypeWhenAsked("\x1b");
      _exit(WholeProgram(tp, keys));
    }
    pid_t command = PidFrom(host / "pid");
    ASSERT_GT(command, 0);
    if (c.Signal != 0) kill(child, c.Signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.Status);
    EXPECT_TRUE(Gone(command)) << "the printer command was left running";
    if (!Gone(command)) kill(-command, SIGKILL);
    EXPECT_EQ(FilesIn(tp.Root), root);
    // Saved again after a normal end (the same bytes), not touched after a stop.
    EXPECT_EQ(FilesIn(tp.ProgramDir), (Files{{"TORVIKS.INI", settings}}));
    Files printed = FilesIn(host);
    printed.erase("pid");
    if (c.Status == 0) {
      // The command had every byte of the catalogue, as a port on a file has them.
      MapPort(tp, "LPT1", host / "expected.prn");
      Program prog(tp.Plat);
      LoadSettings(tp.Plat, "C:", prog.Set);
      ProcessDisk(prog);
      std::string expected = host.ReadFile("expected.prn");
      ASSERT_GT(expected.size(), 150000u);
      ASSERT_EQ(printed.size(), 1u);
      EXPECT_TRUE(Steady(printed["printed.prn"]) == Steady(expected));
    } else {
      EXPECT_EQ(printed, Files{});
    }
  }
}

TEST(WayOut, AStartDirectoryOrPathThatIsGoneEndsNormally) {
  const struct {
    const char* Name;
    std::function<void(TestPlatform&)> Prepare;  // before the program starts
    std::function<void(TestPlatform&, int)> AtBatch;
    std::vector<const char*> Keys;
    const char* Message;  // shown once, or null
  } cases[] = {
      {"start directory deleted while the menu is shown",
       [](TestPlatform& tp) {
         tp.Root.MakeDir("GONE");
         (void)dos::ChangeDir(tp.Plat.dos, "C:\\GONE");
       },
       [](TestPlatform& tp, int) { rmdir((tp.Root / "GONE").c_str()); },
       {"\x1b"},
       nullptr},
      {"C: mapped to a folder that does not exist",
       [](TestPlatform& tp) { tp.Plat.dos.Drives[2].Source = tp.Root / "missing"; },
       nullptr,
       {"C\r", "E\r", "Z:\\CAT.TXT\r", "A\r", "\r", "\x1b"},
       "C: is an invalid path!"},
      {"start path deleted after it was chosen",
       [](TestPlatform& tp) { tp.Root.MakeDir("W"); },
       [](TestPlatform& tp, int batch) {
         if (batch == 6) rmdir((tp.Root / "W").c_str());  // once the menu is back
       },
       {"C\r", "E\r", "Z:\\CAT.TXT\r", "F\r", "C:\\W\r", "A\r", "\r", "\x1b"},
       "C:\\W is an invalid path!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPlatform tp;
    c.Prepare(tp);
    Ending end = InChild([&](WatchedKeys& keys) {
      for (const char* batch : c.Keys) keys.TypeWhenAsked(batch);
      if (c.AtBatch) keys.AtBatch = [&](int batch) { c.AtBatch(tp, batch); };
      return WholeProgram(tp, keys);
    });
    EXPECT_EQ(end.Status, 0);
    EXPECT_EQ(end.Shown.substr(end.Shown.size() - 25 * 81, 17), kFarewell);
    if (c.Message) {
      EXPECT_TRUE(Holds(end.Shown, c.Message));
    }
    // Nothing was opened for the run that could not start; the settings were saved.
    EXPECT_EQ(FilesIn(tp.ProgramDir), (Files{{"TORVIKS.INI", "A\r\nD\r\nCON\r\n"}}));
    EXPECT_EQ(FilesIn(tp.Root), Files{});
  }
}

TEST(Ports, AFileMappedAsAPortIsMadeOnFirstUseThenAppendedTo) {
  TempDir host;
  host.MakeDir("captures");
  ASSERT_EQ(symlink((host / "nowhere.prn").c_str(), (host / "dangling.prn").c_str()), 0);
  const struct {
    const char* Name;
    std::string Target;
    const char* Made;  // the file below `host` that holds the printer bytes, or null
  } cases[] = {
      {"a new file in an existing folder", host / "captures/printout.prn", "captures/printout.prn"},
      {"a command with quoted words",
       "|sh -c \"cat >> '" + host / "captures/with blank.prn" + "'\"", "captures/with blank.prn"},
      {"a folder that does not exist", host / "nofolder/printout.prn", nullptr},
      {"a link to a file that does not exist", host / "dangling.prn", nullptr},
      {"a name under /dev", "/dev/torviks-no-such-printer", nullptr},
  };
  mode_t saved = umask(027);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPlatform tp;
    tp.Root.WriteFile("A.TXT", "a");
    tp.ProgramDir.WriteFile("TORVIKS.INI", "A\r\nC\r\nLPT1\r\n");
    MapPort(tp, "LPT1", c.Target);
    const Files before = FilesIn(host);
    Program prog(tp.Plat);
    LoadSettings(tp.Plat, "C:", prog.Set);
    std::string shown[2];
    for (std::string& s : shown) s = RunShowing(tp, prog);
    Files after = FilesIn(host);
    if (c.Made) {
      EXPECT_EQ(shown[0] + shown[1], "");
      // Two whole runs, the second after the first.
      std::string printed = Steady(after[c.Made]);
      ASSERT_FALSE(printed.empty());
      EXPECT_EQ(printed.substr(printed.size() / 2), printed.substr(0, printed.size() / 2));
      EXPECT_EQ(printed.rfind("\x1b&l6D", 0), 0u);
      after.erase(c.Made);
      EXPECT_EQ(after, before);
      struct stat st;
      ASSERT_EQ(stat((host / c.Made).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 less the umask
    } else {
      EXPECT_TRUE(Holds(shown[0], kPortMessage) && Holds(shown[1], kPortMessage));
      EXPECT_EQ(after, before);
    }
    struct stat st;
    EXPECT_NE(lstat("/dev/torviks-no-such-printer", &st), 0);
    EXPECT_NE(lstat((host / "nowhere.prn").c_str(), &st), 0);
  }
  umask(saved);
}

}  // namespace
