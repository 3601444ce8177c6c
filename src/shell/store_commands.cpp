// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/store_commands.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "base/cp437.h"
#include "base/file_entry.h"
#include "dos/dos_config.h"
#include "dos/dos_drives.h"
#include "shell/run_options.h"
#include "shell/run_progress.h"
#include "shell/run_sources.h"
#include "store/catalogue_queries.h"
#include "store/catalogue_schema.h"
#include "store/disk_identity.h"
#include "store/entry_diff.h"
#include "store/generation_writer.h"
#include "store/recorded_medium.h"
#include "store/whole_disk.h"

namespace {

// Carries out the commands that record disks in the catalogue database and query it.
// RunStoreCommand picks a command by its word; show has an entry of its own, as it ends in
// RunCommand. A command reads its arguments first, then opens the database and has the store
// functions do the work. Entries come back as FoundEntry records, which the Write functions turn
// into text, CSV or JSON. Results go to `out`, messages to `err`, and the return value is the exit
// status.
constexpr int kFound = 0;
// Stands for an empty result as well as for a failure such as a database that cannot be opened;
// the message on `err` tells the two apart.
constexpr int kNothing = 1;
constexpr int kUsage = 2;

const char kAddHelp[] =
    "Usage: torviks add [--drive D:] SOURCE...\n"
    "Records every entry of each disk in the catalogue database, from its root,\n"
    "whatever the include list. A SOURCE is a drive letter (C: or A:), or a\n"
    "host folder, a disk image file or a pattern of image files, each put in\n"
    "drive D: (C: unless --drive says otherwise) in turn. A disk recorded again\n"
    "is a new generation of the same disk.\n";
const char kFindHelp[] =
    "Usage: torviks find PATTERN [OPTIONS]\n"
    "Lists the recorded entries PATTERN names: DOS wildcards (*.BAS, DOOM?.*) or\n"
    "a piece of a name, matched against the 8.3 name and the long name, case\n"
    "ignored. One line a match: label, source, DOS path, long name, size, date.\n"
    "\n"
    "  --disk DISK        only that disk (label, serial, source or number)\n"
    "  --size-min N       at least N bytes\n"
    "  --size-max N       at most N bytes\n"
    "  --after DATE       dated on or after DATE (YYYY-MM-DD)\n"
    "  --before DATE      dated before DATE\n"
    "  --all-generations  every generation of each disk, not only its latest\n"
    "  --format FORMAT    text (the default), csv or json\n"
    "\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 for a bad\n"
    "argument.\n";
const char kDisksHelp[] =
    "Usage: torviks disks\n"
    "Lists every recorded disk: its number, label, serial, source, entries and\n"
    "bytes of its latest generation, its generations and when it was last\n"
    "catalogued. Exit status 1 when none is recorded.\n";
const char kForgetHelp[] =
    "Usage: torviks forget DISK [--generation G]\n"
    "Removes a recorded disk with all its generations, or only generation G.\n"
    "DISK is its label, serial, source or the number torviks disks shows.\n";
const char kDupesHelp[] =
    "Usage: torviks dupes [--by name|name-size] [--format text|csv|json]\n"
    "Lists the files found on more than one recorded disk (the latest\n"
    "generation of each): the same name (the long name where there is one,\n"
    "case ignored), and with name-size (the default) the same size too. One\n"
    "line a copy, a name's copies together. Exit status 1 when there are none.\n";
const char kDiffHelp[] =
    "Usage: torviks diff DISK [GEN GEN] [--with DISK2]\n"
    "Lists the entries added (+), removed (-) and changed (~: size, date or\n"
    "attributes) from generation GEN to GEN of DISK (its two latest when not\n"
    "given), or from DISK to DISK2 (their latest generations), matched by their\n"
    "path below the drive. Exit status 0 when something differs, 1 when\n"
    "nothing does.\n";
const char kShowHelp[] =
    "Usage: torviks show DISK [--generation G] [OPTIONS]\n"
    "Writes the catalogue or tag of a recorded disk (its latest generation, or\n"
    "G) without the disk, as a run of torviks run with OPTIONS would have\n"
    "written it then: the header's date and time are the recorded run's. The\n"
    "generation must hold the whole disk (torviks add); --path defaults to the\n"
    "drive it was recorded from. The options are torviks run's (torviks run\n"
    "--help); no SOURCE is taken.\n";
const char kExportHelp[] =
    "Usage: torviks export [DISK...] [--format csv|jsonl]\n"
    "Writes every entry of the latest generation of each DISK (every disk when\n"
    "none is named), as CSV (the default) or one JSON object a line.\n";

// Arguments as ReadOptions sorts them. Words keeps their order; Values may hold a name more than
// once.
struct Options {
  std::vector<std::string> Words;
  std::vector<std::pair<std::string, std::string>> Values;
  std::vector<std::string> Flags;
  bool Help = false;
};

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  for (const std::string& x : list) {
    if (x == s) return true;
  }
  return false;
}

// Splits `args` into words, options with a value ("--name value" or "--name=value") among
// `valued`, and flags among `flags`. False, with a message on `err`, for anything else.
bool ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags, Options& o, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reading goes on after a help option, so a bad option elsewhere still fails; the commands
    // look at Help once ReadOptions has succeeded.
    if (a == "-h" || a == "--help") {
      o.Help = true;
      continue;
    }
    // A leading double dash makes an option: -x counts as a word, while a bare -- goes on and
    // fails as an unknown option.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      o.Words.push_back(a);
      continue;
    }
    // Without an equals sign `eq` is npos, and substr then takes the whole argument as the name.
    size_t eq = a.find('=');
    std::string name = a.substr(0, eq);
    // A flag given a value, such as --all-generations=1, does not match here and ends as an
    // unknown option.
    if (eq == std::string::npos && Contains(flags, name)) {
      o.Flags.push_back(name);
    } else if (Contains(valued, name) && (eq != std::string::npos || i + 1 < args.size())) {
      // --drive=D: gives D: directly, while --drive D: takes the next argument and moves `i` past
      // it. That argument is taken whatever it looks like, even when it begins with dashes.
      o.Values.emplace_back(name, eq != std::string::npos ? a.substr(eq + 1) : args[++i]);
    } else {
      // A name among `valued` arrives here only as the last argument without an equals sign.
      err << "torviks: " << (Contains(valued, name) ? "no value for " : "unknown option ")
          << dos::PrintableText(a) << "\n";
      return false;
    }
  }
  return true;
}

// The result points into `o`, so it lasts as long as `o.Values` is left unchanged; null means the
// option was not given. The loop runs to the end so that the last of repeated options counts.
const std::string* ValueOf(const Options& o, const char* name) {
  const std::string* found = nullptr;
  for (const auto& v : o.Values) {
    if (v.first == name) found = &v.second;
  }
  return found;
}

bool HasFlag(const Options& o, const char* name) {
  return Contains(o.Flags, name);
}

// Returns false in every case, so that a reader can report and fail in one return statement.
// UsageStatus does the same for functions that return an exit status.
bool Usage(std::ostream& err, const std::string& why, const char* help) {
  err << "torviks: " << dos::PrintableText(why) << "\n" << help;
  return false;
}

// Bad usage said, with the command's help, as the exit status.
int UsageStatus(std::ostream& err, const std::string& why, const char* help) {
  Usage(err, why, help);
  return kUsage;
}

int HelpStatus(std::ostream& out, const char* help) {
  out << help;
  return kFound;
}

// Accepts decimal digits alone, so a sign, a space or a unit is refused. The limit of 18 digits
// keeps the number below 10^18, which int64_t holds. `value` may have been changed even when the
// result is false.
bool ReadCount(const std::string& text, int64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  char* end = nullptr;
  value = static_cast<int64_t>(std::strtoll(text.c_str(), &end, 10));
  return *end == '\0' && value >= 0 && text.size() < 19;
}

// "YYYY-MM-DD" as a packed DOS date-time at its midnight.
bool ReadDate(const std::string& text, uint32_t& packed) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The %c catches anything after the day: 1994-03-05 converts three fields and passes,
  // 1994-03-05x converts four and fails.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  // A packed DOS date holds the year in 7 bits counted from 1980, so 2107 is the last it can
  // express.
  if (y < 1980 || y > 2107 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  packed = dos::PackDateTime(dos::DosDateTime{y, m, d, 0, 0, 0});
  return true;
}

// Fills the digits from the right with leading zeros: 7 in two digits gives 07. `digits` must not
// exceed the 4 characters of `text`, and a value too large for them loses its higher digits.
void AppendDigits(std::string& out, int value, int digits) {
  char text[4];
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<size_t>(digits));
}

// "YYYY-MM-DD hh:mm:ss": every field of a packed date-time fits its digits (years 1980 to
// 2107, the rest below 100).
void AppendDate(std::string& out, uint32_t packed) {
  dos::DosDateTime t = dos::UnpackDateTime(packed);
  AppendDigits(out, t.Year, 4);
  out += '-';
  AppendDigits(out, t.Month, 2);
  out += '-';
  AppendDigits(out, t.Day, 2);
  out += ' ';
  AppendDigits(out, t.Hour, 2);
  out += ':';
  AppendDigits(out, t.Minute, 2);
  out += ':';
  AppendDigits(out, t.Second, 2);
}

std::string DateText(uint32_t packed) {
  std::string text;
  AppendDate(text, packed);
  return text;
}

// Printable ASCII is the same in code page 437 and in UTF-8.
bool IsPlainAscii(unsigned char c) {
  return c >= 0x20 && c < 0x7F;
}

// Plain characters are copied as they are; any other byte, control characters included, goes
// through Cp437ToUtf8 and may become several bytes.
void AppendDosText(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (IsPlainAscii(byte)) {
      out += c;
    } else {
      out += dos::Cp437ToUtf8(byte);
    }
  }
}

// DOS text (code page 437: 8.3 names, paths, labels) as UTF-8.
std::string DosText(const std::string& cp437) {
  std::string out;
  AppendDosText(out, cp437);
  return out;
}

// FieldsOf uses this too, so CSV and JSON show the same words for an empty label as the text does.
std::string LabelText(const std::string& label) {
  return label.empty() ? "No label" : DosText(label);
}

// Quotes a field only when a comma, a quote or a line break would split it, and doubles the quotes
// inside: 3.5" disk becomes "3.5"" disk".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The host's text of an entry as a script reads it: every field in UTF-8.
struct EntryFields {
  // Size is decimal digits and Date is already formatted, so WriteCsv puts both out without
  // quoting.
  std::string Label, Source, Path, LongName, Size, Date;
};

// Label and Path are code page 437 and need converting; Source and LongName are passed on as they
// are.
EntryFields FieldsOf(const store::FoundEntry& f) {
  return EntryFields{LabelText(f.Label),     f.Source,        DosText(f.Path), f.LongName,
                     std::to_string(f.Size), DateText(f.Time)};
}

// One line of `find`'s text: what a terminal cannot show is replaced (PrintableText), which a
// line of printable ASCII, the usual one, never needs.
void AppendTextLine(std::string& out, std::string& line, const store::FoundEntry& f) {
  // `line` is the caller's buffer, emptied here so that its memory serves again from entry to
  // entry.
  line.clear();
  if (f.Label.empty()) {
    line += "No label";
  } else {
    AppendDosText(line, f.Label);
  }
  line += "  ";
  line += f.Source;
  line += "  ";
  AppendDosText(line, f.Path);
  line += "  ";
  line += f.LongName;
  line += "  ";
  // A 64-bit integer takes at most 20 characters, so to_chars has room enough and its error code
  // needs no check.
  char size[24];
  line.append(size,
              static_cast<size_t>(std::to_chars(size, size + sizeof size, f.Size).ptr - size));
  line += "  ";
  AppendDate(line, f.Time);
  if (std::all_of(line.begin(), line.end(),
                  [](char c) { return IsPlainAscii(static_cast<unsigned char>(c)); })) {
    out += line;
  } else {
    out += dos::PrintableText(line);
  }
  out += '\n';
}

// Lines are gathered and written in blocks of this size: a stream's work for each write
// would otherwise cost more than the line's own.
constexpr size_t kTextBlockBytes = 64 * 1024;

void WriteText(std::ostream& out, const std::vector<store::FoundEntry>& found) {
  std::string block, line;
  // A block is written once it has passed its limit, so the extra 1024 bytes leave room for the
  // line that takes it over.
  block.reserve(kTextBlockBytes + 1024);
  for (const store::FoundEntry& f : found) {
    AppendTextLine(block, line, f);
    if (block.size() < kTextBlockBytes) continue;
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    block.clear();
  }
  // Writes what stayed below the block size; with no entries at all this is zero bytes.
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

void WriteCsv(std::ostream& out, const std::vector<store::FoundEntry>& found) {
  // The names must keep the order of the fields written below. Lines end in CR LF, the usual line
  // end of CSV, unlike those of the text and JSON forms.
  out << "disk,generation,label,source,path,long_name,size,date,attributes\r\n";
  for (const store::FoundEntry& f : found) {
    EntryFields e = FieldsOf(f);
    // int{} has the attributes printed as a number even where their type would print as a
    // character.
    out << f.Disk << "," << f.Generation << "," << CsvField(e.Label) << "," << CsvField(e.Source)
        << "," << CsvField(e.Path) << "," << CsvField(e.LongName) << "," << e.Size << "," << e.Date
        << "," << int{f.Attr} << "\r\n";
  }
}

// The size goes in bare as a JSON number; JSON has no date type, so the date is a string.
std::string JsonObject(const store::FoundEntry& f) {
  EntryFields e = FieldsOf(f);
  return "{\"disk\":" + std::to_string(f.Disk) + ",\"generation\":" + std::to_string(f.Generation) +
         ",\"label\":" + JsonString(e.Label) + ",\"source\":" + JsonString(e.Source) +
         ",\"path\":" + JsonString(e.Path) + ",\"long_name\":" + JsonString(e.LongName) +
         ",\"size\":" + e.Size + ",\"date\":" + JsonString(e.Date) +
         ",\"attributes\":" + std::to_string(int{f.Attr}) + "}";
}

// With `lines` each object stands on a line of its own, without brackets or commas; otherwise the
// objects form one array.
void WriteJson(std::ostream& out, const std::vector<store::FoundEntry>& found, bool lines) {
  if (!lines) out << "[";
  for (size_t i = 0; i < found.size(); ++i) {
    // The comma goes before each object but the first, so that none trails after the last, which
    // JSON does not allow.
    if (!lines && i > 0) out << ",";
    out << (lines ? "" : "\n  ") << JsonObject(found[i]) << (lines ? "\n" : "");
  }
  // With nothing found the two writes make [] on one line, so the output is still a valid array.
  if (!lines) out << (found.empty() ? "]\n" : "\n]\n");
}

// Writes the entries found as `format` asks ("text" when null).
void WriteFound(std::ostream& out, const std::string* format,
                const std::vector<store::FoundEntry>& found) {
  // The commands check the format beforehand; a value other than csv or json falls through to text
  // here.
  if (format && *format == "csv") {
    WriteCsv(out, found);
  } else if (format && *format == "json") {
    WriteJson(out, found, false);
  } else {
    WriteText(out, found);
  }
}

// Returning false lets a caller write a call that may fail, then || Say(err, error), which reports
// only on failure.
bool Say(std::ostream& err, const std::string& error) {
  err << "torviks: " << dos::PrintableText(error) << "\n";
  return false;
}

// A failure said as the exit status of a command that could not answer.
int FailStatus(std::ostream& err, const std::string& error) {
  Say(err, error);
  return kNothing;
}

std::string ChangeLine(char mark, const store::FoundEntry& e) {
  return std::string(1, mark) + " " + DosText(e.Path) + "  " + std::to_string(e.Size) + "  " +
         DateText(e.Time);
}

void WriteChanges(std::ostream& out, const std::vector<store::EntryChange>& changes) {
  for (const store::EntryChange& c : changes) {
    // A changed entry shows its old size and date, an arrow, then the new ones, so a file grown
    // from 100 to 120 bytes has 100 before the arrow and 120 after it. Its path is taken from
    // Before.
    std::string line = c.Kind == store::ChangeKind::Added ? ChangeLine('+', c.After)
                       : c.Kind == store::ChangeKind::Removed
                           ? ChangeLine('-', c.Before)
                           : ChangeLine('~', c.Before) + " -> " + std::to_string(c.After.Size) +
                                 "  " + DateText(c.After.Time);
    out << dos::PrintableText(line) << "\n";
  }
}

// The entries of generation `number` of `disk`; false with the reason on `err`.
bool GenerationEntries(store::Database& db, int64_t disk, int64_t number,
                       std::vector<store::FoundEntry>& found, std::ostream& err) {
  // No pattern is set, so disk and generation alone narrow the query. Comparing two disks passes 0
  // as the number, for the latest generation.
  store::FindQuery q;
  q.Disk = disk;
  q.Generation = number;
  std::string error;
  return store::FindEntries(db, q, found, error) || Say(err, error);
}

// The two generations to compare of `disk`: as given, else its two latest.
bool ChooseGenerations(store::Database& db, int64_t disk, const std::vector<std::string>& words,
                       int64_t gens[2], std::ostream& err) {
  std::vector<int64_t> numbers;
  std::string error;
  if (!store::GenerationNumbers(db, disk, numbers, error)) return Say(err, error);
  // Three words are the disk and its two generations; RunDiffCommand lets only one or three words
  // reach this point.
  if (words.size() == 3) {
    for (int i = 0; i < 2; ++i) {
      // The number must parse and also be one of the disk's own generations. The && keeps gens[i]
      // from being looked up when it did not parse.
      bool known = ReadCount(words[1 + i], gens[i]) &&
                   std::find(numbers.begin(), numbers.end(), gens[i]) != numbers.end();
      if (!known)
        return Say(err, "disk " + std::to_string(disk) + " has no generation " + words[1 + i]);
    }
    return true;
  }
  if (numbers.size() < 2)
    return Say(err, "disk " + std::to_string(disk) + " has one generation only");
  // Relies on GenerationNumbers giving the numbers in ascending order: of 1, 2 and 5 the two
  // compared are 2 and 5, the older one first.
  gens[0] = numbers[numbers.size() - 2];
  gens[1] = numbers.back();
  return true;
}

// Opens the catalogue for a query; false with the reason on `err`.
bool OpenForQuery(dos::Dos& dos, store::Database& db, std::ostream& err) {
  // With no path set the default one is used, so a query can go ahead where RunAddCommand would
  // refuse to record.
  std::string path = dos.CataloguePath.empty() ? store::DefaultCataloguePath() : dos.CataloguePath;
  std::string error;
  // Existing and not the Create that RunAddCommand uses: a query has no use for a new, empty
  // database.
  if (store::OpenCatalogue(path, store::OpenMode::Existing, db, error)) return true;
  err << "torviks: " << dos::PrintableText(error) << "\n";
  return false;
}

// Needs one word in `o`, which RunFindCommand has checked. An option that was not given leaves the
// default of FindQuery in place.
bool ReadFindQuery(store::Database& db, const Options& o, store::FindQuery& q, std::ostream& err) {
  q.Pattern = o.Words[0];
  q.AllGenerations = HasFlag(o, "--all-generations");
  const std::string* v;
  std::string error;
  // The assignment in the condition is meant: null skips the option, and ResolveDisk runs only
  // with a value. It looks the disk up in `db`, so the database must be open by now.
  if ((v = ValueOf(o, "--disk")) && !store::ResolveDisk(db, *v, q.Disk, error)) {
    err << "torviks: " << dos::PrintableText(error) << "\n";
    return false;
  }
  if ((v = ValueOf(o, "--size-min")) && !ReadCount(*v, q.SizeMin)) {
    return Usage(err, "--size-min takes a number of bytes", kFindHelp);
  }
  if ((v = ValueOf(o, "--size-max")) && !ReadCount(*v, q.SizeMax)) {
    return Usage(err, "--size-max takes a number of bytes", kFindHelp);
  }
  // Both dates are packed at midnight, so --after 1994-03-05 with --before 1994-03-06 covers
  // exactly the one day.
  if ((v = ValueOf(o, "--after")) && !ReadDate(*v, q.After)) {
    return Usage(err, "--after takes a date YYYY-MM-DD", kFindHelp);
  }
  if ((v = ValueOf(o, "--before")) && !ReadDate(*v, q.Before)) {
    return Usage(err, "--before takes a date YYYY-MM-DD", kFindHelp);
  }
  return true;
}

bool HostCurrentFolder(std::string& dir) {
  char buf[PATH_MAX];
  // A path longer than the buffer fails like any other getcwd error, and `dir` is left as it was.
  if (!getcwd(buf, sizeof buf)) return false;
  dir = buf;
  return true;
}

// The drive a word names ("C:" or "c"), -1 for none.
int DriveWord(const std::string& word) {
  // One letter alone is a drive too, so a host folder named d has to be given to `add` as ./d.
  bool shape = (word.size() == 2 && word[1] == ':') || word.size() == 1;
  // Clearing bit 0x20 makes an ASCII letter upper case: c is 0x63 and becomes 0x43, C, which gives
  // drive 2. A word of another shape becomes 0 and fails the range test.
  char c = shape ? static_cast<char>(word[0] & ~0x20) : 0;
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// Records one drive's disk; false with the reason on `err`.
bool AddDrive(dos::Dos& dos, store::Database& db, int drive, RunProgress& progress,
              std::ostream& out, std::ostream& err) {
  std::string name = std::string(1, static_cast<char>('A' + drive)) + ":";
  store::DiskRecord disk;
  // The disk is described before the writer is made, so a drive without a readable disk begins no
  // generation.
  if (store::DescribeDisk(dos, drive, disk) != dos::kOk) {
    progress.Break();
    err << "torviks: " << name << " holds no disk that can be read; not recorded\n";
    return false;
  }
  // The whole disk is recorded, so the run starts at the drive itself and not at a folder.
  disk.StartPath = name;
  store::GenerationWriter writer(db);
  std::string error;
  // The chain stops at the first failure with its reason in `error`, so Commit is reached only
  // when the whole disk has been recorded.
  bool ok = writer.Begin(disk, error) &&
            store::RecordWholeDisk(
                dos, drive, writer,
                [&](const std::string& path, size_t entries) { progress.DirDone(path, entries); },
                error) &&
            writer.Commit(error);
  // The progress line is ended whether recording worked or not, since a message follows in both
  // cases.
  progress.Break();
  if (!ok) {
    err << "torviks: " << name << " not recorded: " << dos::PrintableText(error) << "\n";
    return false;
  }
  out << name << " " << dos::PrintableText(LabelText(disk.Label)) << ": generation "
      << writer.Generation() << ", " << writer.Entries()
      << (writer.Entries() == 1 ? " entry" : " entries") << " recorded\n";
  return true;
}

// One disk `add` records: a drive's as it is, or a source put in the source drive first.
struct AddSource {
  int Drive = -1;  // the drive named by its letter; -1 for Disk.Source in the source drive
  RunDisk Disk;    // its Name for the progress line and the messages
};

// The disks the words of `add` name, in their order.
std::vector<AddSource> AddSources(dos::Dos& dos, const std::vector<std::string>& words,
                                  int sourceDrive, const std::string& baseDir) {
  std::vector<AddSource> sources;
  for (const std::string& w : words) {
    int drive = DriveWord(w);
    if (drive >= 0) {
      sources.push_back({drive, RunDisk{"", std::string(1, static_cast<char>('A' + drive)) + ":"}});
      continue;
    }
    // Each word is expanded by itself, which keeps the order given; a pattern may become several
    // disks. The list passed is not empty, so RunDisks does not fall back on what the drive holds.
    for (RunDisk& disk : RunDisks(dos, sourceDrive, {w}, baseDir)) {
      sources.push_back({-1, std::move(disk)});
    }
  }
  return sources;
}

// Splits "DISK [--generation G] OPTIONS..." into its parts; false on `err` for bad usage.
bool ReadShowWords(const std::vector<std::string>& args, std::string& disk, int64_t& generation,
                   std::vector<std::string>& rest, bool& pathGiven, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    // --generation belongs to show and is kept out of `rest`, which goes to ReadRunOptions. As the
    // last argument, with no value after it, it falls through to `rest`.
    if (args[i] == "--generation" && i + 1 < args.size()) {
      // 0 is refused because it is what `generation` holds when none was given.
      if (!ReadCount(args[++i], generation) || generation == 0) {
        return Usage(err, "--generation takes a generation's number", kShowHelp);
      }
      continue;
    }
    // The option is only noted and still goes to `rest`. RunShowCommand has to know of it, as
    // ReadRunOptions fills in a start path of its own when there is none.
    pathGiven = pathGiven || args[i] == "--path" || args[i].compare(0, 7, "--path=") == 0;
    // The first word without a dash is the disk and later ones go to `rest`: GAMES --path A:\DOOM
    // gives the disk GAMES and two words for the run's options.
    if (disk.empty() && !args[i].empty() && args[i][0] != '-') {
      disk = args[i];
    } else {
      rest.push_back(args[i]);
    }
  }
  return !disk.empty() || Usage(err, "show needs a disk", kShowHelp);
}

}  // namespace

// An empty string means the word has no help here. show is answered too, though IsStoreCommand
// leaves it out.
std::string StoreCommandHelp(std::string_view word) {
  if (word == "add") return kAddHelp;
  if (word == "find") return kFindHelp;
  if (word == "disks") return kDisksHelp;
  if (word == "forget") return kForgetHelp;
  if (word == "export") return kExportHelp;
  if (word == "dupes") return kDupesHelp;
  if (word == "diff") return kDiffHelp;
  if (word == "show") return kShowHelp;
  return "";
}

// Must name the same words as RunStoreCommand, or a word accepted here ends there as an unknown
// command. show is absent because RunShowCommand needs a Platform and a RunIo, which
// RunStoreCommand does not take.
bool IsStoreCommand(std::string_view word) {
  return word == "add" || word == "find" || word == "disks" || word == "forget" ||
         word == "export" || word == "dupes" || word == "diff";
}

int RunStoreCommand(dos::Dos& dos, std::string_view word, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err) {
  if (word == "add") return RunAddCommand(dos, args, out, err);
  if (word == "find") return RunFindCommand(dos, args, out, err);
  if (word == "disks") return RunDisksCommand(dos, args, out, err);
  if (word == "forget") return RunForgetCommand(dos, args, out, err);
  if (word == "export") return RunExportCommand(dos, args, out, err);
  if (word == "dupes") return RunDupesCommand(dos, args, out, err);
  if (word == "diff") return RunDiffCommand(dos, args, out, err);
  err << "torviks: unknown command\n";
  return kUsage;
}

int RunAddCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {"--drive"}, {}, o, err)) return kUsage;
  if (o.Help) return HelpStatus(out, kAddHelp);
  if (o.Words.empty()) return UsageStatus(err, "add needs a source", kAddHelp);
  const std::string* driveWord = ValueOf(o, "--drive");
  // Drive numbers count from 0 for A:, so 2 is C:.
  int sourceDrive = driveWord ? DriveWord(*driveWord) : 2;
  if (sourceDrive < 0) return UsageStatus(err, "--drive takes a drive letter", kAddHelp);
  // Tested before OpenCatalogue, so that its Create mode is not asked for a database while
  // recording is off.
  if (dos.CatalogueOff || dos.CataloguePath.empty()) {
    err << "torviks: recording is off (CATALOGUE = off in DOSMAP.INI); nothing recorded\n";
    return kNothing;
  }
  store::Database db;
  std::string error;
  if (!store::OpenCatalogue(dos.CataloguePath, store::OpenMode::Create, db, error)) {
    return FailStatus(err, error);
  }
  std::string baseDir;
  if (!HostCurrentFolder(baseDir)) {
    err << "torviks: the current directory cannot be read\n";
    return kNothing;
  }
  // The sources are all expanded before the first is recorded, so the progress line knows the
  // number of disks from the start.
  std::vector<AddSource> sources = AddSources(dos, o.Words, sourceDrive, baseDir);
  // The line is meant for a terminal: with standard error sent to a file or a pipe it is disabled
  // and its calls do nothing.
  RunProgress progress(STDERR_FILENO, isatty(STDERR_FILENO) == 1, static_cast<int>(sources.size()));
  bool all = true;
  for (size_t i = 0; i < sources.size(); ++i) {
    const AddSource& source = sources[i];
    progress.StartDisk(static_cast<int>(i), source.Disk.Name);
    std::string why;
    // A source is put in the drive only when its turn comes, in place of the one before it; a
    // drive named by its letter is used as it stands.
    if (source.Drive < 0 && !PutSourceInDrive(dos, sourceDrive, source.Disk.Source, baseDir, why)) {
      progress.Break();
      err << "torviks: " << dos::PrintableText(source.Disk.Name + ": " + why) << "\n";
      // One failing disk does not stop the others; it makes the exit status 1 at the end.
      all = false;
      continue;
    }
    // AddDrive stands to the left of && so that it still runs after an earlier disk has failed.
    all =
        AddDrive(dos, db, source.Drive < 0 ? sourceDrive : source.Drive, progress, out, err) && all;
  }
  // Disks that failed count as done here too, so the line ends on the full number.
  progress.Finish(static_cast<int>(sources.size()));
  return all ? kFound : kNothing;
}

int RunFindCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {"--disk", "--size-min", "--size-max", "--after", "--before", "--format"},
                   {"--all-generations"}, o, err)) {
    return kUsage;
  }
  if (o.Help) return HelpStatus(out, kFindHelp);
  if (o.Words.size() != 1) return UsageStatus(err, "find takes one pattern", kFindHelp);
  const std::string* format = ValueOf(o, "--format");
  // Refused here because WriteFound would write text for a format it does not know, and before the
  // database is opened.
  if (format && *format != "text" && *format != "csv" && *format != "json") {
    return UsageStatus(err, "--format is text, csv or json", kFindHelp);
  }
  store::Database db;
  if (!OpenForQuery(dos, db, err)) return kNothing;
  store::FindQuery q;
  if (!ReadFindQuery(db, o, q, err)) return ValueOf(o, "--disk") ? kNothing : kUsage;
  std::vector<store::FoundEntry> found;
  std::string error;
  if (!store::FindEntries(db, q, found, error)) {
    return FailStatus(err, error);
  }
  WriteFound(out, format, found);
  // The status reports an empty result without a message; CSV output still has its header line and
  // JSON its brackets.
  return found.empty() ? kNothing : kFound;
}

int RunDisksCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {}, {}, o, err)) return kUsage;
  if (o.Help) return HelpStatus(out, kDisksHelp);
  if (!o.Words.empty()) return UsageStatus(err, "disks takes no words", kDisksHelp);
  store::Database db;
  if (!OpenForQuery(dos, db, err)) return kNothing;
  std::vector<store::DiskSummary> disks;
  std::string error;
  if (!store::ListDisks(db, disks, error)) {
    return FailStatus(err, error);
  }
  for (const store::DiskSummary& d : disks) {
    // The line is built as one string so that PrintableText covers the label and the source with
    // the rest. A dash stands in for an empty serial, so the fields keep their places.
    out << dos::PrintableText(std::to_string(d.Disk) + "  " + LabelText(d.Label) + "  " +
                              (d.Serial.empty() ? "-" : d.Serial) + "  " + d.Source + "  " +
                              std::to_string(d.Entries) + " entries  " + std::to_string(d.Bytes) +
                              " bytes  " + std::to_string(d.Generations) + " generation" +
                              (d.Generations == 1 ? "" : "s") + "  " + d.LastRun)
        << "\n";
  }
  return disks.empty() ? kNothing : kFound;
}

int RunForgetCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {"--generation"}, {}, o, err)) return kUsage;
  if (o.Help) return HelpStatus(out, kForgetHelp);
  if (o.Words.size() != 1) return UsageStatus(err, "forget takes one disk", kForgetHelp);
  int64_t generation = 0;
  const std::string* g = ValueOf(o, "--generation");
  // A typed 0 is refused because 0 is what ForgetDisk gets when no generation is named, and that
  // removes the whole disk.
  if (g && (!ReadCount(*g, generation) || generation == 0)) {
    return UsageStatus(err, "--generation takes a generation's number", kForgetHelp);
  }
  store::Database db;
  if (!OpenForQuery(dos, db, err)) return kNothing;
  int64_t disk = 0, removed = 0;
  std::string error;
  // The || stops at the first failure, so nothing is removed when the disk cannot be resolved.
  if (!store::ResolveDisk(db, o.Words[0], disk, error) ||
      !store::ForgetDisk(db, disk, generation, removed, error)) {
    return FailStatus(err, error);
  }
  // ForgetDisk can succeed and yet remove nothing, which means the disk lacks the generation asked
  // for.
  if (removed == 0) {
    err << "torviks: disk " << disk << " has no generation " << generation << "\n";
    return kNothing;
  }
  out << "disk " << disk << ": " << removed << " generation" << (removed == 1 ? "" : "s")
      << " forgotten\n";
  return kFound;
}

int RunDupesCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {"--by", "--format"}, {}, o, err)) return kUsage;
  if (o.Help) return HelpStatus(out, kDupesHelp);
  if (!o.Words.empty()) return UsageStatus(err, "dupes takes no words", kDupesHelp);
  const std::string* by = ValueOf(o, "--by");
  if (by && *by != "name" && *by != "name-size") {
    return UsageStatus(err, "--by is name or name-size", kDupesHelp);
  }
  const std::string* format = ValueOf(o, "--format");
  if (format && *format != "text" && *format != "csv" && *format != "json") {
    return UsageStatus(err, "--format is text, csv or json", kDupesHelp);
  }
  store::Database db;
  if (!OpenForQuery(dos, db, err)) return kNothing;
  std::vector<store::FoundEntry> found;
  std::string error;
  // The argument asks for equal sizes as well as equal names, and is true when --by is missing.
  if (!store::FindDuplicates(db, !by || *by == "name-size", found, error)) {
    return FailStatus(err, error);
  }
  WriteFound(out, format, found);
  return found.empty() ? kNothing : kFound;
}

int RunDiffCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {"--with"}, {}, o, err)) return kUsage;
  if (o.Help) return HelpStatus(out, kDiffHelp);
  const std::string* with = ValueOf(o, "--with");
  // GAMES, GAMES 2 5 and GAMES --with TOOLS pass; GAMES 2 does not, nor does GAMES 2 5 --with
  // TOOLS, since generations and a second disk exclude each other.
  bool counted = o.Words.size() == 1 || (!with && o.Words.size() == 3);
  if (!counted)
    return UsageStatus(err, "diff takes a disk and two generations, or --with", kDiffHelp);
  store::Database db;
  if (!OpenForQuery(dos, db, err)) return kNothing;
  int64_t disk = 0, other = 0;
  std::string error;
  // Both names are resolved before any entry is read. Without --with `other` stays 0 and is not
  // used.
  if (!store::ResolveDisk(db, o.Words[0], disk, error) ||
      (with && !store::ResolveDisk(db, *with, other, error))) {
    return FailStatus(err, error);
  }
  std::vector<store::FoundEntry> before, after;
  // DISK is the earlier side and DISK2 the later one, so an entry that only DISK2 has shows as
  // added.
  if (with) {
    if (!GenerationEntries(db, disk, 0, before, err) ||
        !GenerationEntries(db, other, 0, after, err)) {
      return kNothing;
    }
  } else {
    int64_t gens[2] = {0, 0};
    // Each of these helpers has already put its reason on `err`, so only the status is left to
    // return.
    if (!ChooseGenerations(db, disk, o.Words, gens, err) ||
        !GenerationEntries(db, disk, gens[0], before, err) ||
        !GenerationEntries(db, disk, gens[1], after, err)) {
      return kNothing;
    }
  }
  std::vector<store::EntryChange> changes = store::DiffEntries(before, after);
  WriteChanges(out, changes);
  // A difference gives 0 and none gives 1, the reverse of the Unix diff command.
  return changes.empty() ? kNothing : kFound;
}

int RunShowCommand(dos::Platform& plat, const std::vector<std::string>& args, const RunIo& io,
                   std::ostream& out, std::ostream& err) {
  // Looked for in the raw arguments, before any of them is taken as the disk or handed to
  // ReadRunOptions.
  if (Contains(args, "-h") || Contains(args, "--help")) return HelpStatus(out, kShowHelp);
  std::string name;
  int64_t generation = 0;
  std::vector<std::string> rest;
  bool pathGiven = false;
  if (!ReadShowWords(args, name, generation, rest, pathGiven, err)) return kUsage;
  RunOptions opts;
  std::string why;
  if (!ReadRunOptions(rest, opts, why)) return UsageStatus(err, why, kShowHelp);
  if (!opts.Sources.empty()) return UsageStatus(err, "show takes no source", kShowHelp);
  store::Database db;
  if (!OpenForQuery(plat.dos, db, err)) return kNothing;
  int64_t disk = 0;
  store::RecordedRun run;
  std::string error;
  if (!store::ResolveDisk(db, name, disk, error)) return FailStatus(err, error);
  // `generation` is still 0 when none was named, which asks for the latest. A null result is a
  // failure with its reason in `error`.
  std::shared_ptr<dos::Medium> medium = store::LoadRecordedMedium(db, disk, generation, run, error);
  if (!medium) return FailStatus(err, error);
  // A generation from an ordinary run may hold only what that run listed, which is not enough to
  // write another path or layout from.
  if (!store::HoldsWholeDisk(run)) {
    // The comma operator drops the false that Say returns, so the function's result is kNothing.
    return Say(err, "that generation holds what a run from " + run.StartPath + " in layout " +
                        run.Layout + " listed; torviks add records a whole disk to show"),
           kNothing;
  }
  // The recorded medium takes the place of whatever the drive held, under the letter it was
  // recorded from, so that the run reads it like a disk.
  plat.dos.Drives[run.Drive] = dos::Drive{true, true, run.Source, "", "", medium};
  // Names remembered from the drive's former disk must not be applied to the recorded one.
  dos::ForgetNames(plat.dos);
  // Has to be set before RunCommand, so that the header carries the recorded date and time and not
  // the present ones.
  plat.dos.FixedClock = run.RunTime;
  // Replaces the start path ReadRunOptions chose by itself, which is C: here as no sources are
  // allowed.
  if (!pathGiven) opts.Set.StartPath = run.StartPath;
  // What is shown was recorded already.
  plat.dos.CatalogueOff = true;
  return RunCommand(plat, opts, io);
}

int RunExportCommand(dos::Dos& dos, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
  Options o;
  if (!ReadOptions(args, {"--format"}, {}, o, err)) return kUsage;
  if (o.Help) return HelpStatus(out, kExportHelp);
  const std::string* format = ValueOf(o, "--format");
  if (format && *format != "csv" && *format != "jsonl") {
    return UsageStatus(err, "--format is csv or jsonl", kExportHelp);
  }
  store::Database db;
  if (!OpenForQuery(dos, db, err)) return kNothing;
  // Without words the list holds the single number 0, which leaves the query open to every disk;
  // with words it starts empty and is filled below.
  std::vector<int64_t> disks(o.Words.empty() ? 1 : 0, 0);
  std::string error;
  for (const std::string& w : o.Words) {
    int64_t disk = 0;
    // The names are all resolved before the first query, so one unknown disk ends the command with
    // nothing written.
    if (!store::ResolveDisk(db, w, disk, error)) {
      return FailStatus(err, error);
    }
    disks.push_back(disk);
  }
  std::vector<store::FoundEntry> found;
  // Nothing is written until the loop is over, so a query that fails leaves no partial export
  // behind.
  for (int64_t disk : disks) {
    store::FindQuery q;
    q.Disk = disk;
    if (!store::FindEntries(db, q, found, error)) {
      return FailStatus(err, error);
    }
  }
  if (format && *format == "jsonl") {
    WriteJson(out, found, true);
  } else {
    WriteCsv(out, found);
  }
  return found.empty() ? kNothing : kFound;
}
