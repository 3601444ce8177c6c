// SPDX-License-Identifier: GPL-3.0-or-later
// DOS and run-time result codes, as the program reports them.
#pragma once

namespace dos {

// 0 is success; every other value is a failure the caller may read or report. A call that
// returns one is never silently dropped: a caller that has no use for it says so with (void).
// (clang-format 14 takes the attribute for the start of an initializer.)
// clang-format off
enum [[nodiscard]] DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kFileExists = 80,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kDeviceWriteFault = 160,
  kDeviceReadFault = 161,
  kHardwareFailure = 162,
  kHeapOverflow = 203,
};
// clang-format on

// Maps a host errno to the nearest DOS code; `writing` picks the write-fault codes.
DosError ErrorFromErrno(int err, bool writing);

}  // namespace dos
