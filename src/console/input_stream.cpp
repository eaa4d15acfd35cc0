#include "console/input_stream.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// A whole line of the terminal's line mode fits (it holds 4095 bytes and the line end); raw
// bytes beyond a chunk, a long paste, come in the reads after.
constexpr std::size_t kChunk = 4096;

bool EndsLine(std::string_view chunk) {
    if (chunk.empty()) return false;
    return chunk.back() == '\n';
}

}  // namespace

InputStream::InputStream(int fd) : fd_(fd) {
    termios settings{};
    isTerminal_ = fd >= 0 && tcgetattr(fd, &settings) == 0;
}

void InputStream::Reset() {
    buffer_.clear();
    pos_ = 0;
    endPending_ = false;
    termios settings{};
    isTerminal_ = fd_ >= 0 && tcgetattr(fd_, &settings) == 0;
}

void InputStream::Compact() {
    if (pos_ == 0) return;
    buffer_.erase(0, pos_);
    pos_ = 0;
}

long InputStream::ReadOnce() {
    Compact();
    char chunk[kChunk];
    ssize_t got = 0;
    do {
        got = read(fd_, chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    if (got > 0) buffer_.append(chunk, static_cast<std::size_t>(got));
    return got;
}

Arrival InputStream::Fill(int timeoutMillis) {
    if (fd_ < 0) return Arrival::Ended;
    pollfd watched{fd_, POLLIN, 0};
    const int ready = poll(&watched, 1, timeoutMillis);
    if (ready <= 0) return Arrival::Nothing;
    const long got = ReadOnce();
    if (got > 0) return Arrival::Bytes;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Arrival::Nothing;
    // An empty read from a terminal in raw key mode is no end unless it has hung up.
    if (got == 0 && isTerminal_ && (watched.revents & POLLHUP) == 0) return Arrival::Nothing;
    return Arrival::Ended;
}

Arrival InputStream::FillLine() {
    if (fd_ < 0) return Arrival::Ended;
    const std::size_t before = buffer_.size() - pos_;
    long got = ReadOnce();
    while (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd watched{fd_, POLLIN, 0};
        poll(&watched, 1, -1);
        got = ReadOnce();
    }
    if (got <= 0) {
        endPending_ = isTerminal_;  // the end-of-file key at the start of a line
        return Arrival::Ended;
    }
    const std::string_view chunk = std::string_view(buffer_).substr(pos_ + before);
    if (isTerminal_ && !EndsLine(chunk)) endPending_ = true;
    return Arrival::Bytes;
}

int InputStream::Take() {
    for (;;) {
        if (pos_ < buffer_.size()) return static_cast<unsigned char>(buffer_[pos_++]);
        if (endPending_) return EOF;
        // Nothing after a wake is a spurious one: wait again.
        if (Fill(-1) == Arrival::Ended) return EOF;
    }
}

void InputStream::GiveBack(int byte) {
    if (byte == EOF) return;
    if (pos_ > 0 && static_cast<unsigned char>(buffer_[pos_ - 1]) == byte) {
        --pos_;
        return;
    }
    buffer_.insert(pos_, 1, static_cast<char>(byte));
}

void InputStream::ReplaceHeld(std::size_t count, std::string_view with) {
    buffer_.replace(pos_, std::min(count, Held()), with);
}

InputStream& StandardInput() {
    static InputStream standardInput(STDIN_FILENO);
    return standardInput;
}
