// SPDX-License-Identifier: GPL-3.0-or-later
// torviks-pdf: printer bytes captured earlier (from a port mapped to a file, say) drawn as the
// PDF pages the printer would have printed, with the program's own interpreter and pages.
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/dos_config.h"
#include "printer/pdf/pdf_convert.h"
#include "printer/printer_sheet.h"

namespace {

// Reads the command line into one Arguments value, checks it as a whole, then makes a single
// conversion call with it. Each option has a small parser that either stores its value or fails
// with a message, and the first failure ends the parsing. Rules that join several options wait
// until every argument has been read, so options may come in any order and between the file names.
// main turns the outcome into text and an exit status: usage errors give 2, a failed conversion 1.
const char kUsage[] =
    "Usage: torviks-pdf --printer fx|lq|hp [--paper letter|a4] [--sheet [--stock NAME]\n"
    "                   [--cut none]] IN OUT.pdf\n"
    "Draws the bytes sent to an Epson FX, Epson LQ or HP printer as the PDF pages that\n"
    "printer would print. IN may be - for standard input, OUT - for standard output.\n"
    "\n"
    "  --printer fx|lq|hp    how the bytes are read: Epson FX, Epson LQ or HP (PCL)\n"
    "  --paper letter|a4     the paper (default letter, 8.5 x 11 in)\n"
    "  --sheet               the disk tags on label sheets, each in a slot of its own\n"
    "  --stock NAME          the slots of a label stock (with --sheet): 5160, 5161, 5163,\n"
    "                        L7159, L7163 or L7173, on its own paper\n"
    "  --cut none            no cut lines around the slots (with --sheet)\n"
    "  -h, --help            this text\n"
    "  --version             the program's name and version\n"
    "\n"
    "OUT.pdf is replaced only once the new document is complete, and only when it is a\n"
    "regular file: a link, a pipe or a device there is left as it is.\n"
    "\n"
    "Exit status: 0 when the PDF was written, 1 when a file could not be read or written\n"
    "or the font is missing, 2 for bad arguments.\n";

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What the command line asked for, starting from the defaults. `HasPrinter` and `PaperGiven`
// record that an option was really given, which the values alone cannot show: `Printer` is EpsonFx
// either way, but leaving --printer out is an error.
struct Arguments {
  bool Help = false;
  bool Version = false;
  bool HasPrinter = false;
  dos::PrinterLanguage Printer = dos::PrinterLanguage::EpsonFx;
  dos::PaperSize Paper = dos::PaperSize::Letter;
  bool PaperGiven = false;
  dos::ConvertSheet Sheet;
  std::string In, Out;
};

// Always returns false, so that a parser can set the message and give up in one return statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Values are matched exactly, so "FX" is refused. When the option is repeated, the last value
// counts.
bool ParsePrinter(const std::string& value, Arguments& args, std::string& error) {
  if (value == "fx")
    args.Printer = dos::PrinterLanguage::EpsonFx;
  else if (value == "lq")
    args.Printer = dos::PrinterLanguage::EpsonLq;
  else if (value == "hp")
    args.Printer = dos::PrinterLanguage::Hp;
  else
    return Fail(error, "--printer must be fx, lq or hp, not \"" + value + "\"");
  args.HasPrinter = true;
  return true;
}

bool ParsePaper(const std::string& value, Arguments& args, std::string& error) {
  if (value == "letter")
    args.Paper = dos::PaperSize::Letter;
  else if (value == "a4")
    args.Paper = dos::PaperSize::A4;
  else
    return Fail(error, "--paper must be letter or a4, not \"" + value + "\"");
  args.PaperGiven = true;
  return true;
}

bool ParseStock(const std::string& value, Arguments& args, std::string& error) {
  const dos::LabelStock* stock = dos::FindLabelStock(value);
  if (!stock) return Fail(error, "--stock must be a stock the manual lists, not \"" + value + "\"");
  // Keeps the name from the stock's own record, not the text typed, and CheckSheet finds the stock
  // again by it.
  args.Sheet.Stock = stock->Name;
  return true;
}

bool ParseCut(const std::string& value, Arguments& args, std::string& error) {
  if (value != "none") return Fail(error, "--cut can only be none, not \"" + value + "\"");
  args.Sheet.CutLines = false;
  return true;
}

// A stock brings its own paper; its options are a sheet's.
bool CheckSheet(Arguments& args, std::string& error) {
  // Runs after the last argument because it compares options that may come in any order. A sheet
  // option without --sheet is an error and is not quietly ignored.
  const dos::LabelStock* stock = dos::FindLabelStock(args.Sheet.Stock);
  if (!args.Sheet.On && (stock || !args.Sheet.CutLines)) {
    return Fail(error, "--stock and --cut go with --sheet");
  }
  if (!stock) return true;
  // Only a paper the user asked for can clash with the stock. With --paper a4 a stock on letter is
  // refused, while without --paper the default gives way to the stock's paper below.
  if (args.PaperGiven && args.Paper != stock->Paper) {
    return Fail(error, "stock " + args.Sheet.Stock + " is on other paper than --paper");
  }
  args.Paper = stock->Paper;
  return true;
}

// "--name value" or "--name=value"; true when `arg` is that option.
bool OptionValue(int argc, char** argv, int& i, const std::string& name, std::string& value,
                 bool& missing) {
  std::string arg = argv[i];
  // Compares the name and its "=" together: for "--paper=a4" that is 8 characters, and the value
  // "a4" starts at 8. "--paper=" therefore gives an empty value, which the option's parser then
  // judges, and is not reported as missing.
  if (arg.compare(0, name.size() + 1, name + "=") == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (arg != name) return false;
  // Tells the caller that the option is the last argument and has no value after it.
  missing = i + 1 >= argc;
  // Moves the caller's `i` onto the value, so that the loop in ParseArguments does not take it for
  // a file name. The next argument is taken whatever it looks like, even with a leading "-".
  if (!missing) value = argv[++i];
  return true;
}

// Tries the options one after another. OptionValue leaves `i` alone when the name differs, so the
// next try, and the message at the end, still see the same argument.
bool ParseOption(int argc, char** argv, int& i, Arguments& args, std::string& error) {
  std::string value;
  bool missing = false;
  if (OptionValue(argc, argv, i, "--printer", value, missing)) {
    return missing ? Fail(error, "--printer needs fx, lq or hp") : ParsePrinter(value, args, error);
  }
  if (OptionValue(argc, argv, i, "--paper", value, missing)) {
    return missing ? Fail(error, "--paper needs letter or a4") : ParsePaper(value, args, error);
  }
  // --sheet takes no value, so "--sheet=x" is not recognised here and ends as an unknown option.
  if (std::strcmp(argv[i], "--sheet") == 0) {
    args.Sheet.On = true;
    return true;
  }
  if (OptionValue(argc, argv, i, "--stock", value, missing)) {
    return missing ? Fail(error, "--stock needs a stock's name") : ParseStock(value, args, error);
  }
  if (OptionValue(argc, argv, i, "--cut", value, missing)) {
    return missing ? Fail(error, "--cut needs none") : ParseCut(value, args, error);
  }
  return Fail(error, std::string("unknown option ") + argv[i]);
}

// --help (or -h) anywhere asks for the usage alone, else --version for the version alone, as
// torviks answers them.
bool AsksForHelpOrVersion(int argc, char** argv, Arguments& args) {
  // Looks at every argument, even one standing where an option's value would be, so "--stock
  // --help" prints the usage. The loop runs to the end without stopping at a match, so both flags
  // may be set.
  for (int i = 1; i < argc; ++i) {
    args.Help = args.Help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    args.Version = args.Version || std::strcmp(argv[i], "--version") == 0;
  }
  return args.Help || args.Version;
}

bool ParseArguments(int argc, char** argv, Arguments& args, std::string& error) {
  // Returns before anything else is checked, so true does not promise a printer or file names
  // here. main has to look at Help and Version before it converts.
  if (AsksForHelpOrVersion(argc, argv, args)) return true;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is one character long and counts as a file name, for standard input or output. A
    // file whose name begins with "-" has to be given with a path, as in "./-x".
    if (arg.size() > 1 && arg[0] == '-') {
      if (!ParseOption(argc, argv, i, args, error)) return false;
      continue;
    }
    // The first name is the input and the second the output; a third is refused as soon as it is
    // met.
    if (++files > 2) return Fail(error, "one input and one output file, no more");
    (files == 1 ? args.In : args.Out) = arg;
  }
  // These checks wait for the end of the loop because the printer may be named after the files.
  if (!args.HasPrinter) return Fail(error, "--printer fx|lq|hp is needed");
  if (files < 2) return Fail(error, "an input and an output file are needed");
  return CheckSheet(args, error);
}

// The error text may carry file names, so it goes through PrintableText before it reaches the
// terminal, as it does in main.
int Convert(const Arguments& args) {
  std::string error;
  if (dos::ConvertPrinterFile(args.Printer, args.Paper, args.In, args.Out, error, args.Sheet)) {
    return 0;
  }
  std::fprintf(stderr, "torviks-pdf: %s\n", dos::PrintableText(error).c_str());
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!ParseArguments(argc, argv, args, error)) {
    // Usage shown because of a mistake goes to standard error, after the message. Usage that was
    // asked for goes to standard output with status 0.
    std::fprintf(stderr, "torviks-pdf: %s\n%s", dos::PrintableText(error).c_str(), kUsage);
    return kExitUsage;
  }
  // Help comes before version, so it wins when both were given.
  if (args.Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.Version) {
    std::printf("torviks-pdf %s\n", TORVIKS_VERSION);
    return 0;
  }
  return Convert(args);
}
