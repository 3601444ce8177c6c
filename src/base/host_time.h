// SPDX-License-Identifier: GPL-3.0-or-later
// Host clock times in the local zone, as DOS date-times.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/file_entry.h"

namespace dos {

// Breaks a host time into local date and time. The zone is read once per process; false when
// the time cannot be represented (far outside any calendar DOS knows).
bool LocalDateTime(time_t t, DosDateTime& out);

// Reads the zone again, after TZ has changed, and forgets the offsets worked out under the
// old one. Not to be called while another thread converts times.
void ReadZoneAgain();

// A host time as a packed DOS date-time, held between 1980-01-01 and 2107-12-31 23:59:58.
uint32_t PackHostTime(time_t t);

}  // namespace dos
