// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixtures: real temporary directories, and a platform with a headless console whose
// drive C: and Z: are such directories.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

#include "base/program_stop.h"
#include "dos/platform.h"
#include "screen/headless_backend.h"

namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end. What
// makes or changes an entry reaches it from the root one name at a time, never through a link
// and never through "..", and the removal follows no link either: a link the test put in the
// tree (to "/", "/etc/passwd", "..") is an entry like any other, and only the last name of a
// path may be one.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  // Creates a directory (and its parents) below the root.
  void MakeDir(const std::string& rel) const;
  // Writes a file below the root, creating its parent directories; throws when the file cannot
  // be written, a link in its place included.
  void WriteFile(const std::string& rel, const std::string& content) const;
  std::string ReadFile(const std::string& rel) const;
  // Sets the modification time of an entry to a local time; a link gets its own time.
  void SetTime(const std::string& rel, int year, int month, int day, int hour, int minute,
               int second = 0) const;
  // Sets the permission bits of an entry; a link is left as it is (it has no mode of its own).
  void SetMode(const std::string& rel, mode_t mode) const;

 private:
  std::string path_;
};

// A platform on temporary drives: C: is Root, Z: (the program's directory) is ProgramDir,
// A: and B: are not ready. The clock is fixed at Sun Jan 05, 1992 15:07:00.
struct TestPlatform {
  TestPlatform();
  TempDir Root;
  TempDir ProgramDir;
  dos::HeadlessBackend Keys;
  dos::Platform Plat;
};

// The stop that `step` ends with: its run-time error or break; exit code -1 when it ends
// without one.
dos::ProgramStop StopOf(const std::function<void()>& step);

}  // namespace testing_support
