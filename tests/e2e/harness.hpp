// Runs the built programs as a user would: in a directory of their own, with
// standard input and output wired as a test asks, and a look at every file
// left behind.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantel2lumaro::test {

// A pipe, a pipe left in non-blocking mode (as another program may leave a
// shared standard input), or closed.
enum class StdinMode { pipe, nonblocking_pipe, closed };
enum class StdoutMode { capture, closed, dev_full, reader_gone };

struct RunOptions {
    std::string input;  // written to the program's standard input
    StdinMode stdin_mode = StdinMode::pipe;
    StdoutMode stdout_mode = StdoutMode::capture;
    // RLIMIT_FSIZE for the program. The programs themselves make a write
    // past it fail like a write to a full disk; a program under a runner
    // (wine) has SIGXFSZ ignored for it, as the runner cannot do that.
    std::optional<rlim_t> file_size_limit;
    // Runs the program in a private mount namespace whose /dev is empty, so
    // that it cannot open the null device (see can_hide_dev).
    bool hide_dev = false;
    // Leaves the signals that the test process ignores ignored in the
    // program too (as nohup starts a program); otherwise the program starts
    // with every signal at its default.
    bool keep_ignored_signals = false;
    // Set in the program's environment, NAME=VALUE each.
    std::vector<std::string> environment;
    std::optional<std::string> argv0;
    // A program that runs the program (wine), or empty.
    std::string runner;
};

struct ProcessResult {
    int status = -1;  // the exit status, or minus the signal that ended it
    std::string out;
    std::string err;
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& working_directory, const RunOptions& options = {});

// Whether this process may give a child an empty /dev (root, and a kernel
// that allows mount namespaces here).
bool can_hide_dev();

// A program running while the test acts on it: feeds its standard input,
// watches its output, signals it.
class LiveProcess {
public:
    LiveProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& working_directory, const RunOptions& options = {});
    ~LiveProcess();
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;

    // Waits until standard output holds `text`; false after `timeout_ms`.
    bool wait_for_output(const std::string& text, int timeout_ms = 20000);
    void write_input(const std::string& bytes);
    void send_signal(int signal);
    // Closes standard input and waits for the end.
    ProcessResult finish();

private:
    void read_output(int timeout_ms);

    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_text_;
    std::string err_text_;
    bool finished_ = false;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every entry below `root`, by relative name: "file:" and the bytes, "dir",
// "fifo", or "link:" and the target.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& root);

// A file holding `bytes`, as a snapshot shows it.
inline std::string file_entry(std::string_view bytes) {
    return "file:" + std::string(bytes);
}

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Console text as the programs write it: each LF as CR LF.
std::string crlf(const std::string& text);

}  // namespace vantel2lumaro::test
