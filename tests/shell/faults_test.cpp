// SPDX-License-Identifier: GPL-3.0-or-later
// Faults in the middle of a run: the disk fills while the catalogue file is written, and
// directories vanish or are locked while the walk is under way.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/program_stop.h"
#include "shell/lifecycle.h"
#include "shell/paced_keys.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "shell/settings_file.h"
#include "support/permission_bits.h"
#include "support/test_platform.h"

namespace {

using testing_support::PacedKeys;
using testing_support::PermissionBitsHold;
using testing_support::TempDir;
using testing_support::TestPlatform;

// In a child: the whole program from the menu, a text-file catalogue of C: to Z:\CAT.TXT, with
// files limited to `maxBytes` (negative: no limit) as on a disk that fills. The message the
// program ended with, or "0" after a normal end, goes to `out`.
[[noreturn]] void RunCatalogueChild(TestPlatform& tp, long maxBytes, int out) {
  alarm(20);
  PacedKeys keys;
  dos::InitConsole(tp.Plat.con, &keys);
  for (const char* batch : {"C\r", "E\r", "Z:\\CAT.TXT\r", "A\r", "\x1b"})
    keys.TypeWhenAsked(batch);
  if (maxBytes >= 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(maxBytes), static_cast<rlim_t>(maxBytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::string said;
  try {
    said = std::to_string(RunProgram(tp.Plat));
  } catch (const dos::ProgramStop& stop) {
    said = stop.Message;
  } catch (...) {
    said = "(another exception)";
  }
  ssize_t ignored = write(out, said.data(), said.size());
  (void)ignored;
  _exit(0);
}

std::string CatalogueWithFileLimit(TestPlatform& tp, long maxBytes) {
  int out[2];
  if (pipe(out) != 0) return "(no pipe)";
  pid_t child = fork();
  if (child == 0) RunCatalogueChild(tp, maxBytes, out[1]);
  close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, n);
  close(out[0]);
  waitpid(child, nullptr, 0);
  return said;
}

TEST(DiskFull, RunStopsWithAWriteErrorAndKeepsEverythingWrittenBefore) {
  const struct {
    int Files;        // larger catalogues fill the write buffer more than once
    const char* Old;  // what the file held before the run, or null for no file
    long Limit;
    const char* Message;
  } cases[] = {
      {3000, nullptr, 0, "Runtime error 101 at OutChannel.Write."},
      {3000, nullptr, 100000, "Runtime error 101 at OutChannel.Write."},
      {3000, "old catalogue\r\n", 1000, "Runtime error 101 at OutChannel.Write."},
      {10, nullptr, 200, "Runtime error 101 at OutChannel.Close."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Limit);
    TestPlatform tp;
    for (int i = 0; i < c.Files; ++i) {
      tp.Root.WriteFile("files/f" + std::to_string(i) + ".dat", std::string(i % 7, 'x'));
    }
    auto prepare = [&] {
      unlink((tp.ProgramDir / "CAT.TXT").c_str());
      if (c.Old) tp.ProgramDir.WriteFile("CAT.TXT", c.Old);
    };
    prepare();
    ASSERT_EQ(CatalogueWithFileLimit(tp, -1), "0");
    std::string whole = tp.ProgramDir.ReadFile("CAT.TXT");
    ASSERT_GT(whole.size(), static_cast<size_t>(c.Limit));
    prepare();
    EXPECT_EQ(CatalogueWithFileLimit(tp, c.Limit), c.Message);
    EXPECT_EQ(tp.ProgramDir.ReadFile("CAT.TXT"), whole.substr(0, c.Limit));
  }
}

// The host names in a directory, sorted.
std::vector<std::string> EntriesOf(const TempDir& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.Path().c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DiskFull, SettingsFileIsKeptWhenTheNewOneCannotBeWritten) {
  for (long limit : {0L, 5L}) {
    SCOPED_TRACE(limit);
    TestPlatform tp;
    tp.ProgramDir.WriteFile("TORVIKS.INI", "C\r\nA\r\nLPT2\r\n");
    pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &rl);
      Settings set;
      set.ListingType = 'B';
      set.Destination = 'B';
      set.PortName = "LPT3";
      SaveSettings(tp.Plat, set);
      _exit(0);
    }
    waitpid(child, nullptr, 0);
    EXPECT_EQ(tp.ProgramDir.ReadFile("TORVIKS.INI"), "C\r\nA\r\nLPT2\r\n");
    EXPECT_EQ(EntriesOf(tp.ProgramDir), std::vector<std::string>{"TORVIKS.INI"});
    // With room on the disk again the next save goes through.
    Settings later;
    later.ListingType = 'B';
    SaveSettings(tp.Plat, later);
    EXPECT_EQ(tp.ProgramDir.ReadFile("TORVIKS.INI"), "B\r\nD\r\nCON\r\n");
  }
}

// Answers every screen pause with Enter, doing `atFirstPause` at the first one, and keeps the
// screen of each pause.
class PausingScreen : public dos::HeadlessBackend {
 public:
  explicit PausingScreen(std::function<void()> atFirstPause) : atFirstPause_(atFirstPause) {}
  bool KeyWaiting() override { return false; }
  dos::PcKey ReadKey() override {
    if (Pauses.empty() && atFirstPause_) atFirstPause_();
    Pauses.push_back(shown_);
    if (Pauses.size() > 50) throw dos::KeysExhausted();
    return dos::PcKey{'\r', 0};
  }
  void Present(const dos::ScreenModel& screen, bool force) override {
    HeadlessBackend::Present(screen, force);
    if (force) shown_ = screen;
  }
  std::vector<dos::ScreenModel> Pauses;

 private:
  std::function<void()> atFirstPause_;
  dos::ScreenModel shown_{};
};

// Every row shown at a pause, in order, trailing blanks removed.
std::vector<std::string> RowsShown(const PausingScreen& screen) {
  std::vector<std::string> rows;
  for (const dos::ScreenModel& s : screen.Pauses) {
    for (int r = 0; r < dos::kScreenRows; ++r) {
      std::string row(reinterpret_cast<const char*>(s.Chars[r]), dos::kScreenCols);
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
  }
  return rows;
}

// True when consecutive rows begin with the texts of `want` (an empty text: an empty row).
bool ShowsInOrder(const std::vector<std::string>& rows, const std::vector<std::string>& want) {
  auto begins = [](const std::string& row, const std::string& text) {
    return text.empty() ? row.empty() : row.rfind(text, 0) == 0;
  };
  for (size_t i = 0; i + want.size() <= rows.size(); ++i) {
    if (std::equal(want.begin(), want.end(), rows.begin() + i,
                   [&](const std::string& w, const std::string& r) { return begins(r, w); })) {
      return true;
    }
  }
  return false;
}

TEST(WalkFaults, DirectoriesThatGoOrLockDuringTheWalkGetANoteAndTheWalkGoesOn) {
  const struct {
    const char* Name;
    std::function<void(const TempDir&)> Fault;
  } cases[] = {
      {"removed",
       [](const TempDir& root) {
         std::string cmd = "rm -rf '" + (root / "t/a") + "' '" + (root / "t/b") + "'";
         ASSERT_EQ(system(cmd.c_str()), 0);
       }},
      {"made unreadable",
       [](const TempDir& root) {
         chmod((root / "t/a").c_str(), 0);
         chmod((root / "t/b").c_str(), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPlatform tp;
    // C:\T is listed first and fills the first screen page, so A, B and C wait in the queue
    // when the fault strikes at the first pause, in whatever order the host lists them.
    for (int i = 0; i < 30; ++i) tp.Root.WriteFile("t/f" + std::to_string(i + 10) + ".txt", "");
    tp.Root.WriteFile("t/a/sub/inner.txt", "");
    tp.Root.WriteFile("t/b/lost.txt", "");
    tp.Root.WriteFile("t/c/last.txt", "");
    PausingScreen screen([&] { c.Fault(tp.Root); });
    dos::InitConsole(tp.Plat.con, &screen);
    Program prog(tp.Plat);
    // One thread: workers reading ahead during the pause would have read A and B before the
    // fault (what a fault in the middle of a worker's read gives is tested with the walk).
    prog.WalkWorkers = 0;
    prog.Set.StartPath = "C:\\T";
    PermissionBitsHold hold;
    if (!hold.Holds()) GTEST_SKIP() << "permission bits do not hold";
    ProcessDisk(prog);
    std::vector<std::string> rows = RowsShown(screen);
    EXPECT_TRUE(ShowsInOrder(rows, {"", "C:\\T\\A", "(cannot be read)"}));
    EXPECT_TRUE(ShowsInOrder(rows, {"", "C:\\T\\B", "(cannot be read)"}));
    EXPECT_TRUE(ShowsInOrder(rows, {"", "C:\\T\\C", "LAST     TXT"}));
    EXPECT_EQ(prog.Rep.Values.ListedFiles, 31);
  }
}

}  // namespace
