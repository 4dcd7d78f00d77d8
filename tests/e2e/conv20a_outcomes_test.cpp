// conv20a run end to end for each way a run can end, on real files.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "e2e/e2e_support.hpp"
#include "run/variant.hpp"
#include "support/conversion_oracle.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

// Every case converts these same bytes, and the expected outputs below are computed from them.
// Constants in one file are initialised in the order they stand, so this one must stay above book
// and prefix, and those above complete.
const ByteVector directory = varied_directory(EntryVersion::v2_0, 11);
const std::string book = to_string(expected_phone_book(directory, conv20a_variant, 'X'));
const std::string prefix = to_string(expected_prefix_file(directory));
// Starts with a space because it follows a file name, and ends with an empty line, so that two
// warnings can simply be joined.
const std::string warning_tail = " already exists!\nPlease rename before continuing.\n\n";

// Cases fill this by position, so a new member in the middle would shift every value after it.
// Those that keep the usual file names leave out the last member.
struct Case {
    std::string title;
    std::vector<std::string> arguments;
    // May be empty, written {} in the cases; run_cases tests it first, since calling an empty
    // std::function throws.
    std::function<void(const fs::path&)> setup;  // beside the input in.dir
    RunOptions options;
    int status;
    std::string output;  // after the banner and the Converting line
    // Just what the run must add. An empty value means the run may leave nothing behind, not even
    // an output it had begun.
    Snapshot new_entries;
    std::string converting_line = converting("in.dir", "out.fon", "out.pre");
};

// Each case gets a directory of its own, so no output of one can count as existing in the next.
// The setup runs before run_and_check takes its first snapshot, so whatever it creates must come
// through the run unchanged.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        write_file(dir.path() / "in.dir", to_string(directory));
        if (c.setup) c.setup(dir.path());
        const ProcessResult r = run_and_check(conv20a_path, c.arguments, dir, c.options, c.new_entries);
        EXPECT_EQ(r.status, c.status);
        // In the other modes nothing of the program's output reaches the test, so the output text
        // of such a case is not compared.
        if (c.options.stdout_mode == StdoutMode::capture) {
            EXPECT_EQ(r.out, crlf(banner_of("2.0") + c.converting_line + c.output));
        }
    }
}

// The text goes in as it is, with no line end added. With an empty string the program finds the
// end of its input at once.
RunOptions answer(const std::string& input) {
    RunOptions options;
    options.input = input;
    return options;
}

const Snapshot complete = {{"out.fon", file_entry(book)}, {"out.pre", file_entry(prefix)}};

// Losing standard output must not harm the conversion: status 0 and both whole files are still
// expected. Quit and the end of input both give status 5 and leave no output.
TEST(Conv20aOutcomes, SuccessAndTheConsole) {
    RunOptions closed_stdout = answer("x\n");
    closed_stdout.stdout_mode = StdoutMode::closed;
    RunOptions full_stdout = answer("x\n");
    full_stdout.stdout_mode = StdoutMode::dev_full;
    // The harness gives the program SIGPIPE at its default, which would end it at its first write
    // here; status 0 shows that it has to survive that.
    RunOptions gone_reader = answer("x\n");
    gone_reader.stdout_mode = StdoutMode::reader_gone;
    RunOptions closed_stdin;
    closed_stdin.stdin_mode = StdinMode::closed;

    // The menu counts fit reading one character and dropping the next, with CR LF as one LF.
    // "7\nbxx\n" is then 7 and LF, b and x, x and LF: two rejected, the third taken, three menus.
    // "\r\nx\r\n" is LF and x, then LF and the end: two rejected, and the third menu meets the end
    // of input.
    run_cases({
        {"typed answer", {"in", "out"}, {}, answer("x\n"), 0, full_menu, complete},
        {"lower and upper case agree", {"in.dir", "out.fon"}, {}, answer("X\n"), 0, full_menu, complete},
        {"CR LF answer", {"in", "out"}, {}, answer("x\r\n"), 0, full_menu, complete},
        {"answer after rejected ones",
         {"in", "out", "ignored"},
         {},
         answer("7\nbxx\n"),
         0,
         full_menu + full_menu + full_menu,
         complete},
        {"standard output closed", {"in", "out"}, {}, closed_stdout, 0, "", complete},
        {"standard output is /dev/full", {"in", "out"}, {}, full_stdout, 0, "", complete},
        {"standard output's reader is gone", {"in", "out"}, {}, gone_reader, 0, "", complete},
        {"quit", {"in", "out"}, {}, answer("q\n"), 5, full_menu, {}},
        {"empty standard input", {"in", "out"}, {}, answer(""), 5, full_menu, {}},
        {"standard input closed", {"in", "out"}, {}, closed_stdin, 5, full_menu, {}},
        {"input ends after an empty line",
         {"in", "out"},
         {},
         answer("\r\nx\r\n"),
         5,
         full_menu + full_menu + full_menu,
         {}},
    });
}

// Not a run_cases case, because the input has another name and the usage text stands between the
// banner and the Converting line.
TEST(Conv20aOutcomes, DefaultNames) {
    TempDir dir;
    write_file(dir.path() / "vantel.dir", to_string(directory));
    RunOptions options = answer("x\n");
    // The usage line names the program as it was started, without directory
    // and extension. A runner starts the program by its own path, so there
    // the program itself is given that name.
    TempDir tools;
    std::string program = conv20a_path;
    if (program_runner.empty()) {
        // Only argv[0] changes; execv still gets the real path, so this one need not exist.
        options.argv0 = "/opt/tools/CONV20A.EXE";
    } else {
        // The copy lasts as long as tools, which is therefore declared outside this branch and
        // outlives the run.
        program = (tools.path() / "CONV20A.EXE").string();
        std::filesystem::copy_file(conv20a_path, program);
    }
    // The last argument makes the check of the modification time look at vantel.dir instead of
    // in.dir.
    const ProcessResult r =
        run_and_check(program, {}, dir, options, {{"lumaro.fon", file_entry(book)}, {"lumaro.pre", file_entry(prefix)}},
                      "vantel.dir");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(banner_of("2.0") +
                          "Usage: CONV20A [<VANTELdir>] [<LUMAROdir>]\nDefault file names being assumed...\n" +
                          converting("vantel.dir", "lumaro.fon", "lumaro.pre") + full_menu));
}

// Status 2 comes without a menu, although an answer is waiting. Both names are checked before the
// run gives up, so two existing files give two warnings, the phone book's first. The output that
// did not exist must not appear either.
TEST(Conv20aOutcomes, ExistingOutputsAreNeverTouched) {
    const auto old_file = [](const std::string& name) {
        // Captures the name by value: the setup runs long after the string passed to old_file is
        // gone.
        return [name](const fs::path& d) { write_file(d / name, "kept " + name); };
    };
    const std::string book_warning = "Warning: out.fon" + warning_tail;
    const std::string prefix_warning = "Warning: out.pre" + warning_tail;
    run_cases({
        {"phone book exists", {"in", "out"}, old_file("out.fon"), answer("x\n"), 2, book_warning, {}},
        {"prefix file exists", {"in", "out"}, old_file("out.pre"), answer("x\n"), 2, prefix_warning, {}},
        {"both exist",
         {"in", "out"},
         [](const fs::path& d) {
             write_file(d / "out.fon", "old book");
             write_file(d / "out.pre", "old prefix");
         },
         answer("x\n"),
         2,
         book_warning + prefix_warning,
         {}},
        {"phone book is a directory",
         {"in", "out"},
         [](const fs::path& d) { fs::create_directory(d / "out.fon"); },
         answer("x\n"),
         2,
         book_warning,
         {}},
        {"phone book links to a file",
         {"in", "out"},
         [](const fs::path& d) {
             // The snapshot holds both the link's target and this file's bytes, so a write through
             // the link would show.
             write_file(d / "precious", "precious");
             fs::create_symlink("precious", d / "out.fon");
         },
         answer("x\n"),
         2,
         book_warning,
         {}},
        {"input given as the phone book",
         {"in.dir", "in.dir"},
         {},
         answer("x\n"),
         2,
         "Warning: in.dir" + warning_tail,
         {},
         converting("in.dir", "in.dir", "in.pre")},
    });
}

TEST(Conv20aOutcomes, DanglingLinksCountAsExisting) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    // A check that follows the link finds no file and would let the run go on. Creating the output
    // through it would then make "nowhere", which run_and_check reports as a stray entry.
    run_cases({
        {"prefix file is a dangling link",
         {"in", "out"},
         [](const fs::path& d) { fs::create_symlink("nowhere", d / "out.pre"); },
         answer("x\n"),
         2,
         "Warning: out.pre" + warning_tail,
         {}},
    });
}

TEST(Conv20aOutcomes, FilesThatCannotBeOpened) {
    // The prefix file already exists while the input is being opened, as the interrupt tests
    // assert, so each failure after that must also remove it. That is why an input that is or
    // links to out.pre is a case of its own. In the last case the prefix name is cut to eight
    // characters and can be created, while the 304-character phone-book name cannot.
    run_cases({
        {"input missing",
         {"missing", "out"},
         {},
         answer("x\n"),
         1,
         "unable to open missing.dir.\n",
         {},
         converting("missing.dir", "out.fon", "out.pre")},
        {"input is a directory",
         {"sub", "out"},
         [](const fs::path& d) { fs::create_directory(d / "sub.dir"); },
         answer("x\n"),
         1,
         "unable to open sub.dir.\n",
         {},
         converting("sub.dir", "out.fon", "out.pre")},
        {"input is a dangling link",
         {"link", "out"},
         [](const fs::path& d) { fs::create_symlink("nowhere", d / "link.dir"); },
         answer("x\n"),
         1,
         "unable to open link.dir.\n",
         {},
         converting("link.dir", "out.fon", "out.pre")},
        {"input names the new prefix file",
         {"out.pre", "out"},
         {},
         answer("x\n"),
         1,
         "unable to open out.pre.\n",
         {},
         converting("out.pre", "out.fon", "out.pre")},
        {"input links to the new prefix file",
         {"link", "out"},
         [](const fs::path& d) { fs::create_symlink("out.pre", d / "link.dir"); },
         answer("x\n"),
         1,
         "unable to open link.dir.\n",
         {},
         converting("link.dir", "out.fon", "out.pre")},
        {"output directory missing",
         {"in", "nodir/out"},
         {},
         answer("x\n"),
         1,
         "unable to open nodir/out.pre.\n",
         {},
         converting("in.dir", "nodir/out.fon", "nodir/out.pre")},
        {"phone book named .pre",
         {"in", "out.pre"},
         {},
         answer("x\n"),
         1,
         "unable to open out.pre.\n",
         {},
         converting("in.dir", "out.pre", "out.pre")},
        {"a two-character extension is kept",
         {"in", "ro/out.fo"},
         [](const fs::path& d) { fs::create_directory(d / "ro"); },
         answer("x\n"),
         0,
         full_menu,
         {{"ro/out.fo", file_entry(book)}, {"ro/out.pre", file_entry(prefix)}},
         converting("in.dir", "ro/out.fo", "ro/out.pre")},
        {"a name longer than the system takes",
         {"in", std::string(300, 'n') + ".fon"},
         {},
         answer("x\n"),
         1,
         "unable to open " + std::string(300, 'n') + ".fon.\n",
         {},
         converting("in.dir", std::string(300, 'n') + ".fon", "nnnnnnnn.pre")},
    });
}

// Writes that the system refuses past a file-size limit are tested for all
// four programs in RealFaults.FileSizeLimitAtEveryEntryBoundary.

}  // namespace
}  // namespace vantel2lumaro::test
