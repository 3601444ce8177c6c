// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Feeds errno values through ErrorFromErrno and compares the DOS code of each. The Writing flag
// takes part in the choice: EIO gives kDiskReadError when it is false and kDiskWriteError when it
// is true, and ENODEV splits the same way into the two device faults.
TEST(DosErrors, HostErrorsMapToDosCodes) {
  struct Case {
    int Errno;
    bool Writing;
    int Code;
  };
  const Case cases[] = {
      {0, false, dos::kOk},
      {ENOENT, false, dos::kFileNotFound},
      {ENOTDIR, false, dos::kPathNotFound},
      {EACCES, true, dos::kAccessDenied},
      {EPERM, false, dos::kAccessDenied},
      {EROFS, true, dos::kWriteProtected},
      {ENOSPC, true, dos::kDiskWriteError},
      {EDQUOT, true, dos::kDiskWriteError},
      {EIO, false, dos::kDiskReadError},
      {EIO, true, dos::kDiskWriteError},
      {EPIPE, true, dos::kDeviceWriteFault},
      {ENXIO, true, dos::kDeviceWriteFault},
      {ENODEV, true, dos::kDeviceWriteFault},
      {ENODEV, false, dos::kDeviceReadFault},
      {ENOMEDIUM, false, dos::kDriveNotReady},
      {EMFILE, false, dos::kTooManyOpenFiles},
      {ENOMEM, false, dos::kHeapOverflow},
      {EPROTO, true, dos::kHardwareFailure},
  };
  for (const Case& c : cases) {
    // Both inputs are printed, since the same errno can stand in two rows.
    EXPECT_EQ(dos::ErrorFromErrno(c.Errno, c.Writing), c.Code) << c.Errno << " " << c.Writing;
  }
}

}  // namespace
