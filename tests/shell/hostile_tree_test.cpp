// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs over trees made to hurt: names no DOS disk could hold, deep and wide trees, links,
// pipes and sockets, huge files and dates outside DOS's range. Each run must end, list every
// entry exactly once with the right counts, and send nothing that a terminal or a printer could
// take for a control sequence except the profile's own strings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/dos_errors.h"
#include "base/program_stop.h"
#include "dos/dos_files.h"
#include "media/host_dir.h"
#include "report/printer_profile.h"
#include "shell/process_disk.h"
#include "shell/program.h"
#include "support/test_platform.h"
#include "support/text_lines.h"

namespace {

using testing_support::CrLfLines;
using testing_support::TempDir;
using testing_support::TestPlatform;

// A run that does not end within this many seconds is taken to hang (an entry that was opened).
constexpr unsigned kHangSeconds = 20;

// Makes the fixture below Root/t, which the runs catalogue as C:\T.
using TreeMaker = std::function<void(const TempDir&)>;

// Runs "Process disk" for C:\T in a child, so a run that hangs or dies fails the test instead
// of taking it down. The output goes to Z:\CAT.TXT or, for a printer, to a host file.
bool RunGuarded(TestPlatform& tp, char layout, char destination,
                const std::string& printerFile = "") {
  pid_t child = fork();
  if (child == 0) {
    alarm(kHangSeconds);
    Program prog(tp.Plat);
    prog.Set.ListingType = layout;
    prog.Set.Destination = destination;
    prog.Set.ToTextFile = destination == 'E';
    prog.Set.PortName = prog.Set.ToTextFile ? "Z:\\CAT.TXT" : "LPT1";
    prog.Set.StartPath = "C:\\T";
    tp.Plat.dos.Ports.push_back(dos::PortMap{"LPT1", printerFile});
    int code = 0;
    try {
      ProcessDisk(prog);
    } catch (const dos::ProgramStop& stop) {
      code = stop.ExitCode;
    } catch (...) {
      code = 250;
    }
    _exit(code == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A text-file catalogue taken apart: section headings, entry lines, the summary.
struct Catalogue {
  std::vector<std::string> Headings;
  std::vector<std::vector<std::string>> Sections;  // the entry lines of each heading
  std::string Listing;                             // the "This listing:" line
};

Catalogue Parse(const std::string& text) {
  Catalogue c;
  std::vector<std::string> lines = CrLfLines(text);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("This listing:", 0) == 0) {
      c.Listing = line;
      break;
    }
    if (line.empty() && i + 1 < lines.size() && lines[i + 1].rfind("C:", 0) == 0) {
      c.Headings.push_back(lines[++i]);
      c.Sections.emplace_back();
    } else if (!c.Sections.empty() && !line.empty()) {
      c.Sections.back().push_back(line);
    }
  }
  return c;
}

// The first byte that could act on a terminal or printer (a control character or DEL other
// than CR, LF and TAB), described with its offset; "" when there is none.
std::string StrayControl(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bool allowed = c == '\r' || c == '\n' || c == '\t';
    if ((c < 0x20 && !allowed) || c == 0x7F) {
      return "byte " + std::to_string(c) + " at offset " + std::to_string(i);
    }
  }
  return "";
}

// The printer's bytes without every control string of its profile.
std::string WithoutProfileStrings(std::string bytes, char destination) {
  PrinterProfile p;
  SelectPrinterProfile(p, destination);
  std::vector<std::string> strings = {p.InitCode,   p.CompressOn, p.CompressOff,    p.EnlargeOn,
                                      p.EnlargeOff, p.Pitch12,    p.BoldOn,         p.BoldOff,
                                      p.Lpi6,       p.Lpi8,       p.PitchCondensed, p.PageEject};
  std::sort(strings.begin(), strings.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& s : strings) {
    if (s.empty()) continue;
    for (size_t at; (at = bytes.find(s)) != std::string::npos;) bytes.erase(at, s.size());
  }
  return bytes;
}

// The 8.3 name at the start of an entry line: base (9 columns) and extension (3), rejoined.
std::string EntryName(const std::string& line) {
  std::string base = line.substr(0, 9), ext = line.substr(9, 3);
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

// The size column of a text-file entry line: what stands between the name and the tab.
std::string EntrySize(const std::string& line) {
  std::string field = line.substr(12, line.find('\t') - 12);
  return field.substr(field.find_first_not_of(' '));
}

// The date and time columns: "MM-DD-YYYY   HH:MMxm".
std::string EntryWhen(const std::string& line) {
  std::string rest = line.substr(line.find('\t') + 1);
  return rest.substr(0, rest.find("m  ") + 1);
}

std::string Fifo(const TempDir& root, const std::string& rel) {
  std::string path = root / rel;
  mkfifo(path.c_str(), 0644);
  return path;
}

void Socket(const TempDir& root, const std::string& rel) {
  std::string path = root / rel;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

// Directories one inside the other below Root/rel, each called `name`, made relative to the
// one above so that no host path needs to be spelled out whole. The fixture's removal goes to
// the bottom one directory at a time, far below PATH_MAX.
void MakeChain(const TempDir& root, const std::string& rel, const std::string& name, int depth) {
  root.MakeDir(rel);
  int fd = open((root / rel).c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    mkdirat(fd, name.c_str(), 0755);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    close(fd);
    fd = next;
  }
  if (fd >= 0) {
    int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_NOFOLLOW, 0644);
    if (file >= 0) close(file);
    close(fd);
  }
}

// 445 of these make a DOS path of 4009 characters and a host path far beyond PATH_MAX.
const char kDeepName[] = "dddddddd_long";

struct HostileTree {
  const char* Name;
  TreeMaker Make;
  size_t Files;        // entries that are no directory, in the whole tree
  size_t Directories;  // sections, C:\T included
};

std::vector<HostileTree> HostileTrees() {
  return {
      {"control characters",
       [](const TempDir& r) {
         for (const char* name :
              {"esc\x1b[2J\x1b[31mred", "title\x1b]0;owned\x07.txt", "bell\x07", "tab\there",
               "new\nline.dat", "cr\rx.txt", "del\x7f", "ff\x0c.prn",
               "csi\xc2\x9b"
               "31m",
               "raw\x9b"
               "1m"}) {
           r.WriteFile(std::string("t/") + name, "x");
         }
         r.MakeDir("t/dir\x1b[0m\x0e");
         r.WriteFile(
             "t/dir\x1b[0m\x0e/in\x1b"
             "E.txt",
             "");
       },
       11, 2},
      {"invalid UTF-8",
       [](const TempDir& r) {
         for (const char* name : {"\xff\xfe", "bad\xc3\x28.txt", "sur\xed\xa0\x80", "cut\xe2\x82",
                                  "long\xc0\xaf.txt", "\x80\x81\x82\x83.\x84\x85"}) {
           r.WriteFile(std::string("t/") + name, "");
         }
       },
       6, 1},
      {"255-byte names",
       [](const TempDir& r) {
         r.WriteFile("t/" + std::string(255, 'x'), "");
         r.WriteFile("t/" + std::string(251, 'y') + ".txt", "");
         std::string accents;
         for (int i = 0; i < 127; ++i) accents += "\xc3\xa9";
         r.WriteFile("t/" + accents + "a", "");
         r.MakeDir("t/" + std::string(255, 'd'));
         r.WriteFile("t/" + std::string(255, 'd') + "/" + std::string(255, 'f'), "");
       },
       4, 2},
      {"thousands of clashing names",
       [](const TempDir& r) {
         for (int i = 0; i < 3000; ++i) r.WriteFile("t/longname_" + std::to_string(i) + ".txt", "");
         for (const char* name : {"clash.txt", "CLASH.TXT", "Clash.Txt", "clash.txt~"}) {
           r.WriteFile(std::string("t/") + name, "");
         }
       },
       3004, 1},
      {"links that loop or leave the drive",
       [](const TempDir& r) {
         r.WriteFile("t/sub/f.txt", "");
         for (auto [name, target] :
              std::vector<std::pair<std::string, std::string>>{{"t/self", "self"},
                                                               {"t/here", "."},
                                                               {"t/up", ".."},
                                                               {"t/sub/loop", "../sub"},
                                                               {"t/root", "/"},
                                                               {"t/passwd", "/etc/passwd"},
                                                               {"t/gone", "/nonexistent/x"},
                                                               {"t/out", r.Path() + "/.."}}) {
           ASSERT_EQ(symlink(target.c_str(), (r / name).c_str()), 0);
         }
       },
       9, 2},
      {"pipes and sockets",
       [](const TempDir& r) {
         r.MakeDir("t/sub");
         Fifo(r, "t/fifo");
         Fifo(r, "t/sub/fifo.txt");
         Socket(r, "t/sock");
         r.WriteFile("t/plain.txt", "abc");
       },
       4, 2},
  };
}

size_t EntryCount(const Catalogue& c) {
  size_t n = 0;
  for (const auto& s : c.Sections) n += s.size();
  return n;
}

TEST(HostileTree, EveryEntryIsListedOnceAndNoControlBytesGetOut) {
  for (const HostileTree& tree : HostileTrees()) {
    SCOPED_TRACE(tree.Name);
    TestPlatform tp;
    TempDir printer;
    printer.WriteFile("lpt1", "");
    tree.Make(tp.Root);
    ASSERT_TRUE(RunGuarded(tp, 'A', 'E', printer / "lpt1")) << "the text-file run did not end";
    std::string text = tp.ProgramDir.ReadFile("CAT.TXT");
    EXPECT_EQ(StrayControl(text), "");
    Catalogue c = Parse(text);
    EXPECT_EQ(c.Headings.size(), tree.Directories);
    EXPECT_EQ(EntryCount(c), tree.Files);
    EXPECT_EQ(c.Listing.substr(0, 26),
              "This listing:" + std::string(6 - std::to_string(tree.Files).size(), ' ') +
                  std::to_string(tree.Files) + "  files");
    EXPECT_EQ(std::set<std::string>(c.Headings.begin(), c.Headings.end()).size(),
              c.Headings.size());
    for (size_t s = 0; s < c.Sections.size(); ++s) {
      std::set<std::string> names;
      for (const std::string& line : c.Sections[s]) names.insert(EntryName(line));
      EXPECT_EQ(names.size(), c.Sections[s].size()) << "a name twice in " << c.Headings[s];
    }
    ASSERT_TRUE(RunGuarded(tp, 'A', 'A', printer / "lpt1")) << "the printer run did not end";
    EXPECT_EQ(StrayControl(WithoutProfileStrings(printer.ReadFile("lpt1"), 'A')), "");
  }
}

TEST(HostileTree, DeepPathIsListedWhole) {
  TestPlatform tp;
  MakeChain(tp.Root, "t", kDeepName, 445);
  ASSERT_TRUE(RunGuarded(tp, 'A', 'E'));
  std::string text = tp.ProgramDir.ReadFile("CAT.TXT");
  EXPECT_EQ(StrayControl(text), "");
  Catalogue c = Parse(text);
  ASSERT_EQ(c.Headings.size(), 446u);
  std::string deepest = "C:\\T";
  for (int i = 0; i < 445; ++i) deepest += "\\DDDDDD~1";
  EXPECT_EQ(deepest.size(), 4009u);
  EXPECT_EQ(c.Headings.back(), deepest);
  ASSERT_EQ(c.Sections.back().size(), 1u);
  EXPECT_EQ(EntryName(c.Sections.back()[0]), "BOTTOM.TXT");
}

TEST(HostileTree, LinksArePlainEntriesWithTheirOwnSize) {
  TestPlatform tp;
  tp.Root.MakeDir("t/sub");
  ASSERT_EQ(symlink("sub", (tp.Root / "t/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("/", (tp.Root / "t/root").c_str()), 0);
  ASSERT_TRUE(RunGuarded(tp, 'A', 'E'));
  Catalogue c = Parse(tp.ProgramDir.ReadFile("CAT.TXT"));
  EXPECT_EQ(c.Headings, (std::vector<std::string>{"C:\\T", "C:\\T\\SUB"}));
  ASSERT_EQ(c.Sections[0].size(), 2u);
  std::set<std::string> entries;
  for (const std::string& line : c.Sections[0]) {
    entries.insert(EntryName(line) + " " + EntrySize(line));
  }
  EXPECT_EQ(entries, (std::set<std::string>{"DIRLINK 3", "ROOT 1"}));
}

TEST(HostileTree, FilesOverFourGigabytesKeepTheirSize) {
  TestPlatform tp;
  const struct {
    const char* Name;
    off_t Size;
  } files[] = {{"t/four.dat", off_t{1} << 32},
               {"t/five.dat", off_t{5} << 30},
               {"t/edge.dat", (off_t{1} << 32) - 1},
               {"t/tera.dat", off_t{3} << 40}};
  for (const auto& f : files) {
    tp.Root.WriteFile(f.Name, "");
    ASSERT_EQ(truncate((tp.Root / f.Name).c_str(), f.Size), 0) << f.Name;
  }
  ASSERT_TRUE(RunGuarded(tp, 'A', 'E'));
  Catalogue c = Parse(tp.ProgramDir.ReadFile("CAT.TXT"));
  ASSERT_EQ(c.Sections.size(), 1u);
  std::set<std::string> sizes;
  for (const std::string& line : c.Sections[0])
    sizes.insert(EntryName(line) + " " + EntrySize(line));
  EXPECT_EQ(sizes, (std::set<std::string>{"FOUR.DAT 4294967296", "FIVE.DAT 5368709120",
                                          "EDGE.DAT 4294967295", "TERA.DAT 3298534883328"}));
  // (4 + 5 + 4 GiB - 1 byte + 3 TiB) / 1024, rounded.
  EXPECT_EQ(c.Listing, "This listing:     4  files 3234856960K bytes");
}

TEST(HostileTree, SizesThatSumBeyondSixtyThreeBitsGiveNoNegativeTotal) {
  // Only a file system that holds sparse files of 2^62 bytes can make this tree: tmpfs can.
  const std::string shm = "/dev/shm/torviks-huge-" + std::to_string(getpid());
  if (mkdir(shm.c_str(), 0755) != 0) GTEST_SKIP() << "no /dev/shm";
  mkdir((shm + "/t").c_str(), 0755);
  bool made = true;
  for (const char* name : {"/t/a.dat", "/t/b.dat", "/t/c.dat"}) {
    int fd = open((shm + name).c_str(), O_WRONLY | O_CREAT, 0644);
    made = made && fd >= 0 && ftruncate(fd, off_t{1} << 62) == 0;
    if (fd >= 0) close(fd);
  }
  TestPlatform tp;
  tp.Plat.dos.Drives[2].Source = shm;
  bool finished = made && RunGuarded(tp, 'A', 'E');
  ASSERT_EQ(system(("rm -rf '" + shm + "'").c_str()), 0);
  if (!made) GTEST_SKIP() << "this file system holds no file of 2^62 bytes";
  ASSERT_TRUE(finished);
  Catalogue c = Parse(tp.ProgramDir.ReadFile("CAT.TXT"));
  ASSERT_EQ(c.Listing.substr(0, 26), "This listing:     3  files");
  std::string k = c.Listing.substr(26, c.Listing.size() - 26 - 7);
  EXPECT_EQ(k.find('-'), std::string::npos) << c.Listing;
  EXPECT_GE(std::stoull(k), 9007199254740992ull) << c.Listing;  // at least 2^63 bytes
}

TEST(HostileTree, DatesOutsideTheDosRangeAreHeldAtItsEnds) {
  TestPlatform tp;
  const struct {
    const char* Name;
    int Year, Month, Day, Hour, Minute, Second;
    const char* Shown;
  } files[] = {
      {"t/y1901.dat", 1901, 12, 14, 12, 0, 0, "01-01-1980    0:00Am"},
      {"t/y1969.dat", 1969, 12, 31, 23, 59, 59, "01-01-1980    0:00Am"},
      {"t/y1979.dat", 1979, 12, 31, 23, 59, 59, "01-01-1980    0:00Am"},
      {"t/y1980.dat", 1980, 1, 1, 0, 0, 0, "01-01-1980    0:00Am"},
      {"t/y2107.dat", 2107, 12, 31, 23, 59, 59, "12-31-2107   11:59Pm"},
      {"t/y2108.dat", 2108, 1, 1, 0, 0, 0, "12-31-2107   11:59Pm"},
      {"t/y2400.dat", 2400, 6, 1, 8, 30, 0, "12-31-2107   11:59Pm"},
  };
  for (const auto& f : files) {
    tp.Root.WriteFile(f.Name, "");
    tp.Root.SetTime(f.Name, f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second);
  }
  ASSERT_TRUE(RunGuarded(tp, 'A', 'E'));
  Catalogue c = Parse(tp.ProgramDir.ReadFile("CAT.TXT"));
  ASSERT_EQ(c.Sections.size(), 1u);
  std::set<std::string> shown, expected;
  for (const std::string& line : c.Sections[0])
    shown.insert(EntryName(line) + " " + EntryWhen(line));
  for (const auto& f : files) {
    std::string name = std::string(f.Name).substr(2);
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    expected.insert(name + " " + f.Shown);
  }
  EXPECT_EQ(shown, expected);
}

// Host names of 200 bytes make a short DOS path whose host path is longer than PATH_MAX.
TEST(HostileTree, OutputFileBelowPathMaxDepthIsWritten) {
  TestPlatform tp;
  const std::string longName(200, 'x');
  constexpr int kLevels = 25;
  MakeChain(tp.Root, "t", longName, kLevels);
  std::string dosPath = "C:\\T";
  for (int i = 0; i < kLevels; ++i) dosPath += "\\XXXXXX~1";
  dosPath += "\\OUT.TXT";
  ASSERT_LT(dosPath.size(), 255u);
  for (dos::BeneathMethod m : {dos::BeneathMethod::Openat2, dos::BeneathMethod::PerComponent}) {
    dos::BeneathMethod chosen = dos::ChosenBeneathMethod();
    if (m == dos::BeneathMethod::Openat2 && chosen != m) continue;
    dos::UseBeneathMethod(m);
    dos::TextChannel ch;
    int opened = dos::OpenText(tp.Plat.dos, tp.Plat.con, ch, dosPath, dos::OpenMode::Create);
    int written = opened == dos::kOk ? dos::WriteText(ch, "deep") : opened;
    int closed = dos::CloseText(ch);
    dos::UseBeneathMethod(chosen);
    EXPECT_EQ(opened, dos::kOk);
    EXPECT_EQ(written, dos::kOk);
    EXPECT_EQ(closed, dos::kOk);
    std::string back;
    ASSERT_EQ(dos::OpenText(tp.Plat.dos, tp.Plat.con, ch, dosPath, dos::OpenMode::Read), dos::kOk);
    EXPECT_EQ(dos::ReadToCR(ch, back, 255), dos::kOk);
    EXPECT_EQ(dos::CloseText(ch), dos::kOk);
    EXPECT_EQ(back, "deep");
    EXPECT_EQ(dos::DeleteFile(tp.Plat.dos, dosPath), dos::kOk);
  }
}

TEST(HostileTree, PipeNamedAsTheOutputFileIsNeverWritten) {
  TestPlatform tp;
  tp.Root.MakeDir("t");
  // With a reader waiting, an open of the pipe would succeed and the catalogue flow into it.
  int reader = open(Fifo(tp.ProgramDir, "CAT.TXT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  tp.Keys.Type("\r");  // for the message box
  EXPECT_TRUE(RunGuarded(tp, 'A', 'E'));
  char byte;
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
}

}  // namespace
