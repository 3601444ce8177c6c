// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/dos_errors.h"

#include <cerrno>

namespace dos {

namespace {

// One switch turns a host errno into a DOS code; `writing` changes the answer only for the two
// groups handed to DeviceFault and DiskFault.
DosError DeviceFault(bool writing) {
  return writing ? kDeviceWriteFault : kDeviceReadFault;
}

DosError DiskFault(bool writing) {
  return writing ? kDiskWriteError : kDiskReadError;
}

}  // namespace

DosError ErrorFromErrno(int err, bool writing) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case EROFS:
      return kWriteProtected;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kHeapOverflow;
    case ENOMEDIUM:
      return kDriveNotReady;
    // A full disk, a spent quota or an oversized file is a write error even when `writing` is
    // false.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EPIPE:
    case ENXIO:
    case ENODEV:
    case ECONNRESET:
    case EAGAIN:
    case EINTR:
      return DeviceFault(writing);
    case EIO:
      return DiskFault(writing);
    // An errno without a case must not pass for kOk, so it becomes a general failure.
    default:
      return kHardwareFailure;
  }
}

}  // namespace dos
