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

enum class StdinMode { pipe, closed };
enum class StdoutMode { capture, closed, dev_full, reader_gone };

struct RunOptions {
    std::string input;  // written to the program's standard input
    StdinMode stdin_mode = StdinMode::pipe;
    StdoutMode stdout_mode = StdoutMode::capture;
    // RLIMIT_FSIZE for the program, with SIGXFSZ ignored, so that writes past
    // it fail the way a full disk makes them fail.
    std::optional<rlim_t> file_size_limit;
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
// or "link:" and the target.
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
