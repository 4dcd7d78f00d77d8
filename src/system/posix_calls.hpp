// The POSIX system calls' helpers that both POSIX platform files use: the
// converters' (posix_platform.cpp) and the companion's
// (posix_companion_platform.cpp).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "system/created_outputs.hpp"

namespace vantel2lumaro::posix {

// The signals that end a run from outside: Ctrl-C, kill and timeout, a
// closed terminal, Ctrl-\\.
inline constexpr std::array<int, 4> interrupting_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Makes a system call again for as long as a signal handler interrupts it
// (it fails with EINTR), and returns what the last call returned. Every call
// it wraps reports a failure as a negative result.
template <typename Call>
auto retry_on_interrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

inline FileIdentity identity_of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Ends the run by `signal` as its handler does: this run's outputs deleted,
// then the process ended by the signal's default action.
[[noreturn]] void end_run_by(int signal);

// Keeps the interrupting signals pending while it lives: a signal that
// arrives meanwhile is handled when it ends.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t held;
        ::sigemptyset(&held);
        for (const int signal : interrupting_signals) ::sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t previous_{};
};

// The folder an output's name is relative to: the one it was made in, or
// the current one for a whole name.
inline int folder_of(int folder) {
    return folder == CreatedOutput::no_folder ? AT_FDCWD : folder;
}

// Deletes the file `name` (in `folder`) if it is still the one with
// `identity`. Only async-signal-safe calls: it also runs in the signal
// handler.
inline bool unlink_if_same(int folder, const char* name, const FileIdentity& identity) {
    struct stat status {};
    if (::fstatat(folder_of(folder), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT || errno == ENOTDIR;  // gone already
    }
    if (!(identity_of(status) == identity)) {
        return true;  // another file has the name now: not ours to delete
    }
    return ::unlinkat(folder_of(folder), name, 0) == 0 || errno == ENOENT;
}

// Which standard streams were closed at start: the companion, whose
// product is its standard output, refuses to write to the null device that
// stands in for a closed one.
extern std::array<bool, 3> stream_was_closed;

}  // namespace vantel2lumaro::posix
