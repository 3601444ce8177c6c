// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <vector>

#include "base/cp437.h"
#include "base/host_threads.h"
#include "printer/pdf/pdf_document.h"
#include "printer/pdf/pdf_fonts.h"
#include "printer/pdf/pdf_geometry.h"

namespace dos {

namespace {

// Glyphs of one face at one size, with the text they stand for, drawn in one call: the
// characters of a page in a row that share them, on one line or on several.
struct GlyphGroup {
  // Borrowed from the PdfFonts in use, and never released here.
  cairo_font_face_t* Face = nullptr;
  double Advance = 0.6;         // em
  double Cell = 0, Height = 0;  // points
  std::vector<cairo_glyph_t> Glyphs;
  // One cluster for each glyph, giving the length of its UTF-8 text; the lengths must add up to
  // the size of Text.
  std::vector<cairo_text_cluster_t> Clusters;
  std::string Text;
};

// Draws what has gathered and empties it, leaving face and size as they are. DrawRun counts on the
// empty case doing nothing, as its first glyph finds a group without a face.
void DrawGroup(cairo_t* cr, GlyphGroup& group) {
  if (group.Glyphs.empty()) return;
  cairo_set_font_face(cr, group.Face);
  cairo_matrix_t matrix;
  // The width is scaled apart from the height so that the advance equals the cell. At 10
  // characters an inch the cell is 7.2 points: an advance of 0.6 em gives a scale of 12 and 0.6 x
  // 12 = 7.2, while an advance of 0.5 gives 14.4.
  cairo_matrix_init_scale(&matrix, group.Cell / group.Advance, group.Height);
  cairo_set_font_matrix(cr, &matrix);
  cairo_show_text_glyphs(cr, group.Text.data(), static_cast<int>(group.Text.size()),
                         group.Glyphs.data(), static_cast<int>(group.Glyphs.size()),
                         group.Clusters.data(), static_cast<int>(group.Clusters.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
  group.Glyphs.clear();
  group.Clusters.clear();
  group.Text.clear();
}

// The UTF-8 text of every code page 437 byte, made once.
const std::vector<std::string>& Utf8OfBytes() {
  // The language runs this initializer once even when several threads arrive together; afterwards
  // the table is only read.
  static const std::vector<std::string> table = [] {
    std::vector<std::string> all(256);
    for (int c = 0; c < 256; ++c)
      all[static_cast<size_t>(c)] = Cp437ToUtf8(static_cast<uint8_t>(c));
    return all;
  }();
  return table;
}

// Adds the run's characters to `group`, which is drawn first when they need another face or
// size; what is left in it is drawn by the caller before the page ends.
void DrawRun(cairo_t* cr, const PdfFonts& fonts, PrinterLanguage language, const TextRun& run,
             GlyphGroup& group) {
  double cell = kPointsPerInch / run.Pitch;
  double height = GlyphHeight(language, cell);
  // Y is in inches from the top of the page, as cairo measures too: a line at 1 inch has its
  // baseline at 72 + 8.5 = 80.5 points.
  double baseline = run.Y * kPointsPerInch + kBaseline;
  const std::vector<std::string>& utf8Of = Utf8OfBytes();
  for (size_t i = 0; i < run.Text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(run.Text[i]);
    // A space is not drawn, but `i` still counts it, so the characters after it keep their
    // columns.
    if (c == ' ') continue;
    PdfGlyph glyph = ChoosePdfGlyph(fonts, run.Bold, c);
    cairo_font_face_t* face = FaceOf(fonts, glyph.Face);
    // DrawGroup reads the group's face and size, so the old glyphs must go out before the new
    // values are stored. Comparing the doubles exactly works because equal pitches give identical
    // results.
    if (face != group.Face || cell != group.Cell || height != group.Height) DrawGroup(cr, group);
    group.Face = face;
    group.Advance = glyph.Advance;
    group.Cell = cell;
    group.Height = height;
    // Each place is computed from the index rather than added up, so rounding does not build up
    // along a line. With X at 0.5 inch and a cell of 7.2, character 3 stands at 36 + 21.6 = 57.6
    // points.
    double x = run.X * kPointsPerInch + static_cast<double>(i) * cell;
    group.Glyphs.push_back(cairo_glyph_t{glyph.Index, x, baseline});
    const std::string& utf8 = utf8Of[c];
    // Bytes, then glyphs: a box-drawing character takes three bytes in UTF-8 and gives {3, 1}.
    group.Clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size()), 1});
    group.Text += utf8;
  }
}

// A cut line: thin and light, so that it guides scissors without standing out on the label.
void DrawBox(cairo_t* cr, const PageBox& box) {
  // Without the save and restore the grey would stay for the text drawn next, whose black is set
  // only once, in Start.
  cairo_save(cr);
  cairo_set_source_rgb(cr, kCutLineGrey, kCutLineGrey, kCutLineGrey);
  cairo_set_line_width(cr, kCutLineWidth);
  cairo_rectangle(cr, box.X * kPointsPerInch, box.Y * kPointsPerInch, box.Width * kPointsPerInch,
                  box.Height * kPointsPerInch);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The order lower_bound searches by: it holds only while the runs are sorted by page.
bool RunBefore(const TextRun& run, int page) {
  return run.Page < page;
}

bool BoxBefore(const PageBox& box, int page) {
  return box.Page < page;
}

// `closure` is the address of State::Write. A refusal by the sink becomes a write error that cairo
// keeps, and Finish reports it.
cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PdfPageWriter::Sink*>(closure);
  return (*sink)(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Everything one document needs while it is drawn. It cannot be copied because Fonts may point at
// its own member and cairo holds the address of Write.
struct PdfPageWriter::State {
  PdfFonts Own;
  const PdfFonts* Fonts = &Own;
  PrinterLanguage Language = PrinterLanguage::PlainText;
  Sink Write;
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cr = nullptr;
  GlyphGroup Group;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    // The context goes before its surface, and both before the fonts. Destroying a surface that
    // was not finished finishes it, which can still call Write; the members outlive this body, so
    // the sink is still there.
    if (Cr) cairo_destroy(Cr);
    if (Surface) cairo_surface_destroy(Surface);
    FreePdfFonts(Own);
  }
};

// Defined here, where State is a complete type, as the unique_ptr needs in order to delete it.
PdfPageWriter::PdfPageWriter() = default;
PdfPageWriter::~PdfPageWriter() = default;

bool PdfPageWriter::Start(double width, double height, PrinterLanguage language, Sink sink,
                          std::string& error, const PdfFonts* fonts) {
  // A second Start drops the earlier document. If the fonts then fail to load, Cr stays null and
  // Failed is true.
  state_ = std::make_unique<State>();
  if (fonts) {
    state_->Fonts = fonts;
  } else if (!LoadPdfFonts(state_->Own, error)) {
    return false;
  }
  state_->Language = language;
  state_->Write = std::move(sink);
  // The sink is stored before this, as cairo may call it from here on. Errors in creating the
  // surface or context are not reported here: they stay in the cairo objects for Failed and Finish
  // to find.
  state_->Surface = cairo_pdf_surface_create_for_stream(
      WriteToSink, &state_->Write, width * kPointsPerInch, height * kPointsPerInch);
  cairo_pdf_surface_set_metadata(state_->Surface, CAIRO_PDF_METADATA_CREATOR, "TORVIKS");
  state_->Cr = cairo_create(state_->Surface);
  cairo_set_source_rgb(state_->Cr, 0, 0, 0);
  return true;
}

void PdfPageWriter::DrawPages(const PrintedPages& pages) {
  DrawPageRange(pages, pages.FirstPage, pages.PageCount);
}

// `r` and `b` only move forward, so one pass over the runs and boxes serves all the pages of the
// range.
void PdfPageWriter::DrawPageRange(const PrintedPages& pages, int first, int end) {
  if (Failed()) return;
  // The runs and boxes are in page order: those of earlier pages are passed over.
  auto r =
      static_cast<size_t>(std::lower_bound(pages.Runs.begin(), pages.Runs.end(), first, RunBefore) -
                          pages.Runs.begin());
  auto b = static_cast<size_t>(
      std::lower_bound(pages.Boxes.begin(), pages.Boxes.end(), first, BoxBefore) -
      pages.Boxes.begin());
  for (int page = first; page < end; ++page) {
    // Boxes come first, so that text lies over the cut lines.
    for (; b < pages.Boxes.size() && pages.Boxes[b].Page <= page; ++b) {
      DrawBox(state_->Cr, pages.Boxes[b]);
    }
    for (; r < pages.Runs.size() && pages.Runs[r].Page <= page; ++r) {
      DrawRun(state_->Cr, *state_->Fonts, state_->Language, pages.Runs[r], state_->Group);
    }
    // What is left must be drawn before the page is shown, or it would land on the next page. A
    // page without runs is still shown, as a blank one.
    DrawGroup(state_->Cr, state_->Group);
    state_->Group.Face = nullptr;
    cairo_show_page(state_->Cr);
  }
}

// Also true before Start has succeeded, so DrawPageRange does nothing then.
bool PdfPageWriter::Failed() const {
  return !state_ || !state_->Cr || cairo_status(state_->Cr) != CAIRO_STATUS_SUCCESS;
}

bool PdfPageWriter::Finish(std::string& error) {
  if (!state_ || !state_->Cr) return false;
  // The context's status is read first, as the earlier cause. Finishing writes the rest of the
  // document, so the surface is asked only afterwards, when a refusal by the sink during that
  // writing shows too.
  cairo_status_t status = cairo_status(state_->Cr);
  cairo_surface_finish(state_->Surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(state_->Surface);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  error = std::string("the PDF could not be drawn: ") + cairo_status_to_string(status);
  return false;
}

namespace {

// Below this many pages a part, a document is drawn whole on one thread.
constexpr int kPagesPerPart = 64;

// With `fonts` null, the fonts are loaded for this one document and released after it, whether or
// not it was written.
bool DrawDocument(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
                  std::string& error, const PdfFonts* fonts, int parts) {
  int count = pages.PageCount - pages.FirstPage;
  // The division rounds down, so parts average at least 64 pages: 200 pages with 8 parts asked
  // give 200 / 64 = 3. With 63 pages it gives 0, which is raised to 1.
  parts = std::max(1, std::min(parts, count / kPagesPerPart));
  if (fonts)
    return WritePdfDocument(pages, pages.FirstPage, pages.PageCount, parts, language, *fonts, pdf,
                            error);
  PdfFonts own;
  bool drawn = LoadPdfFonts(own, error) && WritePdfDocument(pages, pages.FirstPage, pages.PageCount,
                                                            parts, language, own, pdf, error);
  FreePdfFonts(own);
  return drawn;
}

int DrawingThreads() {
  return std::max(1, dos::UsableCpuCount());
}

class FontKeepingDrawer final : public PageDrawer {
 public:
  FontKeepingDrawer() = default;
  FontKeepingDrawer(const FontKeepingDrawer&) = delete;
  FontKeepingDrawer& operator=(const FontKeepingDrawer&) = delete;
  ~FontKeepingDrawer() override { FreePdfFonts(fonts_); }

  bool Draw(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
            std::string& error) override {
    // A failed load leaves `loaded_` false, so the next document tries again, for instance after
    // the font has been installed.
    loaded_ = loaded_ || LoadPdfFonts(fonts_, error);
    return loaded_ && DrawDocument(pages, language, pdf, error, &fonts_, DrawingThreads());
  }

 private:
  PdfFonts fonts_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<PageDrawer> MakePdfDrawer() {
  return std::make_unique<FontKeepingDrawer>();
}

bool RenderPdf(const PrintedPages& pages, PrinterLanguage language, std::string& pdf,
               std::string& error) {
  return DrawDocument(pages, language, pdf, error, nullptr, DrawingThreads());
}

// `parts` is an upper bound: DrawDocument lowers it for short documents and raises anything below
// 1 to 1.
bool RenderPdfInParts(const PrintedPages& pages, PrinterLanguage language, int parts,
                      std::string& pdf, std::string& error) {
  return DrawDocument(pages, language, pdf, error, nullptr, parts);
}

}  // namespace dos
