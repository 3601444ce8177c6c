// SPDX-License-Identifier: GPL-3.0-or-later
// `find` on a large catalogue: a database of many disks of 1,000 entries each (50 directories of
// 20), made once through the store's own recording (GenerationWriter) in the scratch directory
// ($TORVIKS_BENCH_DIR, else $TMPDIR/torviks-bench) and reused, its name index brought up to date
// before timing. Each benchmark is one query; `found` counts its matches, `bytes_per_entry` the
// database's size (file and log, with every index) over its entries.
//
//   taskset -c 14 torviks_bench --benchmark_filter='FindInCatalogue/1M_'
//   taskset -c 14 torviks_bench --benchmark_filter='FindInCatalogue/10M_' --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/catalogue_queries.h"
#include "store/catalogue_schema.h"
#include "store/generation_writer.h"
#include "store/name_index.h"

namespace {

constexpr size_t kEntriesPerDisk = 1000;
constexpr size_t kDirsPerDisk = 50;  // each with 19 entries beside its own

const char* const kWords[] = {
    "GAME",   "DOOM",    "SETUP",  "README", "INSTALL", "DATA",   "LEVEL",  "MUSIC",
    "SOUND",  "PICTURE", "FONT",   "DRIVER", "UTIL",    "BACKUP", "REPORT", "LETTER",
    "BUDGET", "TAX",     "PHOTO",  "MAP",    "INVOICE", "SCORE",  "SAVE",   "CONFIG",
    "PATCH",  "DEMO",    "SHAREW", "MANUAL", "HELP",    "INTRO",  "TITLE",  "CREDITS",
    "PLANET", "SPACE",   "RACE",   "CHESS",  "CARDS",   "MAIL",   "NEWS",   "PRINT",
    "TOOLS",  "EDITOR",  "PAINT",  "SHEET",  "CHART",   "DIARY",  "RECIPE", "SONG",
};
// Extensions, the common ones repeated so that they come up more often.
const char* const kExts[] = {
    "TXT", "TXT", "TXT", "EXE", "EXE", "EXE", "DAT", "DAT", "COM", "BAT", "DOC", "DOC",
    "BAS", "PCX", "GIF", "WAV", "MID", "ZIP", "ZIP", "ARJ", "INI", "CFG", "SAV", "HLP",
    "OVL", "DRV", "FNT", "BMP", "WK1", "DBF", "PAS", "C",   "H",   "ASM", "OBJ", "LIB",
    "SYS", "BIN", "TMP", "BAK", "LOG", "MOD", "VOC", "CHR", "PIF", "GRP", "ICO", "PRG",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr size_t kExtCount = sizeof kExts / sizeof kExts[0];

struct Random {
  uint64_t State;
  size_t Below(size_t n) {
    State = State * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((State >> 33) % n);
  }
};

// Nine files in ten have a common extension; the rest one of 100 rare ones, "Q00" to "Q99"
// (each on about one file in 1,000).
std::string Extension(Random& rnd) {
  if (rnd.Below(10) != 0) return kExts[rnd.Below(kExtCount)];
  size_t n = rnd.Below(100);
  return std::string("Q") + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10);
}

std::string ScratchDir() {
  const char* dir = std::getenv("TORVIKS_BENCH_DIR");
  if (dir && *dir) return dir;
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/torviks-bench";
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

int64_t FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// One disk's directories and entries: names of a word and a number, half of them with a long
// name of two words.
bool RecordDisk(store::Database& db, size_t n, Random& rnd, std::string& error) {
  store::DiskRecord disk;
  disk.Identity = "bench:" + std::to_string(n);
  disk.Serial = std::to_string(n);
  disk.Label = "DISK" + std::to_string(n);
  disk.Source = "/disks/disk" + std::to_string(n) + ".img";
  disk.TotalBytes = 1457664;
  disk.RunTime = "1994-05-06 07:08:09";
  store::GenerationWriter writer(db);
  if (!writer.Begin(disk, error)) return false;
  std::string dirPath = "A:";
  for (size_t d = 0; d < kDirsPerDisk; ++d) {
    if (!writer.AddDir(dirPath, error)) return false;
    for (size_t i = 0; i < kEntriesPerDisk / kDirsPerDisk - 1; ++i) {
      std::string word = kWords[rnd.Below(kWordCount)];
      std::string number = std::to_string(rnd.Below(1000));
      dos::FileEntry e;
      e.Name = word.substr(0, 8 - number.size()) + number + "." + Extension(rnd);
      e.Attr = dos::kAttrArchive;
      e.Size = static_cast<int64_t>(rnd.Below(1 << 20));
      // A date of the 1990s, month 1 to 12 and day 1 to 28, at an even second of the day.
      uint32_t date = static_cast<uint32_t>(((10 + rnd.Below(10)) << 9) |
                                            ((1 + rnd.Below(12)) << 5) | (1 + rnd.Below(28)));
      uint32_t time =
          static_cast<uint32_t>((rnd.Below(24) << 11) | (rnd.Below(60) << 5) | rnd.Below(30));
      e.Time = date << 16 | time;
      std::string longName;
      if (rnd.Below(2)) {
        longName = word + " " + kWords[rnd.Below(kWordCount)] + " " + number + "." +
                   e.Name.substr(e.Name.find('.') + 1);
        for (char& c : longName) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
      writer.AddEntry(e, longName);
    }
    dos::FileEntry sub;
    sub.Name = "DIR" + std::to_string(d);
    sub.Attr = dos::kAttrDirectory;
    writer.AddEntry(sub, "");
    dirPath += "\\" + sub.Name;
    if (d % 5 == 4) dirPath = "A:\\DIR" + std::to_string(d);
  }
  return writer.Commit(error);
}

// The database of `disks` disks, made when it is not there yet.
std::string EnsureCatalogue(size_t disks, std::string& error) {
  std::string scratch = ScratchDir();
  mkdir(scratch.c_str(), 0755);
  std::string path = scratch + "/catalogue-" + std::to_string(disks) + ".db";
  if (Exists(path + ".done")) return path;
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  auto start = std::chrono::steady_clock::now();
  store::Database db;
  if (!store::OpenCatalogue(path, store::OpenMode::Create, db, error)) return "";
  Random rnd{disks};
  for (size_t n = 0; n < disks; ++n) {
    if (!RecordDisk(db, n, rnd, error)) return "";
  }
  auto recorded = std::chrono::steady_clock::now();
  if (!store::UpdateNameIndex(db, error) || !db.Exec("PRAGMA wal_checkpoint(TRUNCATE)", error)) {
    return "";
  }
  auto indexed = std::chrono::steady_clock::now();
  std::fprintf(stderr, "catalogue of %zu entries: recorded in %.1f s, indexed in %.1f s\n",
               disks * kEntriesPerDisk, std::chrono::duration<double>(recorded - start).count(),
               std::chrono::duration<double>(indexed - recorded).count());
  db = store::Database();
  std::FILE* done = std::fopen((path + ".done").c_str(), "w");
  if (done) std::fclose(done);
  return path;
}

void FindInCatalogue(benchmark::State& state, size_t disks, const char* pattern) {
  std::string error;
  std::string path = EnsureCatalogue(disks, error);
  if (path.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t found = 0;
  for (auto _ : state) {
    // Opened for each query, as `torviks find` opens it.
    store::Database db;
    if (!store::OpenCatalogue(path, store::OpenMode::Existing, db, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    store::FindQuery q;
    q.Pattern = pattern;
    std::vector<store::FoundEntry> entries;
    if (!store::FindEntries(db, q, entries, error)) state.SkipWithError(error.c_str());
    found = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  double entries = static_cast<double>(disks * kEntriesPerDisk);
  state.counters["found"] = static_cast<double>(found);
  state.counters["bytes_per_entry"] =
      static_cast<double>(FileBytes(path) + FileBytes(path + "-wal")) / entries;
}

#define TORVIKS_FIND_BENCH(size, disks)                                     \
  BENCHMARK_CAPTURE(FindInCatalogue, size##_substring, disks, "level12")    \
      ->Unit(benchmark::kMillisecond);                                      \
  BENCHMARK_CAPTURE(FindInCatalogue, size##_word_number, disks, "chess 12") \
      ->Unit(benchmark::kMillisecond);                                      \
  BENCHMARK_CAPTURE(FindInCatalogue, size##_rare_ext, disks, "*.Q42")       \
      ->Unit(benchmark::kMillisecond);                                      \
  BENCHMARK_CAPTURE(FindInCatalogue, size##_common_ext, disks, "*.PIF")     \
      ->Unit(benchmark::kMillisecond);

TORVIKS_FIND_BENCH(1M, 1000)
TORVIKS_FIND_BENCH(3M, 3000)
TORVIKS_FIND_BENCH(10M, 10000)

}  // namespace
