/*
 * Turns a grid of terminal cells into SVG text by building strings piece by piece. ScreenToSvg
 * sizes the picture from the grid, then appends the background, the cursor block, and a text group
 * with each row's elements. For a row, GlyphsOf drops blanks and notes columns, RunsOf joins near
 * neighbours, and RowText writes each run with explicit x positions. SVG paints in document order,
 * so the background must come first and the text last. No state is kept between calls; the
 * geometry helpers share the constants below.
 */
#include "svg_screen.h"

#include <cstddef>
#include <sstream>

namespace screenshot {

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kPadding = 10;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;  // from the top of a cell
constexpr const char* kBackground = "#1d1f21";
constexpr const char* kForeground = "#d8dee9";
constexpr const char* kCursor = "#5e81ac";

struct Glyph {
    int col;  // from 1
    int width;
    std::string text;
};

bool IsBlank(const bench::Cell& cell) { return cell.text.empty() || cell.text == " "; }

std::vector<Glyph> GlyphsOf(const std::vector<bench::Cell>& row) {
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < row.size();) {
        const bench::Cell& cell = row[i];
        // A width of 0 counts as 1, so the loop always moves on. A wide cell at index 4 becomes
        // column 5, width 2, and the scan resumes at index 6, past its right half.
        const int width = cell.width > 1 ? cell.width : 1;
        if (!IsBlank(cell)) glyphs.push_back({static_cast<int>(i) + 1, width, cell.text});
        i += static_cast<std::size_t>(width);
    }
    return glyphs;
}

// Glyphs separated by at most one blank cell belong to the same run, so words of a label stay
// together; two blanks or more start a new run.
std::vector<std::vector<Glyph>> RunsOf(const std::vector<Glyph>& glyphs) {
    std::vector<std::vector<Glyph>> runs;
    int nextFree = 0;
    for (const Glyph& glyph : glyphs) {
        // nextFree is the column just after the last glyph. With narrow glyphs at columns 1, 2, 4
        // and 7, column 4 leaves a gap of 4 - 3 = 1 and stays in the run, while column 7 leaves 7
        // - 5 = 2 and starts another.
        if (runs.empty() || glyph.col - nextFree > 1) {
            runs.emplace_back();
        } else if (glyph.col - nextFree == 1) {
            // The single blank becomes a glyph of its own, so that it gets an x like the others
            // and the x list stays in step with the characters.
            runs.back().push_back({nextFree, 1, " "});
        }
        runs.back().push_back(glyph);
        nextFree = glyph.col + glyph.width;
    }
    return runs;
}

}  // namespace

// Works byte by byte, which leaves UTF-8 intact: the bytes of a multi-byte character are all 0x80
// or above and match none of the cases.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

int PictureWidth(int cols) { return 2 * kPadding + cols * kCellWidth; }
int PictureHeight(int rows) { return 2 * kPadding + rows * kCellHeight; }
int CellLeft(int col) { return kPadding + (col - 1) * kCellWidth; }
int CellTop(int row) { return kPadding + (row - 1) * kCellHeight; }
// SVG places text by its baseline, not its top: row 2 starts at 10 + 20 = 30, so its text sits at
// y = 45.
int Baseline(int row) { return CellTop(row) + kBaseline; }

std::string SvgOpening(int width, int height) {
    std::ostringstream svg;
    svg << R"(<?xml version="1.0" encoding="UTF-8"?>)" << '\n'
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << R"(<rect width="100%" height="100%" fill=")" << kBackground << "\"/>\n";
    return svg.str();
}

// The pair is {row, column}, so second gives x and first gives y. `attributes` follows the closing
// quote of fill directly and must therefore begin with a space when not empty.
std::string CursorBlock(std::pair<int, int> cursor, const std::string& attributes) {
    std::ostringstream svg;
    svg << "<rect x=\"" << CellLeft(cursor.second) << "\" y=\"" << CellTop(cursor.first)
        << "\" width=\"" << kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\"" << kCursor
        << '"' << attributes << "/>\n";
    return svg.str();
}

std::string TextGroupOpening() {
    std::ostringstream svg;
    svg << "<g font-family=\"'DejaVu Sans Mono', 'Noto Sans Mono CJK KR', 'D2Coding', monospace\""
        << " font-size=\"" << kFontSize << "\" fill=\"" << kForeground
        << "\" xml:space=\"preserve\">\n";
    return svg.str();
}

std::string RowText(const std::vector<bench::Cell>& row, int rowNumber) {
    std::ostringstream svg;
    for (const auto& run : RunsOf(GlyphsOf(row))) {
        // One x per glyph pins every character to its cell whatever the font's advances.
        svg << "<text x=\"";
        for (std::size_t i = 0; i < run.size(); ++i)
            svg << (i == 0 ? "" : " ") << CellLeft(run[i].col);
        svg << "\" y=\"" << Baseline(rowNumber) << "\">";
        for (const Glyph& glyph : run) svg << XmlEscape(glyph.text);
        svg << "</text>\n";
    }
    return svg.str();
}

std::string ScreenToSvg(const ScreenCells& rows, std::pair<int, int> cursor) {
    // The first row sets the picture's width, so the rows are expected to be equally long.
    const int cols = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    std::string svg = SvgOpening(PictureWidth(cols), PictureHeight(static_cast<int>(rows.size())));
    svg += CursorBlock(cursor);
    svg += TextGroupOpening();
    for (std::size_t r = 0; r < rows.size(); ++r) svg += RowText(rows[r], static_cast<int>(r) + 1);
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace screenshot
