// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pdf/pdf_fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "base/cp437.h"

namespace dos {

namespace {

// The installed font of exactly this family and style, as a pattern cairo can open; null
// when fontconfig would only offer a substitute, whose metrics would put cells elsewhere.
FcPattern* MatchFont(const char* family, const char* style) {
  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(wanted, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  // FcFontMatch expects a pattern that has been through both of these steps, the configuration's
  // substitutions first and then the defaults.
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  FcChar8* foundFamily = nullptr;
  FcChar8* foundStyle = nullptr;
  // FcFontMatch offers its nearest font even when the wanted one is absent, so the names are
  // compared byte for byte. Only the first family and style of the match count. Both strings
  // belong to `found`, so they must be compared before it is destroyed.
  bool exact = found && FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
               FcPatternGetString(found, FC_STYLE, 0, &foundStyle) == FcResultMatch &&
               std::strcmp(reinterpret_cast<char*>(foundFamily), family) == 0 &&
               std::strcmp(reinterpret_cast<char*>(foundStyle), style) == 0;
  if (!exact && found) FcPatternDestroy(found);
  return exact ? found : nullptr;
}

// The caller owns the face returned and releases it with cairo_font_face_destroy. Cairo reports a
// failure as a face with an error status, not as null, so the status decides here and the failed
// face becomes null.
cairo_font_face_t* OpenFace(const char* family, const char* style) {
  FcPattern* pattern = MatchFont(family, style);
  if (!pattern) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  if (cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) return face;
  cairo_font_face_destroy(face);
  return nullptr;
}

// Glyph indices of the code page 437 characters from 20h up, and the em advance of 'M'.
void MeasureFace(cairo_font_face_t* face, unsigned* glyphs, double& advance) {
  // With both matrices the identity the font is one unit high, so the extents read below are
  // already in em.
  cairo_matrix_t unit, identity;
  cairo_matrix_init_identity(&unit);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // With hinted metrics cairo rounds advances to whole units: at this size 0.6 would become 1.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &unit, &identity, options);
  for (int c = 0x20; c < 256; ++c) {
    std::string text = Cp437ToUtf8(static_cast<uint8_t>(c));
    cairo_glyph_t* found = nullptr;
    int count = 0;
    // An entry stays 0, "no glyph", when the conversion fails or gives more or fewer than one
    // glyph.
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()),
                                         &found, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      glyphs[c] = static_cast<unsigned>(found[0].index);
    }
    cairo_glyph_free(found);
  }
  cairo_text_extents_t extents;
  // This reads the table filled by the loop above, so it has to come after it.
  cairo_glyph_t m = {glyphs[static_cast<unsigned char>('M')], 0, 0};
  cairo_scaled_font_glyph_extents(font, &m, 1, &extents);
  // An advance of zero is not taken over: DrawGroup divides by it, and the default stays instead.
  if (extents.x_advance > 0) advance = extents.x_advance;
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
}

}  // namespace

// The faces are assigned without releasing earlier ones, so `fonts` must hold none on entry. On
// failure both text faces are null again, and a later call can start afresh.
bool LoadPdfFonts(PdfFonts& fonts, std::string& error) {
  fonts.Regular = OpenFace("Nimbus Mono PS", "Regular");
  fonts.Bold = OpenFace("Nimbus Mono PS", "Bold");
  if (!fonts.Regular || !fonts.Bold) {
    FreePdfFonts(fonts);
    error = "the font Nimbus Mono PS is not installed (Debian package fonts-urw-base35)";
    return false;
  }
  // A missing fallback is no error: its table stays all 0, and FaceOf gives null for it.
  fonts.Fallback = OpenFace("Px IBM VGA8", "Regular");
  MeasureFace(fonts.Regular, fonts.RegularGlyph, fonts.RegularAdvance);
  MeasureFace(fonts.Bold, fonts.BoldGlyph, fonts.BoldAdvance);
  if (fonts.Fallback) MeasureFace(fonts.Fallback, fonts.FallbackGlyph, fonts.FallbackAdvance);
  return true;
}

PdfGlyph ChoosePdfGlyph(const PdfFonts& fonts, bool bold, uint8_t c) {
  PdfGlyph glyph;
  glyph.Face = bold ? kBoldFace : kRegularFace;
  glyph.Advance = bold ? fonts.BoldAdvance : fonts.RegularAdvance;
  glyph.Index = bold ? fonts.BoldGlyph[c] : fonts.RegularGlyph[c];
  // The fallback is taken only when it has the glyph itself. Otherwise the text face stays with
  // index 0, so the face chosen is never a null fallback.
  if (glyph.Index == 0 && fonts.Fallback && fonts.FallbackGlyph[c] != 0) {
    glyph.Face = kFallbackFace;
    glyph.Advance = fonts.FallbackAdvance;
    glyph.Index = fonts.FallbackGlyph[c];
  }
  return glyph;
}

cairo_font_face_t* FaceOf(const PdfFonts& fonts, int face) {
  if (face == kBoldFace) return fonts.Bold;
  return face == kFallbackFace ? fonts.Fallback : fonts.Regular;
}

// The pointers are cleared after release, so a second call does nothing; the glyph tables and
// advances keep their values.
void FreePdfFonts(PdfFonts& fonts) {
  for (cairo_font_face_t* face : {fonts.Regular, fonts.Bold, fonts.Fallback}) {
    if (face) cairo_font_face_destroy(face);
  }
  fonts.Regular = fonts.Bold = fonts.Fallback = nullptr;
}

}  // namespace dos
