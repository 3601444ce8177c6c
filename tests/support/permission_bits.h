// SPDX-License-Identifier: GPL-3.0-or-later
// Root passes permission bits; tests of read-only and unreadable entries need them to hold.
#pragma once

#include <linux/capability.h>

namespace testing_support {

// While it lives, this thread gives up the effective capabilities that let root read, search
// and write whatever the permission bits say (they come back at the end), so a mode-0
// directory or a read-only file stops it as it stops any user.
class PermissionBitsHold {
 public:
  PermissionBitsHold();
  ~PermissionBitsHold();
  PermissionBitsHold(const PermissionBitsHold&) = delete;
  PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

  // False when the bits still do not bind (root whose capabilities could not be lowered).
  bool Holds() const;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool lowered_ = false;
};

}  // namespace testing_support
