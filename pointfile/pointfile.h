// The point file: the figure's vertices in grid units, as text.
#pragma once

#include <string>

#include "figure/figure.h"

// Writes the vertex count on the first line and then one "x y" line per
// vertex, every line ending in CR LF, to the file named exactly as given (an
// empty name is standard output). I/O failures raise EInOutError.
void SavePointFile(const std::string& fileName, const TFigure& figure);
