// Draws a terminal screen as SVG: monospace text on a dark background, each glyph placed on its
// own cell so that wide characters take two columns, one text element per run of written cells.
// The still picture is ScreenToSvg; the pieces it is made of serve the animated one as well.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "terminal_bench.h"

namespace screenshot {

// rows[r][c] is the cell at row r + 1, column c + 1, as the bench reads it.
using ScreenCells = std::vector<std::vector<bench::Cell>>;

// The whole screen as a picture; the cursor is {row, column}, counted from 1.
std::string ScreenToSvg(const ScreenCells& rows, std::pair<int, int> cursor);

// --- The pieces. Rows and columns count from 1; sizes and places are in pixels. ---
int PictureWidth(int cols);
int PictureHeight(int rows);
int CellLeft(int col);
int CellTop(int row);
int Baseline(int row);  // of the text on the row
// The XML declaration, the <svg> element opened at the given size and the background.
std::string SvgOpening(int width, int height);
// The cursor's block on its cell; `attributes` go into the element as written.
std::string CursorBlock(std::pair<int, int> cursor, const std::string& attributes = "");
// Opens the group whose font and colour the screen's text takes; close it with "</g>\n".
std::string TextGroupOpening();
// The text elements of one row, "" for a blank one.
std::string RowText(const std::vector<bench::Cell>& row, int rowNumber);

// Text made safe for XML character data and attribute values.
std::string XmlEscape(const std::string& text);

}  // namespace screenshot
