// The system calls of a full conversion, as strace sees them: one read for
// the header, one read and one write per entry, a write per prefix line, one
// flush to storage of each output right before its close, and nothing else on
// the three files; no seeking, no repeated status calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "e2e/e2e_support.hpp"

namespace vantel2lumaro::test {
namespace {

struct FileCalls {
    std::vector<long> read_sizes;   // the count asked of each read
    std::vector<long> write_sizes;  // the count asked of each write
    int status_calls = 0;
    std::vector<std::string> last_calls;  // the names of the calls, in order
};

struct Profile {
    std::map<std::string, FileCalls> files;  // by name, while open
    int console_reads = 0;
    int other_reads_and_writes = 0;  // on any descriptor after the first file opened
    int seeks = 0;
};

Profile profile_of(const std::string& trace) {
    Profile profile;
    std::map<int, std::string> open_files;
    bool files_opened = false;
    const std::regex open_call(R"re(^openat\(AT_FDCWD, "([^"]*)", [^)]*\)\s+= (\d+))re");
    const std::regex io_call(R"re(^(read|write)\((\d+), .*, (\d+)\)\s+= -?\d+)re");
    const std::regex fd_call(
        R"re(^(close|fstat|newfstatat|lseek|pread64|pwrite64|readv|writev|fsync|fdatasync|sync_file_range)\((\d+))re");
    std::istringstream lines(trace);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, open_call)) {
            const std::string name = m[1];
            if (name == "in.dir" || name == "out.fon" || name == "out.pre") {
                open_files[std::stoi(m[2])] = name;
                profile.files[name];
                files_opened = true;
            }
        } else if (std::regex_search(line, m, io_call)) {
            const int fd = std::stoi(m[2]);
            const bool is_read = m[1] == "read";
            if (open_files.count(fd)) {
                (is_read ? profile.files[open_files[fd]].read_sizes : profile.files[open_files[fd]].write_sizes)
                    .push_back(std::stol(m[3]));
            } else if (fd == 0 && is_read) {
                ++profile.console_reads;
            } else if (files_opened && fd != 1) {
                ++profile.other_reads_and_writes;
            }
        } else if (std::regex_search(line, m, fd_call)) {
            const std::string call = m[1];
            const int fd = std::stoi(m[2]);
            if (open_files.count(fd)) profile.files[open_files[fd]].last_calls.push_back(call);
            if (call == "lseek") ++profile.seeks;
            if (call == "close") open_files.erase(fd);
            if ((call == "fstat" || call == "newfstatat") && open_files.count(fd)) {
                ++profile.files[open_files[fd]].status_calls;
            }
            if (call != "close" && call != "fstat" && call != "newfstatat" && call != "lseek" && call != "fsync" &&
                files_opened) {
                ++profile.other_reads_and_writes;
            }
        }
    }
    return profile;
}

TEST(SyscallProfile, FullConversionMakesOnlyTheCallsItMust) {
    if (VANTEL2LUMARO_SANITIZED) GTEST_SKIP() << "the sanitizers' own runtime makes system calls of its own";
    if (!program_runner.empty()) GTEST_SKIP() << "the programs run under " << program_runner;
    if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is not installed (Debian: strace)";
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        TempDir trace_dir;
        write_file(dir.path() / "in.dir", to_string(varied_directory(p.source_version(), 1)));
        const std::string trace_file = (trace_dir.path() / "trace").string();
        RunOptions options;
        options.input = "x\n";
        options.argv0 = STRACE_PATH;
        const ProcessResult r =
            run_process(STRACE_PATH, {"-qq", "-o", trace_file, p.path, "in.dir", "out.fon"}, dir.path(), options);
        ASSERT_EQ(r.status, 0) << r.err;
        const Profile profile = profile_of(read_file(trace_file));

        const FileCalls& input = profile.files.at("in.dir");
        ASSERT_EQ(input.read_sizes.size(), 201u);
        EXPECT_EQ(input.read_sizes.front(), 250);
        for (std::size_t i = 1; i < input.read_sizes.size(); ++i) {
            ASSERT_EQ(input.read_sizes[i], static_cast<long>(p.entry_size)) << "read " << i;
        }
        EXPECT_TRUE(input.write_sizes.empty());

        const FileCalls& book = profile.files.at("out.fon");
        EXPECT_TRUE(book.read_sizes.empty());
        ASSERT_EQ(book.write_sizes.size(), 200u);
        for (const long size : book.write_sizes) {
            ASSERT_EQ(size, static_cast<long>(p.book_entry_size));
        }

        const FileCalls& prefix = profile.files.at("out.pre");
        EXPECT_TRUE(prefix.read_sizes.empty());
        EXPECT_GE(prefix.write_sizes.size(), 10u);
        EXPECT_LE(prefix.write_sizes.size(), 20u);

        EXPECT_EQ(profile.console_reads, 2);
        EXPECT_EQ(profile.other_reads_and_writes, 0);
        EXPECT_EQ(profile.seeks, 0);
        // The input's status tells a directory and the same-file check apart;
        // each output is looked at once when it is created, for the identity
        // that its deletion and the same-file check go by.
        EXPECT_LE(input.status_calls, 2);
        EXPECT_EQ(prefix.status_calls, 1);
        EXPECT_EQ(book.status_calls, 1);
        // Each output reaches the storage before it is closed, once.
        const std::vector<std::string> synced_and_closed = {"fsync", "close"};
        for (const FileCalls* output : {&prefix, &book}) {
            EXPECT_EQ(std::count(output->last_calls.begin(), output->last_calls.end(), "fsync"), 1);
            ASSERT_GE(output->last_calls.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(output->last_calls.end() - 2, output->last_calls.end()),
                      synced_and_closed);
        }
        EXPECT_EQ(std::count(input.last_calls.begin(), input.last_calls.end(), "fsync"), 0);
    }
}

}  // namespace
}  // namespace vantel2lumaro::test
