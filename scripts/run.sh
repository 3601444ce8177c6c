#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds torviks and starts it in this terminal.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target torviks >/dev/null
exec "$here/build/torviks"
