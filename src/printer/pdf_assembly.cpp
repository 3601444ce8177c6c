// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf_assembly.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace dos {

namespace {

// The numbers of these three objects are the same in every assembled document. Copied objects must
// be numbered above them, since AppendPdfPages tells a copied object by a number above
// kInformation.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kInformation = 3;
constexpr size_t kXrefEntry = 20;  // "oooooooooo ggggg n \n"
// The header of the documents the PDF writer makes: the version and four bytes above 7Fh, so
// that a file transfer takes the file for binary.
const char kHeader[] = "%PDF-1.5\n%\xb5\xed\xae\xfb\n";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// What may stand on either side of a reference. It keeps the digits in a name such as /F12 from
// being taken for an object number.
bool IsDelimiter(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '[' || c == ']' || c == '<' ||
         c == '>' || c == '/';
}

// Reads the number at `at` and moves past it; -1 when there is none.
long ReadNumber(std::string_view s, size_t& at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r')) ++at;
  // The blanks are passed over even when no number follows.
  if (at >= s.size() || !IsDigit(s[at])) return -1;
  long n = 0;
  while (at < s.size() && IsDigit(s[at])) n = n * 10 + (s[at++] - '0');
  return n;
}

// The object a reference "KEY N 0 R" in `text` points to, or -1.
long ReferenceAfter(std::string_view text, std::string_view key) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return -1;
  at += key.size();
  return ReadNumber(text, at);
}

// One parsed document: where each object is, and which are its catalog, tree and information.
struct SourceDocument {
  // Objects are found through the table alone, never by scanning for "obj", which the bytes of a
  // stream could also contain.
  std::vector<long> Offsets;  // by object number, -1 for none
  std::vector<long> Starts;   // the objects' offsets in file order, where each one ends
  long XrefAt = 0;
  long Root = -1, Info = -1, Tree = -1;
  std::vector<long> Kids;
};

bool ReadXref(std::string_view pdf, SourceDocument& doc) {
  // The last occurrence is the one that counts, as a document ends with it.
  size_t start = pdf.rfind("startxref");
  if (start == std::string_view::npos) return false;
  start += 9;
  doc.XrefAt = ReadNumber(pdf, start);
  // Only a plain table is read; a document whose cross-reference is kept in a stream is refused
  // here.
  if (doc.XrefAt < 0 || pdf.compare(static_cast<size_t>(doc.XrefAt), 4, "xref") != 0) return false;
  size_t at = static_cast<size_t>(doc.XrefAt) + 4;
  long first = ReadNumber(pdf, at), count = ReadNumber(pdf, at);
  // The table must be one section that starts at object 0, as in "0 12".
  if (first != 0 || count <= 0) return false;
  while (at < pdf.size() && !IsDigit(pdf[at])) ++at;
  // Checked before any entry is read, so the fixed positions used below lie within the file.
  if (at + static_cast<size_t>(count) * kXrefEntry > pdf.size()) return false;
  doc.Offsets.assign(static_cast<size_t>(count), -1);
  for (long i = 0; i < count; ++i) {
    std::string_view entry = pdf.substr(at + static_cast<size_t>(i) * kXrefEntry, kXrefEntry);
    // The letter follows ten digits, a space, five digits and a space: 10 + 1 + 5 + 1 = 17.
    // Entries that are not in use keep -1.
    if (entry[17] == 'n')
      doc.Offsets[static_cast<size_t>(i)] = std::atol(std::string(entry.substr(0, 10)).c_str());
  }
  std::string_view trailer = pdf.substr(at + static_cast<size_t>(count) * kXrefEntry);
  for (long off : doc.Offsets) {
    if (off >= 0 && off < doc.XrefAt) doc.Starts.push_back(off);
  }
  std::sort(doc.Starts.begin(), doc.Starts.end());
  doc.Root = ReferenceAfter(trailer, "/Root");
  doc.Info = ReferenceAfter(trailer, "/Info");
  // The catalog is required. Info may be -1, so whoever uses it has to check it.
  return doc.Root > 0 && static_cast<size_t>(doc.Root) < doc.Offsets.size();
}

// The bytes of object `n`: from its offset to the next object's (or the table's).
std::string_view ObjectText(std::string_view pdf, const SourceDocument& doc, long n) {
  // `n` must be in range and in use. With objects starting at 15, 200 and 900 and the table at
  // 1500, the object at 200 ends at 900 and the one at 900 ends at 1500. The text begins with the
  // object's own number.
  long from = doc.Offsets[static_cast<size_t>(n)];
  auto next = std::upper_bound(doc.Starts.begin(), doc.Starts.end(), from);
  long to = next == doc.Starts.end() ? doc.XrefAt : *next;
  return pdf.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// Takes the entries of /Kids as the pages themselves, in their order; it does not go down into
// further tree nodes.
bool ReadPageTree(std::string_view pdf, SourceDocument& doc) {
  doc.Tree = ReferenceAfter(ObjectText(pdf, doc, doc.Root), "/Pages");
  if (doc.Tree <= 0 || static_cast<size_t>(doc.Tree) >= doc.Offsets.size() ||
      doc.Offsets[static_cast<size_t>(doc.Tree)] < 0) {
    return false;
  }
  std::string_view tree = ObjectText(pdf, doc, doc.Tree);
  size_t at = tree.find("/Kids");
  size_t end = at == std::string_view::npos ? at : tree.find(']', at);
  if (end == std::string_view::npos) return false;
  at = tree.find('[', at) + 1;
  // For "[ 5 0 R 9 0 R ]" this takes 5, reads the 0, passes over the R, and then takes 9. At the
  // closing bracket ReadNumber gives -1 and the loop ends.
  for (long kid; (kid = ReadNumber(tree, at)) >= 0;) {
    doc.Kids.push_back(kid);
    ReadNumber(tree, at);  // the generation, 0
    while (at < end && (tree[at] == ' ' || tree[at] == 'R')) ++at;
  }
  return !doc.Kids.empty();
}

// The object that a reference "N 0 R" at `i` in `dict` points to, `at` after its number; -1
// when none starts there.
long ReferenceAt(std::string_view dict, size_t i, size_t& at) {
  // A number counts only from its first digit, after a delimiter: in "/Length 12 0 R" the 1 starts
  // a reference and the 2 does not. An object's own number, at position 0, is never one.
  bool starts = IsDigit(dict[i]) && i > 0 && IsDelimiter(dict[i - 1]);
  at = i;
  long n = starts ? ReadNumber(dict, at) : -1;
  bool reference = n >= 0 && dict.compare(at, 4, " 0 R") == 0 &&
                   (at + 4 == dict.size() || IsDelimiter(dict[at + 4]));
  return reference ? n : -1;
}

// Copies `dict`, the part of an object outside its stream, with every reference "N 0 R"
// renumbered through `numbers`.
void Renumber(std::string_view dict, const std::vector<int>& numbers, std::string& out) {
  for (size_t i = 0; i < dict.size();) {
    size_t at;
    long n = ReferenceAt(dict, i, at);
    // Not a reference, or one without a new number: the character is copied as it stands.
    if (n < 0 || static_cast<size_t>(n) >= numbers.size() || numbers[static_cast<size_t>(n)] <= 0) {
      out += dict[i++];
      continue;
    }
    out += std::to_string(numbers[static_cast<size_t>(n)]);
    // Only the number is replaced; the " 0 R" after it is copied by the following rounds. With 7
    // mapped to 12, "/Font 7 0 R" becomes "/Font 12 0 R".
    i = at;
  }
}

// The part of an object's text outside its stream.
std::string_view DictionaryPart(std::string_view text) {
  // Without a stream, find gives npos and the whole text is returned. References are looked for
  // only in this part, because stream bytes could look like one by chance.
  return text.substr(0, text.find("stream"));
}

// The objects `roots` of `doc` and every object they refer to, directly or through others, in
// the order they are found; false for a reference to no object.
bool ObjectsReached(std::string_view pdf, const SourceDocument& doc, std::vector<long> roots,
                    std::vector<long>& reached) {
  // `roots` serves as a stack of objects still to visit. `seen` lets each object in once, so
  // shared objects are not doubled and references in a circle come to an end.
  std::vector<char> seen(doc.Offsets.size(), 0);
  while (!roots.empty()) {
    long n = roots.back();
    roots.pop_back();
    if (n <= 0 || static_cast<size_t>(n) >= doc.Offsets.size() ||
        doc.Offsets[static_cast<size_t>(n)] < 0) {
      return false;
    }
    if (seen[static_cast<size_t>(n)]) continue;
    seen[static_cast<size_t>(n)] = 1;
    reached.push_back(n);
    std::string_view dict = DictionaryPart(ObjectText(pdf, doc, n));
    // Starts at the first space, past the object's own number. Without any space `i` is npos and
    // the loop does not run.
    for (size_t i = dict.find(' '), at; i < dict.size(); ++i) {
      long to = ReferenceAt(dict, i, at);
      if (to >= 0) roots.push_back(to);
    }
  }
  return true;
}

// The dictionary "<< ... >>" that follows `key` in `text`, "" when there is none; it holds no
// dictionary of its own.
std::string_view FlatDictionaryAfter(std::string_view text, std::string_view key) {
  // The first ">>" is taken as the end, so a nested dictionary would cut the result short. "/Font
  // << /F1 5 0 R >>" gives "<< /F1 5 0 R >>".
  size_t at = text.find(key);
  size_t from = at == std::string_view::npos ? at : text.find("<<", at);
  size_t to = from == std::string_view::npos ? from : text.find(">>", from);
  if (to == std::string_view::npos) return "";
  return text.substr(from, to + 2 - from);
}

// The bytes of the stream of `text`, an object's, as stored.
std::string_view StreamData(std::string_view text) {
  // The first "stream" opens the data and the last "endstream" closes it, since the data may
  // contain either word.
  size_t from = text.find("stream");
  size_t to = text.rfind("endstream");
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return "";
  from += 6;
  // One line end after the keyword and one before "endstream" are not part of the data; any
  // further ones are kept.
  if (from < to && text[from] == '\r') ++from;
  if (from < to && text[from] == '\n') ++from;
  if (to > from && text[to - 1] == '\n') --to;
  if (to > from && text[to - 1] == '\r') --to;
  return text.substr(from, to - from);
}

// Objects must be added in the order of their new numbers: Offsets holds no numbers, and
// AppendOffsets takes entry i for object FirstNumber + i. `numbers` must already hold the new
// number of `old`.
void AddObject(PdfAssembly& into, std::string_view text, long old,
               const std::vector<int>& numbers) {
  into.Offsets.push_back(into.Body.size());
  // "N 0 obj" takes its new number; the stream, which may hold any bytes, is copied as it is.
  into.Body += std::to_string(numbers[static_cast<size_t>(old)]);
  // Drops the old number and keeps the rest: "7 0 obj" becomes " 0 obj" behind the new number.
  text.remove_prefix(std::min(text.size(), text.find(' ')));
  size_t stream = text.find("stream");
  Renumber(text.substr(0, stream), numbers, into.Body);
  if (stream != std::string_view::npos) into.Body.append(text.substr(stream));
}

// Part offsets count from the start of its Body, and `base` is where that Body begins in the
// document. `offsets` must reach to the part's last number.
void AppendOffsets(const PdfAssembly& part, size_t base, std::vector<size_t>& offsets) {
  for (size_t i = 0; i < part.Offsets.size(); ++i) {
    offsets[static_cast<size_t>(part.FirstNumber) + i] = base + part.Offsets[i];
  }
}

// All pages hang directly under one node, in the order of the parts and of the pages within each.
std::string PageTree(const std::vector<const PdfAssembly*>& parts) {
  std::string kids;
  size_t count = 0;
  for (const PdfAssembly* part : parts) {
    for (int page : part->Pages) kids += std::to_string(page) + " 0 R ";
    count += part->Pages.size();
  }
  return "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(count) + " >>";
}

// "oooooooooo 00000 n \n": where an object begins, in ten digits.
void AppendXrefEntry(std::string& out, size_t offset) {
  char entry[kXrefEntry];
  // Filled from the last digit back, so small offsets get leading zeros: 1234 becomes 0000001234.
  for (int i = 9; i >= 0; --i) {
    entry[i] = static_cast<char>('0' + offset % 10);
    offset /= 10;
  }
  std::memcpy(entry + 10, " 00000 n \n", kXrefEntry - 10);
  out.append(entry, kXrefEntry);
}

}  // namespace

// Takes the text from the first "<<" to the last ">>", so dictionaries nested within are kept. A
// document that cannot be read and one without information both give "".
std::string PdfInformation(std::string_view pdf) {
  SourceDocument doc;
  if (!ReadXref(pdf, doc) || doc.Info <= 0 || static_cast<size_t>(doc.Info) >= doc.Offsets.size() ||
      doc.Offsets[static_cast<size_t>(doc.Info)] < 0) {
    return "";
  }
  std::string_view text = ObjectText(pdf, doc, doc.Info);
  size_t from = text.find("<<");
  size_t to = text.rfind(">>");
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return "";
  return std::string(text.substr(from, to + 2 - from));
}

// The new assembly is empty but numbers on from where `done` stopped, so that no number occurs
// twice when both go into one document.
PdfAssembly AssemblyAfter(const PdfAssembly& done) {
  PdfAssembly next;
  next.FirstNumber = next.NextNumber = done.NextNumber;
  return next;
}

// Works on a copy that replaces `into` only at the end, so a document that fails halfway leaves
// `into` as it was.
bool AppendPdfPages(PdfAssembly& into, std::string_view pdf) {
  SourceDocument doc;
  if (!ReadXref(pdf, doc) || !ReadPageTree(pdf, doc)) return false;
  std::vector<int> numbers(doc.Offsets.size(), 0);
  PdfAssembly added = into;
  // All numbers are given out before any object is copied, because an object may refer to one that
  // comes later. With NextNumber 4 and objects 1 to 6, of which 1 is the tree, 5 the information
  // and 6 the catalog, objects 2, 3 and 4 become 4, 5 and 6.
  for (size_t n = 1; n < doc.Offsets.size(); ++n) {
    long old = static_cast<long>(n);
    bool kept = doc.Offsets[n] >= 0 && old != doc.Root && old != doc.Info && old != doc.Tree;
    if (kept) numbers[n] = added.NextNumber++;
  }
  // References to the old tree, such as each page's parent, now lead to the common one. The number
  // is not above kInformation, so the loop below does not copy the old tree itself.
  numbers[static_cast<size_t>(doc.Tree)] = kPageTree;
  for (size_t n = 1; n < doc.Offsets.size(); ++n) {
    long old = static_cast<long>(n);
    if (numbers[n] > kInformation) AddObject(added, ObjectText(pdf, doc, old), old, numbers);
  }
  for (long kid : doc.Kids) {
    // A page that was given no number was not copied, so the document is refused.
    if (static_cast<size_t>(kid) >= numbers.size() || numbers[static_cast<size_t>(kid)] <= 0)
      return false;
    added.Pages.push_back(numbers[static_cast<size_t>(kid)]);
  }
  into = std::move(added);
  return true;
}

// The object gets the value NextNumber has on entry; a caller that wants to refer to it must read
// that first.
void AddPdfObject(PdfAssembly& into, std::string_view body) {
  into.Offsets.push_back(into.Body.size());
  into.Body += std::to_string(into.NextNumber++);
  into.Body += " 0 obj\n";
  into.Body += body;
  into.Body += "\nendobj\n";
}

// Copies the fonts of the first page with all they refer to, and hands back the font dictionary
// with the new numbers and that page's content. On failure `into`, `fonts` and `content` are
// unchanged.
bool TakePdfFonts(PdfAssembly& into, std::string_view pdf, std::string& fonts,
                  std::string& content) {
  SourceDocument doc;
  if (!ReadXref(pdf, doc) || !ReadPageTree(pdf, doc)) return false;
  std::string_view pageText = DictionaryPart(ObjectText(pdf, doc, doc.Kids[0]));
  long resources = ReferenceAfter(pageText, "/Resources");
  long contents = ReferenceAfter(pageText, "/Contents");
  if (contents <= 0 || static_cast<size_t>(contents) >= doc.Offsets.size()) return false;
  // The resources may be an object of their own or stand in the page itself; in the second case no
  // number follows the key, and the page's text is searched.
  std::string_view resourceText =
      resources > 0 ? DictionaryPart(ObjectText(pdf, doc, resources)) : pageText;
  std::string_view fontDict = FlatDictionaryAfter(resourceText, "/Font");
  std::vector<long> roots, reached;
  for (size_t i = 0, at; i < fontDict.size(); ++i) {
    long n = ReferenceAt(fontDict, i, at);
    if (n >= 0) roots.push_back(n);
  }
  if (!ObjectsReached(pdf, doc, roots, reached)) return false;
  std::vector<int> numbers(doc.Offsets.size(), 0);
  PdfAssembly added = into;
  // As in AppendPdfPages, the numbers come first and the objects follow in the same order, which
  // keeps Offsets in step.
  for (long n : reached) numbers[static_cast<size_t>(n)] = added.NextNumber++;
  for (long n : reached) AddObject(added, ObjectText(pdf, doc, n), n, numbers);
  fonts.clear();
  // A page without fonts gives an empty dictionary, so `fonts` always holds something that can be
  // written as one.
  Renumber(fontDict.empty() ? std::string_view("<< >>") : fontDict, numbers, fonts);
  content.assign(StreamData(ObjectText(pdf, doc, contents)));
  into = std::move(added);
  return true;
}

void AssemblePdfParts(const std::vector<const PdfAssembly*>& parts, const std::string& information,
                      std::string& out) {
  // `out` may already hold other bytes. Offsets in a PDF count from its own header, so everything
  // below is measured from here.
  size_t start = out.size();
  out += kHeader;
  int size = kInformation + 1;
  size_t bytes = 0;
  for (const PdfAssembly* part : parts) {
    // One more than the highest number in use, which is what both the table and /Size call for.
    size = std::max(size, part->NextNumber);
    bytes += part->Body.size();
  }
  out.reserve(out.size() + bytes + static_cast<size_t>(size) * (kXrefEntry + 8) + 4096);
  std::vector<size_t> offsets(static_cast<size_t>(size), 0);
  for (const PdfAssembly* part : parts) {
    // Must come before the Body is appended, while the end of `out` is still where that Body
    // begins.
    AppendOffsets(*part, out.size() - start, offsets);
    out += part->Body;
  }
  auto at = [&out, start] { return out.size() - start; };
  offsets[kCatalog] = at();
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets[kPageTree] = at();
  out += "2 0 obj\n" + PageTree(parts) + "\nendobj\n";
  offsets[kInformation] = at();
  out +=
      "3 0 obj\n" + (information.empty() ? "<< /Creator (TORVIKS) >>" : information) + "\nendobj\n";
  size_t xref = at();
  // Entry 0 is the fixed head of the list of free objects; the loop then writes entries 1 to size
  // - 1 in order, as the table has no numbers of its own.
  out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  for (int n = 1; n < size; ++n) AppendXrefEntry(out, offsets[static_cast<size_t>(n)]);
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

// `open` must be numbered on from `done`, as AssemblyAfter does. Its information wins over that of
// `done` when it has any.
std::string AssemblePdf(const PdfAssembly& done, const PdfAssembly& open) {
  std::string out;
  AssemblePdfParts({&done, &open}, !open.Information.empty() ? open.Information : done.Information,
                   out);
  return out;
}

}  // namespace dos
