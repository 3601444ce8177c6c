// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/permission_bits.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

// Clears two effective capability bits through raw capget and capset calls, then puts the saved
// sets back only if the lowering succeeded.
PermissionBitsHold::PermissionBitsHold() {
  if (syscall(SYS_capget, &header_, saved_) != 0) return;
  __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
  // The permitted set stays untouched, because capset can raise an effective bit again only from
  // there.
  lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
}

PermissionBitsHold::~PermissionBitsHold() {
  if (lowered_) syscall(SYS_capset, &header_, saved_);
}

bool PermissionBitsHold::Holds() const {
  return lowered_ || geteuid() != 0;
}

}  // namespace testing_support
