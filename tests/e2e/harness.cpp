#include "e2e/harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantel2lumaro::test {

namespace fs = std::filesystem;

namespace {

// Appends what the descriptor holds now; false once it has reached its end.
bool read_available(int fd, std::string& data) {
    // The descriptor must be non-blocking, or the loop would hang on an empty pipe that is still
    // open.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            data.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means the end, and so does a real error; only "nothing there yet" keeps the
        // descriptor in use.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Collects the program's output until it has exited and its pipes hold no
// more. A process it leaves behind (Wine's services) may keep a pipe open
// for good, so the end of the program, not of the pipe, ends the reading.
void collect_output(pid_t pid, int out_fd, int err_fd, std::string& out, std::string& err, int& status) {
    // Both pipes are read in turn, so the program cannot get stuck on a full one while the other
    // is being waited for.
    std::vector<pollfd> fds;
    for (const int fd : {out_fd, err_fd}) {
        // Standard output is -1 when its reader is gone.
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            fds.push_back({fd, POLLIN, 0});
        }
    }
    bool exited = false;
    while (!fds.empty()) {
        ::poll(fds.data(), fds.size(), exited ? 0 : 20);
        for (auto it = fds.begin(); it != fds.end();) {
            if (!read_available(it->fd, it->fd == out_fd ? out : err)) {
                it = fds.erase(it);
            } else {
                ++it;
            }
        }
        // Tested before waitpid, so that one more pass of reading follows the exit; otherwise text
        // written just before the end could be lost.
        if (exited) break;  // drained once after the end
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    // Both pipes can end while the program still runs, for instance when it closed its streams
    // itself.
    if (!exited) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// An empty /dev in a mount namespace of this process's own.
bool hide_dev() {
    // The order matters: a namespace of its own first, then private mounts, so that the empty /dev
    // does not spread to the rest of the system.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/dev", "tmpfs", 0, nullptr) == 0;
}

void make_pipe(int fds[2]) {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
}

[[noreturn]] void child(const std::string& program, const std::vector<std::string>& arguments,
                        const fs::path& working_directory, const RunOptions& options, int in[2], int out[2],
                        int err[2]) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    // An ignored signal stays ignored across exec, so it has to be reset here.
    if (!options.keep_ignored_signals) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_DFL);
    }
    if (options.hide_dev && !hide_dev()) ::_exit(125);
    for (const std::string& setting : options.environment) {
        const std::size_t equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    // A relative program path would be looked up from this directory on.
    if (::chdir(working_directory.c_str()) != 0) ::_exit(126);

    ::dup2(err[1], 2);
    if (options.stdin_mode == StdinMode::pipe || options.stdin_mode == StdinMode::nonblocking_pipe) {
        ::dup2(in[0], 0);
    }
    if (options.stdin_mode == StdinMode::nonblocking_pipe) ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
    switch (options.stdout_mode) {
        case StdoutMode::capture:
        case StdoutMode::reader_gone:
            ::dup2(out[1], 1);
            break;
        case StdoutMode::dev_full: {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, 1);
            ::close(full);
            break;
        }
        case StdoutMode::closed:
            break;
    }
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        if (fd > 2) ::close(fd);
    }
    if (options.stdin_mode == StdinMode::closed) ::close(0);
    if (options.stdout_mode == StdoutMode::closed) ::close(1);

    if (options.file_size_limit) {
        // Has to come after the reset to the default at the top, which would undo it.
        if (!options.runner.empty()) ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }

    std::vector<std::string> strings;
    if (!options.runner.empty()) strings.push_back(options.runner);
    strings.push_back(options.argv0.value_or(program));
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    // The pointers go into the strings, so they are taken only once that vector has stopped
    // growing. execv needs the null at the end.
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execv(options.runner.empty() ? program.c_str() : options.runner.c_str(), argv.data());
    ::_exit(127);
}

// Starts the program with its three streams wired as `options` asks; the
// parent's ends of the pipes are left in `in[1]`, `out[0]` (-1 when the
// reader is gone) and `err[0]`.
pid_t start_child(const std::string& program, const std::vector<std::string>& arguments,
                  const fs::path& working_directory, const RunOptions& options, int in[2], int out[2], int err[2]) {
    // A program that leaves its input unread must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    // Closed before the fork, so that no process holds a reading end and the program's first write
    // fails.
    if (options.stdout_mode == StdoutMode::reader_gone) {
        ::close(out[0]);
        out[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // Only the parent gets past this line. It then closes the child's ends, since its own copy of
    // out[1] or err[1] would keep the pipe from ever ending.
    if (pid == 0) child(program, arguments, working_directory, options, in, out, err);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    return pid;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const fs::path& working_directory, const RunOptions& options) {
    int in[2], out[2], err[2];
    const pid_t pid = start_child(program, arguments, working_directory, options, in, out, err);
    // The inputs of these tests are far smaller than a pipe's buffer.
    std::size_t written = 0;
    while (written < options.input.size()) {
        const ssize_t n = ::write(in[1], options.input.data() + written, options.input.size() - written);
        // A program that has ended or closed its input makes the write fail, which is no error
        // here.
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(in[1]);

    ProcessResult result;
    int status = 0;
    collect_output(pid, out[0], err[0], result.out, result.err, status);
    if (out[0] >= 0) ::close(out[0]);
    ::close(err[0]);
    // Exit status 5 gives 5, and an end by SIGTERM (15) gives -15.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

// Tried in a child made for it, so the test process keeps its own /dev.
bool can_hide_dev() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(hide_dev() && ::open("/dev/null", O_RDWR) < 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Does not send options.input; a test feeds the program through write_input.
LiveProcess::LiveProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const fs::path& working_directory, const RunOptions& options) {
    int in[2], out[2], err[2];
    pid_ = start_child(program, arguments, working_directory, options, in, out, err);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    for (const int fd : {out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reached without finish when an assertion leaves the test early. SIGKILL cannot be ignored, so
// the wait in finish comes to an end.
LiveProcess::~LiveProcess() {
    if (!finished_) {
        ::kill(pid_, SIGKILL);
        finish();
    }
}

void LiveProcess::read_output(int timeout_ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    ::poll(fds, 2, timeout_ms);
    read_available(out_, out_text_);
    read_available(err_, err_text_);
}

// Searches everything printed since the start, so a text that has already appeared is found at
// once, and its second appearance cannot be waited for.
bool LiveProcess::wait_for_output(const std::string& text, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out_text_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        read_output(10);
    }
    return true;
}

void LiveProcess::write_input(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(in_, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
}

// Use it only before finish, which reaps the process; the number may belong to another one
// afterwards.
void LiveProcess::send_signal(int signal) {
    ::kill(pid_, signal);
}

// To be called once. Closing the input first lets a program that waits for an answer see the end.
// The result holds all output since the start, including what wait_for_output has already read.
ProcessResult LiveProcess::finish() {
    finished_ = true;
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    ProcessResult result;
    int status = 0;
    collect_output(pid_, out_, err_, out_text_, err_text_, status);
    ::close(out_);
    ::close(err_);
    result.out = out_text_;
    result.err = err_text_;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "v2l-e2e-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Takes the error instead of letting remove_all throw out of a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Snapshot snapshot(const fs::path& root) {
    Snapshot entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        // Links come first because is_directory and is_fifo follow them. FIFOs must be caught
        // before read_file, which would block on opening one.
        if (it->is_symlink()) {
            entries[name] = "link:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[name] = "dir";
        } else if (it->is_fifo()) {
            entries[name] = "fifo";
        } else {
            entries[name] = file_entry(read_file(it->path()));
        }
    }
    return entries;
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Expects bare LFs: "a\n" becomes "a\r\n", but an existing CR LF would get a second CR.
std::string crlf(const std::string& text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

}  // namespace vantel2lumaro::test
