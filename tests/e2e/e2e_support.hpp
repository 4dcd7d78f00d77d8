// Texts and checks shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "run/variant.hpp"
#include "support/directory_builder.hpp"
#include "support/expected_texts.hpp"

namespace vantel2lumaro::test {

// The programs under test, and what runs them: nothing (they run here), an
// emulator of the machine they were built for (qemu-user: POSIX programs
// still), or Wine for the Windows programs.
inline const std::string program_runner = PROGRAM_RUNNER;
inline constexpr bool windows_programs = PROGRAMS_ARE_WINDOWS;
inline const bool emulated_programs = !program_runner.empty() && !windows_programs;
inline const std::string conv20a_path = CONV20A_PATH;
inline const std::string conv11a_path = CONV11A_PATH;
inline const std::string conv20b_path = CONV20B_PATH;
inline const std::string conv11b_path = CONV11B_PATH;
inline const std::string companion_path = VANTEL2LUMARO_PATH;

// The four programs with what a test expects of each. The sizes are written
// out from the formats, not taken from the code.
struct ProgramUnderTest {
    std::string name;
    const std::string& path;
    const ConverterVariant& variant;
    std::string version;
    const std::string& menu;
    std::size_t entry_size;       // of the directory it reads
    std::size_t book_entry_size;  // of the phone book it writes

    EntryVersion source_version() const { return version == "2.0" ? EntryVersion::v2_0 : EntryVersion::v1_1b; }
    std::size_t book_size() const { return 200 * book_entry_size; }
};

inline const std::vector<ProgramUnderTest> programs_under_test = {
    {"conv20a", conv20a_path, conv20a_variant, "2.0", full_menu, 114, 119},
    {"conv11a", conv11a_path, conv11a_variant, "1.1b", full_menu, 74, 119},
    {"conv20b", conv20b_path, conv20b_variant, "2.0", short_menu, 114, 118},
    {"conv11b", conv11b_path, conv11b_variant, "1.1b", full_menu, 74, 118},
};

// Cases whose meaning is POSIX's own (devices, raw bytes in names, '\\' and
// ':' as plain characters, dangling links) skip when the programs under test
// are the Windows ones.
#define SKIP_UNLESS_POSIX_PROGRAMS()                                                                     \
    do {                                                                                                 \
        if (windows_programs) GTEST_SKIP() << "a POSIX case; the programs run under " << program_runner; \
    } while (0)

// Cases that reach past the program into the process that runs it (a
// preloaded library, a system-call trace) skip where an emulator runs the
// programs: they would reach the emulator instead.
#define SKIP_IF_EMULATED(why)                                                                          \
    do {                                                                                               \
        if (emulated_programs) GTEST_SKIP() << (why) << "; the programs run under " << program_runner; \
    } while (0)

// Cases that follow a POSIX program's system calls with strace: not under
// an emulator or the sanitizers (which make calls of their own), and only
// where strace is installed.
#define SKIP_UNLESS_TRACEABLE()                                                                               \
    do {                                                                                                      \
        SKIP_UNLESS_POSIX_PROGRAMS();                                                                         \
        SKIP_IF_EMULATED("a system-call trace");                                                              \
        if (VANTEL2LUMARO_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime makes system calls of its own"; \
        if (std::string(STRACE_PATH).empty()) GTEST_SKIP() << "strace is not installed (Debian: strace)";     \
    } while (0)

// Cases that preload a library of ours into a POSIX program.
#define SKIP_UNLESS_PRELOADABLE()                                                                    \
    do {                                                                                             \
        SKIP_UNLESS_POSIX_PROGRAMS();                                                                \
        SKIP_IF_EMULATED("a preloaded library");                                                     \
        if (VANTEL2LUMARO_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime must be loaded first"; \
    } while (0)

// Standard error without what an emulator says of its own when a signal
// that dumps core ends the program it runs ("qemu: uncaught target signal 3
// (Quit) - core dumped"): the program said nothing.
inline std::string program_errors(const std::string& err) {
    if (!emulated_programs) return err;
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
        const std::string line = err.substr(start, end - start);
        if (line.rfind("qemu: uncaught target signal ", 0) != 0) kept += line;
        start = end;
    }
    return kept;
}

// "d" 12 ".dir" as "d12.dir". (Built piece by piece: GCC 12 warns wrongly of
// an overlapping copy where a literal is added to a number's text.)
inline std::string numbered(const char* before, std::size_t number, const char* after = "") {
    std::string name(before);
    name += std::to_string(number);
    name += after;
    return name;
}

// The folder of Wine's Windows installation: WINEPREFIX, or ~/.wine.
inline std::filesystem::path wine_prefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix != nullptr ? std::filesystem::path(prefix) : std::filesystem::path(std::getenv("HOME")) / ".wine";
}

// Options that run a program under test the way it runs here.
inline RunOptions runner_options() {
    RunOptions options;
    options.runner = program_runner;
    return options;
}

inline std::string file_entry(const ByteVector& bytes) {
    return file_entry(to_string(bytes));
}

inline timespec modification_time(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mtim;
}

// Runs `program` in `dir` and checks what every run must keep: nothing on
// standard error, every entry that existed before unchanged (the input's
// modification time too), and exactly `new_entries` added.
inline ProcessResult run_and_check(const std::string& program, const std::vector<std::string>& arguments,
                                   const TempDir& dir, const RunOptions& options, const Snapshot& new_entries,
                                   const std::string& input_name = "in.dir") {
    const Snapshot before = snapshot(dir.path());
    const bool has_input = before.count(input_name) > 0;
    const timespec input_time = has_input ? modification_time(dir.path() / input_name) : timespec{};

    RunOptions with_runner = options;
    with_runner.runner = program_runner;
    const ProcessResult result = run_process(program, arguments, dir.path(), with_runner);

    EXPECT_EQ(result.err, "");
    Snapshot expected = before;
    for (const auto& [name, entry] : new_entries) {
        EXPECT_EQ(before.count(name), 0u) << name << " existed before the run";
        expected[name] = entry;
    }
    const Snapshot after = snapshot(dir.path());
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, entry] : expected) {
        const auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is missing";
        } else if (found->second != entry) {
            ADD_FAILURE() << name << " differs: " << found->second.size() << " bytes, expected " << entry.size();
        }
    }
    for (const auto& [name, entry] : after) {
        EXPECT_EQ(expected.count(name), 1u) << "stray entry " << name;
    }
    if (has_input) {
        const timespec now = modification_time(dir.path() / input_name);
        EXPECT_TRUE(now.tv_sec == input_time.tv_sec && now.tv_nsec == input_time.tv_nsec) << "the input was modified";
    }
    return result;
}

}  // namespace vantel2lumaro::test
