// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace store {

// Wraps SQLite's C calls so that a connection and a statement each have one owner, which closes or
// finalizes the handle when it is destroyed, reassigned or opened anew. A Database is opened
// first, then a Statement is prepared on it, bound, stepped and read, and reset before it is bound
// again. Statements must be gone before their connection closes, because sqlite3_close refuses
// while any remain. Failures come back as false or StepResult::Error, with the message left on the
// connection.
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Database::~Database() {
  sqlite3_close(db_);
}

bool Database::Open(const std::string& path, bool writable, std::string& error) {
  sqlite3_close(db_);
  db_ = nullptr;
  int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  // No URI, no shared cache: the path is a file name and nothing else.
  flags |= SQLITE_OPEN_NOMUTEX;
  // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so two threads must not use it at
  // the same time.
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc == SQLITE_OK) return true;
  // SQLite usually hands back a connection even when opening fails, and it holds the message. The
  // text is copied into `error` before the close below frees it.
  error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  sqlite3_close(db_);
  db_ = nullptr;
  return false;
}

bool Database::Exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : LastError();
  // SQLite allocated the message, so it is released with sqlite3_free once copied; freeing null
  // does nothing.
  sqlite3_free(message);
  return false;
}

std::string Database::LastError() const {
  return db_ ? sqlite3_errmsg(db_) : "no database open";
}

int Database::LastCode() const {
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
  return db_ ? sqlite3_errcode(db_) & 0xFF : SQLITE_MISUSE;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(st_);
    st_ = std::exchange(other.st_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(st_);
}

bool Statement::Prepare(Database& db, const char* sql, std::string& error) {
  // The old statement goes first, so one object can be prepared again and again; after a failure
  // it holds none.
  sqlite3_finalize(st_);
  st_ = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), sql, -1, &st_, nullptr) == SQLITE_OK) return true;
  error = db.LastError();
  return false;
}

// SQLite refuses a new value while a statement is partway through its rows, so Reset comes before
// binding again.
void Statement::Bind(int index, int64_t value) {
  sqlite3_bind_int64(st_, index, value);
}

namespace {

// An empty view may have no data at all, which SQLite would take for NULL.
const char* TextData(std::string_view text) {
  return text.data() ? text.data() : "";
}

}  // namespace

void Statement::Bind(int index, std::string_view text) {
  sqlite3_bind_text64(st_, index, TextData(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::BindStatic(int index, std::string_view text) {
  sqlite3_bind_text64(st_, index, TextData(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void Statement::BindBlob(int index, std::string_view bytes) {
  // TextData makes an empty view a blob of zero bytes instead of NULL.
  sqlite3_bind_blob64(st_, index, TextData(bytes), bytes.size(), SQLITE_TRANSIENT);
}

void Statement::BindStaticBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob64(st_, index, TextData(bytes), bytes.size(), SQLITE_STATIC);
}

void Statement::BindNull(int index) {
  sqlite3_bind_null(st_, index);
}

StepResult Statement::Step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return StepResult::Row;
  return rc == SQLITE_DONE ? StepResult::Done : StepResult::Error;
}

void Statement::Reset() {
  sqlite3_reset(st_);
}

// Any rows are stepped over and dropped. The statement is not reset here.
bool Statement::Run() {
  StepResult r;
  while ((r = Step()) == StepResult::Row) {
  }
  return r == StepResult::Done;
}

int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(st_, column);
}

std::string Statement::Text(int column) const {
  // The text is asked for before its length, since fetching it may convert the value to UTF-8 and
  // change the byte count. NULL gives "".
  const unsigned char* text = sqlite3_column_text(st_, column);
  int bytes = sqlite3_column_bytes(st_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : "";
}

std::string_view Statement::Blob(int column) const {
  const void* data = sqlite3_column_blob(st_, column);
  int bytes = sqlite3_column_bytes(st_, column);
  // SQLite returns no pointer for a blob of zero bytes, so it looks the same as NULL here; IsNull
  // tells them apart.
  return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(bytes))
              : std::string_view();
}

bool Statement::IsNull(int column) const {
  // Ask this before Text or Blob: once they have converted a value, its reported type is
  // undefined.
  return sqlite3_column_type(st_, column) == SQLITE_NULL;
}

}  // namespace store
