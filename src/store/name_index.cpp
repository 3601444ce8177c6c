// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/name_index.h"

#include "store/entry_blob.h"

namespace store {

namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text indexed for an entry: its 8.3 name, and its long name where it has one. A trigram
// across the two only ever adds a candidate, which the pattern then rejects.
void IndexedText(const dos::FileEntry& e, std::string_view longName, std::string& text) {
  text = e.Name;
  if (longName.empty()) return;
  text += '/';
  text += longName;
}

// Adds to `query` every run of three characters of `piece`, each as a quoted term.
void AddTrigrams(std::string_view piece, std::string& query) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < piece.size(); ++i) {
    if (!IsContinuation(piece[i])) starts.push_back(i);
  }
  starts.push_back(piece.size());
  for (size_t c = 0; c + 3 < starts.size(); ++c) {
    std::string_view gram = piece.substr(starts[c], starts[c + 3] - starts[c]);
    if (!query.empty()) query += ' ';
    query += '"';
    for (char ch : gram) query += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    query += '"';
  }
}

}  // namespace

bool IndexedThrough(Database& db, int64_t& dir, std::string& error) {
  Statement st;
  if (!st.Prepare(db, "SELECT through FROM name_index", error)) return false;
  dir = st.Step() == StepResult::Row ? st.Int(0) : 0;
  return true;
}

bool UpdateNameIndex(Database& db, std::string& error) {
  int64_t through = 0;
  if (!IndexedThrough(db, through, error)) return false;
  Statement newest;
  if (!newest.Prepare(db, "SELECT coalesce(max(id), 0) FROM dir_runs", error)) return false;
  if (newest.Step() != StepResult::Row || newest.Int(0) <= through) return true;
  newest = Statement();
  if (!db.Exec("BEGIN IMMEDIATE", error)) return false;
  Statement dirs, insert, note;
  bool ok = IndexedThrough(db, through, error) &&
            dirs.Prepare(db, "SELECT id, dirs FROM dir_runs WHERE id > ?1 ORDER BY id", error) &&
            insert.Prepare(db, "INSERT INTO names(rowid, name) VALUES(?1, ?2)", error) &&
            note.Prepare(db, "UPDATE name_index SET through = ?1", error);
  if (ok) dirs.Bind(1, through);
  StepResult r = StepResult::Done;
  std::string text;
  while (ok && (r = dirs.Step()) == StepResult::Row) {
    through = dirs.Int(0);
    PackedDirReader run(dirs.Blob(1));
    std::string_view path, packed;
    size_t place = 0;
    while (ok && run.Next(path, packed)) {
      PackedEntryReader entries(packed);
      dos::FileEntry e;
      std::string_view longName;
      for (; ok && entries.Next(e, longName); ++place) {
        IndexedText(e, longName, text);
        insert.Reset();
        insert.Bind(1, IndexedEntry(through, place));
        insert.BindStatic(2, text);
        ok = insert.Run();
      }
    }
  }
  ok = ok && r == StepResult::Done;
  if (ok) {
    note.Bind(1, through);
    ok = note.Run();
  }
  if (ok && db.Exec("COMMIT", error)) return true;
  if (error.empty()) error = db.LastError();
  std::string ignored;
  db.Exec("ROLLBACK", ignored);
  return false;
}

std::string TrigramQuery(std::string_view pattern) {
  std::string query;
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    AddTrigrams(pattern, query);
    return query;
  }
  // The pieces every entry the pattern names holds, in its 8.3 name as in its long name: with
  // a dot, an 8.3 part is matched only up to its first "*"; without one, the whole pattern is
  // matched as a shell pattern.
  size_t dot = pattern.rfind('.');
  std::vector<std::string_view> parts;
  if (dot == std::string_view::npos) {
    parts.push_back(pattern);
  } else {
    parts.push_back(pattern.substr(0, pattern.find('*') < dot ? pattern.find('*') : dot));
    std::string_view ext = pattern.substr(dot + 1);
    parts.push_back(ext.substr(0, ext.find('*')));
  }
  for (std::string_view part : parts) {
    size_t start = 0;
    for (size_t i = 0; i <= part.size(); ++i) {
      if (i < part.size() && part[i] != '*' && part[i] != '?') continue;
      AddTrigrams(part.substr(start, i - start), query);
      start = i + 1;
    }
  }
  return query;
}

bool IndexedCandidates(Database& db, const std::string& query, std::vector<int64_t>& entries,
                       std::string& error) {
  Statement st;
  if (!st.Prepare(db, "SELECT rowid FROM names WHERE names MATCH ?1 ORDER BY rowid", error)) {
    return false;
  }
  st.Bind(1, query);
  StepResult r;
  while ((r = st.Step()) == StepResult::Row) entries.push_back(st.Int(0));
  if (r == StepResult::Done) return true;
  error = db.LastError();
  return false;
}

}  // namespace store
