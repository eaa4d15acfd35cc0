// Draws a terminal screen as an SVG picture: monospace text on a dark background, each glyph
// placed on its own cell so that wide characters take two columns, one text element per run
// of written cells.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "terminal_bench.h"

namespace screenshot {

// rows[r][c] is the cell at row r + 1, column c + 1, as the bench reads it; the cursor is
// {row, column}, counted from 1.
std::string ScreenToSvg(const std::vector<std::vector<bench::Cell>>& rows,
                        std::pair<int, int> cursor);

// Text made safe for XML character data and attribute values.
std::string XmlEscape(const std::string& text);

}  // namespace screenshot
