// Running whole programs for the benchmarks: one run's wall time, CPU time
// and peak memory, a run's user-space instructions under callgrind, and the
// median of many runs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

struct Measure {
    double wall_ms;
    double cpu_ms;
    long max_rss_kb;
};

// Runs `argv` in `dir` with `stdin_file` (in `dir`) as standard input and
// standard output sent to /dev/null; error output goes to `stderr_file`.
// A run that ends otherwise than with `expected_status` ends the benchmark:
// its figures would mean nothing.
inline Measure run(const std::vector<std::string>& argv, const fs::path& dir, const char* stdin_file = "/dev/null",
                   const char* stderr_file = "/dev/null", int expected_status = 0) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in = ::open(stdin_file, O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(stderr_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
        std::fprintf(stderr, "%s failed with status %d\n", argv[0].c_str(), status);
        std::exit(1);
    }
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return {std::chrono::duration<double, std::milli>(end - start).count(), ms(usage.ru_utime) + ms(usage.ru_stime),
            usage.ru_maxrss};
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The user-space instructions of one run of `argv` in `dir` (valgrind's
// callgrind: the same count for the same program and input, however busy
// the machine is).
inline long instructions(const std::vector<std::string>& argv, const fs::path& dir,
                         const char* stdin_file = "/dev/null", int expected_status = 0) {
    std::vector<std::string> command = {VALGRIND_PATH, "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    command.insert(command.end(), argv.begin(), argv.end());
    const fs::path report = dir / "callgrind.txt";
    run(command, dir, stdin_file, report.c_str(), expected_status);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    const std::string s = text.str();
    if (std::regex_search(s, match, std::regex("Collected : ([0-9]+)"))) return std::stol(match[1]);
    return -1;
}

inline double ratio(long a, long b) {
    return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0;
}

}  // namespace bench
