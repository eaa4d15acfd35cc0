// What the bench shows a test: the text of rows and cells, the cursor, the whole screen framed
// for a failure message, and the files of the working directory.
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal_bench.h"

namespace bench {

namespace {

// Encodes one code point as UTF-8, choosing one to four bytes by its size. U+D604 takes the
// three-byte branch: 0xE0 | 0xD gives ED, the middle six bits 0x18 give 98 and the low six bits
// 0x04 give 84.
std::string Utf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string RightTrim(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// Row and column count from 1 here and from 0 in libvterm, hence the subtraction. A cell that was
// not written comes back with empty text, which callers must tell from a written space themselves.
Cell TerminalBench::CellAt(int row, int col) const {
    VTermScreenCell cell{};
    VTermPos pos{row - 1, col - 1};
    vterm_screen_get_cell(screen_, pos, &cell);
    Cell out;
    out.width = cell.width;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        // libvterm marks the right half of a wide character with this value instead of a code
        // point. Without the break, Utf8 would turn it into four junk bytes.
        if (cell.chars[i] == static_cast<uint32_t>(-1)) break;
        out.text += Utf8(cell.chars[i]);
    }
    return out;
}

std::string TerminalBench::RawRow(int row) const {
    std::string text;
    for (int col = 1; col <= cols_; ++col) {
        Cell cell = CellAt(row, col);
        text += cell.text.empty() ? " " : cell.text;
        // A wide character's text already stands for both its columns, so the second is skipped:
        // width 2 at column 5 adds 1 here and 1 in the loop, and column 7 is next.
        if (cell.width > 1) col += cell.width - 1;
    }
    return text;
}

std::string TerminalBench::Row(int row) const { return RightTrim(RawRow(row)); }

std::pair<int, int> TerminalBench::Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
}

std::string TerminalBench::Screen() const {
    std::string text;
    // Gives at least kRows lines, even when the terminal has fewer rows.
    for (int row = 1; row <= std::max(rows_, kRows); ++row) text += Row(row) + "\n";
    return text;
}

std::string TerminalBench::Dump() const {
    std::ostringstream out;
    auto [cursorRow, cursorCol] = Cursor();
    out << "\n    +" << std::string(static_cast<std::size_t>(cols_), '-') << "+\n";
    for (int row = 1; row <= rows_; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%3d ", row);
        // RawRow rather than Row, because the trailing blanks keep the right border of the frame
        // in line.
        out << number << '|' << RawRow(row) << "|\n";
    }
    out << "    +" << std::string(static_cast<std::size_t>(cols_), '-') << "+\n";
    out << "    cursor at row " << cursorRow << ", column " << cursorCol << "; " << bells_.size()
        << " bell(s); fake time " << FakeNow() << " s since start; dir " << dir_ << "\n";
    return out.str();
}

std::string TerminalBench::ReadFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    // A missing file and an empty one both read as ""; FileExists tells them apart.
    if (!in) return "";
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TerminalBench::FileExists(const std::string& name) const {
    // symlink_status does not follow a link, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(dir_ + "/" + name));
}

void TerminalBench::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
    out << content;
}

void TerminalBench::RemoveFile(const std::string& name) const {
    std::error_code ignored;
    // With the error_code overload a failed removal does not throw, and removing an absent file is
    // no error.
    std::filesystem::remove(dir_ + "/" + name, ignored);
}

}  // namespace bench
