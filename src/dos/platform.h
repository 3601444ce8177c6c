// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the program reaches of its host: the DOS services and the console.
#pragma once

#include "dos/dos_drives.h"
#include "screen/console.h"

namespace dos {

struct Platform {
  Dos dos;
  Console con;
};

}  // namespace dos
