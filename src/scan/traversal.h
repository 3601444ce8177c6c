// The directory walk: every directory below the start path once, depth-first pre-order, the
// sub-directories of a directory in the order the directory search returned them.
#pragma once

#include <string>

struct Report;
struct ScanState;

// Lists StartPath and, for the layouts that descend, every directory below it.
void TraverseTree(Report& report, ScanState& scan, const std::string& startPath);

// Number of "\" characters in `text`.
int CountBackslashes(const std::string& text);
