// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the PDF pages, found through fontconfig by family, never by a guessed path.
#pragma once

#include <cairo.h>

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

// Loads Nimbus Mono PS (regular and bold) and the PC ROM font for what it lacks. False with
// `error` naming the missing font and its Debian package.
bool LoadPdfFonts(PdfFonts& fonts, std::string& error);

// Releases the faces.
void FreePdfFonts(PdfFonts& fonts);

}  // namespace dos
