// vantel2lumaro, the companion program, end to end: each command's exact
// output on the samples, its errors with their messages and statuses, the
// round trip from every converter through `check`, `convert` against the
// converters' own bytes, CSV read back by an independent reader. Every run
// leaves its inputs as they were and writes no file unless -o names a new one.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "e2e/e2e_support.hpp"
#include "support/conversion_oracle.hpp"
#include "support/terminal_safety.hpp"
#include "version.hpp"

namespace vantel2lumaro::test {
namespace {

namespace fs = std::filesystem;

// Both folders come from the build as macros. The tests copy out of the first and read expected
// text from the second; they run their programs in temporary folders instead, so the reference
// files stay as they are.
const fs::path samples = SAMPLES_DIR;
const fs::path golden = GOLDEN_DIR;

// A folder with the two sample directories, where a test converts them and
// adds the files it needs.
class Workspace {
public:
    // dir_ is initialised before this body runs, although it is declared last, so its path can be
    // used here. copy_file throws when a sample is missing, which fails the test at once instead
    // of letting it go on without its input.
    Workspace() {
        fs::copy_file(samples / "vantel.dir", dir_.path() / "vantel.dir");
        fs::copy_file(samples / "vantel11.dir", dir_.path() / "vantel11.dir");
    }
    const fs::path& path() const { return dir_.path(); }

    // Converts with a converter, as a user would.
    void convert_with(const ProgramUnderTest& p, const std::string& input, const std::string& book, char letter) {
        // The letter and line feed on standard input are the answer to the converter's
        // default-protocol menu. The book argument is a name without extension: "book-a" gives
        // book-a.fon and book-a.pre.
        RunOptions options;
        options.input = std::string(1, letter) + "\n";
        options.runner = program_runner;
        const ProcessResult r = run_process(p.path, {input, book}, dir_.path(), options);
        // An ASSERT macro needs a function that returns void, and it leaves just this function.
        // The calling test goes on after a failed conversion, so later failures about absent books
        // can have their cause here.
        ASSERT_EQ(r.status, 0) << r.out;
    }

private:
    TempDir dir_;
};

// The companion's text as a POSIX system ends its lines: the Windows
// programs end them in CR LF, checked here and then made LF, so that one
// expected text serves both.
std::string as_posix_text(const std::string& text) {
    // On POSIX the text passes through untouched, so a stray CR there stays in it and makes the
    // comparison with the expected text fail.
    if (!windows_programs) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each LF must have a CR directly before it. The offset in the message counts bytes of the
        // text as the program wrote it, before any CR is dropped.
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line without CR LF at " << i;
        }
        // Only a CR directly before an LF is dropped. "a\r\n" becomes "a\n", while "\r\r\n" keeps
        // its first CR and becomes "\r\n", so a doubled CR still shows up as a difference from the
        // expected text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Runs the companion in `dir`: the result, and a check that nothing in the
// folder changed but `new_entries`. Standard output is text unless `data`
// (an export, with its format's own line ends); standard error always is.
ProcessResult companion(const std::vector<std::string>& arguments, const fs::path& dir,
                        const Snapshot& new_entries = {}, const std::string& input = "", bool data = false) {
    // The snapshot has to be taken before the run, as it is the base of the expected state. Files
    // a test wrote earlier are part of it and need not be listed in new_entries.
    const Snapshot before = snapshot(dir);
    RunOptions options;
    options.input = input;
    options.runner = program_runner;
    ProcessResult r = run_process(companion_path, arguments, dir, options);
    Snapshot expected = before;
    // A listed entry is added, or replaces the one of the same name. With the default empty
    // new_entries the folder must be exactly as before, which is how tests of refused commands
    // prove that nothing was written.
    for (const auto& [name, entry] : new_entries) expected[name] = entry;
    // Whole snapshots are compared, so a missing file, an extra one and a changed one all fail.
    // The expectation does not stop the helper; the caller still gets the result to examine.
    EXPECT_TRUE(snapshot(dir) == expected) << "the files after the run differ from those expected";
    if (!data) r.out = as_posix_text(r.out);
    r.err = as_posix_text(r.err);
    return r;
}

// Any version other than "2.0" gets the 1.1b sample, so a converter for a further version would
// need a branch of its own here.
std::string sample_name(const ProgramUnderTest& p) {
    return p.version == "2.0" ? "vantel.dir" : "vantel11.dir";
}

// Each command's whole output on the samples, against the golden files.
TEST(Companion, OutputOnTheSamples) {
    Workspace work;
    // The order of programs_under_test matters: element 0 must take the 2.0 directory and write
    // layout A, element 3 must take the 1.1b one and write layout B. The letters end up in the
    // books, so changing one can change what the golden files must hold.
    work.convert_with(programs_under_test[0], "vantel.dir", "book-a", 'Z');
    work.convert_with(programs_under_test[3], "vantel11.dir", "book-b", 'C');
    struct Case {
        std::vector<std::string> arguments;
        std::string golden_file;
    };
    const std::vector<Case> cases = {
        {{"what", "vantel.dir", "vantel11.dir", "book-a.fon", "book-a.pre", "book-b.fon"}, "what.txt"},
        {{"show", "vantel.dir"}, "show-vantel.txt"},
        {{"show", "vantel11.dir"}, "show-vantel11.txt"},
        {{"show", "book-a.fon", "book-a.pre"}, "show-book-a.txt"},
        {{"show", "book-b.fon"}, "show-book-b.txt"},
        {{"export", "vantel.dir"}, "export-vantel.csv"},
        {{"export", "--format", "json", "vantel11.dir"}, "export-vantel11.json"},
        {{"export", "--format", "jsonl", "book-a.fon"}, "export-book-a.jsonl"},
        {{"preview", "vantel.dir"}, "preview-vantel-a.txt"},
        {{"preview", "--layout", "b", "vantel11.dir"}, "preview-vantel11-b.txt"},
        {{"check", "vantel.dir", "book-a.fon", "book-a.pre"}, "check-book-a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden_file);
        // Exports are compared byte for byte with their own line ends. The other commands' output
        // goes through as_posix_text first, so a single golden file serves both platforms.
        const bool data = c.arguments[0] == "export";
        const ProcessResult r = companion(c.arguments, work.path(), {}, "", data);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints the program's output
        // alone, ready to be set beside the golden file.
        EXPECT_TRUE(r.out == read_file(golden / c.golden_file)) << r.out;
    }
}

TEST(Companion, ErrorsAndStatuses) {
    Workspace work;
    // 1234 matches none of the sizes by which a kind is recognised (23050, 15050, 23800, 23600 or
    // 270 bytes), so the file has to be refused by its size.
    write_file(work.path() / "odd.bin", std::string(1234, 'x'));
    // The export case below names this file with -o. Its content matters as much as the message:
    // the snapshot comparison in companion() would notice if "mine" were overwritten.
    write_file(work.path() / "taken.csv", "mine");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;  // the start of standard error
    };
    // An error that ends in a line feed here fixes its line to the last character. One without it
    // leaves the rest open, such as the further command names after "export".
    const std::vector<Case> cases = {
        {{"what", "odd.bin"}, 2, "vantel2lumaro: odd.bin: 1234 bytes is no file of a known kind"},
        {{"show", "missing.dir"}, 2, "vantel2lumaro: missing.dir: cannot be read: No such file or directory\n"},
        {{"export", "--format", "json", "-o", "taken.csv", "vantel.dir"},
         2,
         "vantel2lumaro: taken.csv: exists already; it is left as it is\n"},
        {{"preview", "vantel.dir", "--as", "book-a"},
         2,
         "vantel2lumaro: --as: book-a not in {dir20,dir11} (see vantel2lumaro preview --help)\n"},
        {{"convert", "--layout", "a", "--protocol", "q", "vantel.dir"},
         2,
         "vantel2lumaro: --protocol takes one letter of the default-protocol menu, not \"q\" (see vantel2lumaro "
         "convert --help)\n"},
        {{"convert", "--layout", "a", "--protocol", "x", "-o", "nowhere", "vantel.dir"},
         2,
         "vantel2lumaro: nowhere: no such folder\n"},
        {{"check", "vantel.dir", "vantel11.dir"},
         2,
         "vantel2lumaro: vantel11.dir: is a Vantel 1.1b dialing directory, not a phone book (23800 bytes for layout "
         "A, 23600 for B)\n"},
        {{"show", "--encoding", "latin1", "vantel.dir"},
         2,
         "vantel2lumaro: --encoding: latin1 not in {cp437,cp850,raw} (see vantel2lumaro show --help)\n"},
        {{"frobnicate"}, 2, "vantel2lumaro: \"frobnicate\" is no command; the commands are what, show, export"},
        {{}, 2, "vantel2lumaro: no command given; the commands are what, show, export"},
    };
    for (const Case& c : cases) {
        // The last case has no arguments at all, and reading arguments[0] of an empty vector would
        // be undefined, so it gets a label of its own.
        SCOPED_TRACE(c.arguments.empty() ? std::string("no arguments") : c.arguments[0]);
        const ProcessResult r = companion(c.arguments, work.path());
        EXPECT_EQ(r.status, c.status);
        // Only as many characters as the case gives are compared. If standard error is shorter
        // than that, substr returns what there is and the comparison fails, so an empty error
        // cannot pass.
        EXPECT_EQ(r.err.substr(0, c.error.size()), c.error) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const ProcessResult version = companion({"--version"}, work.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vantel2lumaro " VANTEL2LUMARO_VERSION "\n");
    // The empty string stands for the program itself, asked with --help; the commands are asked
    // with -h, so both spellings are exercised. Help is a success: it goes to standard output with
    // status 0 and leaves standard error empty.
    for (const std::string command : {"", "what", "show", "export", "preview", "convert", "check"}) {
        const ProcessResult help =
            companion(command.empty() ? std::vector<std::string>{"--help"} : std::vector<std::string>{command, "-h"},
                      work.path());
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
        EXPECT_EQ(help.err, "") << command;
    }
}

// Output that cannot be written is a failure, not a success: a full
// standard output for every command, --help and --version too, and a closed
// one; a reader that closes the pipe early ends the program quietly with
// status 0, however much there was to write. convert's product is its files:
// a lost log line is told and changes no status.
TEST(Companion, StandardOutputClosedFullOrGone) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    // The dry runs write no files, so the same list can be run once for each mode without one pass
    // disturbing the next.
    const std::vector<std::vector<std::string>> commands = {
        {"what", "vantel.dir"},
        {"show", "vantel.dir"},
        {"export", "--all", "vantel.dir"},
        {"preview", "vantel.dir"},
        {"check", "vantel.dir", "out.fon"},
        // A dry run's report is what it was asked for.
        {"convert", "-n", "--layout", "a", "--protocol", "x", "vantel.dir"},
        {"import", "-n", "--layout", "a", "--protocol", "x", "--prefix", "out.pre", "-o", "new", "vantel.csv"},
        {"--help"},
        {"show", "--help"},
        {"--version"},
    };
    struct Mode {
        StdoutMode mode;
        int status;
        std::string error;
    };
    // A full or closed standard output must give status 2 and exactly one message. A reader that
    // has gone away must give neither, so the empty error there is an expectation and not a gap.
    const std::vector<Mode> modes = {
        {StdoutMode::dev_full, 2, "vantel2lumaro: standard output: writing failed: No space left on device\n"},
        {StdoutMode::closed, 2, "vantel2lumaro: standard output is closed\n"},
        {StdoutMode::reader_gone, 0, ""},
    };
    Workspace work;
    // check must find out.fon to be an exact conversion of vantel.dir. If it found differences it
    // would end with status 1, and the expected 0 for a reader that has gone could not hold.
    work.convert_with(programs_under_test[0], "vantel.dir", "out", 'X');
    // vantel.csv is the input of the import commands. It is exported once with an ordinary
    // standard output, before the modes begin, and a failure stops the test because those commands
    // would then fail for another reason.
    ASSERT_EQ(
        run_process(companion_path, {"export", "-o", "vantel.csv", "vantel.dir"}, work.path(), runner_options()).status,
        0);
    for (const Mode& mode : modes) {
        for (const std::vector<std::string>& arguments : commands) {
            SCOPED_TRACE(arguments[0] + " " + std::to_string(static_cast<int>(mode.mode)));
            RunOptions options = runner_options();
            options.stdout_mode = mode.mode;
            // run_process is called directly because companion() has no way to set the standard
            // output mode. The folder is therefore not compared here, only the status and the
            // exact error text.
            const ProcessResult r = run_process(companion_path, arguments, work.path(), options);
            EXPECT_EQ(r.status, mode.status);
            EXPECT_EQ(r.err, mode.error);
        }
        RunOptions options = runner_options();
        options.stdout_mode = mode.mode;
        // Existing outputs are never overwritten, so books left from the previous mode would make
        // convert refuse. The folder is emptied and made anew for each mode.
        fs::remove_all(work.path() / "books");
        fs::create_directory(work.path() / "books");
        const ProcessResult converted =
            run_process(companion_path, {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "vantel.dir"},
                        work.path(), options);
        // Status 0 is expected in all three modes, unlike for the commands above: the books are
        // written whether or not the log reaches anyone.
        EXPECT_EQ(converted.status, 0);
        EXPECT_TRUE(fs::exists(work.path() / "books" / "vantel.fon"));
        // The message about the lost log is required just for the full and the closed output. With
        // a reader gone, whose status is 0, nothing is demanded of standard error.
        if (mode.status != 0) {
            EXPECT_NE(converted.err.find("the log of this run is lost"), std::string::npos);
        }
        fs::remove(work.path() / "books" / "new.fon");
        fs::remove(work.path() / "books" / "new.pre");
        // The CSV carries no header strings of the directory, and the prefix file is made from
        // those. Hence --prefix with the out.pre converted earlier; without it the import would be
        // refused.
        const ProcessResult imported = run_process(
            companion_path,
            {"import", "--layout", "a", "--protocol", "x", "--prefix", "out.pre", "-o", "books/new", "vantel.csv"},
            work.path(), options);
        EXPECT_EQ(imported.status, 0);
        EXPECT_TRUE(fs::exists(work.path() / "books" / "new.fon"));
    }
}

TEST(Companion, ShortFilesReadWithAs) {
    Workspace work;
    std::string directory = read_file(work.path() / "vantel.dir");
    // The header takes 250 bytes and an entry 114, so this keeps 250 + 342 + 20 = 612 bytes: the
    // header, three whole entries and the first 20 bytes of the fourth. The whole file is 250 +
    // 200 * 114 = 23050.
    write_file(work.path() / "cut.dir", directory.substr(0, 250 + 114 * 3 + 20));
    // 612 bytes is the size of no kind, so without --as the file is refused. The next run shows
    // that naming the kind is enough to have it read.
    const ProcessResult unknown = companion({"show", "cut.dir"}, work.path());
    EXPECT_EQ(unknown.status, 2);
    const ProcessResult r = companion({"show", "--as", "dir20", "cut.dir"}, work.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("cut.dir ends after 612 of 23050 bytes; the missing part is shown as empty.\n"),
              std::string::npos)
        << r.out;
    // The fourth entry counts as used although just 20 of its 114 bytes are there; the rest of it
    // reads as empty.
    EXPECT_NE(r.out.find("4 of 200 entries used"), std::string::npos) << r.out;
    // Standard input as the file.
    const ProcessResult piped = companion({"what", "-"}, work.path(), {}, directory);
    EXPECT_EQ(piped.out, "-: dir20 (Vantel 2.0 dialing directory)\n");
}

// Every sample through every converter, then checked.
TEST(Companion, RoundTripThroughEveryConverter) {
    for (const ProgramUnderTest& p : programs_under_test) {
        SCOPED_TRACE(p.name);
        Workspace work;
        // Every converter is given the same letters in this loop, so each letter must be on all
        // their menus. A and Y are; K, for instance, is not offered by conv20b.
        work.convert_with(p, sample_name(p), "out", 'A');
        const ProcessResult same = companion({"check", sample_name(p), "out.fon", "out.pre"}, work.path());
        EXPECT_EQ(same.status, 0) << same.out << same.err;
        // check is given no --protocol here, so it has to find the letter from the book itself,
        // and it says that it inferred it.
        EXPECT_NE(same.out.find("default protocol A (inferred"), std::string::npos) << same.out;

        // One byte changed: in a text, in a letter, in a number field.
        const std::string book = read_file(work.path() / "out.fon");
        // The layouts differ in entry size: 23800 / 200 = 119 bytes for A and 23600 / 200 = 118
        // for B. The same fields stand at different offsets in them.
        const bool is_a = p.book_entry_size == 119;
        struct Change {
            std::size_t offset;  // in entry 2
            std::string field;
        };
        // Offset 3 falls inside the name text in both layouts, as the name comes first with its
        // length byte at offset 0. The other two fields need an offset for each layout. The
        // unsigned suffix avoids a narrowing conversion to size_t, which braces would reject.
        for (const Change& change :
             {Change{3, "name"}, Change{is_a ? 69u : 56u, "parity_letter"}, Change{is_a ? 91u : 79u, "carried_word"}}) {
            std::string changed = book;
            // A book has no header, so entry 2 starts at the entry size: in layout A the name byte
            // is 119 + 3 = 122. XOR with a nonzero value changes the byte whatever it was, so the
            // test does not depend on the sample's text.
            changed[p.book_entry_size + change.offset] ^= 0x02;
            write_file(work.path() / "changed.fon", changed);
            const ProcessResult r = companion({"check", sample_name(p), "changed.fon"}, work.path());
            // Status 1 means that the files were read and differ. Status 2 is kept for runs that
            // could not be done, so the two must not be mixed up.
            EXPECT_EQ(r.status, 1) << change.field;
            EXPECT_NE(r.out.find("entry 2:\n  " + change.field + ": expected "), std::string::npos) << r.out;
        }
        // Another letter at the menu: still exactly a conversion.
        work.convert_with(p, sample_name(p), "other", 'Y');
        const ProcessResult other = companion({"check", sample_name(p), "other.fon"}, work.path());
        EXPECT_EQ(other.status, 0);
        EXPECT_NE(other.out.find("default protocol Y (inferred"), std::string::npos);
        // The letter given replaces the inference, and the book was made with Y. The same file
        // that was just accepted must now count as different. The lower-case letter is accepted as
        // well.
        const ProcessResult given = companion({"check", "--protocol", "a", sample_name(p), "other.fon"}, work.path());
        EXPECT_EQ(given.status, 1);
    }
}

TEST(Companion, ConvertManyAsTheConvertersDo) {
    Workspace work;
    fs::create_directory(work.path() / "books");
    write_file(work.path() / "wrong.dir", std::string(100, '\0'));
    fs::copy_file(work.path() / "vantel.dir", work.path() / "again.dir");
    write_file(work.path() / "books" / "again.pre", "already here");
    const ProcessResult r = companion(
        {"convert", "--layout", "a", "--protocol", "z", "-o", "books", "vantel.dir", "vantel11.dir", "wrong.dir",
         "again.dir"},
        work.path(),
        {{"books/vantel.fon",
          file_entry(expected_phone_book(to_bytes(read_file(work.path() / "vantel.dir")), conv20a_variant, 'Z'))},
         {"books/vantel.pre", file_entry(expected_prefix_file(to_bytes(read_file(work.path() / "vantel.dir"))))},
         {"books/vantel11.fon",
          file_entry(expected_phone_book(to_bytes(read_file(work.path() / "vantel11.dir")), conv11a_variant, 'Z'))},
         {"books/vantel11.pre", file_entry(expected_prefix_file(to_bytes(read_file(work.path() / "vantel11.dir"))))}});
    EXPECT_EQ(r.status, 2);
    const char separator = windows_programs ? '\\' : '/';
    const std::string books = std::string("books") + separator;
    EXPECT_EQ(r.out, "vantel.dir: wrote " + books + "vantel.fon and " + books +
                         "vantel.pre (conv20a, default protocol Z)\n"
                         "vantel11.dir: wrote " +
                         books + "vantel11.fon and " + books +
                         "vantel11.pre (conv11a, default protocol Z)\n"
                         "2 converted, 2 not converted.\n");
    EXPECT_EQ(r.err,
              "vantel2lumaro: wrong.dir: not converted: 100 bytes is no dialing directory (23050 bytes for 2.0, 15050 "
              "for 1.1b)\n"
              "vantel2lumaro: again.dir: not converted: " +
                  books + "again.pre exists without its phone book " + books +
                  "again.fon: another run is writing them, or one stopped between the two; it is left as it "
                  "is\n");

    // The converters themselves give the same bytes.
    work.convert_with(programs_under_test[0], "vantel.dir", "direct", 'Z');
    EXPECT_TRUE(read_file(work.path() / "direct.fon") == read_file(work.path() / "books" / "vantel.fon"));
    EXPECT_TRUE(read_file(work.path() / "direct.pre") == read_file(work.path() / "books" / "vantel.pre"));

    // conv20b's menu has no K: the 2.0 directory is refused, the 1.1b one
    // (conv11b offers K) converted beside itself.
    const ProcessResult k = companion(
        {"convert", "--layout", "b", "--protocol", "K", "vantel.dir", "vantel11.dir"}, work.path(),
        {{"vantel11.fon",
          file_entry(expected_phone_book(to_bytes(read_file(work.path() / "vantel11.dir")), conv11b_variant, 'K'))},
         {"vantel11.pre", file_entry(expected_prefix_file(to_bytes(read_file(work.path() / "vantel11.dir"))))}});
    EXPECT_EQ(k.status, 2);
    EXPECT_NE(k.err.find("vantel.dir: not converted: conv20b offers no default protocol K (it offers AXCROYZ)\n"),
              std::string::npos)
        << k.err;
}

// An export imported again: a directory's gives what its converter writes,
// a phone book's its own bytes; an edit the layout cannot hold is told with
// its row and field and nothing is written; an existing output is never
// touched.
TEST(Companion, ImportGivesBackWhatExportTook) {
    Workspace work;
    RunOptions options;
    options.runner = program_runner;
    // These exports are preparation and their contents are not listed, so they go through
    // run_process and not companion(), whose snapshot check would object to every file they
    // create.
    const auto run = [&](const std::vector<std::string>& arguments) {
        const ProcessResult r = run_process(companion_path, arguments, work.path(), options);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    const ByteVector directory = to_bytes(read_file(work.path() / "vantel11.dir"));
    // K has to be a letter that conv11b offers. The imports below ask for it as "k" and must still
    // match this book, so the case of the letter makes no difference.
    const std::string book = to_string(expected_phone_book(directory, conv11b_variant, 'K'));
    const std::string prefix = to_string(expected_prefix_file(directory));
    // The two formats differ in one way that matters later: the JSON export carries the
    // directory's header strings and the CSV does not. v.json can therefore be imported alone,
    // while v.csv lacks what the prefix file is made from.
    run({"export", "--format", "json", "-o", "v.json", "vantel11.dir"});
    run({"export", "-o", "v.csv", "vantel11.dir"});
    write_file(work.path() / "ref.fon", book);
    write_file(work.path() / "ref.pre", prefix);
    // The import of book.csv has to repeat --spreadsheet and the semicolon, as it is told how the
    // file was written. --all exports the unused entries too, so that all 200 come back.
    run({"export", "--spreadsheet", "--delimiter", ";", "--all", "-o", "book.csv", "ref.fon"});

    const char separator = windows_programs ? '\\' : '/';
    fs::create_directory(work.path() / "out");
    // The path is built with the platform's separator because the same string is used as the
    // argument and within the expected message.
    const std::string out = std::string("out") + separator;
    const ProcessResult from_json =
        companion({"import", "--layout", "b", "--protocol", "k", "-o", out + "a", "v.json"}, work.path(),
                  {{"out/a.fon", file_entry(book)}, {"out/a.pre", file_entry(prefix)}});
    EXPECT_EQ(from_json.status, 0) << from_json.err;
    EXPECT_EQ(from_json.out,
              "wrote " + out + "a.fon and " + out + "a.pre: 12 entries from v.json (Vantel 1.1b dialing directory)\n");
    // A phone book holds no header strings, so the prefix file is handed in with --prefix and must
    // come out again byte for byte.
    const ProcessResult from_book =
        companion({"import", "--layout", "b", "--protocol", "k", "--spreadsheet", "--delimiter", ";", "--prefix",
                   "ref.pre", "-o", "b", "book.csv"},
                  work.path(), {{"b.fon", file_entry(book)}, {"b.pre", file_entry(prefix)}});
    EXPECT_EQ(from_book.status, 0) << from_book.err;

    // An output that exists: told, and nothing of it changed.
    const ProcessResult again =
        companion({"import", "--layout", "b", "--protocol", "k", "-o", "b", "v.json"}, work.path());
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err,
              "vantel2lumaro: b.fon and b.pre exist already\n"
              "vantel2lumaro: b.fon and b.pre are not written: 1 error\n");

    // An edit past the layout's room, and a CSV without header strings.
    std::string csv = read_file(work.path() / "v.csv");
    // The first CR LF ends the header row. Two characters lead past it and two more past "1,",
    // which gives the 4. In "h\r\n1,Bob" the CR is at 1, so the name is found at 5.
    const std::size_t name = csv.find("\r\n") + 4;  // entry 1's name, after "1,"
    // Thirty more characters make the name longer than its field can be, whatever the sample holds
    // there. The rest of the file stays valid, so this is the only wrong value in the table.
    csv.insert(name, std::string(30, 'n'));
    write_file(work.path() / "edited.csv", csv);
    const ProcessResult edited =
        companion({"import", "--layout", "a", "--protocol", "x", "-o", "c", "edited.csv"}, work.path());
    EXPECT_EQ(edited.status, 2);
    // The row number counts the header row, so entry 1 stands in row 2.
    EXPECT_NE(edited.err.find("vantel2lumaro: edited.csv: row 2: name: "), std::string::npos) << edited.err;
    EXPECT_NE(edited.err.find("vantel2lumaro: no input holds a directory's header strings"), std::string::npos);
    // Both problems are reported in one run, which shows that the import goes on collecting after
    // the first. It writes neither file, and the snapshot comparison confirms that.
    EXPECT_NE(edited.err.find("vantel2lumaro: c.fon and c.pre are not written: 2 errors\n"), std::string::npos);
}

// A workbook as the command line makes and reads it: export to -o NAME.xlsx
// and import back give the converter's bytes, -o's name chooses the format,
// --against lists an edit, a file that is no workbook is one error with
// nothing written; the Windows programs, which have no .xlsx, say so.
TEST(Companion, WorkbooksThroughTheCommandLine) {
    Workspace work;
    const ByteVector directory = to_bytes(read_file(work.path() / "vantel.dir"));
    const std::string book = to_string(expected_phone_book(directory, conv20a_variant, 'X'));
    const std::string prefix = to_string(expected_prefix_file(directory));
    RunOptions options;
    options.runner = program_runner;
    // A run that makes a file of its own, whose bytes the test reads after.
    const auto run = [&](const std::vector<std::string>& arguments) {
        return run_process(companion_path, arguments, work.path(), options);
    };
    if (windows_programs || !THIS_BUILD_HAS_XLSX) {
        const ProcessResult r = companion({"export", "-o", "v.xlsx", "vantel.dir"}, work.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "vantel2lumaro: this build of vantel2lumaro has no .xlsx support; export as CSV (--spreadsheet) "
                  "instead\n");
        write_file(work.path() / "given.xlsx", "PK");
        const ProcessResult in =
            companion({"import", "--layout", "a", "--protocol", "x", "-o", "new", "given.xlsx"}, work.path());
        EXPECT_EQ(in.status, 2);
        EXPECT_EQ(in.err,
                  "vantel2lumaro: given.xlsx: this build of vantel2lumaro has no .xlsx support; export as CSV "
                  "(--spreadsheet) instead\n");
        return;
    }
    const ProcessResult exported = run({"export", "-o", "v.xlsx", "vantel.dir"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(read_file(work.path() / "v.xlsx").substr(0, 2), "PK");
    const ProcessResult imported =
        companion({"import", "--layout", "a", "--protocol", "x", "-o", "new", "v.xlsx"}, work.path(),
                  {{"new.fon", file_entry(book)}, {"new.pre", file_entry(prefix)}});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "wrote new.fon and new.pre: 12 entries from v.xlsx (Vantel 2.0 dialing directory)\n");
    // The same workbook twice gives the same bytes.
    ASSERT_EQ(run({"export", "-o", "again.xlsx", "vantel.dir"}).status, 0);
    EXPECT_TRUE(read_file(work.path() / "again.xlsx") == read_file(work.path() / "v.xlsx"));
    // -o's name says the format where --format does not.
    ASSERT_EQ(run({"export", "-o", "v.json", "vantel.dir"}).status, 0);
    EXPECT_EQ(read_file(work.path() / "v.json").substr(0, 1), "{");

    // An edit, seen before it is written, and nothing else.
    std::string json = read_file(work.path() / "v.json");
    json.replace(json.find("Harbour Lights BBS"), 18, "Harbour Lights");
    write_file(work.path() / "edited.json", json);
    const ProcessResult seen = companion(
        {"import", "-n", "--against", "vantel.dir", "--layout", "a", "--protocol", "x", "-o", "e", "edited.json"},
        work.path());
    EXPECT_EQ(seen.status, 0) << seen.err;
    EXPECT_EQ(seen.out,
              "Changes against vantel.dir (its conversion expected, the new phone book found):\n"
              "entry 1:\n"
              "  name: expected \"Harbour Lights BBS\", found \"Harbour Lights\"\n"
              "1 difference.\n"
              "would write e.fon and e.pre: 12 entries from edited.json (Vantel 2.0 dialing directory); nothing was "
              "written\n");

    // A workbook's bytes never reach a terminal; a pipe takes them.
    const ProcessResult piped = run({"export", "--format", "xlsx", "vantel.dir"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out == read_file(work.path() / "v.xlsx"));
    if (!std::string(PYTHON3_PATH).empty()) {
        RunOptions python;
        const ProcessResult shown =
            run_process(PYTHON3_PATH, {ON_TERMINAL_SCRIPT, companion_path, "export", "--format", "xlsx", "vantel.dir"},
                        work.path(), python);
        EXPECT_EQ(shown.out,
                  "vantel2lumaro: an .xlsx workbook is not shown on a terminal; give -o NEWFILE.xlsx (see "
                  "vantel2lumaro export --help)\r\n");
    }

    write_file(work.path() / "given.xlsx", "PK, but no zip");
    const ProcessResult bad =
        companion({"import", "--layout", "a", "--protocol", "x", "-o", "bad", "given.xlsx"}, work.path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "vantel2lumaro: given.xlsx: is no .xlsx workbook (no zip archive)\n");
}

// import -o names its outputs as a converter names them for that phone-book
// name: each name of the table given to conv20a and to import, in two
// folders alike, leaves the same files; a name a converter cannot make
// (its book would be its own prefix file) leaves nothing from either.
TEST(Companion, ImportNamesItsOutputsAsAConverterDoes) {
    const std::vector<std::string> names = {
        "verylongname.fon", "x.txt", "plain", "dot.", "new.pre", "sub/abcdefghij.book", "éééééééééé.fon", "a.b.c",
    };
    Workspace work;
    RunOptions options;
    options.runner = program_runner;
    ASSERT_EQ(
        run_process(companion_path, {"export", "--format", "json", "-o", "v.json", "vantel.dir"}, work.path(), options)
            .status,
        0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TempDir by_converter;
        TempDir by_import;
        for (const TempDir* dir : {&by_converter, &by_import}) fs::create_directory(dir->path() / "sub");
        fs::copy_file(work.path() / "vantel.dir", by_converter.path() / "in.dir");
        fs::copy_file(work.path() / "v.json", by_import.path() / "v.json");
        std::string given = name;
        if (windows_programs) std::replace(given.begin(), given.end(), '/', '\\');
        RunOptions answered = options;
        answered.input = "x\n";
        const ProcessResult converted = run_process(conv20a_path, {"in.dir", given}, by_converter.path(), answered);
        fs::remove(by_converter.path() / "in.dir");
        const ProcessResult imported =
            run_process(companion_path, {"import", "--layout", "a", "--protocol", "x", "-o", given, "v.json"},
                        by_import.path(), options);
        fs::remove(by_import.path() / "v.json");
        const auto files_in = [](const fs::path& dir) {
            std::set<std::string> files;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                files.insert(fs::relative(entry.path(), dir).generic_string());
            }
            return files;
        };
        EXPECT_EQ(files_in(by_import.path()), files_in(by_converter.path()));
        EXPECT_EQ(imported.status == 0, converted.status == 0) << imported.err;
        if (converted.status != 0) {
            EXPECT_NE(imported.err.find("is the name its prefix file would have"), std::string::npos) << imported.err;
        }
    }
}

// An output folder that cannot be written: nothing is left behind.
TEST(Companion, ConvertIntoAFolderThatCannotBeWritten) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    Workspace work;
    // /proc refuses new files even to the superuser, with "No such file or directory". A folder
    // made read-only by its mode would not stop a test run as root. The message names the .pre
    // because that file is created first.
    const ProcessResult r =
        companion({"convert", "--layout", "a", "--protocol", "x", "-o", "/proc", "vantel.dir"}, work.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "0 converted, 1 not converted.\n");
    EXPECT_EQ(r.err,
              "vantel2lumaro: vantel.dir: not converted: /proc/vantel.pre: cannot be created: No such file or "
              "directory; neither /proc/vantel.fon nor /proc/vantel.pre is left\n");
}

// Texts with commas, quotes, line breaks and letters of the code page, read
// back by Python's csv module.
TEST(Companion, CsvReadBackByAnIndependentReader) {
    // The path is empty when the build found no Python. It is a plain literal, so it is put into a
    // std::string to be asked.
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "python3 is not installed (Debian: python3)";
    TempDir dir;
    // One entry follows the 250-byte header, and 23050 - 250 - 114 = 22686 zero bytes fill the
    // file to the size by which a 2.0 directory is known. The high bytes are code page 437: 82 is
    // an e with acute accent, C9 CD BB are box-drawing characters.
    write_file(dir.path() / "in.dir",
               to_string(make_directory(make_header({}),
                                        {make_entry(EntryVersion::v2_0, {.name = "Comma, \"Quote\" Inc.",
                                                                         .number = "555\r\n0100",
                                                                         .short_text_1 = "Caf\x82",
                                                                         .long_text = "\x1b[31m\xC9\xCD\xBB"})})) +
                   std::string(23050 - 250 - 114, '\0'));
    RunOptions export_options;
    export_options.runner = program_runner;
    // The CSV must hold the escape character and the CR LF themselves, as it is compared with the
    // stored text. The run of show at the end of this test covers the escaped form.
    const ProcessResult exported =
        run_process(companion_path, {"export", "--raw", "-o", "in.csv", "in.dir"}, dir.path(), export_options);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "");
    // newline='' keeps Python from turning the CR LF inside the quoted field into a single LF,
    // which would hide a fault in the export. json.dumps writes non-ASCII characters as escapes,
    // so the expected output does not depend on the locale.
    const std::string script =
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.DictReader(f))\n"
        "print(json.dumps([rows[0][k] for k in ('name', 'number', 'short_text_1', 'long_text')]))\n";
    write_file(dir.path() / "read.py", script);
    // Python runs with default options. The program runner is for the programs under test, and
    // putting it before the interpreter would be wrong.
    RunOptions options;
    const ProcessResult r = run_process(PYTHON3_PATH, {"read.py", "in.csv"}, dir.path(), options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\"Comma, \\\"Quote\\\" Inc.\", \"555\\r\\n0100\", \"Caf\\u00e9\", "
              "\"\\u001b[31m\\u2554\\u2550\\u2557\"]\n");

    // On the terminal the same texts come escaped: no control character
    // reaches it.
    ProcessResult shown = run_process(companion_path, {"show", "in.dir"}, dir.path(), export_options);
    // This has to come before the search for CR below: on Windows the line ends themselves contain
    // one, and a correct output would fail.
    shown.out = as_posix_text(shown.out);
    EXPECT_NE(shown.out.find("\\x1b[31m\u2554\u2550\u2557"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("555\\x0d\\x0a0100"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.out.find('\r'), std::string::npos);
}

// Every export of every kind has the shape its published schema gives
// (docs/schema/, JSON Schema draft 2020-12, checked by Python's jsonschema),
// and the CSV with each delimiter, read back by Python's csv, holds exactly
// the JSON export's values, field by field.
TEST(Companion, ExportsHaveTheirPublishedShape) {
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "python3 is not installed (Debian: python3)";
    if (!PYTHON3_HAS_JSONSCHEMA) GTEST_SKIP() << "Python's jsonschema is not installed (Debian: python3-jsonschema)";
    Workspace work;
    work.convert_with(programs_under_test[0], "vantel.dir", "book-a", 'Z');
    work.convert_with(programs_under_test[3], "vantel11.dir", "book-b", 'C');
    // The arguments are the schema, the JSON, the JSON lines, then the CSV files in the order
    // comma, semicolon, tab. part() makes a schema for one record out of the file's $defs. zip
    // stops at the shorter list, so the row count is asserted separately. The C++ raw string ends
    // at the first closing parenthesis followed by a double quote, so neither script text nor
    // edits may contain that pair.
    const std::string script = R"(import csv, json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding='utf-8'))
document = json.load(open(sys.argv[2], encoding='utf-8'))
jsonschema.Draft202012Validator.check_schema(schema)
jsonschema.Draft202012Validator(schema).validate(document)
def part(name):
    return {'$schema': schema['$schema'], '$defs': schema['$defs'], '$ref': '#/$defs/' + name}
lines = [json.loads(line) for line in open(sys.argv[3], encoding='utf-8')]
if 'header' in document:
    jsonschema.Draft202012Validator(part('header_record')).validate(lines[0])
    assert lines[0]['header'] == document['header']
    lines = lines[1:]
records = document['entries' if 'entries' in document else 'lines']
item = 'entry' if 'entries' in document else 'line'
for line in lines:
    jsonschema.Draft202012Validator(part(item)).validate(line)
assert lines == records, 'the JSON lines are not the JSON entries'
def cell(value):
    return '' if value is None else str(value)
for path, delimiter in zip(sys.argv[4:], [',', ';', '	']):
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.DictReader(f, delimiter=delimiter))
    assert [list(r.keys()) for r in rows[:1]] == [list(records[0].keys())], path
    for row, record in zip(rows, records):
        assert row == {k: cell(v) for k, v in record.items()}, (path, row, record)
    assert len(rows) == len(records), path
print(len(records))
)";
    write_file(work.path() / "shape.py", script);
    // The second member is both the kind and the stem of the schema's file name, as in
    // dir20.schema.json.
    const std::vector<std::pair<std::string, std::string>> files = {{"vantel.dir", "dir20"},
                                                                    {"vantel11.dir", "dir11"},
                                                                    {"book-a.fon", "book-a"},
                                                                    {"book-b.fon", "book-b"},
                                                                    {"book-a.pre", "prefix"}};
    for (const auto& [file, kind] : files) {
        SCOPED_TRACE(file);
        const std::vector<std::vector<std::string>> exports = {{"--format", "json", "-o", "out.json"},
                                                               {"--format", "jsonl", "-o", "out.jsonl"},
                                                               {"-o", "comma.csv"},
                                                               {"--delimiter", ";", "-o", "semicolon.csv"},
                                                               {"--delimiter", "tab", "-o", "tab.csv"}};
        // The loop takes each list by value because it adds to it. The first one becomes: export
        // --all --format json -o out.json vantel.dir.
        for (std::vector<std::string> arguments : exports) {
            arguments.insert(arguments.begin(), {"export", "--all"});
            arguments.push_back(file);
            RunOptions options = runner_options();
            ASSERT_EQ(run_process(companion_path, arguments, work.path(), options).status, 0);
        }
        RunOptions python;
        const ProcessResult r = run_process(PYTHON3_PATH,
                                            {"shape.py", std::string(DOCS_DIR) + "/schema/" + kind + ".schema.json",
                                             "out.json", "out.jsonl", "comma.csv", "semicolon.csv", "tab.csv"},
                                            work.path(), python);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The script prints the number of records. With --all a directory or a phone book always
        // has its 200 entries, used or not, and a prefix file has 10 lines.
        EXPECT_EQ(r.out, kind == "prefix" ? "10\n" : "200\n");
        // The next kind exports to the same five names, and export refuses an output that exists.
        for (const std::string name : {"out.json", "out.jsonl", "comma.csv", "semicolon.csv", "tab.csv"}) {
            fs::remove(work.path() / name);
        }
    }
}

// Every file that `what` takes for a kind, and any file read as one with
// --as, exports JSON and JSON lines that its kind's schema accepts: random
// bytes of each kind's size, a file cut short, and one of no kind's size.
TEST(Companion, ExportsOfAnyBytesHaveTheirPublishedShape) {
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "python3 is not installed (Debian: python3)";
    if (!PYTHON3_HAS_JSONSCHEMA) GTEST_SKIP() << "Python's jsonschema is not installed (Debian: python3-jsonschema)";
    TempDir dir;
    // The files arrive in pairs, so the slices with step 2 take the JSON documents from index 2
    // and the JSON lines from index 3. Whether a record is a line or an entry is read from the
    // kind constant in the schema. The test for empty rows comes first because rows[0] would fail
    // on an export without records.
    const std::string script = R"(import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding='utf-8'))
jsonschema.Draft202012Validator.check_schema(schema)
def part(name):
    return {'$schema': schema['$schema'], '$defs': schema['$defs'], '$ref': '#/$defs/' + name}
for document, lines in zip(sys.argv[2::2], sys.argv[3::2]):
    jsonschema.Draft202012Validator(schema).validate(json.load(open(document, encoding='utf-8')))
    rows = [json.loads(line) for line in open(lines, encoding='utf-8')]
    if rows and 'header' in rows[0]:
        jsonschema.Draft202012Validator(part('header_record')).validate(rows[0])
        rows = rows[1:]
    item = part('line' if schema['properties']['kind']['const'] == 'prefix' else 'entry')
    for row in rows:
        jsonschema.Draft202012Validator(item).validate(row)
print('ok')
)";
    write_file(dir.path() / "shape.py", script);
    // The seed is fixed, so a failure comes back on the next run. One generator serves all the
    // kinds, which means that reordering them changes the bytes each one gets.
    std::mt19937 random(27);
    const std::vector<std::pair<std::string, std::size_t>> kinds = {
        {"dir20", 23050}, {"dir11", 15050}, {"book-a", 23800}, {"book-b", 23600}, {"prefix", 270}};
    for (const auto& [kind, size] : kinds) {
        SCOPED_TRACE(kind);
        std::vector<std::string> arguments = {"shape.py", std::string(DOCS_DIR) + "/schema/" + kind + ".schema.json"};
        // The full size appears twice to give two different random contents. size / 3 is a file
        // cut short, 7683 bytes for dir20, and size + 7 has bytes left over. Neither would be
        // recognised by size, hence --as in the command below.
        for (const std::size_t length : {size, size, size / 3, size + 7}) {
            // arguments starts with two elements and gains two in each pass, so the names run
            // dir20-2, dir20-4, dir20-6, dir20-8. They must differ, since an export does not
            // overwrite.
            const std::string name = kind + "-" + std::to_string(arguments.size());
            write_file(dir.path() / name, to_string(random_bytes(random, length)));
            // json has to come before jsonl, as the script takes the files it is given alternately
            // as document and lines.
            for (const std::string format : {"json", "jsonl"}) {
                RunOptions options = runner_options();
                const ProcessResult r =
                    run_process(companion_path,
                                {"export", "--all", "--as", kind, "--format", format, "-o", name + "." + format, name},
                                dir.path(), options);
                ASSERT_EQ(r.status, 0) << r.err;
                arguments.push_back(name + "." + format);
            }
        }
        RunOptions python;
        // One Python run checks all eight exports of a kind; the first that breaks the schema ends
        // the script with an error, whose text names the cause.
        const ProcessResult r = run_process(PYTHON3_PATH, arguments, dir.path(), python);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}

// check --json has the shape docs/schema/check.schema.json gives, for the
// conversion itself and for every kind of difference, its values typed.
TEST(Companion, CheckJsonHasItsPublishedShape) {
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "python3 is not installed (Debian: python3)";
    Workspace work;
    work.convert_with(programs_under_test[0], "vantel.dir", "book", 'Z');
    const std::string book = read_file(work.path() / "book.fon");
    const std::string prefix = read_file(work.path() / "book.pre");
    // The bytes are taken by value, so each call alters its own copy and the variants below do not
    // add up.
    const auto changed = [&](std::string bytes, std::size_t at, char to) {
        bytes[at] = to;
        return bytes;
    };
    // Entry 2 starts at 119 in layout A. Offset 0 is the name's length byte, set to 200 and thus
    // beyond the field; 3 lies in its text, 26 past the text, 94 in no named field. 5000 = 42 *
    // 119 + 2 cuts the book inside entry 43, and three extra bytes make it too long.
    const std::vector<std::pair<std::string, std::string>> books = {
        {"same.fon", book},
        {"field.fon", changed(book, 119 + 3, 'q')},
        {"length.fon", changed(book, 119, static_cast<char>(200))},
        {"past.fon", changed(book, 119 + 26, 'q')},
        {"unnamed.fon", changed(book, 119 + 94, 'q')},
        {"cut.fon", book.substr(0, 5000)},
        {"long.fon", book + "xyz"},
    };
    std::vector<std::string> documents;
    for (const auto& [name, bytes] : books) {
        write_file(work.path() / name, bytes);
        // The prefix file is one byte short in every pass. That is why even same.fon, an exact
        // conversion, ends with status 1, and it brings in the kind of difference that concerns
        // prefix lines.
        write_file(work.path() / "damaged.pre", prefix.substr(0, prefix.size() - 1));
        RunOptions options = runner_options();
        // The layout is given because cut.fon and long.fon have the size of neither layout, so it
        // could not be told from them.
        const ProcessResult r =
            run_process(companion_path, {"check", "--json", "--layout", "a", "vantel.dir", name, "damaged.pre"},
                        work.path(), options);
        ASSERT_EQ(r.status, 1) << name << r.err;
        write_file(work.path() / (name + ".json"), r.out);
        documents.push_back(name + ".json");
    }
    // The script gathers the kinds over all documents and prints them sorted, so the order in
    // which the books are checked does not matter. It also asserts types: a name is text that
    // differs from what was found, a size is a number.
    write_file(work.path() / "shape.py", R"(import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding='utf-8'))
jsonschema.Draft202012Validator.check_schema(schema)
kinds = set()
for name in sys.argv[2:]:
    document = json.load(open(name, encoding='utf-8'))
    jsonschema.Draft202012Validator(schema).validate(document)
    assert document['difference_count'] == len(document['differences']), name
    for d in document['differences']:
        kinds.add(d['kind'])
        if d['kind'] == 'field' and d['field'] == 'name':
            assert isinstance(d['expected'], str) and d['expected'] != d['found'], d
        if d['kind'] == 'size':
            assert isinstance(d['expected'], int), d
print(' '.join(sorted(kinds)))
)");
    std::vector<std::string> arguments = {"shape.py", std::string(DOCS_DIR) + "/schema/check.schema.json"};
    arguments.insert(arguments.end(), documents.begin(), documents.end());
    RunOptions python;
    const ProcessResult r = run_process(PYTHON3_PATH, arguments, work.path(), python);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // All six kinds must turn up. A variant above that no longer causes its kind of difference
    // fails here, even if every document still fits the schema.
    EXPECT_EQ(r.out, "field length_byte past_text prefix_line size unnamed\n");
}

// On a real terminal (a pseudo-terminal that Python's pty module opens),
// nothing that stands in a file or a name reaches it raw, in any command's
// output or errors: no C0 or C1 control, no bidirectional control, no byte
// that is no UTF-8.
TEST(Companion, NothingRawOnAPseudoTerminal) {
    SKIP_UNLESS_POSIX_PROGRAMS();
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "python3 is not installed (Debian: python3)";
    TempDir dir;
    std::string crafted(23050, '\0');
    const std::string name =
        "\x1b]0;pwn\x07\x1b[2J\xc2\x9b"
        "31mRED\xe2\x80\xae";
    crafted.replace(250, name.size(), name);
    const std::string file = "x\x1b[31m\xc2\x9b\xe2\x80\xae\xff.dir";
    write_file(dir.path() / file, crafted);
    for (const std::vector<std::string>& command : commands_showing(file)) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> arguments = {ON_TERMINAL_SCRIPT, "--env", "COLUMNS=80"};
        if (!program_runner.empty()) arguments.push_back(program_runner);
        arguments.push_back(companion_path);
        arguments.insert(arguments.end(), command.begin(), command.end());
        RunOptions options;
        const ProcessResult r = run_process(PYTHON3_PATH, arguments, dir.path(), options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(raw_for_a_terminal(r.out), "");
        EXPECT_FALSE(r.out.empty());
    }
}

// What the parser knows, as its help says it: every command, and each
// command's options, each as its names ("-o", "--output").
std::map<std::string, std::vector<std::vector<std::string>>> commands_and_option_names(const fs::path& dir) {
    std::map<std::string, std::vector<std::vector<std::string>>> known;
    const ProcessResult top = companion({"--help"}, dir);
    std::istringstream lines(top.out);  // companion() has made its lines LF
    bool in_commands = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Commands:") {
            in_commands = true;
        } else if (in_commands && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            known[line.substr(2, line.find(' ', 2) - 2)];
        } else if (line.empty()) {
            in_commands = false;
        }
    }
    for (auto& [command, options] : known) {
        std::istringstream help(companion({command, "--help"}, dir).out);
        for (std::string line; std::getline(help, line);) {
            if (line.rfind("  -", 0) != 0) continue;
            const std::string names = line.substr(2, line.find(' ', 2) - 2);
            std::vector<std::string>& option = options.emplace_back();
            for (std::size_t start = 0; start < names.size();) {
                const std::size_t comma = std::min(names.find(',', start), names.size());
                option.push_back(names.substr(start, comma - start));
                start = comma + 1;
            }
        }
    }
    return known;
}

// Every command and every name of each command's options.
std::map<std::string, std::vector<std::string>> commands_and_options(const fs::path& dir) {
    std::map<std::string, std::vector<std::string>> known;
    for (const auto& [command, options] : commands_and_option_names(dir)) {
        std::vector<std::string>& names = known[command];
        for (const std::vector<std::string>& option : options) names.insert(names.end(), option.begin(), option.end());
    }
    return known;
}

// The manual page's SYNOPSIS gives each command of the parser's table (as
// --help lists them) with exactly the options the parser takes, and its
// DESCRIPTION names every option too.
TEST(Companion, ManualPageSynopsisIsTheParsers) {
    const std::string page = read_file(COMPANION_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    std::string plain;  // roff's escaped minus as a plain one
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page.compare(i, 2, "\\-") == 0) {
            plain += '-';
            ++i;
        } else {
            plain += page[i];
        }
    }
    const std::size_t synopsis_start = plain.find(".SH SYNOPSIS\n");
    const std::size_t synopsis_end = plain.find(".SH DESCRIPTION\n");
    ASSERT_NE(synopsis_start, std::string::npos);
    ASSERT_NE(synopsis_end, std::string::npos);
    // Each command's lines, from ".B vantel2lumaro COMMAND" to its ".br".
    std::map<std::string, std::set<std::string>> synopsis;
    {
        std::istringstream lines(plain.substr(synopsis_start, synopsis_end - synopsis_start));
        std::set<std::string>* options = nullptr;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(".B vantel2lumaro ", 0) == 0) {
                options = &synopsis[line.substr(17, line.find(' ', 17) - 17)];
            } else if (line == ".br") {
                options = nullptr;
            } else if (options != nullptr) {
                std::istringstream words(line);
                for (std::string word; words >> word;) {
                    if (word.size() > 1 && word[0] == '-') options->insert(word);
                }
            }
        }
    }
    TempDir dir;
    const std::map<std::string, std::vector<std::vector<std::string>>> known = commands_and_option_names(dir.path());
    ASSERT_GE(known.size(), 9u);
    for (const auto& [command, options] : known) {
        SCOPED_TRACE(command);
        EXPECT_NE(plain.find(".B " + command + "\n"), std::string::npos) << "no section for " << command;
        ASSERT_EQ(synopsis.count(command), 1u) << "the SYNOPSIS has no " << command;
        std::set<std::string> unmatched = synopsis.at(command);
        for (const std::vector<std::string>& names : options) {
            if (names.front() == "-h") continue;  // --help, given once for all
            bool given = false;
            for (const std::string& name : names) {
                given = unmatched.erase(name) > 0 || given;
                EXPECT_NE(plain.find(name), std::string::npos) << "the page lacks " << name;
            }
            EXPECT_TRUE(given) << "the SYNOPSIS of " << command << " lacks " << names.back();
        }
        for (const std::string& stray : unmatched) {
            ADD_FAILURE() << "the SYNOPSIS of " << command << " gives " << stray << ", which the parser lacks";
        }
    }
}

// Each completion script, run by its own shell, offers every command and
// every option the parser knows.
struct ShellCase {
    std::string shell;
    // Empty when the build did not find the shell; the test then skips itself.
    std::string path;
    std::string script;  // in completions/
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShellCase. Failures then name the shell.
void PrintTo(const ShellCase& c, std::ostream* out) {
    *out << c.shell;
}

class CompletionsInTheirShells : public testing::TestWithParam<ShellCase> {};

TEST_P(CompletionsInTheirShells, OfferEveryCommandAndOption) {
    const ShellCase& c = GetParam();
    if (c.path.empty()) GTEST_SKIP() << c.shell << " is not installed (Debian: " << c.shell << ")";
    TempDir dir;
    const std::map<std::string, std::vector<std::string>> known = commands_and_options(dir.path());
    // If the help changed its form and nothing were parsed from it, there would be no questions
    // about commands and the test would pass without testing. This bound prevents that.
    ASSERT_GE(known.size(), 8u);
    const std::string script = std::string(COMPLETIONS_DIR) + "/" + c.script;
    // What the shell offers for the words typed, the last of them the one
    // being completed, and what the answer must hold.
    struct Question {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    };
    std::vector<Question> questions;
    std::vector<std::string> commands;
    for (const auto& [command, options] : known) commands.push_back(command);
    // An empty last word asks for everything possible at that place, here the commands; a lone
    // minus asks for the options of a command. The answer may hold more than is listed, since only
    // missing words count as failures.
    questions.push_back({{""}, commands});
    for (const auto& [command, options] : known) questions.push_back({{command, "-"}, options});
    questions.push_back({{"show", "--view", ""}, {"table", "records"}});
    questions.push_back({{"convert", "--protocol", ""}, {"a", "x", "z"}});
    questions.push_back({{"completion", ""}, {"bash", "zsh", "fish"}});
    std::string program;
    // bash and fish load the script once and are then asked repeatedly. zsh loads it anew for
    // every question, because there the script's body is itself the completion function.
    if (c.shell == "bash") program = "source " + script + "\n";
    if (c.shell == "fish") program = "source " + script + "\n";
    if (c.shell == "zsh") {
        // The completion system's functions are played by ones that print
        // what they are given: the commands, and each option's whole _arguments word.
        program =
            "_describe() { local e; for e in \"${(@P)${@[-1]}}\"; do print -rn -- \" ${e%%:*} \"; done; }\n"
            "_arguments() { local word; for word in \"$@\"; do print -rn -- \" ${word} \"; done; }\n"
            "_files() { :; }\n";
    }
    for (const Question& question : questions) {
        std::string quoted;
        for (const std::string& word : question.words) quoted += " '" + word + "'";
        if (c.shell == "bash") {
            // The array starts with the program's name at index 0, so the index of the last word
            // equals the number of words: for show, --view and an empty word it is 3. COMPREPLY is
            // cleared so that no answer carries over. The spaces around the echoed list let each
            // word be found as " word ".
            program += "COMP_WORDS=(vantel2lumaro" + quoted + "); COMP_CWORD=" + std::to_string(question.words.size()) +
                       "; COMPREPLY=(); _vantel2lumaro; echo \" ${COMPREPLY[*]} \"\n";
        } else if (c.shell == "fish") {
            // An empty last word leaves a trailing space, which tells fish that a new word begins.
            // Each candidate comes on its own line with a description after a tab; the description
            // is cut off, and the quoted spaces around the substitution are added to every
            // candidate before echo joins them.
            std::string typed;
            for (const std::string& word : question.words) typed += " " + word;
            program += "echo ' '(complete -C 'vantel2lumaro" + typed + "' | string replace -r '\\t.*' '')' '\n";
        } else {
            // zsh arrays count from 1, so CURRENT is one more than in bash: 4 for show, --view and
            // an empty word. The command substitution runs the script in a subshell, so what it
            // sets does not reach the next question, and echo ends the answer with its line feed.
            program += "words=(vantel2lumaro" + quoted + "); CURRENT=" + std::to_string(question.words.size() + 1) +
                       "; echo \"$(source " + script + ")\"\n";
        }
    }
    write_file(dir.path() / "ask.sh", program);
    const ProcessResult r = run_process(c.path, {(dir.path() / "ask.sh").string()}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream answers(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(answers, line);) lines.push_back(line);
    // Answers are matched to questions by position. One line too many or too few would shift all
    // that follow, so the test stops here and shows the whole output.
    ASSERT_EQ(lines.size(), questions.size()) << r.out;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        // The spaces around a name keep "--all" from being found inside a longer word. For zsh
        // more forms count: "--all[" before a description, "--output}[" at the end of a brace
        // list, and either place in an exclusion list such as "(-o --output)".
        for (const std::string& offered : questions[i].offered) {
            // zsh shows an option as its _arguments word: "--all[All 200 entries ...]".
            const bool found = lines[i].find(" " + offered + " ") != std::string::npos ||
                               (c.shell == "zsh" && (lines[i].find(offered + "[") != std::string::npos ||
                                                     lines[i].find(offered + "}[") != std::string::npos ||
                                                     lines[i].find(" " + offered + ")") != std::string::npos ||
                                                     lines[i].find("(" + offered + " ") != std::string::npos));
            EXPECT_TRUE(found) << "after vantel2lumaro " << testing::PrintToString(questions[i].words) << ": "
                               << offered << " is not offered: " << lines[i];
        }
    }
}

// The last argument makes the shell's name the end of the test's name, so one shell can be chosen
// with a filter. GoogleTest allows only letters, digits and underscores there, and each name must
// be unique.
INSTANTIATE_TEST_SUITE_P(Companion, CompletionsInTheirShells,
                         testing::Values(ShellCase{"bash", BASH_PATH, "vantel2lumaro.bash"},
                                         ShellCase{"zsh", ZSH_PATH, "_vantel2lumaro"},
                                         ShellCase{"fish", FISH_PATH, "vantel2lumaro.fish"}),
                         [](const testing::TestParamInfo<ShellCase>& shell) { return shell.param.shell; });

}  // namespace
}  // namespace vantel2lumaro::test
