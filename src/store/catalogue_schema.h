// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the catalogue database: its place, its schema version, and the steps that bring an
// older file up to date.
#pragma once

#include <string>

#include "store/sqlite_db.h"

namespace store {

// The schema version this program writes (PRAGMA user_version).
constexpr int kSchemaVersion = 2;

// How long a writer waits for another program that holds the database, in milliseconds.
constexpr int kBusyWaitMs = 5000;

enum class OpenMode {
  Create,    // for recording: the file and its folder are made when missing
  Existing,  // for queries and forget: a missing file is an error
};

// The default place: $XDG_DATA_HOME/torviks/catalogue.db, else
// $HOME/.local/share/torviks/catalogue.db; "" when neither variable is set.
std::string DefaultCataloguePath();

// Opens the catalogue at `path` and brings its schema to kSchemaVersion, each step in one
// transaction. Refused, with `error` saying why and the file left exactly as it was: a file of
// a newer schema, a file that is no SQLite database or is damaged, or an SQLite database that
// holds tables of something else. Writers use WAL mode and wait kBusyWaitMs for a lock.
bool OpenCatalogue(const std::string& path, OpenMode mode, Database& db, std::string& error);

}  // namespace store
