// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the PDF pages, found through fontconfig by family, never by a guessed path.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace dos {

// The faces a page is drawn with. Text is the fixed-pitch font of the printed characters;
// Fallback (may be null) draws the code page 437 characters that font lacks.
struct PdfFonts {
  cairo_font_face_t* Regular = nullptr;
  cairo_font_face_t* Bold = nullptr;
  cairo_font_face_t* Fallback = nullptr;
  // The advance of one character in em of each face, and glyph indices by code page 437 byte
  // (0 where the face has none).
  double RegularAdvance = 0.6, BoldAdvance = 0.6, FallbackAdvance = 0.5;
  unsigned RegularGlyph[256] = {}, BoldGlyph[256] = {}, FallbackGlyph[256] = {};
};

// The faces of PdfFonts by number, as PdfGlyph names them.
enum PdfFace { kRegularFace, kBoldFace, kFallbackFace, kPdfFaces };

// How a code page 437 character is drawn: with which face, its glyph there (0 for none) and
// that face's advance in em.
struct PdfGlyph {
  int Face = kRegularFace;
  unsigned Index = 0;
  double Advance = 0.6;
};

// The text font's glyph for `c`, else the fallback's for the box and symbol characters the
// text font lacks.
PdfGlyph ChoosePdfGlyph(const PdfFonts& fonts, bool bold, uint8_t c);

// The face numbered `face` (null for a fallback that is missing).
cairo_font_face_t* FaceOf(const PdfFonts& fonts, int face);

// Loads Nimbus Mono PS (regular and bold) and the PC ROM font for what it lacks. False with
// `error` naming the missing font and its Debian package.
bool LoadPdfFonts(PdfFonts& fonts, std::string& error);

// Releases the faces.
void FreePdfFonts(PdfFonts& fonts);

}  // namespace dos
