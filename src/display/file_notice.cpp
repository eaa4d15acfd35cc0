#include "display/file_notice.h"

#include <cstring>

#include "console/rows.h"
#include "console/screen.h"
#include "state/state_files.h"

namespace {

// Each row is blanked first and written from its first column, so no byte of what stood there
// before stays beside a shorter text.
void AppendRow(std::string& text, const std::string& row) {
    text += kBlankRow;
    text += '\r';
    text += FittedToColumns(row, kLayoutColumns);  // a row stops at the last column
    text += '\n';
}

}  // namespace

std::string FileNoticeText(const KeptFiles& kept) {
    std::string text;
    int rows = 0;
    for (const char* name : {kButtonFile, kIngredientFile, kBackUpFile}) {
        for (const KeptFile& file : kept.files) {
            if (file.name != name || (file.unreadable == 0 && file.linkRefusal == nullptr)) {
                continue;
            }
            if (rows == 0) {
                text = DownTo(kDialogArea.first).c_str();
                AppendRow(text, "상태 파일을 읽거나 쓸 수 없습니다");
                ++rows;
            }
            const char* why =
                file.unreadable != 0 ? std::strerror(file.unreadable) : file.linkRefusal;
            AppendRow(text, file.name + ": " + why);
            ++rows;
        }
    }
    if (rows == 0) return text;
    for (; rows < kDialogArea.rows; ++rows) AppendRow(text, "");
    text += UpHomeFrom(kDialogArea.After()).c_str();
    return text;
}

const std::string& FileNoticeClearText() {
    static const std::string clear = [] {
        std::string text = DownTo(kDialogArea.first).c_str();
        for (int row = 0; row < kDialogArea.rows; ++row) text += kBlankRow + '\n';
        return text + UpHomeFrom(kDialogArea.After()).c_str();
    }();
    return clear;
}
