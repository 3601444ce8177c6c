// SPDX-License-Identifier: GPL-3.0-or-later
// A thin owner of an SQLite connection and its prepared statements. SQL text is only ever a
// literal of the program: every value from a user, a disk or a file is bound to a parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// One open database connection; closed by the destructor. Never copied; a move hands it on.
class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens `path`, read-only or for writing (made when missing). False with `error` set, and
  // the database closed, when it cannot be opened.
  bool Open(const std::string& path, bool writable, std::string& error);
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Handle() const { return db_; }

  // Runs program SQL (one or more statements, no parameters). False with `error` set.
  bool Exec(const char* sql, std::string& error);
  // The connection's last error message.
  std::string LastError() const;
  // The primary result code of the last failed call (SQLITE_BUSY, SQLITE_NOTADB, ...).
  int LastCode() const;

 private:
  sqlite3* db_ = nullptr;
};

enum class StepResult { Row, Done, Error };

// One prepared statement of a connection, reset and bound again for each use; finalized by the
// destructor. Parameters are numbered from 1, result columns from 0.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept : st_(other.st_) { other.st_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Prepares the program's SQL `sql` on `db`. False with `error` set.
  bool Prepare(Database& db, const char* sql, std::string& error);

  // Sets the parameters; text is copied by SQLite, so it need not outlive the call.
  void Bind(int index, int64_t value);
  void Bind(int index, std::string_view text);
  void BindNull(int index);
  // Bytes kept as they are, copied by SQLite.
  void BindBlob(int index, std::string_view bytes);
  // Text and bytes that stay where they are, unchanged, until the statement is stepped and
  // reset again: SQLite reads them there.
  void BindStatic(int index, std::string_view text);
  void BindStaticBlob(int index, std::string_view bytes);

  // Steps once: a row, the end, or an error (whose message the connection holds).
  StepResult Step();
  // Ready for another use: the last result dropped; the parameters keep their values.
  void Reset();
  // Steps to the end; false when a step failed.
  bool Run();

  int64_t Int(int column) const;
  std::string Text(int column) const;
  // A column's bytes, valid until the statement steps or resets again.
  std::string_view Blob(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace store
