#include "state/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <utility>

#include "state/decimal.h"
#include "state/file_replace.h"
#include "state/kept_files.h"
#include "state/record_text.h"

namespace {

// The white space formatted input skips before a number.
bool IsFileSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters of a file's text, read into memory, taken one at a time by the read rule.
struct TextSource {
    std::string_view text;
    std::size_t pos = 0;
    [[nodiscard]] int Peek() const {
        return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1;
    }
    void Advance() { ++pos; }
};

// One field by the read rule; false when none can be read at this place. A number outside
// 32 bits is no field.
bool ReadField(TextSource& in, int32_t& value) {
    while (IsFileSpace(in.Peek())) in.Advance();
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Advance();
    }
    if (!IsDecimalDigit(in.Peek())) return false;
    DecimalNumber number(negative);
    for (; IsDecimalDigit(in.Peek()); in.Advance()) number.TakeDigit(in.Peek());
    const std::optional<int32_t> read = number.Value();
    if (!read) return false;
    value = *read;
    return true;
}

// Reads the fields in order and stops at the first that cannot be read.
void ReadFields(std::string_view text, std::span<int32_t* const> fields) {
    TextSource in{text};
    for (int32_t* field : fields) {
        // A plain loop says best that reading stops at the first field that cannot be read.
        // cppcheck-suppress useStlAlgorithm
        if (!ReadField(in, *field)) return;
    }
}

// The first 64 KiB of a longer file, without the field the limit cuts in two: its digits
// would read as another number.
void CutAtTheLimit(std::string& text) {
    if (text.size() <= kLoadLimit) return;
    const bool cut = IsDecimalDigit(static_cast<unsigned char>(text[kLoadLimit]));
    text.resize(kLoadLimit);
    if (!cut) return;
    while (!text.empty() && IsDecimalDigit(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (!text.empty() && (text.back() == '+' || text.back() == '-')) text.pop_back();
}

// Up to a byte past the limit, so a cut field shows; -1 and errno on a failed read.
ssize_t ReadUpTo(int fd, std::string& text, std::size_t limit) {
    text.assign(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t got = read(fd, text.data() + done, limit - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return static_cast<ssize_t>(done);
}

// One file of the load: its bytes, nullopt when it counts as missing, or an errno value.
std::optional<std::string> LoadFile(const char* name, int& error) {
    struct stat st {};
    // Looked at before it is opened, so a device under the name is never opened.
    if (stat(name, &st) != 0) {
        if (errno != ENOENT && errno != ELOOP) error = errno;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.emplace();
        if (ReadUpTo(fd, *text, kLoadLimit + 1) < 0) {
            error = errno;
            text.reset();
        } else {
            CutAtTheLimit(*text);
        }
    }
    close(fd);
    return text;
}

}  // namespace

void ParseButtonFile(std::string_view text, ButtonDetectionData& button) {
    auto fields = RecordFields(button);
    ReadFields(text, fields);
}

void ParseIngredientFile(std::string_view text, IngredientSensingData& ingredients) {
    auto fields = RecordFields(ingredients);
    ReadFields(text, fields);
}

void ParseBackUpFile(std::string_view text, BackUpData& backup) {
    auto fields = RecordFields(backup);
    ReadFields(text, fields);
}

StateFileLoad LoadStateFiles() {
    StateFileLoad load;
    const std::pair<const char*, std::optional<std::string>*> files[] = {
        {kButtonFile, &load.texts.button},
        {kIngredientFile, &load.texts.ingredients},
        {kBackUpFile, &load.texts.backup}};
    for (const auto& [name, text] : files) {
        int error = 0;
        *text = LoadFile(name, error);
        if (error != 0) {
            load.unreadable = name;
            load.error = error;
            return load;
        }
    }
    return load;
}

const char* LockStateFileLinks(KeptFiles& kept) {
    static constexpr std::array<const char*, 3> kNames{kButtonFile, kIngredientFile, kBackUpFile};
    const auto* const held = std::find_if(kNames.begin(), kNames.end(), [&kept](const char* name) {
        return !LockLinkedDirectory(name, kept);
    });
    return held == kNames.end() ? nullptr : *held;
}

bool ButtonInterfaceController(KeptFiles& kept) {
    return LookAt(kButtonFile, kept.At(StateFile::Button), kept);
}

bool SensorInterfaceController(KeptFiles& kept) {
    return LookAt(kIngredientFile, kept.At(StateFile::Ingredients), kept);
}

namespace {

// Whether two names are one file's: the program's names of the state files are one each, so
// two of them differ by where they are, with no look at their letters.
bool SameFile(const char* a, const char* b) {
    if (a == b) return true;
    return !(IsStateFileName(a) && IsStateFileName(b)) && std::string_view(a) == b;
}

// Whether a write's file comes again among the writes before it, from `begin`.
bool Repeats(std::span<const FileImage> writes, std::size_t begin, std::size_t i) {
    for (std::size_t j = begin; j < i; ++j) {
        if (SameFile(writes[j].name, writes[i].name)) return true;
    }
    return false;
}

}  // namespace

// A plan may write one file twice (the ingredient file before and after the step), and each
// file has one temporary name: the plan goes in runs of distinct files, each run prepared
// whole before its renames, in order.
bool SaveStateFiles(std::span<const FileImage> writes, KeptFiles& kept) {
    bool all = true;
    std::size_t begin = 0;
    while (begin < writes.size()) {
        std::size_t end = begin + 1;
        while (end < writes.size() && !Repeats(writes, begin, end)) ++end;
        const WriteOutcome outcome = WriteFiles(writes.subspan(begin, end - begin), kept);
        if (outcome == WriteOutcome::Stopped) {
            all = false;
            break;
        }
        all = all && outcome == WriteOutcome::Written;
        begin = end;
    }
    // The watch's events of the tick's own renames are taken now, while they are all there is,
    // rather than waking the wait that follows.
    if (!kept.unsynced.empty()) TakeChanges(kept);
    kept.EndTick();
    return all;
}
