// Loaded into the simulator by the end-to-end tests (LD_PRELOAD) to watch its file work from
// inside: every rename and every fsync is written as a line to the file COFFEE_SHIM_LOG names
// ("rename NAME", "fsync dir", "fsync file"), and the rename whose number from the start of the
// process COFFEE_SHIM_KILL_AT_RENAME gives is not made: the process is killed at it. Likewise
// the cut of a file written in place: the ftruncate that would shorten a file, counted from the
// start of the process, whose number COFFEE_SHIM_KILL_AT_SHORTENING gives, is not made.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_renames = 0;      // renames asked for since the process started
int g_shortenings = 0;  // ftruncates that would shorten a file, since the process started

void Log(const std::string& line) {
    const char* path = std::getenv("COFFEE_SHIM_LOG");
    if (path == nullptr) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    ++g_renames;
    const char* killAt = std::getenv("COFFEE_SHIM_KILL_AT_RENAME");
    if (killAt != nullptr && std::atoi(killAt) == g_renames) {
        Log(std::string("killed before rename ") + to);
        raise(SIGKILL);
    }
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    if (result == 0) Log(std::string("rename ") + to);
    return result;
}

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    struct stat st {};
    const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const int result = real(fd);
    Log(directory ? "fsync dir" : "fsync file");
    return result;
}

namespace {

template <typename Length, typename Real>
int Truncate(int fd, Length length, Real real) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > length) {
        ++g_shortenings;
        const char* killAt = std::getenv("COFFEE_SHIM_KILL_AT_SHORTENING");
        if (killAt != nullptr && std::atoi(killAt) == g_shortenings) {
            Log("killed before a shortening ftruncate");
            raise(SIGKILL);
        }
    }
    return real(fd, length);
}

}  // namespace

extern "C" int ftruncate(int fd, off_t length) {
    static const auto real = Next<int (*)(int, off_t)>("ftruncate");
    return Truncate(fd, length, real);
}

extern "C" int ftruncate64(int fd, off64_t length) {
    static const auto real = Next<int (*)(int, off64_t)>("ftruncate64");
    return Truncate(fd, length, real);
}
