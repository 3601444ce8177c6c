// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/cp437.h"
#include "printer/pdf/pdf_geometry.h"
#include "printer/pdf_assembly.h"

namespace dos {

namespace {

// The content streams' compression: at level 1 they come out about a sixth larger than at
// zlib's default level, in a little over half its time.
constexpr int kCompression = 1;
// The sample page: big enough for every glyph of the three faces in columns.
constexpr double kSampleSide = 1000;
constexpr int kSampleRows = 90;
const char kUnreadableFonts[] = "the PDF fonts could not be read from cairo's document";

// The characters of each face that the pages show, by face and code page 437 byte.
struct UsedGlyphs {
  bool Used[kPdfFaces][256] = {};
};

struct GlyphKey {
  int Face = 0;
  uint8_t Byte = 0;
};

// A font of the sample's resources, and how its strings are written.
struct SampleFont {
  std::string Name;  // "/f-0-0"
  bool Hex = false;  // its strings are hexadecimal (codes of two bytes), else literal
};

// What the pages show a character with: a font of the sample and the code of its glyph there.
struct GlyphCode {
  int Font = -1;
  std::string Bytes;
};

struct GlyphCodes {
  std::vector<SampleFont> Fonts;
  GlyphCode Of[kPdfFaces][256];
  PdfGlyph Glyph[2][256];  // ChoosePdfGlyph by weight (bold 1) and byte, looked up once
};

void ChooseGlyphs(const PdfFonts& fonts, GlyphCodes& codes) {
  for (int bold = 0; bold < 2; ++bold) {
    for (int c = 0; c < 256; ++c)
      codes.Glyph[bold][c] = ChoosePdfGlyph(fonts, bold == 1, static_cast<uint8_t>(c));
  }
}

bool RunBefore(const TextRun& run, int page) {
  return run.Page < page;
}

bool BoxBefore(const PageBox& box, int page) {
  return box.Page < page;
}

size_t FirstRun(const PrintedPages& pages, int page) {
  return static_cast<size_t>(
      std::lower_bound(pages.Runs.begin(), pages.Runs.end(), page, RunBefore) - pages.Runs.begin());
}

void CollectGlyphs(const PrintedPages& pages, int first, int end, const PdfFonts& fonts,
                   UsedGlyphs& used) {
  bool shown[2][256] = {};  // by weight and byte
  for (size_t r = FirstRun(pages, first); r < pages.Runs.size() && pages.Runs[r].Page < end; ++r) {
    bool* bytes = shown[pages.Runs[r].Bold ? 1 : 0];
    for (char c : pages.Runs[r].Text) bytes[static_cast<uint8_t>(c)] = true;
  }
  for (int bold = 0; bold < 2; ++bold) {
    for (int c = 0x21; c < 256; ++c) {
      auto byte = static_cast<uint8_t>(c);
      if (shown[bold][c]) used.Used[ChoosePdfGlyph(fonts, bold == 1, byte).Face][c] = true;
    }
  }
}

// The glyph of byte `c` in face `face`.
unsigned GlyphIndex(const PdfFonts& fonts, int face, uint8_t c) {
  if (face == kBoldFace) return fonts.BoldGlyph[c];
  return face == kFallbackFace ? fonts.FallbackGlyph[c] : fonts.RegularGlyph[c];
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void ShowSampleGlyph(cairo_t* cr, const PdfFonts& fonts, GlyphKey key, int k) {
  cairo_set_font_face(cr, FaceOf(fonts, key.Face));
  cairo_set_font_size(cr, 10);
  std::string text = Cp437ToUtf8(key.Byte);
  cairo_glyph_t at = {GlyphIndex(fonts, key.Face, key.Byte), 10.0 + 20 * (k / kSampleRows),
                      10.0 + 10 * (k % kSampleRows)};
  cairo_text_cluster_t cluster = {static_cast<int>(text.size()), 1};
  cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), &at, 1, &cluster, 1,
                         static_cast<cairo_text_cluster_flags_t>(0));
}

// The used glyphs in the order the sample shows them.
std::vector<GlyphKey> SampleOrder(const UsedGlyphs& used) {
  std::vector<GlyphKey> order;
  for (int face = 0; face < kPdfFaces; ++face) {
    for (int c = 0; c < 256; ++c) {
      if (used.Used[face][c]) order.push_back(GlyphKey{face, static_cast<uint8_t>(c)});
    }
  }
  return order;
}

// One page showing every used glyph once, each on a line of its own (so that each glyph's code
// is what its line shows), in the order of `order`.
bool DrawSample(const PdfFonts& fonts, const UsedGlyphs& used, std::mutex& starting,
                std::string& sample, std::vector<GlyphKey>& order, std::string& error) {
  order = SampleOrder(used);
  std::unique_lock<std::mutex> turn(starting);
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(AppendToString, &sample, kSampleSide, kSampleSide);
  turn.unlock();
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "TORVIKS");
  cairo_t* cr = cairo_create(surface);
  for (size_t k = 0; k < order.size(); ++k)
    ShowSampleGlyph(cr, fonts, order[k], static_cast<int>(k));
  cairo_show_page(cr);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  error = std::string("the PDF could not be drawn: ") + cairo_status_to_string(status);
  return false;
}

bool Inflate(std::string_view stored, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  z.avail_in = static_cast<uInt>(stored.size());
  int result = Z_OK;
  char block[16384];
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(block, sizeof block - z.avail_out);
  }
  inflateEnd(&z);
  return result == Z_STREAM_END;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
  return IsSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
         c == '/' || c == '{' || c == '}' || c == '%';
}

// The bytes of the literal string whose "(" is at `at`; `at` moves past its ")".
std::string LiteralString(std::string_view s, size_t& at) {
  std::string bytes;
  int depth = 1;
  for (++at; at < s.size(); ++at) {
    char c = s[at];
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) break;
    if (c != '\\' || at + 1 >= s.size()) {
      bytes += c;
      continue;
    }
    char e = s[++at];
    static const std::string_view kEscapes = "n\nr\rt\tb\bf\f";
    size_t named = kEscapes.find(e);
    if (e >= '0' && e <= '7') {
      int value = 0;
      for (int n = 0; n < 3 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++n, ++at)
        value = value * 8 + (s[at] - '0');
      --at;
      bytes += static_cast<char>(value);
    } else if (e == '\n' || e == '\r') {
      if (e == '\r' && at + 1 < s.size() && s[at + 1] == '\n') ++at;
    } else {
      bytes += named != std::string_view::npos && named % 2 == 0 ? kEscapes[named + 1] : e;
    }
  }
  ++at;
  return bytes;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of the hexadecimal string whose "<" is at `at`; `at` moves past its ">".
std::string HexString(std::string_view s, size_t& at) {
  std::string bytes;
  int high = -1;
  for (++at; at < s.size() && s[at] != '>'; ++at) {
    int v = HexValue(s[at]);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) bytes += static_cast<char>(high * 16);
  ++at;
  return bytes;
}

// The strings the sample shows, one entry a line: its font and the bytes shown there.
struct ShownLine {
  std::string Font;
  bool Hex = false;
  std::string Bytes;
};

void AddShown(std::vector<ShownLine>& lines, bool& moved, const std::string& font, bool hex,
              const std::string& bytes) {
  if (moved || lines.empty()) lines.push_back(ShownLine{font, hex, std::string()});
  moved = false;
  lines.back().Bytes += bytes;
}

std::vector<ShownLine> ShownLines(std::string_view content) {
  std::vector<ShownLine> lines;
  std::string font, name;
  bool moved = true;
  for (size_t at = 0; at < content.size();) {
    char c = content[at];
    if (IsSpace(c) || c == '[' || c == ']') {
      ++at;
    } else if (c == '(') {
      AddShown(lines, moved, font, false, LiteralString(content, at));
    } else if (c == '<' && at + 1 < content.size() && content[at + 1] != '<') {
      AddShown(lines, moved, font, true, HexString(content, at));
    } else {
      size_t from = at++;
      while (at < content.size() && !IsDelimiter(content[at])) ++at;
      std::string_view word = content.substr(from, at - from);
      if (c == '/') name = std::string(word);
      if (word == "Tf") font = name;
      if (word == "Td" || word == "TD" || word == "Tm" || word == "T*" || word == "BT")
        moved = true;
    }
  }
  return lines;
}

// The code of each sample glyph, read from the sample page's content.
bool ReadCodes(std::string_view content, const std::vector<GlyphKey>& order, GlyphCodes& codes) {
  std::vector<ShownLine> lines = ShownLines(content);
  if (lines.size() != order.size()) return false;
  for (size_t k = 0; k < order.size(); ++k) {
    const ShownLine& line = lines[k];
    if (line.Font.empty() || line.Bytes.empty()) return false;
    auto font = std::find_if(codes.Fonts.begin(), codes.Fonts.end(),
                             [&line](const SampleFont& f) { return f.Name == line.Font; });
    if (font == codes.Fonts.end()) font = codes.Fonts.insert(font, SampleFont{line.Font, line.Hex});
    if (font->Hex != line.Hex) return false;
    GlyphCode& code = codes.Of[order[k].Face][order[k].Byte];
    code.Font = static_cast<int>(font - codes.Fonts.begin());
    code.Bytes = line.Bytes;
  }
  return true;
}

// Appends `value` as cairo writes numbers: up to six decimals, no trailing zeros.
void AppendNumber(std::string& out, double value) {
  auto millionths = static_cast<long long>(std::llround(value * 1e6));
  if (millionths < 0) {
    out += '-';
    millionths = -millionths;
  }
  char digits[24];
  int n = 0;
  long long whole = millionths / 1000000;
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (n > 0) out += digits[--n];
  auto fraction = static_cast<int>(millionths % 1000000);
  if (fraction == 0) return;
  out += '.';
  for (int scale = 100000; fraction > 0; scale /= 10) {
    out += static_cast<char>('0' + fraction / scale);
    fraction %= scale;
  }
}

// The content stream of a page being written, and the text state it has set.
struct PageText {
  std::string Out;
  int Font = -1;         // the font set last, none at the page's start
  bool InArray = false;  // within "[ ... ]TJ"
  bool InString = false;
  bool Hex = false;  // the open string's form
};

void CloseString(PageText& text) {
  if (text.InString) text.Out += text.Hex ? '>' : ')';
  text.InString = false;
}

void EndShow(PageText& text) {
  CloseString(text);
  if (text.InArray) text.Out += "]TJ\n";
  text.InArray = false;
}

void AppendCode(PageText& text, const std::string& bytes) {
  static const char kHexDigits[] = "0123456789abcdef";
  for (char b : bytes) {
    auto u = static_cast<uint8_t>(b);
    if (text.Hex) {
      text.Out += kHexDigits[u >> 4];
      text.Out += kHexDigits[u & 15];
    } else if (b == '(' || b == ')' || b == '\\') {
      text.Out += '\\';
      text.Out += b;
    } else if (u < 0x20) {
      text.Out += '\\';
      text.Out += static_cast<char>('0' + (u >> 6));
      text.Out += static_cast<char>('0' + ((u >> 3) & 7));
      text.Out += static_cast<char>('0' + (u & 7));
    } else {
      text.Out += b;
    }
  }
}

// The text matrix of a stretch in one face: its cells `cell` wide, starting at `x`.
void SetTextMatrix(PageText& text, double cell, double advance, double height, double x,
                   double baseline) {
  AppendNumber(text.Out, cell / advance);
  text.Out += " 0 0 ";
  AppendNumber(text.Out, -height);
  text.Out += ' ';
  AppendNumber(text.Out, x);
  text.Out += ' ';
  AppendNumber(text.Out, baseline);
  text.Out += " Tm\n";
}

void SetFont(PageText& text, const GlyphCodes& codes, int font) {
  EndShow(text);
  text.Out += codes.Fonts[static_cast<size_t>(font)].Name;
  text.Out += " 1 Tf\n";
  text.Font = font;
}

// The run's characters in strings of one font each; a change of face (another advance) places
// its characters anew, and blanks are gaps of their cells' width.
void WriteRun(PageText& text, const GlyphCodes& codes, PrinterLanguage language,
              const TextRun& run) {
  double cell = kPointsPerInch / run.Pitch;
  double height = GlyphHeight(language, cell);
  double baseline = run.Y * kPointsPerInch + kBaseline;
  int face = -1, gap = 0;
  double advance = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    auto c = static_cast<uint8_t>(run.Text[i]);
    if (c == ' ') {
      ++gap;
      continue;
    }
    const PdfGlyph& glyph = codes.Glyph[run.Bold ? 1 : 0][c];
    const GlyphCode& code = codes.Of[glyph.Face][c];
    if (glyph.Face != face) {
      EndShow(text);
      double x = run.X * kPointsPerInch + static_cast<double>(i) * cell;
      SetTextMatrix(text, cell, glyph.Advance, height, x, baseline);
      face = glyph.Face;
      advance = glyph.Advance;
      gap = 0;
    }
    if (code.Font != text.Font) SetFont(text, codes, code.Font);
    if (!text.InArray) text.Out += '[';
    text.InArray = true;
    if (gap > 0) {
      CloseString(text);
      AppendNumber(text.Out, -gap * advance * 1000);
      gap = 0;
    }
    if (!text.InString) {
      text.Hex = codes.Fonts[static_cast<size_t>(code.Font)].Hex;
      text.Out += text.Hex ? '<' : '(';
      text.InString = true;
    }
    AppendCode(text, code.Bytes);
  }
  EndShow(text);
}

// A cut line: thin and light, so that it guides scissors without standing out on the label.
void WriteBox(std::string& out, const PageBox& box) {
  out += "q\n";
  for (int k = 0; k < 3; ++k) {
    AppendNumber(out, kCutLineGrey);
    out += ' ';
  }
  out += "RG\n";
  AppendNumber(out, kCutLineWidth);
  out += " w\n";
  for (double v : {box.X, box.Y, box.Width, box.Height}) {
    AppendNumber(out, v * kPointsPerInch);
    out += ' ';
  }
  out += "re S\nQ\n";
}

// Compresses content streams, one after another, with one zlib state.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit(&z_, kCompression) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool Compress(const std::string& in, std::string& out) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    out.resize(deflateBound(&z_, static_cast<uLong>(in.size())));
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
    out.resize(z_.total_out);
    return true;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

struct DocumentPages {
  const PrintedPages& Pages;
  PrinterLanguage Language;
  const GlyphCodes& Codes;
  int Resources = 0;  // the object of the pages' resources
};

// The page's content: its cut lines under its text, in a space whose y runs down the page as
// the printed page's does.
void WritePageText(const DocumentPages& doc, int page, size_t& r, size_t& b, PageText& text) {
  text.Out = "1 0 0 -1 0 ";
  AppendNumber(text.Out, doc.Pages.Height * kPointsPerInch);
  text.Out += " cm\n";
  for (; b < doc.Pages.Boxes.size() && doc.Pages.Boxes[b].Page <= page; ++b)
    WriteBox(text.Out, doc.Pages.Boxes[b]);
  if (r >= doc.Pages.Runs.size() || doc.Pages.Runs[r].Page > page) return;
  text.Out += "0 0 0 rg\nBT\n";
  text.Font = -1;
  for (; r < doc.Pages.Runs.size() && doc.Pages.Runs[r].Page <= page; ++r)
    WriteRun(text, doc.Codes, doc.Language, doc.Pages.Runs[r]);
  text.Out += "ET\n";
}

bool AddPage(PdfAssembly& into, const DocumentPages& doc, const std::string& content,
             Deflater& deflater, std::string& packed, std::string& object) {
  if (!deflater.Compress(content, packed)) return false;
  int contents = into.NextNumber;
  object = "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n";
  object += packed;
  object += "\nendstream";
  AddPdfObject(into, object);
  object = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 ";
  AppendNumber(object, doc.Pages.Width * kPointsPerInch);
  object += ' ';
  AppendNumber(object, doc.Pages.Height * kPointsPerInch);
  object += " ] /Contents " + std::to_string(contents) + " 0 R /Resources " +
            std::to_string(doc.Resources) + " 0 R >>";
  into.Pages.push_back(into.NextNumber);
  AddPdfObject(into, object);
  return true;
}

bool WritePages(PdfAssembly& into, const DocumentPages& doc, int first, int end) {
  Deflater deflater;
  PageText text;
  std::string packed, object;
  size_t r = FirstRun(doc.Pages, first);
  auto b = static_cast<size_t>(
      std::lower_bound(doc.Pages.Boxes.begin(), doc.Pages.Boxes.end(), first, BoxBefore) -
      doc.Pages.Boxes.begin());
  // No pages make one blank page, as a document always has one.
  if (first >= end) return AddPage(into, doc, "", deflater, packed, object);
  for (int page = first; page < end; ++page) {
    WritePageText(doc, page, r, b, text);
    if (!AddPage(into, doc, text.Out, deflater, packed, object)) return false;
  }
  return true;
}

// A stretch of the document's pages, written on a thread of its own with font subsets of its
// own. The objects of all parts' pages come first, numbered in page order, then each part's
// resources, then their fonts: only the fonts' numbers wait for the parts before.
struct PdfPart {
  int First = 0, End = 0;  // its pages
  int FirstNumber = 0;     // of its pages' objects: a content stream and a page object a page
  int Resources = 0;       // the object of its resources
  std::string Sample;      // cairo's page of the glyphs it shows
  PdfAssembly Written;     // its pages' objects
  std::string Error;       // why it failed
};

int PageObjects(const PdfPart& part) {
  return 2 * std::max(1, part.End - part.First);
}

bool WritePart(PdfPart& part, const PrintedPages& pages, PrinterLanguage language,
               const PdfFonts& fonts, std::mutex& starting) {
  UsedGlyphs used;
  CollectGlyphs(pages, part.First, part.End, fonts, used);
  std::vector<GlyphKey> order;
  if (!DrawSample(fonts, used, starting, part.Sample, order, part.Error)) return false;
  PdfAssembly fontsOnly;
  std::string fontDict, stored, content;
  GlyphCodes codes;
  if (!TakePdfFonts(fontsOnly, part.Sample, fontDict, stored) || !Inflate(stored, content) ||
      !ReadCodes(content, order, codes)) {
    part.Error = kUnreadableFonts;
    return false;
  }
  ChooseGlyphs(fonts, codes);
  part.Written.FirstNumber = part.Written.NextNumber = part.FirstNumber;
  DocumentPages drawn{pages, language, codes, part.Resources};
  if (WritePages(part.Written, drawn, part.First, part.End)) return true;
  part.Error = "the PDF pages could not be compressed";
  return false;
}

// Runs `work(k)` for k in [0, count), each on a thread of its own but the last, on this one.
template <typename Work>
void OnThreads(int count, const Work& work) {
  std::vector<std::thread> threads;
  for (int k = 0; k + 1 < count; ++k) threads.emplace_back(work, k);
  work(count - 1);
  for (std::thread& t : threads) t.join();
}

// The parts of about equal pages, numbered as PdfPart says.
std::vector<PdfPart> SplitPages(int first, int end, int parts) {
  std::vector<PdfPart> split(static_cast<size_t>(parts));
  int next = AssemblyAfter(PdfAssembly()).NextNumber;
  for (int k = 0; k < parts; ++k) {
    PdfPart& part = split[static_cast<size_t>(k)];
    part.First = first + (end - first) * k / parts;
    part.End = first + (end - first) * (k + 1) / parts;
    part.FirstNumber = next;
    next += PageObjects(part);
  }
  for (PdfPart& part : split) part.Resources = next++;
  return split;
}

// The resources of every part, and after them the fonts they name.
bool AddFonts(const std::vector<PdfPart>& parts, PdfAssembly& resources, PdfAssembly& fonts) {
  resources.FirstNumber = resources.NextNumber = parts.front().Resources;
  fonts.FirstNumber = fonts.NextNumber = parts.back().Resources + 1;
  for (const PdfPart& part : parts) {
    std::string fontDict, stored;
    if (!TakePdfFonts(fonts, part.Sample, fontDict, stored)) return false;
    AddPdfObject(resources, "<< /Font " + fontDict + " >>");
  }
  return true;
}

}  // namespace

bool WritePdfDocument(const PrintedPages& pages, int first, int end, int parts,
                      PrinterLanguage language, const PdfFonts& fonts, std::string& pdf,
                      std::string& error) {
  std::vector<PdfPart> split = SplitPages(first, end, std::max(1, parts));
  std::vector<char> ok(split.size(), 0);
  // cairo dates each sample with mktime, which rereads the zone into the C library's shared
  // state: the samples are started one at a time.
  std::mutex starting;
  OnThreads(static_cast<int>(split.size()), [&](int k) {
    auto i = static_cast<size_t>(k);
    ok[i] = WritePart(split[i], pages, language, fonts, starting);
  });
  std::vector<const PdfAssembly*> written;
  for (size_t i = 0; i < split.size(); ++i) {
    if (!ok[i]) {
      error = split[i].Error;
      return false;
    }
    written.push_back(&split[i].Written);
  }
  PdfAssembly resources, subsets;
  if (!AddFonts(split, resources, subsets)) {
    error = kUnreadableFonts;
    return false;
  }
  written.push_back(&resources);
  written.push_back(&subsets);
  // The maker and time of making of the first part stand for the document's.
  AssemblePdfParts(written, PdfInformation(split.front().Sample), pdf);
  return true;
}

}  // namespace dos
