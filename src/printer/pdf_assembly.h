// SPDX-License-Identifier: GPL-3.0-or-later
// One PDF document put together from documents drawn apart, so that the pages of a sheet that
// are full are drawn once and kept as bytes, and only the page still being filled is drawn
// again. It reads documents as the PDF writer makes them: objects listed in one classic
// cross-reference table, a catalog, one flat page tree, no object streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The objects of some pages, renumbered for the document they go into. Objects 1 to 3 of that
// document are its catalog, page tree and information, written by AssemblePdf.
struct PdfAssembly {
  int FirstNumber = 4;          // the number of the first object in Body
  int NextNumber = 4;           // the number the next object added gets
  std::string Body;             // the objects, "N 0 obj ... endobj" each
  std::vector<size_t> Offsets;  // where in Body each object begins, FirstNumber first
  std::vector<int> Pages;       // the page objects, in page order
  // The document's information dictionary, "<< ... >>"; empty for the program's name alone.
  std::string Information;
};

// The information dictionary of the whole document `pdf` (its maker and time of making), or
// "" when it has none that can be read.
std::string PdfInformation(std::string_view pdf);

// The object numbers of an assembly that continues after `done`.
PdfAssembly AssemblyAfter(const PdfAssembly& done);

// Adds the pages of the whole document `pdf` to `into`, their objects numbered from
// into.NextNumber on. False (and `into` unchanged) when `pdf` is not a document of that form.
bool AppendPdfPages(PdfAssembly& into, std::string_view pdf);

// Adds `body` ("<< ... >>", a stream after it or not) to `into` as its next object.
void AddPdfObject(PdfAssembly& into, std::string_view body);

// What the first page of the whole document `pdf` draws with, for pages drawn elsewhere that
// use its fonts: the fonts and every object they need are added to `into` (renumbered),
// `fonts` becomes the page's font resources ("<< /NAME N 0 R ... >>") and `content` its
// content stream as stored. False (and `into` unchanged) when `pdf` is not of that form.
bool TakePdfFonts(PdfAssembly& into, std::string_view pdf, std::string& fonts,
                  std::string& content);

// Appends to `out` the whole document of the pages of `parts` in order, each part made after
// the one before it (numbered on from its NextNumber), with the information dictionary
// `information` ("" for the program's name alone).
void AssemblePdfParts(const std::vector<const PdfAssembly*>& parts, const std::string& information,
                      std::string& out);

// The whole document of `done`'s pages followed by `open`'s (an assembly made after `done`),
// with `open`'s information dictionary, else `done`'s.
std::string AssemblePdf(const PdfAssembly& done, const PdfAssembly& open);

}  // namespace dos
