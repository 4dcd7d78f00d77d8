// Faults the real system makes: file-size limits at every entry boundary,
// standard input that ends mid-dialogue, devices as input, names the file
// system refuses or that carry unusual bytes, links and directories where
// outputs should go.
#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/e2e_support.hpp"
#include "run/variant.hpp"
#include "support/conversion_oracle.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

RunOptions answer(const std::string& input) {
    RunOptions options;
    options.input = input;
    return options;
}

// Every size at which a write can first fail: each entry boundary, one byte
// to either side of it, coarse steps through the whole book and the prefix
// file. This is the one home of the file-size limit cases for all four
// programs.
TEST(RealFaults, FileSizeLimitAtEveryEntryBoundary) {
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        const ByteVector directory = varied_directory(p.variant.source_version, 77);
        const std::string book = to_string(expected_phone_book(directory, p.variant, 'A'));
        const std::string prefix = to_string(expected_prefix_file(directory));
        const std::size_t entry = p.book_entry_size;
        // Under a runner each start costs a tenth of a second: every 25th
        // boundary there.
        const std::size_t step = program_runner.empty() ? 1 : 25;
        std::vector<std::size_t> limits;
        for (std::size_t k = 0; k <= 200; k += step) {
            limits.push_back(k * entry);
            if (k % 50 == 1 || k == 0) {
                limits.push_back(k * entry + 1);
                limits.push_back((k + 1) * entry - 1);
            }
        }
        limits.push_back(book.size() - 1);
        // Inside the prefix file, at its end and one byte short, and inside an
        // entry well past the first.
        for (const std::size_t size : {std::size_t{5}, prefix.size() - 1, prefix.size(), 7 * entry + 50}) {
            limits.push_back(size);
        }
        for (std::size_t size = 0; size <= book.size(); size += 997 * step) limits.push_back(size);
        for (std::size_t size = 0; size <= prefix.size(); size += 7 * step) limits.push_back(size);

        for (const std::size_t limit : limits) {
            SCOPED_TRACE("limit " + std::to_string(limit));
            TempDir dir;
            write_file(dir.path() / "in.dir", to_string(directory));
            RunOptions options = answer("a\n");
            options.file_size_limit = limit;
            const bool prefix_fits = limit >= prefix.size();
            const bool book_fits = limit >= book.size();
            const ProcessResult r =
                run_and_check(p.path, {"in", "out"}, dir, options,
                              {{"out.pre", file_entry(prefix.substr(0, limit))},
                               {"out.fon", "file:" + (prefix_fits ? book.substr(0, limit) : std::string())}});
            const bool complete = prefix_fits && book_fits;
            ASSERT_EQ(r.status, complete ? 0 : 4);
            ASSERT_EQ(r.out, crlf(banner_of(p.version) + converting("in.dir", "out.fon", "out.pre") + p.menu +
                                  (complete ? "" : "error writing output file.\n")));
        }
    }
}

TEST(RealFaults, StandardInputEndingMidDialogue) {
    const ByteVector directory = varied_directory(EntryVersion::v2_0, 2);
    struct Case {
        std::string input;
        int passes;
    };
    for (const Case& c : std::vector<Case>{{"\n", 2}, {"b", 2}, {"7\n9\n", 3}, {"\r\n", 2}, {"k\r\n\r", 3}}) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        const ProcessResult r = run_and_check(conv20b_path, {"in", "out"}, dir, answer(c.input), {});
        EXPECT_EQ(r.status, 5);
        std::string menus;
        for (int i = 0; i < c.passes; ++i) menus += short_menu;
        EXPECT_EQ(r.out, crlf(banner_of("2.0") + converting("in.dir", "out.fon", "out.pre") + menus));
    }
}

// A standard input in non-blocking mode, whose answer comes half a second
// after the menu: waited on, not taken for its end.
TEST(RealFaults, ANonBlockingStandardInputIsWaitedOn) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    const ProgramUnderTest& p = programs_under_test.front();
    const ByteVector directory = varied_directory(p.source_version(), 9);
    TempDir dir;
    write_file(dir.path() / "in.dir", to_string(directory));
    RunOptions options = runner_options();
    options.stdin_mode = StdinMode::nonblocking_pipe;
    LiveProcess program(p.path, {"in.dir", "out"}, dir.path(), options);
    ASSERT_TRUE(program.wait_for_output("Your Choice -->"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program.write_input("x\n");
    const ProcessResult r = program.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(read_file(dir.path() / "out.fon") == to_string(expected_phone_book(directory, p.variant, 'X')));
}

// A closed standard output where the null device cannot be opened (a
// sandbox, a container with an empty /dev): the console text must still
// reach no output file.
TEST(RealFaults, ClosedStandardOutputWithoutANullDevice) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    if (!can_hide_dev()) GTEST_SKIP() << "no private mount namespace with an empty /dev can be made here (needs root)";
    const ByteVector directory = varied_directory(EntryVersion::v2_0, 9);
    TempDir dir;
    write_file(dir.path() / "in.dir", to_string(directory));
    RunOptions options = answer("x\n");
    options.stdout_mode = StdoutMode::closed;
    options.hide_dev = true;
    const ProcessResult r =
        run_and_check(conv20a_path, {"in", "out"}, dir, options,
                      {{"out.fon", file_entry(expected_phone_book(directory, conv20a_variant, 'X'))},
                       {"out.pre", file_entry(expected_prefix_file(directory))}});
    EXPECT_EQ(r.status, 0);
}

TEST(RealFaults, DevicesAsInput) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    // Through a link: a name without an extension would gain ".dir".
    const ByteVector zeros(250 + 200 * 114, 0);
    const std::string empty_lines = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    for (const std::string device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        TempDir dir;
        fs::create_symlink(device, dir.path() / "device.dir");
        const ProcessResult r =
            run_and_check(conv20a_path, {"device.dir", "out"}, dir, answer("x\n"),
                          {{"out.fon", file_entry(expected_phone_book(zeros, conv20a_variant, 'X'))},
                           {"out.pre", file_entry(empty_lines)}},
                          "device.dir");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(RealFaults, NamesTheFileSystemRefuses) {
    const ByteVector directory = varied_directory(EntryVersion::v2_0, 3);
    const std::string over_name_max(300, 'n');
    const std::string over_path_max(5000, 'p');
    struct Case {
        std::string title;
        std::vector<std::string> arguments;
        std::string converting_line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"phone book over 255 bytes",
         {"in", over_name_max + ".fon"},
         converting("in.dir", over_name_max + ".fon", "nnnnnnnn.pre"),
         "unable to open " + over_name_max + ".fon.\n"},
        {"phone book over 4096 bytes",
         {"in", over_path_max + ".fon"},
         converting("in.dir", over_path_max + ".fon", "pppppppp.pre"),
         "unable to open " + over_path_max + ".fon.\n"},
        {"input over 4096 bytes", {over_path_max, "out"}, converting("pppppppp.dir", "out.fon", "out.pre"), ""},
        {"directory over 4096 bytes",
         {"in", over_path_max + "/book"},
         converting("in.dir", over_path_max + "/book.fon", over_path_max + "/book.pre"),
         "unable to open " + over_path_max + "/book.pre.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        const ProcessResult r = run_and_check(conv20a_path, c.arguments, dir, answer("x\n"), {});
        EXPECT_EQ(r.status, 1);
        if (!c.message.empty()) {
            EXPECT_EQ(r.out, crlf(banner_of("2.0") + c.converting_line + c.message));
        }
    }
}

struct NameCase {
    std::string input_file;  // as created in the directory
    std::string input_argument;
    std::string book_argument;
    std::string book_file;
    std::string prefix_file;
};

void expect_names_reach_the_file_system(const std::vector<NameCase>& cases) {
    const ByteVector directory = varied_directory(EntryVersion::v2_0, 4);
    const std::string book = file_entry(expected_phone_book(directory, conv20a_variant, 'Z'));
    const std::string prefix = file_entry(expected_prefix_file(directory));
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.book_argument);
        TempDir dir;
        write_file(dir.path() / c.input_file, to_string(directory));
        fs::create_directories((dir.path() / c.book_file).parent_path());
        const ProcessResult r = run_and_check(conv20a_path, {c.input_argument, c.book_argument}, dir, answer("z\n"),
                                              {{c.book_file, book}, {c.prefix_file, prefix}}, c.input_file);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, crlf(banner_of("2.0") + converting(c.input_file, c.book_file, c.prefix_file) + full_menu));
    }
}

TEST(RealFaults, SpacesAndNonAsciiNamesReachTheFileSystemUnchanged) {
    expect_names_reach_the_file_system({
        {"my list.dir", "my list", "my book", "my book.fon", "my book.pre"},
        {"caf\xc3\xa9.dir", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9.fon", "\xc3\xa9t\xc3\xa9.fon", "\xc3\xa9t\xc3\xa9.pre"},
        // Leading spaces are part of a name: both outputs land in the
        // directory " sub", and the input is " in.dir".
        {" in.dir", " in", " sub/x.fon", " sub/x.fon", " sub/x.pre"},
        // The cuts count characters, so they never end inside one: nine é
        // give a prefix file of eight, "a" and four é stay whole.
        {"in.dir", "in", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.fon",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.fon",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.pre"},
        {"in.dir", "in", "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.fon",
         "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.pre"},
        // Three-byte characters: eight of them, and an extension of four.
        {"in.dir", "in",
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac."
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac."
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac.pre"},
    });
}

TEST(RealFaults, PosixNameBytesReachTheFileSystemUnchanged) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    expect_names_reach_the_file_system({
        // Bytes that are no UTF-8 at all.
        {"in.dir", "in", "\xe9t\xe9.fon", "\xe9t\xe9.fon", "\xe9t\xe9.pre"},
        // A backslash separates like a slash, so the prefix name keeps it too.
        {"in.dir", "in", "a\\b.fon", "a\\b.fon", "a\\b.pre"},
        // A colon as the second character is a drive, rebuilt as typed.
        {"in.dir", "in", "c:book", "c:book.fon", "c:book.pre"},
        {"in.dir", "in", "ab:c.fon", "ab:c.fon", "ab:c.pre"},
    });
}

TEST(RealFaults, LinksAndDirectoriesWhereOutputsGo) {
    const ByteVector directory = varied_directory(EntryVersion::v2_0, 6);
    const std::string warning_tail = " already exists!\nPlease rename before continuing.\n\n";
    struct Case {
        std::string title;
        std::function<void(const fs::path&)> setup;
        std::string warnings;
    };
    const std::vector<Case> cases = {
        {"prefix file is a directory", [](const fs::path& d) { fs::create_directory(d / "out.pre"); },
         "Warning: out.pre" + warning_tail},
        {"phone book is a dangling link",
         [](const fs::path& d) {
             if (!windows_programs)
                 fs::create_symlink("gone", d / "out.fon");
             else
                 fs::create_directory(d / "out.fon");  // no dangling links there
         },
         "Warning: out.fon" + warning_tail},
        {"prefix file links to the input", [](const fs::path& d) { fs::create_symlink("in.dir", d / "out.pre"); },
         "Warning: out.pre" + warning_tail},
        {"both are links to one file",
         [](const fs::path& d) {
             write_file(d / "target", "target");
             fs::create_symlink("target", d / "out.fon");
             fs::create_symlink("target", d / "out.pre");
         },
         "Warning: out.fon" + warning_tail + "Warning: out.pre" + warning_tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        c.setup(dir.path());
        const ProcessResult r = run_and_check(conv20a_path, {"in", "out"}, dir, answer("x\n"), {});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, crlf(banner_of("2.0") + converting("in.dir", "out.fon", "out.pre") + c.warnings));
    }
}

}  // namespace
}  // namespace vantel2lumaro::test
