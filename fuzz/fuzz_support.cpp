// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzing {

namespace {

// Turns fuzzer bytes into values and supplies the temporary directories and headless platform the
// targets run on. The Take functions move one ByteReader's Pos forward, so the order of calls
// decides which bytes become which value. ProcessTempDir records each directory in this shared
// list, which RemoveMadeDirs walks at normal exit or when Require fails.
std::vector<std::string>& MadeDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW* where) {
  // The top directory itself is removed only when the whole tree goes.
  if (where->level == 0) return 0;
  return remove(path);
}

void RemoveMadeDirs() {
  for (const std::string& dir : MadeDirs()) {
    EmptyDir(dir);
    rmdir(dir.c_str());
  }
}

}  // namespace

void EmptyDir(const std::string& dir) {
  // FTW_DEPTH visits contents before their directory, so remove() finds it empty; FTW_PHYS keeps
  // the walk from following symbolic links out of the tree.
  nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ProcessTempDir(const char* tag) {
  const char* base = getenv("TMPDIR");
  std::string path =
      std::string(base && *base ? base : "/tmp") + "/torviks-fuzz-" + tag + "-XXXXXX";
  if (!mkdtemp(path.data())) {
    perror("mkdtemp");
    abort();
  }
  // The empty() call constructs the static list before the handler is registered, so at exit the
  // handler runs before the list is destroyed.
  if (MadeDirs().empty()) atexit(RemoveMadeDirs);
  MadeDirs().push_back(path);
  return path;
}

ByteReader ReadBytes(const uint8_t* data, size_t size) {
  ByteReader in;
  in.Data = data;
  in.Size = size;
  return in;
}

bool AtEnd(const ByteReader& in) {
  return in.Pos >= in.Size;
}

uint8_t TakeByte(ByteReader& in) {
  return AtEnd(in) ? 0 : in.Data[in.Pos++];
}

int TakeInt(ByteReader& in, int lo, int hi) {
  // For -10..90 there are 101 values: byte 205 gives 205 % 101 = 3, hence -7.
  return lo + TakeByte(in) % (hi - lo + 1);
}

std::string TakeText(ByteReader& in, size_t maxLen) {
  size_t len = std::min<size_t>(TakeByte(in), maxLen);
  // Taking the length byte never moves Pos past Size, so this subtraction cannot wrap.
  len = std::min(len, in.Size - in.Pos);
  std::string text(reinterpret_cast<const char*>(in.Data + in.Pos), len);
  in.Pos += len;
  return text;
}

std::string TakeRest(ByteReader& in) {
  if (AtEnd(in)) return "";
  std::string rest(reinterpret_cast<const char*>(in.Data + in.Pos), in.Size - in.Pos);
  in.Pos = in.Size;
  return rest;
}

std::vector<dos::PcKey> TakeKeys(ByteReader& in) {
  std::vector<dos::PcKey> keys;
  while (!AtEnd(in)) {
    uint8_t c = TakeByte(in);
    // A 0 as the last byte becomes ExtKey(0).
    keys.push_back(c != 0 ? dos::PcKey{c, 0} : dos::ExtKey(TakeByte(in)));
  }
  return keys;
}

void Require(bool holds, const char* property) {
  if (holds) return;
  fprintf(stderr, "property violated: %s\n", property);
  // abort() skips the atexit handlers; the fuzzer keeps the failing input on its own.
  RemoveMadeDirs();
  abort();
}

FuzzPlatform& FreshPlatform() {
  static FuzzPlatform* fp = [] {
    auto* made = new FuzzPlatform;
    made->Root = ProcessTempDir("c");
    made->ProgramDir = ProcessTempDir("z");
    return made;
  }();
  fp->Plat.dos = dos::Dos();
  dos::InitDefaultDrives(fp->Plat.dos, fp->Root, fp->ProgramDir, "torviks");
  fp->Plat.dos.FixedClock = dos::DosDateTime{1992, 1, 5, 15, 7, 0};
  fp->Keys = dos::HeadlessBackend();
  fp->Plat.con = dos::Console();
  dos::InitConsole(fp->Plat.con, &fp->Keys);
  return *fp;
}

}  // namespace fuzzing
