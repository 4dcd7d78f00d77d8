// The built programs ended from outside, with real signals: at the menu,
// while they open a FIFO input, and in the middle of a conversion fed slowly
// through a FIFO. Every output of the run must be gone and the process must
// have ended by that very signal. Also: a file that another program put under
// an output's name is never deleted.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/e2e_support.hpp"
#include "support/conversion_oracle.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

const std::string prompt = "Your Choice -->";

std::string opening(const ProgramUnderTest& p) {
    return crlf(banner_of(p.version) + converting("in.dir", "out.fon", "out.pre"));
}

std::string menu_shown(const ProgramUnderTest& p) {
    return crlf(p.menu.substr(0, p.menu.size() - 1));
}

bool wait_for_size(const fs::path& path, std::uintmax_t size) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ignored;
    while (fs::file_size(path, ignored) < size || ignored) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Opens the FIFO for writing once the program has opened it for reading.
int open_fifo_writer(const fs::path& fifo) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void write_all(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        ASSERT_GT(n, 0);
        written += static_cast<std::size_t>(n);
    }
}

enum class Moment { opening_the_input, at_the_menu, converting };

struct InterruptCase {
    std::string title;
    Moment moment;
    int signal;
};

const std::vector<InterruptCase> interrupt_cases = {
    {"SIGINT while the input opens", Moment::opening_the_input, SIGINT},
    {"SIGTERM while the input opens", Moment::opening_the_input, SIGTERM},
    {"SIGINT at the menu", Moment::at_the_menu, SIGINT},
    {"SIGTERM at the menu", Moment::at_the_menu, SIGTERM},
    {"SIGHUP at the menu", Moment::at_the_menu, SIGHUP},
    {"SIGQUIT at the menu", Moment::at_the_menu, SIGQUIT},
    {"SIGINT during the conversion", Moment::converting, SIGINT},
    {"SIGTERM during the conversion", Moment::converting, SIGTERM},
};

TEST(Interrupts, NothingIsLeftAndTheSignalEndsTheProcess) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    for (const ProgramUnderTest& p : programs_under_test) {
        const std::string directory = to_string(varied_directory(p.source_version(), 21));
        for (const InterruptCase& c : interrupt_cases) {
            SCOPED_TRACE(p.name + ", " + c.title);
            TempDir dir;
            const fs::path input = dir.path() / "in.dir";
            if (c.moment == Moment::at_the_menu) {
                write_file(input, directory);
            } else {
                ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
            }
            const Snapshot before = snapshot(dir.path());
            LiveProcess program(p.path, {"in.dir", "out"}, dir.path(), runner_options());
            std::string expected_out = opening(p);
            // What was printed is out before anything that can wait.
            ASSERT_TRUE(program.wait_for_output(expected_out));

            int writer = -1;
            if (c.moment == Moment::at_the_menu) {
                ASSERT_TRUE(program.wait_for_output(prompt));
                expected_out += menu_shown(p);
            } else if (c.moment == Moment::converting) {
                writer = open_fifo_writer(input);
                ASSERT_GE(writer, 0);
                write_all(writer, directory.substr(0, 250));
                ASSERT_TRUE(program.wait_for_output(prompt));
                program.write_input("x\n");
                // Ten entries, then the program waits on the FIFO for more.
                write_all(writer, directory.substr(250, 10 * p.entry_size));
                ASSERT_TRUE(wait_for_size(dir.path() / "out.fon", 10 * p.book_entry_size));
                expected_out += crlf(p.menu);
            } else {
                ASSERT_TRUE(fs::exists(dir.path() / "out.pre"));
            }

            program.send_signal(c.signal);
            const ProcessResult r = program.finish();
            if (writer >= 0) ::close(writer);
            EXPECT_EQ(r.status, -c.signal);
            EXPECT_EQ(r.out, expected_out);
            EXPECT_EQ(program_errors(r.err), "");
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    }
}

// One system call of a traced run: its name and which call of that name it
// is (strace's "when=").
struct TracedCall {
    std::string name;
    int occurrence;
    std::string line;
};

std::vector<TracedCall> traced_calls(const std::string& trace) {
    std::vector<TracedCall> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(trace);
    const std::regex call(R"(^(?:\d+ +)?([a-z0-9_]+)\()");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, m, call)) calls.push_back({m[1], ++seen[m[1]], line});
    }
    return calls;
}

// The converter's run under strace, with `injections` ("-e inject=...").
ProcessResult traced_run(const ProgramUnderTest& p, const TempDir& dir, const std::string& trace_to,
                         const std::vector<std::string>& injections) {
    std::vector<std::string> arguments = {"-f", "-qq", "-o", trace_to};
    for (const std::string& injection : injections) {
        arguments.push_back("-e");
        arguments.push_back(injection);
    }
    arguments.push_back(p.path);
    arguments.push_back("in.dir");
    arguments.push_back("out");
    RunOptions options = runner_options();
    options.input = "x\n";
    return run_process(STRACE_PATH, arguments, dir.path(), options);
}

// SIGINT at every system call of a run (strace delivers it as the call
// returns), an input cut short so that the warning is still to be written
// after the phone book is closed. Until the book has reached the storage and
// been closed, the signal ends the process and nothing of the run is left;
// from there on the run has succeeded: both files stay whole and the status
// is 0, whatever the signal.
TEST(Interrupts, ASignalAtEverySystemCallOfARun) {
    SKIP_UNLESS_TRACEABLE();
    const ProgramUnderTest& p = programs_under_test.front();
    const ByteVector full = varied_directory(p.source_version(), 17);
    const ByteVector directory(full.begin(), full.begin() + 250 + 3 * static_cast<std::ptrdiff_t>(p.entry_size));

    TempDir whole_dir;
    write_file(whole_dir.path() / "in.dir", to_string(directory));
    const std::string trace = (whole_dir.path() / "trace").string();
    const ProcessResult whole = traced_run(p, whole_dir, trace, {});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_NE(whole.out.find("Warning: in.dir ends after"), std::string::npos);
    const std::vector<TracedCall> calls = traced_calls(read_file(trace));
    fs::remove(whole_dir.path() / "trace");
    const Snapshot succeeded = snapshot(whole_dir.path());

    // The book's descriptor, and the call after its last close: from that
    // call on the run has succeeded.
    std::size_t success_from = calls.size();
    const std::regex book_opened(R"re(openat\(AT_FDCWD, "out\.fon", .*\) = (\d+))re");
    std::string book_fd;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::smatch m;
        if (std::regex_search(calls[i].line, m, book_opened)) book_fd = m[1];
        if (!book_fd.empty() && calls[i].name == "close" &&
            calls[i].line.find("close(" + book_fd + ")") != std::string::npos) {
            success_from = i + 1;
        }
    }
    ASSERT_LT(success_from, calls.size()) << "the trace shows no close of the phone book";
    ASSERT_NE(calls.back().name.find("exit"), std::string::npos);

    std::size_t after_success = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TracedCall& call = calls[i];
        if (call.name == "execve") continue;  // the program is not there yet
        SCOPED_TRACE("SIGINT at " + call.line.substr(0, 90));
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        const Snapshot before = snapshot(dir.path());
        const std::string at = call.name + ":signal=INT:when=" + std::to_string(call.occurrence);
        const ProcessResult r = traced_run(p, dir, "/dev/null", {"trace=" + call.name, "inject=" + at});
        EXPECT_EQ(r.out, whole.out.substr(0, r.out.size())) << "only what the run itself prints";
        if (i >= success_from) {
            ++after_success;
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, whole.out);
            EXPECT_TRUE(snapshot(dir.path()) == succeeded) << "both files whole";
        } else {
            EXPECT_EQ(r.status, -SIGINT);
            EXPECT_TRUE(snapshot(dir.path()) == before) << "nothing of the run is left";
        }
    }
    EXPECT_GE(after_success, 2u) << "the held signal and the warning's write";
}

// A second signal while the handler of the first deletes the outputs waits
// for it: the run ends by the first.
TEST(Interrupts, ASecondSignalDuringTheCleanUpWaits) {
    SKIP_UNLESS_TRACEABLE();
    const ProgramUnderTest& p = programs_under_test.front();
    TempDir dir;
    write_file(dir.path() / "in.dir", to_string(varied_directory(p.source_version(), 4)));
    const Snapshot before = snapshot(dir.path());
    // SIGINT as the menu's answer is read; SIGTERM at each deletion the
    // handler makes (a run that converts deletes nothing else).
    const ProcessResult r = traced_run(
        p, dir, "/dev/null",
        {"trace=read,unlinkat,unlink", "inject=read:signal=INT:when=2", "inject=unlinkat,unlink:signal=TERM"});
    EXPECT_EQ(r.status, -SIGINT);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// A signal that was ignored when the program started (nohup) stays ignored.
TEST(Interrupts, ASignalIgnoredAtStartStaysIgnored) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    const ProgramUnderTest& p = programs_under_test.front();
    TempDir dir;
    const ByteVector directory = varied_directory(p.source_version(), 5);
    write_file(dir.path() / "in.dir", to_string(directory));
    // nohup's way: the child is started with SIGHUP ignored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGHUP, &ignore, &previous);
    RunOptions options = runner_options();
    options.keep_ignored_signals = true;
    LiveProcess program(p.path, {"in.dir", "out"}, dir.path(), options);
    ::sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(program.wait_for_output(prompt));
    program.send_signal(SIGHUP);
    program.write_input("x\n");
    const ProcessResult r = program.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.path() / "out.fon"), to_string(expected_phone_book(directory, p.variant, 'X')));
}

// The user removes an output while the run waits at the menu and another
// program makes a file of that name: neither Quit nor an interrupt deletes it.
TEST(Interrupts, AFileThatIsNoLongerOursIsLeftAlone) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    struct Case {
        std::string title;
        std::string replaced;  // the output whose name gets another file
        std::string gone;      // the output that goes
        bool quit;             // Quit at the menu, else SIGTERM
    };
    const std::vector<Case> cases = {
        {"quit, the phone book replaced", "out.fon", "out.pre", true},
        {"quit, the prefix file replaced", "out.pre", "out.fon", true},
        {"SIGTERM, the phone book replaced", "out.fon", "out.pre", false},
        {"SIGTERM, the prefix file replaced", "out.pre", "out.fon", false},
    };
    for (const ProgramUnderTest& p : programs_under_test) {
        for (const Case& c : cases) {
            SCOPED_TRACE(p.name + ", " + c.title);
            TempDir dir;
            write_file(dir.path() / "in.dir", to_string(varied_directory(p.source_version(), 3)));
            LiveProcess program(p.path, {"in.dir", "out"}, dir.path(), runner_options());
            ASSERT_TRUE(program.wait_for_output(prompt));
            fs::remove(dir.path() / c.replaced);
            write_file(dir.path() / c.replaced, "another program's file");
            const Snapshot expected = snapshot(dir.path());
            if (c.quit) {
                program.write_input("q\n");
            } else {
                program.send_signal(SIGTERM);
            }
            const ProcessResult r = program.finish();
            EXPECT_EQ(r.status, c.quit ? 5 : -SIGTERM);
            Snapshot left = expected;
            left.erase(c.gone);
            EXPECT_EQ(snapshot(dir.path()), left);
            EXPECT_EQ(r.err, "");
        }
    }
}

// The converters take no memory of their own: with every allocation failing
// from the very first, a run still converts, byte for byte. A phone-book name
// longer than a string holds in place shows that names take none either.
// (On Windows the names become wide text, which does take memory; there a
// failed allocation ends the run through a hook that deletes the outputs.)
TEST(Interrupts, ConvertersNeedNoMemory) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    SKIP_IF_EMULATED("a preloaded library would load into the emulator");
    if (VANTEL2LUMARO_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime has an allocator of its own";
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        const ByteVector directory = varied_directory(p.source_version(), 13);
        const std::string book = "a-long-phone-book-name.fon";
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        RunOptions options;
        options.input = "x\n";
        options.environment = {std::string("LD_PRELOAD=") + FAILING_ALLOCATION_PRELOAD,
                               "VANTEL2LUMARO_FAIL_ALLOCATION_FROM=0"};
        const ProcessResult r = run_process(p.path, {"in.dir", book}, dir.path(), options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(snapshot(dir.path()), (Snapshot{{"in.dir", file_entry(directory)},
                                                  {book, file_entry(expected_phone_book(directory, p.variant, 'X'))},
                                                  {"a-long-p.pre", file_entry(expected_prefix_file(directory))}}));
    }
}

// The Windows programs under Wine: Ctrl-C sent to their console at the menu
// (by a helper in the same console) deletes both outputs and ends the
// program as Ctrl-C ends one. Wine delivers no Ctrl-Break to a process group
// and has no console window to close, so those two events are not tried.
TEST(Interrupts, ConsoleCtrlCUnderWine) {
    const std::string helper = WINDOWS_HELPER_PATH;
    if (!windows_programs || helper.empty()) GTEST_SKIP() << "for the Windows programs under a runner";
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(varied_directory(p.source_version(), 2)));
        RunOptions options;
        options.runner = program_runner;
        // The helper starts the program by its Windows name; Wine's drive Z:
        // is the host's root.
        std::string windows_path = "Z:" + p.path;
        std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
        const ProcessResult r = run_process(helper, {"ctrl-c", windows_path}, dir.path(), options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "exit=c000013a fon=0 pre=0\r\n");  // the helper's text-mode output
        const Snapshot left = snapshot(dir.path());
        EXPECT_EQ(left.size(), 1u);
    }
}

// Ctrl-C (or the closing of the window, the same event) at "Press Enter to
// close this window.", after a run that has succeeded: there is nothing to
// take back, so both files stay and the program ends with success. A test
// build of conv20a asks there even under Wine.
TEST(Interrupts, CtrlCAtTheClosingPromptKeepsTheFinishedFilesUnderWine) {
    const std::string helper = WINDOWS_HELPER_PATH;
    if (!windows_programs || helper.empty()) GTEST_SKIP() << "for the Windows programs under a runner";
    const ProgramUnderTest& p = programs_under_test.front();
    const fs::path program = fs::path(helper).parent_path() / "conv20a_closing_prompt.exe";
    ASSERT_TRUE(fs::exists(program)) << program;
    const ByteVector directory = varied_directory(p.source_version(), 6);
    TempDir dir;
    write_file(dir.path() / "in.dir", to_string(directory));
    RunOptions options;
    options.runner = program_runner;
    std::string windows_path = "Z:" + program.string();
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    const ProcessResult r = run_process(helper, {"ctrl-c-at-close", windows_path}, dir.path(), options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "exit=0 fon=1 pre=1\r\n");
    EXPECT_TRUE(read_file(dir.path() / "out.fon") == to_string(expected_phone_book(directory, p.variant, 'X')));
    EXPECT_TRUE(read_file(dir.path() / "out.pre") == to_string(expected_prefix_file(directory)));
}

// Ctrl-C the moment the phone book is whole, again and again: the run is
// either taken back whole (Ctrl-C's status, no file) or has succeeded (status
// 0, both files whole); never one file without the other, never success
// with a file gone.
TEST(Interrupts, CtrlCAtTheEndOfARunUnderWine) {
    const std::string helper = WINDOWS_HELPER_PATH;
    if (!windows_programs || helper.empty()) GTEST_SKIP() << "for the Windows programs under a runner";
    const ProgramUnderTest& p = programs_under_test.front();
    const ByteVector directory = varied_directory(p.source_version(), 6);
    std::string windows_path = "Z:" + p.path;
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    RunOptions options;
    options.runner = program_runner;
    std::map<std::string, int> outcomes;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        const ProcessResult r = run_process(helper, {"ctrl-c-at-end", windows_path}, dir.path(), options);
        ASSERT_EQ(r.status, 0);
        ++outcomes[r.out];
        if (r.out == "exit=0 fon=1 pre=1\r\n") {
            EXPECT_TRUE(read_file(dir.path() / "out.fon") == to_string(expected_phone_book(directory, p.variant, 'X')));
        } else {
            EXPECT_EQ(r.out, "exit=c000013a fon=0 pre=0\r\n");
        }
    }
    for (const auto& [outcome, count] : outcomes) std::cout << count << " x " << outcome;
}

}  // namespace
}  // namespace vantel2lumaro::test
