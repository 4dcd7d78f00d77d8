// The companion's writes on the real system: convert on a file system
// without unnamed files and hard links (FAT, played by a preloaded library),
// killed at every system call it makes; the folder flushed after the names;
// the system's own reasons; what stands where an output goes, called what it
// is; temporaries that other runs left, told by name.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/e2e_support.hpp"
#include "support/conversion_oracle.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

// A folder with dialing directories d0.dir, d1.dir, ... (of both versions,
// each of its own) and the folder `books` for their outputs, and the bytes
// each output must have.
class Batch {
public:
    explicit Batch(std::size_t count = 3) : count_(count) {
        fs::create_directory(dir_.path() / "books");
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name = numbered("d", i);
            const bool is_1_1b = i % 3 == 1;
            const ByteVector directory = varied_directory(is_1_1b ? EntryVersion::v1_1b : EntryVersion::v2_0,
                                                          static_cast<unsigned>(30 + i % 17));
            write_file(dir_.path() / (name + ".dir"), to_string(directory));
            const ConverterVariant& variant = is_1_1b ? conv11a_variant : conv20a_variant;
            expected_["books/" + name + ".fon"] = to_string(expected_phone_book(directory, variant, 'X'));
            expected_["books/" + name + ".pre"] = to_string(expected_prefix_file(directory));
        }
    }
    const fs::path& path() const { return dir_.path(); }
    const std::map<std::string, std::string>& expected() const { return expected_; }
    Snapshot expected_files() const {
        Snapshot files;
        for (const auto& [name, bytes] : expected_) files[name] = file_entry(bytes);
        return files;
    }

    std::vector<std::string> arguments() const {
        std::vector<std::string> arguments = {"convert", "--layout", "a", "--protocol", "x", "-o", "books"};
        for (std::size_t i = 0; i < count_; ++i) arguments.push_back(numbered("d", i, ".dir"));
        return arguments;
    }

private:
    std::size_t count_;
    TempDir dir_;
    std::map<std::string, std::string> expected_;
};

// The entries of `folder` under `dir`, named as if they stood in `as`.
Snapshot files_in(const fs::path& dir, const std::string& folder, const std::string& as = "") {
    Snapshot files;
    const std::string start = folder + "/";
    for (const auto& [name, entry] : snapshot(dir)) {
        if (name.rfind(start, 0) == 0) files[(as.empty() ? folder : as) + "/" + name.substr(start.size())] = entry;
    }
    return files;
}

bool is_temporary(const std::string& name) {
    return name.find(".vantel2lumaro-") != std::string::npos && name.ends_with(".part");
}

// Every entry of books/: an output whole, or a temporary; nothing else.
void expect_whole_or_absent(const Batch& batch, bool& temporary_left) {
    for (const auto& [name, entry] : snapshot(batch.path())) {
        if (name.rfind("books/", 0) != 0) continue;
        if (is_temporary(name)) {
            temporary_left = true;
            continue;
        }
        ASSERT_EQ(batch.expected().count(name), 1u) << name;
        EXPECT_TRUE(entry == file_entry(batch.expected().at(name))) << name << " is a part of a file";
    }
}

RunOptions without_links() {
    RunOptions options = runner_options();
    options.environment = {std::string("LD_PRELOAD=") + NO_LINKS_PRELOAD};
    return options;
}

// A file system that holds no file without a name but takes hard links.
RunOptions without_unnamed_files() {
    RunOptions options = without_links();
    options.environment.push_back("VANTEL2LUMARO_LINKS_ALLOWED=1");
    return options;
}

// Where files of no name are refused, with hard links (some network file
// systems) or without them (FAT), the batch converts everything all the
// same, byte for byte, and leaves no temporary: not even as a second name of
// an output.
TEST(CompanionWrites, AFileSystemWithoutUnnamedFiles) {
    SKIP_UNLESS_PRELOADABLE();
    for (const bool links : {false, true}) {
        SCOPED_TRACE(links ? "with links" : "without links");
        Batch batch;
        const ProcessResult r = run_process(companion_path, batch.arguments(), batch.path(),
                                            links ? without_unnamed_files() : without_links());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Snapshot written = files_in(batch.path(), "books");
        EXPECT_TRUE(written == batch.expected_files()) << ::testing::PrintToString([&] {
            std::vector<std::string> names;
            for (const auto& [name, entry] : written) names.push_back(name);
            return names;
        }());
    }
}

// A write that fails there (a file-size limit the phone book passes) leaves
// nothing in the folder, no temporary either, as the message says.
TEST(CompanionWrites, AFailedWriteWithoutUnnamedFilesLeavesNothing) {
    SKIP_UNLESS_PRELOADABLE();
    for (const bool links : {false, true}) {
        SCOPED_TRACE(links ? "with links" : "without links");
        Batch batch(1);
        RunOptions options = links ? without_unnamed_files() : without_links();
        options.file_size_limit = 1000;
        std::vector<std::string> arguments = batch.arguments();
        arguments.insert(arguments.begin() + 1, {"-j", "1"});
        const ProcessResult r = run_process(companion_path, arguments, batch.path(), options);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("neither"), std::string::npos) << r.err;
        EXPECT_TRUE(files_in(batch.path(), "books").empty()) << ::testing::PrintToString([&] {
            std::vector<std::string> names;
            for (const auto& [name, entry] : files_in(batch.path(), "books")) names.push_back(name);
            return names;
        }());
    }
}

// A batch started with SIGHUP and SIGINT ignored (nohup, a shell's
// background job) keeps them ignored, however many directories it writes at
// once: signalled while it writes, it converts every directory.
TEST(CompanionWrites, SignalsIgnoredAtStartStayIgnoredInAParallelBatch) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    Batch batch(300);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction hup_before {};
    struct sigaction int_before {};
    ::sigaction(SIGHUP, &ignore, &hup_before);
    ::sigaction(SIGINT, &ignore, &int_before);
    RunOptions options = runner_options();
    options.keep_ignored_signals = true;
    std::vector<std::string> arguments = batch.arguments();
    arguments.insert(arguments.begin() + 1, {"-j", "8"});
    LiveProcess program(companion_path, arguments, batch.path(), options);
    ::sigaction(SIGHUP, &hup_before, nullptr);
    ::sigaction(SIGINT, &int_before, nullptr);
    ASSERT_TRUE(program.wait_for_output("d0.dir: wrote"));
    for (int i = 0; i < 5; ++i) {
        program.send_signal(SIGHUP);
        program.send_signal(SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const ProcessResult r = program.finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(files_in(batch.path(), "books") == batch.expected_files());
}

// Killed at every system call of the batch (strace delivers SIGKILL at the
// n-th call of each kind), there as on a file system without links: every
// final name holds a whole output or nothing; a temporary a kill leaves is
// named by the next run, which leaves it alone and converts the rest.
TEST(CompanionWrites, KilledAtEverySystemCall) {
    SKIP_UNLESS_TRACEABLE();
    const std::string calls = "openat,read,write,fsync,linkat,renameat2,unlinkat,close,newfstatat,fstat";
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "with links" : "without links");
        const RunOptions options = links ? runner_options() : without_links();
        // How many calls of each kind a whole batch makes.
        std::map<std::string, int> counts;
        {
            Batch batch;
            TempDir trace_dir;
            const std::string trace = (trace_dir.path() / "trace").string();
            std::vector<std::string> arguments = {"-f", "-qq", "-o", trace, "-e", "trace=" + calls, companion_path};
            for (const std::string& argument : batch.arguments()) arguments.push_back(argument);
            ASSERT_EQ(run_process(STRACE_PATH, arguments, batch.path(), options).status, 0);
            std::istringstream lines(read_file(trace));
            const std::regex call(R"(^(?:\d+ +)?([a-z0-9]+)\()");
            std::smatch m;
            for (std::string line; std::getline(lines, line);) {
                if (std::regex_search(line, m, call)) ++counts[m[1]];
            }
        }
        std::size_t kills = 0;
        for (const auto& [name, count] : counts) {
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE("killed at " + name + " " + std::to_string(n));
                Batch batch;
                std::vector<std::string> arguments = {
                    "-f",          "-qq",           "-o", "/dev/null",
                    "-e",          "trace=" + name, "-e", "inject=" + name + ":signal=KILL:when=" + std::to_string(n),
                    companion_path};
                for (const std::string& argument : batch.arguments()) arguments.push_back(argument);
                const ProcessResult killed = run_process(STRACE_PATH, arguments, batch.path(), options);
                if (killed.status == 0) continue;  // after the last output
                ++kills;
                bool temporary_left = false;
                expect_whole_or_absent(batch, temporary_left);
                const ProcessResult next = run_process(companion_path, batch.arguments(), batch.path(), options);
                for (const auto& [file, entry] : snapshot(batch.path())) {
                    if (!is_temporary(file)) continue;
                    EXPECT_NE(next.err.find(file + " is a temporary that another run left"), std::string::npos)
                        << file << " is not told: " << next.err;
                }
                bool still_left = false;
                expect_whole_or_absent(batch, still_left);
                EXPECT_EQ(still_left, temporary_left) << "a temporary that is not this run's was removed";
            }
        }
        EXPECT_GT(kills, 30u);
    }
}

// Every directory's folder is flushed after both its outputs have their
// names, before it is reported done, whichever of the threads that write a
// batch at once named them; and the reports come in the order given.
TEST(CompanionWrites, TheFolderIsFlushedAfterTheNames) {
    SKIP_UNLESS_TRACEABLE();
    for (const std::size_t count : {std::size_t{1}, std::size_t{12}}) {
        for (const bool links : {true, false}) {
            SCOPED_TRACE(links ? "with links" : "without links");
            SCOPED_TRACE(count);
            Batch batch(count);
            TempDir trace_dir;
            const std::string trace = (trace_dir.path() / "trace").string();
            std::vector<std::string> arguments = {
                "-f", "-qq", "-o", trace, "-e", "trace=openat,linkat,renameat2,fsync,write", companion_path};
            for (const std::string& argument : batch.arguments()) arguments.push_back(argument);
            const ProcessResult r =
                run_process(STRACE_PATH, arguments, batch.path(), links ? runner_options() : without_links());
            ASSERT_EQ(r.status, 0) << r.err;
            // The trace as calls in the order they ended: a thread's line
            // begins with its number, and a call another thread's line cut
            // in two ends where it is "resumed".
            std::istringstream lines(read_file(trace));
            const std::regex folder_opened(R"re(^openat\(AT_FDCWD, "books/", .*O_DIRECTORY.*= (\d+))re");
            const std::regex named(R"re(^(?:linkat|renameat2)\(.*"(d\d+)\.(?:fon|pre)", .*= 0)re");
            const std::regex flushed(R"(^fsync\((\d+)\) += 0)");
            const std::regex reported(R"re(^write\(1, "(d\d+)\.dir: wrote)re");
            const std::regex thread_line(R"(^(\d+) +(.*)$)");
            const std::regex resumed(R"(^<\.\.\. [a-z0-9]+ resumed>(.*)$)");
            std::map<std::string, std::string> unfinished;  // by thread
            std::string folder;
            std::map<std::string, int> names;     // of each directory so far
            std::map<std::string, bool> durable;  // both names, then a flush of the folder
            std::vector<std::string> report_order;
            std::smatch m;
            for (std::string line; std::getline(lines, line);) {
                std::string thread;
                if (std::regex_match(line, m, thread_line)) {
                    thread = m[1];
                    line = m[2];
                }
                const std::string cut = " <unfinished ...>";
                if (line.ends_with(cut)) {
                    unfinished[thread] = line.substr(0, line.size() - cut.size());
                    continue;
                }
                if (std::regex_match(line, m, resumed)) line = unfinished[thread] + std::string(m[1]);
                if (std::regex_search(line, m, folder_opened)) {
                    folder = m[1];
                } else if (std::regex_search(line, m, named)) {
                    ++names[m[1]];
                } else if (std::regex_search(line, m, flushed) && m[1] == folder) {
                    for (const auto& [directory, count_named] : names) {
                        if (count_named == 2) durable[directory] = true;
                    }
                } else if (std::regex_search(line, m, reported)) {
                    EXPECT_TRUE(durable[m[1]]) << m[1] << " is reported before its names are flushed";
                    report_order.push_back(m[1]);
                }
            }
            std::vector<std::string> given;
            for (std::size_t i = 0; i < count; ++i) given.push_back(numbered("d", i));
            EXPECT_EQ(report_order, given);
        }
    }
}

// A batch of many directories, written several at once, gives every output
// byte for byte (as one written alone gives it, and as the batch written one
// after another gives it) and reports them in the order given, one line
// each.
TEST(CompanionWrites, ManyDirectoriesAtOnce) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    Batch batch(1000);
    const ProcessResult r = run_process(companion_path, batch.arguments(), batch.path(), runner_options());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Snapshot written = files_in(batch.path(), "books");
    EXPECT_TRUE(written == batch.expected_files());
    std::string report;
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::string directory = numbered("d", i);
        report += directory + ".dir: wrote books/" + directory + ".fon and books/" + directory + ".pre (" +
                  (i % 3 == 1 ? "conv11a" : "conv20a") + ", default protocol X)\n";
    }
    report += "1000 converted, 0 not converted.\n";
    EXPECT_EQ(r.out, report);

    // One after another (-j 1), the same files and the same report.
    fs::create_directory(batch.path() / "serial");
    std::vector<std::string> serial_arguments = batch.arguments();
    serial_arguments[6] = "serial";
    serial_arguments.insert(serial_arguments.begin() + 1, {"-j", "1"});
    const ProcessResult serial = run_process(companion_path, serial_arguments, batch.path(), runner_options());
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_TRUE(files_in(batch.path(), "serial", "books") == written);
    std::string serial_report = report;
    for (std::size_t at = serial_report.find("books/"); at != std::string::npos;
         at = serial_report.find("books/", at)) {
        serial_report.replace(at, 6, "serial/");
    }
    EXPECT_EQ(serial.out, serial_report);
}

// Interrupted while many directories are being written at once, the run
// ends by the signal and leaves what every run must: each output whole
// under its final name or absent, both outputs of a directory or neither,
// and no temporary.
TEST(CompanionWrites, InterruptedWhileManyAreWritten) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Batch batch(400);
        LiveProcess run(companion_path, batch.arguments(), batch.path(), runner_options());
        // Once a few directories are written.
        for (int wait = 0; wait < 4000; ++wait) {
            std::size_t books = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(batch.path() / "books")) {
                books += entry.path().extension() == ".fon";
            }
            if (books >= 20) break;
            ::usleep(500);
        }
        run.send_signal(signal);
        const ProcessResult r = run.finish();
        if (r.status == 0) continue;  // it was done already
        EXPECT_EQ(r.status, -signal);
        bool temporary_left = false;
        expect_whole_or_absent(batch, temporary_left);
        EXPECT_FALSE(temporary_left);
        for (const fs::directory_entry& entry : fs::directory_iterator(batch.path() / "books")) {
            fs::path other = entry.path();
            other.replace_extension(entry.path().extension() == ".fon" ? ".pre" : ".fon");
            EXPECT_TRUE(fs::exists(other)) << entry.path() << " is there without " << other;
        }
    }
}

// The reason told is the system's: a write past a file-size limit is "File
// too large", not a guess at a full disk, for export -o and convert alike.
TEST(CompanionWrites, TheSystemsOwnReason) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    Batch batch;
    RunOptions options = runner_options();
    options.file_size_limit = 1000;
    const ProcessResult exported =
        run_process(companion_path, {"export", "--all", "-o", "d0.csv", "d0.dir"}, batch.path(), options);
    EXPECT_EQ(exported.status, 2);
    EXPECT_EQ(exported.err, "vantel2lumaro: d0.csv: writing failed: File too large; the file is removed\n");
    EXPECT_FALSE(fs::exists(batch.path() / "d0.csv"));
    const ProcessResult converted =
        run_process(companion_path, {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "d0.dir"},
                    batch.path(), options);
    EXPECT_EQ(converted.status, 2);
    EXPECT_EQ(converted.err,
              "vantel2lumaro: d0.dir: not converted: books/d0.fon: writing failed: File too large; neither "
              "books/d0.fon nor books/d0.pre is left\n");
    EXPECT_TRUE(fs::is_empty(batch.path() / "books"));
}

// What stands where an output goes is called what it is, and left as it is;
// a temporary that another run left is named.
TEST(CompanionWrites, WhatStandsWhereAnOutputGoes) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    struct Case {
        std::string title;
        std::function<void(const fs::path&)> plant;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a link", [](const fs::path& books) { fs::create_symlink("elsewhere", books / "d0.fon"); },
         "books/d0.fon (a symbolic link) exists already; it is left as it is"},
        {"a FIFO", [](const fs::path& books) { ::mkfifo((books / "d0.pre").c_str(), 0600); },
         "books/d0.pre (no file: a FIFO, a device or a socket) exists already; it is left as it is"},
        {"a folder", [](const fs::path& books) { fs::create_directory(books / "d0.fon"); },
         "books/d0.fon (a folder) exists already; it is left as it is"},
        {"both",
         [](const fs::path& books) {
             write_file(books / "d0.fon", "mine");
             fs::create_directory(books / "d0.pre");
         },
         "books/d0.fon and books/d0.pre (a folder) exist already"},
        {"the prefix file alone", [](const fs::path& books) { write_file(books / "d0.pre", "mine"); },
         "books/d0.pre exists without its phone book books/d0.fon: another run is writing them, or one stopped "
         "between the two; it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Batch batch;
        c.plant(batch.path() / "books");
        const Snapshot before = snapshot(batch.path());
        const ProcessResult r =
            run_process(companion_path, {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "d0.dir"},
                        batch.path(), runner_options());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "vantel2lumaro: d0.dir: not converted: " + c.error + "\n");
        EXPECT_TRUE(snapshot(batch.path()) == before);
    }
    Batch batch;
    write_file(batch.path() / "books" / "d0.pre.vantel2lumaro-99999-0.part", "half");
    const ProcessResult r =
        run_process(companion_path, {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "d0.dir"},
                    batch.path(), runner_options());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "vantel2lumaro: note: books/d0.pre.vantel2lumaro-99999-0.part is a temporary that another run left "
              "(stopped, or still running); it is left as it is\n");
    EXPECT_EQ(read_file(batch.path() / "books" / "d0.pre.vantel2lumaro-99999-0.part"), "half");
}

}  // namespace
}  // namespace vantel2lumaro::test
