// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_options.h"

#include <cstring>

#include "base/ascii.h"
#include "shell/name_tables.h"

// Turns the words of a command line into RunOptions, or into a message saying what is wrong with
// them. ReadRunOptions sorts the words into sources and options, ReadOption collects the option
// values as text in GivenValues, and ApplyValues checks them only after the last word is read, so
// the order of options does not matter. In these word lists the position decides the letter:
// "index" is third and means 'C', so each list must keep the order of its name table.
const char* const kTypeWords[7] = {"subdirs", "nosubdirs", "index", "label",
                                   "tree",    "tag",       "smalltag"};
const char* const kDestinationWords[5] = {"fx", "lq", "hp", "screen", "file"};
const char* const kSortWords[7] = {"none", "name", "ext", "date", "newest", "size", "largest"};

namespace {

// One list an option chooses from.
struct Choices {
  // Words[n - 1] and slot n of Names describe the same item, so Count must not exceed the length
  // of the word list. The table is referred to, not copied.
  const NameTable& Names;
  const char* const* Words;
  int Count;
};

// The letter `value` names in `list`: its letter, the item's text or its word, in any case.
bool LetterOf(const Choices& list, const std::string& value, char& letter) {
  std::string upper = dos::UpperAscii(value);
  for (int n = 1; n <= list.Count; ++n) {
    char item = LetterOfItem(n);
    // For the listing type, "c", "index" and the full menu text all give 'C'. A single letter
    // beyond the list's Count, such as 'F' for a destination, matches nothing.
    if ((upper.size() == 1 && upper[0] == item) ||
        upper == dos::UpperAscii(NameOfLetter(list.Names, item)) ||
        upper == dos::UpperAscii(list.Words[n - 1])) {
      letter = item;
      return true;
    }
  }
  return false;
}

bool IsPortName(const std::string& value) {
  std::string upper = dos::UpperAscii(value);
  // Only the five named slots are compared; an empty value would match the unused ones and pass as
  // a port.
  for (int n = 1; n <= 5; ++n) {
    if (upper == NameOfLetter(PortNames, LetterOfItem(n))) return true;
  }
  return false;
}

// The values of one run's options as they were written, before they are checked together.
struct GivenValues {
  std::string Type, Destination, Port, Include, Path, Sort;
  // These tell an option given with an empty value from one not given at all, which the texts
  // alone cannot show.
  bool HasPort = false, HasPath = false;
};

bool Fail(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// "--name value" or "--name=value": true with `value` when args[i] is option `name`, and i on
// the last word it took.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const char* name,
               std::string& value, bool& missing) {
  const std::string& arg = args[i];
  size_t len = std::strlen(name);
  if (arg.compare(0, len, name) != 0) return false;
  if (arg.size() > len && arg[len] == '=') {
    // "--port=" therefore yields an empty value and does not count as missing.
    value = arg.substr(len + 1);
    return true;
  }
  // Keeps "--comment" from claiming "--comments": the prefix fits, but the next character is
  // neither '=' nor the end of the word.
  if (arg.size() != len) return false;
  // The option was recognised even when its value is missing, so the result is still true and the
  // caller must test `missing` before using the value. The next word is taken whatever it looks
  // like: "--type --quiet" makes "--quiet" the type.
  missing = i + 1 >= args.size();
  if (!missing) value = args[++i];
  return true;
}

// One option at args[i]; false with `why` when it is none or lacks its value.
bool ReadOption(const std::vector<std::string>& args, size_t& i, RunOptions& opts,
                GivenValues& given, std::string& why) {
  const std::string& arg = args[i];
  // The assignment yields true, so one statement sets the flag and reports success.
  if (arg == "-h" || arg == "--help") return opts.Help = true;
  if (arg == "--quiet" || arg == "-q") return opts.Quiet = true;
  std::string value;
  bool missing = false;
  struct Named {
    const char* Name;
    std::string* Into;
    bool* Given;
  };
  // Takes the marks of options whose presence is not needed later, so the loop can write through
  // Given without a null test.
  bool unused = false;
  const Named named[] = {
      {"--type", &given.Type, &unused},          {"--destination", &given.Destination, &unused},
      {"--port", &given.Port, &given.HasPort},   {"--include", &given.Include, &unused},
      {"--path", &given.Path, &given.HasPath},   {"--sort", &given.Sort, &unused},
      {"--comments", &opts.CommentsFile, &unused},
  };
  for (const Named& option : named) {
    // A named option given twice overwrites its earlier value, so the last one counts.
    if (!TakeValue(args, i, option.Name, value, missing)) continue;
    if (missing) return Fail(why, std::string(option.Name) + " needs a value");
    *option.Into = value;
    *option.Given = true;
    return true;
  }
  if (TakeValue(args, i, "--comment", value, missing)) {
    if (missing) return Fail(why, "--comment needs a value");
    if (opts.Comments.size() == 2) return Fail(why, "a tag has two comments: --comment at most twice");
    opts.Comments.push_back(value);
    return true;
  }
  return Fail(why, "unknown option \"" + arg + "\"");
}

bool ReadChoice(const Choices& list, const char* option, const std::string& value, char& letter,
                std::string& why) {
  // An option left out or given empty keeps the letter already in the settings, the default from
  // RunOptions.
  if (value.empty() || LetterOf(list, value, letter)) return true;
  std::string words;
  for (int n = 0; n < list.Count; ++n) words += std::string(n ? ", " : "") + list.Words[n];
  return Fail(why, std::string(option) + " \"" + value + "\" is none of " + words +
                       " (or the letters A to " + LetterOfItem(list.Count) + ")");
}

// The port as the menu's Port item would leave it for the destination.
bool ReadPort(const GivenValues& given, RunOptions& opts, std::string& why) {
  Settings& set = opts.Set;
  // Relies on the destination having been read already; ApplyValues calls this function last for
  // that reason.
  if (set.Destination == kDestinationScreen) {
    if (given.HasPort) return Fail(why, "--port is for a printer or a text file, not the screen");
    opts.ToStandardOutput = true;
    set.PortName = "CON";
    return true;
  }
  if (set.Destination == kDestinationTextFile) {
    // Catches both a missing --port and an empty one, as no default path exists for a text file.
    if (given.Port.empty()) return Fail(why, "a text file needs --port with its path");
    set.PortName = CutText(given.Port);
    set.ToTextFile = true;
    return true;
  }
  if (!given.HasPort || IsPortName(given.Port)) {
    // "lpt2" becomes "LPT2", and a printer without --port gets LPT1.
    set.PortName = given.HasPort ? dos::UpperAscii(given.Port) : "LPT1";
    return true;
  }
  if (given.Port.empty()) return Fail(why, "--port needs a value");
  // Any other value, such as "pdf:OUT.PDF", is kept as written while the settings name LPT1; the
  // run later maps LPT1 to that value before it opens the output.
  opts.PortValue = given.Port;
  set.PortName = "LPT1";
  return true;
}

// The start path as the Path Name field leaves it: a lone letter gets its colon, one trailing
// backslash goes.
std::string StartPathOf(std::string path) {
  if (path.size() == 1) path += ':';
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

bool ApplyValues(const GivenValues& given, RunOptions& opts, std::string& why) {
  Settings& set = opts.Set;
  // The chain stops at the first failure, so `why` describes that one and the later options stay
  // unread.
  if (!ReadChoice({ListingTypeNames, kTypeWords, 7}, "--type", given.Type, set.ListingType, why) ||
      !ReadChoice({DestinationNames, kDestinationWords, 5}, "--destination", given.Destination,
                  set.Destination, why) ||
      !ReadChoice({SortOptionNames, kSortWords, 7}, "--sort", given.Sort, set.SortOption, why) ||
      !ReadPort(given, opts, why)) {
    return false;
  }
  set.IncludeList = dos::UpperAscii(CutText(given.Include));
  // A path that was given wins even when empty, and then fails the check below. Otherwise the
  // default is "C:" without sources and "A:" with them.
  set.StartPath = StartPathOf(given.HasPath ? CutText(given.Path) : opts.Sources.empty() ? "C:" : "A:");
  char drive = set.StartPath.empty() ? 0 : dos::UpperAscii(set.StartPath[0]);
  // After this check the path starts with a drive letter and a colon, which the run depends on
  // when it works out the drive number from the first character.
  if (set.StartPath.size() < 2 || set.StartPath[1] != ':' || drive < 'A' || drive > 'Z') {
    return Fail(why, "--path \"" + given.Path + "\" names no drive (such as A: or C:\\DIR)");
  }
  return true;
}

}  // namespace

bool ReadRunOptions(const std::vector<std::string>& args, RunOptions& opts, std::string& why) {
  // Starts from the defaults, so nothing from an earlier call remains. After a failure opts may be
  // partly filled and should not be used.
  opts = RunOptions();
  GivenValues given;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty word and a lone "-" count as sources, as does everything after "--", so a source
    // name may begin with a dash.
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      opts.Sources.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (!ReadOption(args, i, opts, given, why)) {
      return false;
    }
  }
  // Help skips the check of the values but not the reading of the words: "--type xyz -h" succeeds,
  // while an unknown option fails even beside -h.
  if (opts.Help) return true;
  return ApplyValues(given, opts, why);
}

std::string RunUsageText() {
  // The words, letters and defaults are written out by hand here, so a change to the word lists or
  // to ApplyValues has to be repeated in this text.
  return "Usage: torviks run [OPTIONS] [SOURCE...]\n"
         "\n"
         "Catalogues each disk without the menu, with the options of its items. Each\n"
         "SOURCE (a host folder, a disk image file, or a quoted pattern of image files)\n"
         "is put in the drive --path names, one after the other; without SOURCE the\n"
         "drive is the one DOSMAP.INI maps (a series drive gives each of its images).\n"
         "\n"
         "  --type TYPE          subdirs, nosubdirs, index, label, tree, tag, smalltag\n"
         "                       (or A..G, or the words of the Type list)\n"
         "  --destination DEST   fx, lq, hp, screen (standard output), file (A..E)\n"
         "  --port PORT          LPT1..LPT3, COM1, COM2; for a text file its DOS path\n"
         "                       (C:\\CAT.TXT); for a printer also any DOSMAP.INI port\n"
         "                       value (a device, a file, |command, pdf:FILE, pdf|command)\n"
         "  --include TYPES      extensions to list (\"BAT EXE COM\"), all when empty\n"
         "  --path PATH          the start path: A: with SOURCE, else C:\n"
         "  --sort SORT          none, name, ext, date, newest, size, largest (A..G)\n"
         "  --comment TEXT       a tag's comment line; twice for the second line\n"
         "  --comments FILE      CSV lines: disk file name or volume label, first line,\n"
         "                       second line\n"
         "  -q, --quiet          no progress line on standard error\n"
         "  -h, --help           show this help and exit\n"
         "\n"
         "Exit status: 0 every disk catalogued, 1 some disk could not be read, 2 bad\n"
         "usage, 3 the output cannot be opened, 130, 143, 129 after Ctrl-C, SIGTERM,\n"
         "SIGHUP. TORVIKS.INI is neither read nor written.\n";
}
