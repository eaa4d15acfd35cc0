// The one stream of the operator's bytes: key reads and typed entries take from it in turn,
// so the bytes a typed entry does not take stay for the next reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a read of the descriptor found.
enum class Arrival {
    Bytes,    // bytes came and are held
    Nothing,  // nothing has come (yet)
    Ended,    // a real end: a pipe or file at its end, a terminal hung up
};

class InputStream {
public:
    // Reads the descriptor, which stays open.
    explicit InputStream(int fd);

    // The next byte, waiting for one; EOF at an end, or while the end of a typed line stands.
    // A terminal in raw key mode never ends by giving nothing: only a hang-up ends it.
    int Take();
    // Puts the byte taken last back in front, for the next reader; EOF is ignored.
    void GiveBack(int byte);

    // Reads what arrives within timeoutMillis (0: only what is there now) without waiting
    // longer; the bytes join those held.
    Arrival Fill(int timeoutMillis);
    // Reads one line as the terminal delivers it in line mode (it waits for the Enter), or,
    // from a pipe or file, what comes next. A line that the end-of-file key sent before its
    // end is followed by an end of input, as is a read that delivers nothing; the end stands
    // for every reader until a key read drops it.
    Arrival FillLine();

    [[nodiscard]] std::size_t Held() const { return buffer_.size() - pos_; }
    [[nodiscard]] std::string_view HeldBytes() const {
        return std::string_view(buffer_).substr(pos_);
    }
    // Puts `with` in place of the first `count` held bytes (a typed line once edited).
    void ReplaceHeld(std::size_t count, std::string_view with);
    // An end of input (from the end-of-file key in line mode) waits behind the held bytes.
    [[nodiscard]] bool EndPending() const { return endPending_; }
    // Key reads know no end of a typed line: they drop the mark.
    void DropPendingEnd() { endPending_ = false; }
    // Forgets every held byte and the end mark, for a descriptor that now reads another file.
    void Reset();

    [[nodiscard]] int Fd() const { return fd_; }
    [[nodiscard]] bool IsTerminal() const { return isTerminal_; }

private:
    // One read of the descriptor, appended; its raw result.
    long ReadOnce();
    void Compact();

    int fd_ = -1;
    bool isTerminal_ = false;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool endPending_ = false;
};

// The process's standard input, read through one stream for the life of the process, as the
// buffered standard input stream of the C library would be.
InputStream& StandardInput();
