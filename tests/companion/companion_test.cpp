// The companion's entry driven through FakePlatform: every command's main
// path and its errors, with the exact output, status and files; then every
// platform call of each successful run made to fail in turn, which must
// leave no file but complete ones of the run and never report success for
// output that did not all arrive.
#include "companion/companion.hpp"
#include "examine/batch_plan.hpp"
#include "examine/output_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "companion/sink.hpp"
#include "run/directory_conversion.hpp"
#include "support/command_line.hpp"
#include "support/directory_builder.hpp"
#include "support/fake_platform.hpp"
#include "support/terminal_safety.hpp"
#include "version.hpp"

namespace vantel2lumaro::companion {
namespace {

using test::ByteVector;
using test::CallKind;
using test::FakePlatform;

// The order of these three constants matters: variables at namespace scope in one file are
// initialised from top to bottom, and converted_20a reads directory_20 while it is being built.
// Placed above it, the conversion would read a vector that is not constructed yet.
const ByteVector directory_20 = test::varied_directory(EntryVersion::v2_0, 3);
const ByteVector directory_11 = test::varied_directory(EntryVersion::v1_1b, 4);
// The letter Z links several cases. "convert" passes --protocol z and expects exactly these bytes,
// and "check of the conversion" expects the default protocol Z to be inferred from book.fon.
// Another letter here means changing those expected texts too.
const ConvertedDirectory converted_20a = convert_directory(directory_20, conv20a_variant, 'Z');

// Copies byte by byte through iterators, so the result of a conversion and the container that
// FakePlatform stores need not be the same type.
ByteVector bytes_of(const std::vector<Byte>& bytes) {
    return ByteVector(bytes.begin(), bytes.end());
}

// The files every case starts with.
FakePlatform workspace() {
    // A new platform is built on each call, so no test sees what another wrote. The names are
    // chosen with care: the wildcard test lists what *.dir matches and needs i*.dir, b*.pre and
    // book.f?n to match one file each. A new .dir file here therefore changes the expected output
    // there.
    FakePlatform platform;
    platform.add_file("in.dir", directory_20);
    platform.add_file("old.dir", directory_11);
    platform.add_file("odd.bin", ByteVector(1234, 'x'));
    // The first 612 bytes of a directory of 23050. The size fits no known kind, so commands refuse
    // the file unless --as dir20 tells them how to read it; read so, show counts 4 of 200 entries
    // as used.
    platform.add_file("cut.dir", ByteVector(directory_20.begin(), directory_20.begin() + 612));
    platform.add_file("book.fon", bytes_of(converted_20a.phone_book));
    platform.add_file("book.pre", bytes_of(converted_20a.prefix_file));
    ByteVector changed = bytes_of(converted_20a.phone_book);
    // A layout A book has 23800 bytes for 200 entries, which is 119 each, so entry 2 starts at
    // offset 119 and this is its fourth byte. Flipping one bit keeps the size at 23800: check
    // still recognises the book without a note and has to find the difference in the content.
    changed[119 + 3] ^= 0x02;  // a letter of entry 2's name
    platform.add_file("changed.fon", changed);
    // 23700 lies 100 bytes from both book sizes, 23600 and 23800. The case that checks this file
    // pins how the tie is settled: it is read as layout A, with a note that names --layout b as
    // the other choice.
    platform.add_file("cut.fon",
                      ByteVector(converted_20a.phone_book.begin(), converted_20a.phone_book.begin() + 23700));
    // Two kinds of damage in one file: the first byte has a bit flipped, and the last two bytes,
    // the CR LF that ends the tenth line, are gone. The file no longer has the form of a prefix
    // file, yet check has to take it as one and report a difference, not an error.
    ByteVector damaged_prefix = bytes_of(converted_20a.prefix_file);
    damaged_prefix[0] ^= 0x01;
    damaged_prefix.resize(damaged_prefix.size() - 2);
    platform.add_file("damaged.pre", damaged_prefix);
    ByteVector too_long = bytes_of(converted_20a.phone_book);
    // resize fills the ten new bytes with zeros, which makes 23810 bytes. That is 10 from layout A
    // and 210 from layout B, so the note has to name A.
    too_long.resize(too_long.size() + 10);
    platform.add_file("long.fon", too_long);
    // 23610 bytes is 10 from layout B and 190 from layout A, so this start of a layout A book is
    // read as layout B, and check compares it with conv20b's conversion. It is the counterpart of
    // long.fon.
    platform.add_file("between.fon",
                      ByteVector(converted_20a.phone_book.begin(), converted_20a.phone_book.begin() + 23610));
    // Output names keep eight characters of the input's base name, so customer_001 and
    // customer_002 both become customer.fon and customer.pre. The clash test needs names that
    // differ only after the eighth character.
    platform.add_file("customer_001.dir", directory_20);
    platform.add_file("customer_002.dir", directory_11);
    // A dialing directory under a phone book's extension. Converted without -o, its book would get
    // the name dir.fon, which is the input itself, and the run must refuse it.
    platform.add_file("dir.fon", directory_20);
    // This file serves two purposes: it is an output name already in use, and an import input that
    // is no JSON. The parser's message quotes the first letter, 'm', so the text cannot change
    // without changing the expected errors of the import cases.
    platform.add_file("taken.csv", test::to_bytes("mine"));
    platform.add_directory("books");
    platform.add_directory("folder");
    return platform;
}

// What a run leaves behind. The platform holds the files, both output texts and the list of calls
// made, so a test reads its results from here and not from the platform it passed in.
struct Result {
    int status;
    FakePlatform platform;
};

// Takes the platform by value, so the caller's object stays as it was and can start many runs, as
// the loops over failing calls do. The default argument is evaluated at each call and gives a new
// workspace. fail_at is the index, from 0, of the platform call that is to fail; without it none
// is made to fail.
Result run(const std::vector<std::string>& arguments, FakePlatform platform = workspace(),
           std::optional<std::size_t> fail_at = std::nullopt) {
    // The views borrow the characters of the strings in arguments, which outlive the call below.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    // Overwrites whatever the given platform had in fail_at, so a failing call has to be asked for
    // through the parameter. kill_at and act_at are left as they are, and tests set those on the
    // platform itself.
    platform.fail_at = fail_at;
    // The command line is a temporary of this expression, so it lives until companion_main has
    // returned.
    const int status = companion_main(test::OwnedCommandLine("vantel2lumaro", views), platform);
    return {status, std::move(platform)};
}

std::string text_of(const ByteVector& bytes) {
    return test::to_string(bytes);
}

// One row of the table in cases(). The rows are filled by position, so a new field belongs at the
// end, with a default value; anywhere else it would shift the values of the existing rows. The
// trailing fields have defaults so that plain rows can leave them out.
struct Case {
    std::string title;
    std::vector<std::string> arguments;
    int status;
    // Compared as a beginning because listings such as show or export are long. An empty string is
    // stricter than it looks: it demands that nothing at all was printed, not that anything is
    // accepted.
    std::string out;  // the start of standard output, or "" for none at all
    std::string err;  // standard error, whole
    // Files the run adds, with their bytes.
    std::map<std::string, ByteVector> new_files = {};
    // What the run finds on standard input, used by the row that reads "-".
    std::string input = "";
    // Whether each of the run's calls is made to fail in turn: not for the
    // command-line parser's own texts (--version, --help).
    bool fail_each_call = true;
    // How standard output answers writes during the run. Rows with another state than written are
    // kept out of the test that makes calls fail in turn, because their dry run would already
    // contain a failing write.
    StreamWrite standard_output = StreamWrite::written;
};

// Part of several refusals. Kept in one place so that the sizes in the expected messages change
// together.
const std::string sizes = "23050 bytes for 2.0, 15050 for 1.1b";

std::vector<Case> cases() {
    return {
        {"what",
         {"what", "in.dir", "old.dir", "book.fon", "book.pre"},
         exit_success,
         "in.dir: dir20 (Vantel 2.0 dialing directory)\nold.dir: dir11 (Vantel 1.1b dialing directory)\n"
         "book.fon: book-a (Lumaro phone book, layout A)\nbook.pre: prefix (prefix file)\n",
         ""},
        {"what of standard input",
         {"what", "-"},
         exit_success,
         "-: dir11 (Vantel 1.1b dialing directory)\n",
         "",
         {},
         text_of(directory_11)},
        {"what of an unknown size",
         {"what", "odd.bin"},
         exit_failure,
         "",
         "vantel2lumaro: odd.bin: 1234 bytes is no file of a known kind (a dialing directory has 23050 or 15050 bytes, "
         "a phone book 23800 or 23600, a prefix file ten lines of header strings, each ended by CR LF); show and "
         "export read it as one with --as "
         "dir20|dir11|book-a|book-b|prefix\n"},
        {"what of a missing file and a folder",
         {"what", "missing.dir", "folder", "in.dir"},
         exit_failure,
         "in.dir: dir20",
         "vantel2lumaro: missing.dir: cannot be read: No such file or directory\nvantel2lumaro: folder: cannot be "
         "read: "
         "Is a directory\n"},
        {"show", {"show", "in.dir", "book.pre"}, exit_success, "in.dir: Vantel 2.0 dialing directory, ", ""},
        {"show of a short file with --as",
         {"show", "--as", "dir20", "cut.dir"},
         exit_success,
         "cut.dir: Vantel 2.0 dialing directory, 4 of 200 entries used\n"
         "cut.dir ends after 612 of 23050 bytes; the missing part is shown as empty.\n",
         ""},
        {"show of a short file without --as",
         {"show", "cut.dir"},
         exit_failure,
         "",
         "vantel2lumaro: cut.dir: 612 bytes is no file of a known kind (a dialing directory has 23050 or 15050 bytes, "
         "a phone book 23800 or 23600, a prefix file ten lines of header strings, each ended by CR LF); read it as one "
         "with --as "
         "dir20|dir11|book-a|book-b|prefix\n"},
        {"export as CSV",
         {"export", "in.dir"},
         exit_success,
         "position,name,number,speed,baud,parity,",
         "vantel2lumaro: note: 1 entry has no name and no number but other data, left out here; --all lists it\n"},
        {"export of all entries", {"export", "--all", "--format", "json", "in.dir"}, exit_success, "{\n", ""},
        {"export to a new file",
         {"export", "--format", "jsonl", "-o", "out.jsonl", "book.pre"},
         exit_success,
         "",
         "",
         {{"out.jsonl", {}}}},
        {"export to an existing file",
         {"export", "--all", "-o", "taken.csv", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: taken.csv: exists already; it is left as it is\n"},
        {"preview", {"preview", "--layout", "b", "in.dir"}, exit_success, "in.dir: what conv20b changes in the ", ""},
        {"preview of a phone book",
         {"preview", "book.fon"},
         exit_failure,
         "",
         "vantel2lumaro: book.fon: is a Lumaro phone book, layout A, not a dialing directory\n"},
        {"convert",
         {"convert", "--layout", "a", "--protocol", "z", "-o", "books", "in.dir", "old.dir"},
         exit_success,
         "in.dir: wrote books/in.fon and books/in.pre (conv20a, default protocol Z)\n"
         "old.dir: wrote books/old.fon and books/old.pre (conv11a, default protocol Z)\n"
         "2 converted, 0 not converted.\n",
         "",
         {{"books/in.fon", bytes_of(converted_20a.phone_book)},
          {"books/in.pre", bytes_of(converted_20a.prefix_file)},
          {"books/old.fon", bytes_of(convert_directory(directory_11, conv11a_variant, 'Z').phone_book)},
          {"books/old.pre", bytes_of(convert_directory(directory_11, conv11a_variant, 'Z').prefix_file)}}},
        {"convert of files it cannot convert",
         {"convert", "--layout", "b", "--protocol", "k", "in.dir", "odd.bin", "missing.dir", "book.fon"},
         exit_failure,
         "0 converted, 4 not converted.\n",
         "vantel2lumaro: in.dir: not converted: conv20b offers no default protocol K (it offers AXCROYZ)\n"
         "vantel2lumaro: odd.bin: not converted: 1234 bytes is no dialing directory (" +
             sizes +
             ")\n"
             "vantel2lumaro: missing.dir: not converted: cannot be read: No such file or directory\n"
             "vantel2lumaro: book.fon: not converted: is a Lumaro phone book, layout A, not a dialing directory\n"},
        {"convert beside outputs that exist",
         {"convert", "--layout", "a", "--protocol", "x", "book.dir"},
         exit_failure,
         "0 converted, 1 not converted.\n",
         "vantel2lumaro: book.dir: not converted: cannot be read: No such file or directory\n"},
        {"convert into a file, not a folder",
         {"convert", "--layout", "a", "--protocol", "x", "-o", "taken.csv", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: taken.csv: is no folder\n"},
        {"convert with a full standard output",
         {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir"},
         exit_success,
         "",
         "vantel2lumaro: note: standard output: writing failed: No space left on device; the log "
         "of this run is lost\n",
         {{"books/in.fon", {}}, {"books/in.pre", {}}},
         "",
         true,
         StreamWrite::failed},
        {"show with a full standard output",
         {"show", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: standard output: writing failed: No space left on device\n",
         {},
         "",
         true,
         StreamWrite::failed},
        {"show with standard output closed",
         {"show", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: standard output is closed\n",
         {},
         "",
         true,
         StreamWrite::closed},
        {"export to a reader that went away",
         {"export", "--all", "in.dir"},
         exit_success,
         "",
         "",
         {},
         "",
         true,
         StreamWrite::reader_gone},
        {"help with a full standard output",
         {"--help"},
         exit_failure,
         "",
         "vantel2lumaro: standard output: writing failed: No space left on device\n",
         {},
         "",
         false,
         StreamWrite::failed},
        {"version with standard output closed",
         {"--version"},
         exit_failure,
         "",
         "vantel2lumaro: standard output is closed\n",
         {},
         "",
         false,
         StreamWrite::closed},
        {"convert with Quit",
         {"convert", "--layout", "a", "--protocol", "q", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: --protocol takes one letter of the default-protocol menu, not \"q\" (see vantel2lumaro "
         "convert --help)\n"},
        {"convert into no folder",
         {"convert", "--layout", "a", "--protocol", "x", "-o", "nowhere", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: nowhere: no such folder\n"},
        {"check of the conversion",
         {"check", "in.dir", "book.fon", "book.pre"},
         exit_success,
         "Checking book.fon against in.dir converted by conv20a, default protocol Z (inferred from the ",
         ""},
        {"check of a changed book", {"check", "in.dir", "changed.fon"}, exit_difference, "Checking changed.fon", ""},
        {"check against no phone book",
         {"check", "in.dir", "old.dir"},
         exit_failure,
         "",
         "vantel2lumaro: old.dir: is a Vantel 1.1b dialing directory, not a phone book (23800 bytes for layout A, "
         "23600 for B)\n"},
        {"check against no directory",
         {"check", "book.fon", "book.fon"},
         exit_failure,
         "",
         "vantel2lumaro: book.fon: is no dialing directory (" + sizes +
             "); a short one is read with --as dir20|dir11\n"},
        {"check of a book cut short",
         {"check", "in.dir", "cut.fon"},
         exit_difference,
         "Checking cut.fon against in.dir converted by conv20a, default protocol Z (inferred from the ",
         "vantel2lumaro: note: cut.fon has 23700 bytes, no phone book's size: it is read as layout A, whose size of "
         "23800 bytes is the nearest; --layout b reads it as layout B\n"},
        {"check of a cut book that may be either layout",
         {"check", "in.dir", "odd.bin"},
         exit_failure,
         "",
         "vantel2lumaro: odd.bin: 1234 bytes is no phone book's size (23800 bytes for layout A, 23600 for B); to "
         "check it as one cut short, give its layout with --layout\n"},
        {"check of a short directory with --as",
         {"check", "--as", "dir20", "cut.dir", "book.fon"},
         exit_difference,
         "Checking book.fon against cut.dir converted by conv20a",
         ""},
        {"check, quiet", {"check", "-q", "in.dir", "changed.fon"}, exit_difference, "", ""},
        {"check as JSON",
         {"check", "--json", "in.dir", "book.fon"},
         exit_success,
         "{\n  \"directory\": \"in.dir\",\n",
         ""},
        {"what as JSON",
         {"what", "--json", "in.dir", "odd.bin"},
         exit_failure,
         "[\n  {\n    \"file\": \"in.dir\",\n    \"kind\": \"dir20\",",
         "vantel2lumaro: odd.bin: 1234 bytes is no file of a known kind (a dialing directory has 23050 or 15050 bytes, "
         "a phone book 23800 or 23600, a prefix file ten lines of header strings, each ended by CR LF); show and "
         "export read it as one with --as "
         "dir20|dir11|book-a|book-b|prefix\n"},
        {"preview as JSON",
         {"preview", "--json", "in.dir"},
         exit_success,
         "{\n  \"file\": \"in.dir\",\n  \"program\": \"conv20a\",",
         ""},
        {"convert a short directory with --as",
         {"convert", "--as", "dir20", "--layout", "a", "--protocol", "x", "-o", "books", "cut.dir"},
         exit_success,
         "cut.dir: wrote books/cut.fon and books/cut.pre (conv20a, default protocol X)\n1 converted, 0 not "
         "converted.\n",
         "",
         {{"books/cut.fon", {}}, {"books/cut.pre", {}}}},
        {"an unknown command",
         {"frobnicate", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: \"frobnicate\" is no command; the commands are what, show, export, preview, convert, check, "
         "import, help, completion (see vantel2lumaro --help)\n"},
        {"import with a letter no menu has",
         {"import", "--layout", "a", "--protocol", "", "-o", "new", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: --protocol takes one letter of the default-protocol menu, not \"\" (see vantel2lumaro "
         "import --help)\n"},
        {"import with an empty name",
         {"import", "--layout", "a", "--protocol", "x", "-o", "", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: -o: an empty name is no phone book's name (see vantel2lumaro import --help)\n"},
        {"import of a file whose name tells no format",
         {"import", "--layout", "a", "--protocol", "x", "-o", "new", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: in.dir: its name tells no format (.csv, .json, .jsonl, .xlsx); give it with --format\n"},
        {"import of an export that is none",
         {"import", "--layout", "a", "--protocol", "x", "--format", "json", "-o", "new", "taken.csv"},
         exit_failure,
         "",
         "vantel2lumaro: taken.csv: is no JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "invalid literal; last read: 'm'\n"
         "vantel2lumaro: new.fon and new.pre are not written: 1 error\n"},
        {"import into a folder that does not exist",
         {"import", "--layout", "a", "--protocol", "x", "--format", "json", "-o", "nowhere/new", "taken.csv"},
         exit_failure,
         "",
         "vantel2lumaro: taken.csv: is no JSON: parse error at line 1, column 1: syntax error while parsing value - "
         "invalid literal; last read: 'm'\n"
         "vantel2lumaro: nowhere/: the folder cannot be opened: No such file or directory\n"
         "vantel2lumaro: nowhere/new.fon and nowhere/new.pre are not written: 2 errors\n"},
        // Usage errors in the words of the usage line and the options.
        {"a missing argument, named as the usage line names it",
         {"convert", "--layout", "a", "--protocol", "x"},
         exit_failure,
         "",
         "vantel2lumaro: DIRECTORY... is required (see vantel2lumaro convert --help)\n"},
        {"a missing second argument",
         {"check", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: PHONEBOOK is required (see vantel2lumaro check --help)\n"},
        {"import without an export",
         {"import", "--layout", "a", "--protocol", "x", "-o", "new"},
         exit_failure,
         "",
         "vantel2lumaro: FILE... is required (see vantel2lumaro import --help)\n"},
        {"a mistyped option, told before the option it made missing",
         {"convert", "--layot", "a", "--protocol", "x", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: --layot is no option of convert; did you mean --layout? (see vantel2lumaro convert "
         "--help)\n"},
        {"a mistyped option with its value",
         {"export", "--formt=json", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: --formt=json is no option of export; did you mean --format? (see vantel2lumaro export "
         "--help)\n"},
        {"a file whose name begins with -",
         {"convert", "--layout", "a", "--protocol", "x", "-dash.dir"},
         exit_failure,
         "",
         "vantel2lumaro: -dash.dir is no option of convert; a file whose name begins with - goes after -- (see "
         "vantel2lumaro convert --help)\n"},
        {"an option of another command",
         {"show", "--strict", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: --strict is no option of show; a file whose name begins with - goes after -- (see "
         "vantel2lumaro show --help)\n"},
        {"letters of flags together, and a letter with its value",
         {"convert", "-nq", "-j2", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir"},
         exit_success,
         "",
         ""},
        {"check with a letter the menu lacks",
         {"check", "--protocol", "q", "in.dir", "book.fon"},
         exit_failure,
         "",
         "vantel2lumaro: --protocol: conv20a offers AXCROKYGZ, not \"q\" (see vantel2lumaro check --help)\n"},
        {"check with a phone book as its prefix file",
         {"check", "in.dir", "book.fon", "book.fon"},
         exit_failure,
         "",
         "vantel2lumaro: book.fon: is a Lumaro phone book, layout A, not a prefix file\n"},
        {"check with a directory as its prefix file",
         {"check", "in.dir", "book.fon", "old.dir"},
         exit_failure,
         "",
         "vantel2lumaro: old.dir: is a Vantel 1.1b dialing directory, not a prefix file\n"},
        {"check with a damaged prefix file",
         {"check", "in.dir", "book.fon", "damaged.pre"},
         exit_difference,
         "Checking book.fon against in.dir",
         ""},
        {"check of a book a little too long",
         {"check", "in.dir", "long.fon"},
         exit_difference,
         "Checking long.fon against in.dir converted by conv20a",
         "vantel2lumaro: note: long.fon has 23810 bytes, no phone book's size: it is read as layout A, whose size of "
         "23800 bytes is the nearest; --layout b reads it as layout B\n"},
        {"check of a book between the sizes",
         {"check", "--protocol", "x", "in.dir", "between.fon"},
         exit_difference,
         "Checking between.fon against in.dir converted by conv20b",
         "vantel2lumaro: note: between.fon has 23610 bytes, no phone book's size: it is read as layout B, whose size "
         "of 23600 bytes is the nearest; --layout a reads it as layout A\n"},
        {"convert of inputs whose outputs clash: the first keeps the names",
         {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "customer_001.dir", "in.dir",
          "customer_002.dir"},
         exit_failure,
         "customer_001.dir: wrote books/customer.fon and books/customer.pre (conv20a, default protocol X)\n"
         "in.dir: wrote books/in.fon and books/in.pre (conv20a, default protocol X)\n"
         "2 converted, 1 not converted.\n",
         "vantel2lumaro: customer_002.dir: not converted: its outputs books/customer.fon and books/customer.pre are "
         "those of customer_001.dir before it; rename one of them\n",
         {{"books/customer.fon", {}},
          {"books/customer.pre", {}},
          {"books/in.fon", bytes_of(convert_directory(directory_20, conv20a_variant, 'X').phone_book)},
          {"books/in.pre", bytes_of(converted_20a.prefix_file)}}},
        {"convert of a directory that would be its own output",
         {"convert", "--layout", "a", "--protocol", "x", "dir.fon"},
         exit_failure,
         "0 converted, 1 not converted.\n",
         "vantel2lumaro: dir.fon: not converted: its output dir.fon would be the directory itself; rename it\n"},
        {"convert, a dry run",
         {"convert", "--dry-run", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir", "book.fon"},
         exit_failure,
         "in.dir: would write books/in.fon and books/in.pre (conv20a, default protocol X)\n"
         "1 would be converted, 1 not; nothing was written.\n",
         "vantel2lumaro: book.fon: not converted: is a Lumaro phone book, layout A, not a dialing directory\n"},
        {"convert, quiet",
         {"convert", "-q", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir"},
         exit_success,
         "",
         "",
         {{"books/in.fon", {}}, {"books/in.pre", {}}}},
        {"convert as JSON",
         {"convert", "--json", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir", "odd.bin"},
         exit_failure,
         "{\n  \"dry_run\": false,\n  \"converted\": 1,\n  \"not_converted\": 1,\n  \"directories\": [\n    {\n"
         "      \"directory\": \"in.dir\",\n      \"outcome\": \"converted\",",
         "vantel2lumaro: odd.bin: not converted: 1234 bytes is no dialing directory (" + sizes + ")\n",
         {{"books/in.fon", {}}, {"books/in.pre", {}}}},
        {"convert into an empty folder name",
         {"convert", "--layout", "a", "--protocol", "x", "-o", "", "in.dir"},
         exit_failure,
         "",
         "vantel2lumaro: -o: an empty name is no folder; leave -o out to write beside each directory (see "
         "vantel2lumaro convert --help)\n"},
        {"version", {"--version"}, exit_success, "vantel2lumaro " VANTEL2LUMARO_VERSION "\n", "", {}, "", false},
        {"no command",
         {},
         exit_failure,
         "",
         "vantel2lumaro: no command given; the commands are what, show, export, preview, convert, check, import, help, "
         "completion (see "
         "vantel2lumaro --help)\n"},
    };
}

// show --all lists every entry, unused ones too (a short file's missing
// ones among them); without it, the used ones alone.
TEST(CompanionEntry, ShowAllListsEveryEntry) {
    const auto entry_rows = [](const std::string& out) {
        std::size_t rows = 0;
        std::size_t at = out.rfind('\n', out.find(" name "));  // the entries' table's head
        for (at = out.find('\n', at + 1); at != std::string::npos && at + 1 < out.size(); at = out.find('\n', at + 1)) {
            if (out[at + 1] >= '0' && out[at + 1] <= '9') ++rows;
        }
        return rows;
    };
    const Result all = run({"show", "--all", "--as", "dir20", "cut.dir"}, workspace());
    EXPECT_EQ(all.status, exit_success);
    EXPECT_EQ(entry_rows(all.platform.standard_output), 200u) << all.platform.standard_output;
    EXPECT_NE(all.platform.standard_output.find("\n200 "), std::string::npos);
    const Result used = run({"show", "--as", "dir20", "cut.dir"}, workspace());
    EXPECT_EQ(entry_rows(used.platform.standard_output), 4u) << used.platform.standard_output;
}

// The checks on files work together: the number of files is the start's plus the new ones, the
// files of the start are unchanged, and the new ones exist. So no other file, such as a temporary,
// can be left over without failing the count.
TEST(CompanionEntry, EveryCommandAndItsErrors) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.title);
        FakePlatform platform = workspace();
        platform.console_input = c.input;
        platform.standard_output_state = c.standard_output;
        // Copied before the platform is moved into run on the next line; after the move its file
        // table can no longer be relied on.
        const FakePlatform::Node before_taken = platform.files.at("taken.csv");
        const Result r = run(c.arguments, std::move(platform));
        EXPECT_EQ(r.status, c.status);
        // The two branches differ in strength: an empty expectation demands empty output, another
        // one is compared with the beginning only.
        if (c.out.empty()) {
            EXPECT_EQ(r.platform.standard_output, "");
        } else {
            // substr cuts at the end of the text if the output is shorter than expected, so a
            // short output fails the comparison and does not throw. The whole output is printed on
            // failure because the comparison shows only its beginning.
            EXPECT_EQ(r.platform.standard_output.substr(0, c.out.size()), c.out) << r.platform.standard_output;
        }
        EXPECT_EQ(r.platform.standard_error, c.err);
        EXPECT_EQ(r.platform.console_output, "") << "the converters' console is not the companion's";
        // Holds for failing rows too: an error path that returns without closing its input is
        // caught here.
        EXPECT_FALSE(r.platform.has_open_files());
        const FakePlatform start = workspace();
        EXPECT_EQ(r.platform.files.size(), start.files.size() + c.new_files.size());
        // Whole nodes are compared, not only the bytes, so a file that was replaced or altered in
        // another property the node records is noticed as well.
        for (const auto& [name, node] : start.files) {
            EXPECT_TRUE(r.platform.files.count(name) == 1 && r.platform.files.at(name) == node) << name;
        }
        for (const auto& [name, bytes] : c.new_files) {
            // ASSERT and not EXPECT, because at() below would throw for a missing name. It ends
            // the test, so later rows are not run after such a failure.
            ASSERT_EQ(r.platform.files.count(name), 1u) << name;
            if (!bytes.empty()) {
                EXPECT_TRUE(r.platform.files.at(name).bytes == bytes) << name;
            }
        }
        EXPECT_TRUE(r.platform.files.at("taken.csv") == before_taken);
    }
}

// The export written to a file holds exactly what standard output would.
TEST(CompanionEntry, ExportToAFileHoldsTheSameBytes) {
    // Both runs start from a new workspace, so the only difference between them is where the
    // export goes. JSON is compared whole here, while the table only looks at its beginning.
    const Result to_stdout = run({"export", "--format", "json", "in.dir"});
    const Result to_file = run({"export", "--format", "json", "-o", "in.json", "in.dir"});
    EXPECT_EQ(text_of(to_file.platform.files.at("in.json").bytes), to_stdout.platform.standard_output);
}

// Every call of every successful run fails in turn.
TEST(CompanionEntry, EveryCallFailingInTurn) {
    // Counts the runs made with a failing call. Without the check at the end, the test would also
    // pass if the filter below let no row through.
    std::size_t failure_points = 0;
    for (const Case& c : cases()) {
        // The rows left are those expected to succeed on a working standard output. The filter
        // also protects the use of arguments[0] further down: the row with no arguments expects a
        // failure and is skipped here.
        if (c.status != exit_success || !c.fail_each_call || c.standard_output != StreamWrite::written) continue;
        FakePlatform start = workspace();
        start.console_input = c.input;
        // start is passed as a copy and stays unused, so the failing runs below begin from exactly
        // the same files and input.
        const Result dry = run(c.arguments, start);
        // The bound comes from the dry run, not from the failing one: a run that gives up early
        // makes fewer calls, and the later ones still need their turn.
        for (std::size_t index = 0; index < dry.platform.calls.size(); ++index) {
            const test::Call& call = dry.platform.calls[index];
            // The name is cut at 40 characters to keep the trace on a readable line.
            SCOPED_TRACE(c.title + ", failing call " + std::to_string(index) + ": " + call.name.substr(0, 40));
            const Result r = run(c.arguments, start, index);
            ++failure_points;
            EXPECT_FALSE(r.platform.has_open_files());
            // No file but a complete one of this run is left, and no file of
            // before is touched.
            for (const auto& [name, node] : r.platform.files) {
                // Comparing with the dry run covers both kinds of files at once. A successful run
                // leaves the files of the start unchanged, so equality with its result means an
                // old file is untouched and a new one is complete. A temporary fails here because
                // the dry run has no such name.
                ASSERT_EQ(dry.platform.files.count(name), 1u) << name << " is left, and no run leaves it";
                EXPECT_TRUE(node == dry.platform.files.at(name)) << name << " is left incomplete";
            }
            // The loop above looks only at files that still exist, so one that was deleted would
            // escape it. This looks from the other side.
            for (const auto& [name, node] : start.files) EXPECT_EQ(r.platform.files.count(name), 1u) << name;
            // What is right depends on what failed: losing the report, losing data, failing to
            // close, or a question that was answered wrongly each have their own rule.
            switch (call.kind) {
                case CallKind::standard_output:
                    if (c.arguments[0] == "convert") {
                        // Its product is the files; the log's loss is told and changes nothing.
                        EXPECT_EQ(r.status, exit_success);
                        EXPECT_NE(r.platform.standard_error.find(
                                      "vantel2lumaro: note: standard output: writing failed: Input/output error; the "
                                      "log of this run is lost\n"),
                                  std::string::npos);
                    } else {
                        // For the commands other than convert, standard output carries the result
                        // itself, so its loss has to be a failure and the message has no "note:".
                        EXPECT_EQ(r.status, exit_failure);
                        EXPECT_NE(r.platform.standard_error.find(
                                      "vantel2lumaro: standard output: writing failed: Input/output error\n"),
                                  std::string::npos);
                    }
                    break;
                case CallKind::open:
                case CallKind::read:
                case CallKind::create:
                case CallKind::write:
                case CallKind::sync:
                    // No input or output can be complete if one of these fails, so success is
                    // ruled out even where the other files of a batch were converted.
                    EXPECT_EQ(r.status, exit_failure);
                    // Either stream will do, as the rows differ in what they print. The rule is
                    // that a failure is not silent.
                    EXPECT_NE(r.platform.standard_output + r.platform.standard_error, "");
                    break;
                case CallKind::close:
                    // A file read whole may fail to close; one written may not.
                    if (dry.platform.files.size() == r.platform.files.size() || r.status == exit_success) {
                        EXPECT_EQ(r.platform.standard_output, dry.platform.standard_output);
                    } else {
                        EXPECT_EQ(r.status, exit_failure);
                    }
                    break;
                default:
                    // A failed existence test sees no file: the run goes on as before, or
                    // finds no folder to write into.
                    if (r.status == exit_success) {
                        EXPECT_EQ(r.platform.standard_output, dry.platform.standard_output);
                    }
                    break;
            }
            // The general promise, whatever kind of call failed: a run that reports success has
            // left exactly the files of a run without failures.
            if (r.status == exit_success) {
                EXPECT_TRUE(r.platform.files == dry.platform.files);
            }
        }
    }
    // A lower bound and not an exact number, so that new rows or calls do not break the test while
    // a filter that skips nearly everything does.
    EXPECT_GT(failure_points, 50u);
}

// Nothing that stands in a name, an option's value or a file acts on a
// terminal: every command's output and errors, its usage errors and its
// help, on a terminal and through a pipe, hold no control character but
// their line ends, no C1 or bidirectional control, and only valid UTF-8.
// Only data (an export, JSON) through a pipe is carried as it is.
TEST(CompanionEntry, NoControlReachesTheTerminal) {
    // One name for each kind of danger: an escape sequence that sets a terminal's title, the C1
    // control U+009B encoded in UTF-8, the right-to-left override U+202E, and bytes that are not
    // valid UTF-8. The second literal is split because a hex escape takes in as many hex digits as
    // follow, and the 2 of "2J" would become part of \x9b.
    const std::vector<std::string> names = {"a\x1b]0;pwn\x07.dir",
                                            "b\xc2\x9b"
                                            "2J.dir",
                                            "c\xe2\x80\xaerid.dir", "d\xff\xfe.dir"};
    ByteVector crafted = directory_20;
    const std::string name = "\x1b[31mRED\x1b[2J";
    // Overwrites 12 bytes from offset 250, inside the stored entries, without changing the length.
    // The file keeps its 23050 bytes and is still recognised as a directory, so the control
    // characters reach the code that prints names.
    std::copy(name.begin(), name.end(), crafted.begin() + 250);
    // A width of 80 stands for a terminal, none for a pipe.
    for (const std::optional<std::size_t> width : {std::optional<std::size_t>(80), std::optional<std::size_t>()}) {
        for (const std::string& file : names) {
            for (const std::vector<std::string>& arguments : test::commands_showing(file)) {
                SCOPED_TRACE(arguments[0] + (width ? " on a terminal" : " through a pipe"));
                FakePlatform platform = workspace();
                platform.width = width;
                platform.add_file(file, crafted);
                const Result r = run(arguments, std::move(platform));
                // The check is left out in one situation: a command that writes data, with no
                // terminal behind it. Escaping there would change the data for the program that
                // reads it. Standard error is checked in both situations.
                if (!test::writes_data(arguments) || width) {
                    EXPECT_EQ(test::raw_for_a_terminal(r.platform.standard_output), "") << "standard output";
                }
                // A command that printed nothing would pass the other checks without showing
                // anything.
                EXPECT_FALSE(r.platform.standard_output.empty() && r.platform.standard_error.empty());
                EXPECT_EQ(test::raw_for_a_terminal(r.platform.standard_error), "") << "standard error";
            }
        }
    }
}

// Every input name gives a phone book that ends in .fon and a prefix file of
// the same base name beside it, inside the -o folder, or a refusal that says
// why.
TEST(CompanionEntry, OutputNamesKeepTogether) {
    // An empty folder means that -o is left out, so the outputs go beside the input; it does not
    // mean an empty -o value, which is an error of its own.
    struct NameCase {
        std::string input;
        std::string folder;
        std::string book;  // "" where the input is refused
        std::string prefix;
    };
    // The last extension goes, then eight characters are kept. So "name.with.dots.dir" becomes
    // "name.with.dots" and then "name.wit", and dots inside the base name stay. "a.b.dir" loses
    // only ".dir". The folder of the input is dropped when -o is given and kept when it is not.
    // "sub/" has no base name left and is refused.
    const std::vector<NameCase> cases = {
        {"vantel.dir", "books", "books/vantel.fon", "books/vantel.pre"},
        {"a.b.dir", "books", "books/a.b.fon", "books/a.b.pre"},
        {"name.with.dots.dir", "books", "books/name.wit.fon", "books/name.wit.pre"},
        {"longdirectory.dir", "books", "books/longdire.fon", "books/longdire.pre"},
        {"sub/x.dir", "books", "books/x.fon", "books/x.pre"},
        {"sub/x.dir", "books/", "books/x.fon", "books/x.pre"},
        {"sub/x.dir", "", "sub/x.fon", "sub/x.pre"},
        {"plain", "books", "books/plain.fon", "books/plain.pre"},
        {"sub/", "books", "", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.input + " into " + c.folder);
        FakePlatform platform = workspace();
        platform.add_directory("sub");
        platform.add_file(c.input, directory_20);
        // One row passes the folder as "books/", so it is there under that spelling as well.
        platform.add_directory("books/");
        std::vector<std::string> arguments = {"convert", "--layout", "a", "--protocol", "x"};
        // Options go in before the input name, which is added last.
        if (!c.folder.empty()) arguments.insert(arguments.end(), {"-o", c.folder});
        arguments.push_back(c.input);
        const Result r = run(arguments, std::move(platform));
        if (c.book.empty()) {
            EXPECT_EQ(r.status, exit_failure);
            EXPECT_NE(r.platform.standard_error.find("its name gives no phone book and prefix file of one base name"),
                      std::string::npos)
                << r.platform.standard_error;
            // A refused input has no output names, so the checks of success below do not apply.
            continue;
        }
        EXPECT_EQ(r.status, exit_success) << r.platform.standard_error;
        // Both names are checked, since a book whose prefix file has another base name would break
        // the pair.
        EXPECT_EQ(r.platform.files.count(c.book), 1u);
        EXPECT_EQ(r.platform.files.count(c.prefix), 1u);
    }
    // Standard input has no name to derive outputs from, so convert refuses "-" as a usage error
    // before anything is read or written.
    const Result piped = run({"convert", "--layout", "a", "--protocol", "x", "-"});
    EXPECT_EQ(piped.status, exit_failure);
    EXPECT_EQ(piped.platform.standard_error,
              "vantel2lumaro: convert names its outputs after each directory: standard input (-) has no name for "
              "them (see vantel2lumaro convert --help)\n");
    // For -o, "-" means standard output. The last check makes sure that it was not taken as the
    // name of a file to create.
    const Result to_stdout = run({"export", "-o", "-", "--all", "in.dir"});
    EXPECT_EQ(to_stdout.status, exit_success);
    EXPECT_EQ(to_stdout.platform.standard_output.substr(0, 9), "position,");
    EXPECT_EQ(to_stdout.platform.files.count("-"), 0u);
}

// Where names follow Windows' rules, a name that can never be a file of its
// own (a device in any spelling, a stream past the drive) is refused as an
// input and as an output with the reason, and nothing opens or creates it;
// and an input is refused by what it opened, whatever its name.
TEST(CompanionEntry, WindowsNamesThatAreNoFiles) {
    FakePlatform windows = workspace();
    windows.windows_names = true;
    // What opening the device would read, were it opened.
    for (const char* device : {"nul.dir", "con:", "CONIN$", "aux.csv"}) windows.add_file(device, directory_20);
    windows.add_file("s3", directory_20);
    windows.add_file("keyboard.dir", directory_20);
    windows.add_file("printer.dir", directory_20);
    windows.add_file("pipe.dir", directory_20);
    windows.add_file("odd.dev", directory_20);
    // These names look ordinary and pass the check of names. The fake reports that opening them
    // gave something else than a disk file, so the refusal has to come from what was opened.
    windows.opened_as_by_name = {{"keyboard.dir", OpenedAs::console},
                                 {"printer.dir", OpenedAs::character_device},
                                 {"pipe.dir", OpenedAs::pipe},
                                 {"odd.dev", OpenedAs::other}};
    // Both endings begin with their own colon, so the same text serves after a plain name and
    // after "NAME: not converted".
    const std::string device = ": is a device name on this system, no file\n";
    const std::string stream =
        ": has a colon past the drive, which names a stream inside a file on this system, no file\n";
    struct NameCase {
        std::vector<std::string> arguments;
        std::string errors;
    };
    // The rows show where the rules meet. A device is found whatever its case, extension or a
    // space before the extension. "con:" counts as a device although it has a colon. In "s3:x" two
    // characters stand before the colon, so it is no drive, and in "C:in.dir:alt" the first colon
    // is the drive's and the second names a stream.
    const std::vector<NameCase> cases = {
        {{"what", "nul.dir", "AUX", "con:", "CONIN$", "conout$.txt", "COM0", "lpt\u00B9.txt", "clock$", "nul .csv"},
         "vantel2lumaro: nul.dir" + device + "vantel2lumaro: AUX" + device + "vantel2lumaro: con:" + device +
             "vantel2lumaro: CONIN$" + device + "vantel2lumaro: conout$.txt" + device + "vantel2lumaro: COM0" + device +
             "vantel2lumaro: lpt\u00B9.txt" + device + "vantel2lumaro: clock$" + device + "vantel2lumaro: nul .csv" +
             device},
        {{"what", "s3:x", "C:in.dir:alt"}, "vantel2lumaro: s3:x" + stream + "vantel2lumaro: C:in.dir:alt" + stream},
        {{"show", "keyboard.dir", "printer.dir", "pipe.dir", "odd.dev"},
         "vantel2lumaro: keyboard.dir: is the console, no file\n"
         "vantel2lumaro: printer.dir: is a device, no file\n"
         "vantel2lumaro: pipe.dir: is a pipe, no file\n"
         "vantel2lumaro: odd.dev: is no file on a disk\n"},
        {{"export", "-o", "aux.csv", "--all", "in.dir"}, "vantel2lumaro: aux.csv" + device},
        {{"export", "-o", "CONIN$", "in.dir"}, "vantel2lumaro: CONIN$" + device},
        {{"export", "-o", "e.csv:alt", "in.dir"}, "vantel2lumaro: e.csv:alt" + stream},
        {{"convert", "--layout", "a", "--protocol", "x", "-o", "books", "con.dir"},
         "vantel2lumaro: con.dir: not converted" + device},
        {{"convert", "--layout", "a", "--protocol", "x", "-o", "books", "s3:x"},
         "vantel2lumaro: s3:x: not converted" + stream},
        {{"convert", "--layout", "a", "--protocol", "x", "nul.dir"}, "vantel2lumaro: nul.dir: not converted" + device},
        {{"check", "in.dir", "CONOUT$"}, "vantel2lumaro: CONOUT$" + device},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const Result r = run(c.arguments, windows);
        EXPECT_EQ(r.status, exit_failure);
        EXPECT_EQ(r.platform.standard_error, c.errors);
        // The whole file table is compared, so neither an output nor a temporary may appear in the
        // rows that name an output.
        EXPECT_EQ(r.platform.files, windows.files) << "nothing is written";
        // An error message alone would not prove that the device stayed closed: the program might
        // open it first and complain later. The list of calls shows what was really opened or
        // created. keyboard.dir and its like are not caught here, as their names are allowed to be
        // opened.
        for (const test::Call& call : r.platform.calls) {
            const bool opens = call.kind == CallKind::open || call.kind == CallKind::create ||
                               call.kind == CallKind::create_unnamed || call.kind == CallKind::open_folder;
            EXPECT_FALSE(opens && (is_windows_device_name(call.name) || has_stream_colon(call.name))) << call;
        }
    }
    // Elsewhere a colon is a character of a name, and NUL a name like any.
    FakePlatform posix = windows;
    posix.windows_names = false;
    posix.opened_as_by_name.clear();
    const Result r = run({"what", "s3", "nul.dir", "keyboard.dir"}, posix);
    EXPECT_EQ(r.status, exit_success) << r.platform.standard_error;
}

// Where the program expands wildcards (Windows), a pattern stands for the
// files it matches in its folder, in order; one that matches none is an
// error that says so; a command that takes one file takes a pattern of one
// match. Elsewhere the shell has expanded them, and `*` is a character.
TEST(CompanionEntry, WildcardsWhereTheProgramExpandsThem) {
    FakePlatform windows = workspace();
    windows.windows_names = true;
    windows.add_directory("sub");
    windows.add_file("sub/deep.dir", directory_11);
    // A folder whose name matches *.dir. It has to be missing from the output and the errors of
    // the first row.
    windows.add_directory("folder.dir");
    struct PatternCase {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    const std::string in = "in.dir: dir20 (Vantel 2.0 dialing directory)\n";
    // "*.dir" lists its matches in order of name, with cut.dir's error on the other stream, and
    // does not go down into sub. "i?.DIR" finds in.dir, so case is ignored. A pattern without a
    // match makes the run fail but does not stop its neighbours in what and convert, while check,
    // which needs all its files, prints no result.
    const std::vector<PatternCase> cases = {
        {{"what", "*.dir"},
         exit_failure,
         "customer_001.dir: dir20 (Vantel 2.0 dialing directory)\n"
         "customer_002.dir: dir11 (Vantel 1.1b dialing directory)\n" +
             in + "old.dir: dir11 (Vantel 1.1b dialing directory)\n",
         "vantel2lumaro: cut.dir: 612 bytes is no file of a known kind (a dialing directory has 23050 or 15050 bytes, "
         "a phone book 23800 or 23600, a prefix file ten lines of header strings, each ended by CR LF); show and "
         "export read it as one with --as dir20|dir11|book-a|book-b|prefix\n"},
        {{"what", "i?.DIR", "*.none", "sub/*.dir"},
         exit_failure,
         in + "sub/deep.dir: dir11 (Vantel 1.1b dialing directory)\n",
         "vantel2lumaro: *.none: no file matches this pattern\n"},
        {{"export", "customer_*.dir"},
         exit_failure,
         "",
         "vantel2lumaro: customer_*.dir matches 2 files (customer_001.dir, customer_002.dir); export takes one here "
         "(see vantel2lumaro export --help)\n"},
        {{"check", "i*.dir", "book.f?n", "*.none"},
         exit_failure,
         "",
         "vantel2lumaro: *.none: no file matches this pattern\n"},
        {{"convert", "--layout", "a", "--protocol", "x", "-o", "books", "-q", "i*.dir", "o?d.dir", "*.none"},
         exit_failure,
         "",
         "vantel2lumaro: *.none: not converted: no file matches this pattern\n"},
    };
    // Here both streams are compared whole, unlike in the table above, so a file listed twice, out
    // of order or in addition is noticed.
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const Result r = run(c.arguments, windows);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.platform.standard_output, c.output);
        EXPECT_EQ(r.platform.standard_error, c.errors);
    }
    // In this workspace "*d.dir" matches old.dir alone, so exactly two files are added: its book
    // and its prefix file.
    const Result converted =
        run({"convert", "--layout", "a", "--protocol", "x", "-o", "books", "-q", "*d.dir"}, windows);
    EXPECT_EQ(converted.status, exit_success) << converted.platform.standard_error;
    // A folder is no file that a pattern stands for.
    EXPECT_EQ(converted.platform.files.size(), windows.files.size() + 2);
    EXPECT_EQ(converted.platform.files.count("books/old.fon"), 1u);
    // All three arguments are patterns with one match each: in.dir, book.fon and book.pre. These
    // belong together, so check finds no difference and succeeds.
    const Result one = run({"check", "i*.dir", "book.f?n", "b*.pre"}, windows);
    EXPECT_EQ(one.status, exit_success) << one.platform.standard_error;

    // With windows_names left alone, the pattern is taken as the name of one file, and the error
    // is the usual one for a missing file.
    FakePlatform posix = workspace();
    const Result literal = run({"what", "*.dir"}, posix);
    EXPECT_EQ(literal.status, exit_failure);
    EXPECT_EQ(literal.platform.standard_error, "vantel2lumaro: *.dir: cannot be read: No such file or directory\n");
}

// Where the file system takes names that differ only in case for one
// (Windows), outputs that differ only so clash: the first in the order given
// is written and the later one refused, naming it; elsewhere they are two
// pairs of files.
TEST(CompanionEntry, OutputsThatDifferOnlyInCase) {
    for (const bool fold : {true, false}) {
        SCOPED_TRACE(fold ? "names fold case" : "names keep case");
        FakePlatform platform = workspace();
        platform.names_fold_case = fold;
        platform.add_file("Home.dir", directory_20);
        platform.add_file("HOME.dir", directory_20);
        const Result r =
            run({"convert", "--layout", "a", "--protocol", "x", "-o", "books", "Home.dir", "HOME.dir"}, platform);
        EXPECT_EQ(r.status, fold ? exit_failure : exit_success);
        EXPECT_EQ(r.platform.files.size(), workspace().files.size() + 2 + (fold ? 2 : 4));
        EXPECT_EQ(r.platform.files.count("books/Home.fon"), 1u);
        if (fold) {
            EXPECT_EQ(r.platform.standard_error,
                      "vantel2lumaro: HOME.dir: not converted: its outputs books/HOME.fon and books/HOME.pre are those "
                      "of Home.dir before it, as this system compares names; rename one of them\n");
        }
    }
}

// One clash rule for every batch: over generated lists of names (long ones
// that cut to one, names that differ only in case, the same name twice),
// convert refuses exactly the inputs that the shared rule refuses, which the
// page's batch applies with the fold of a zip that Windows or macOS unpacks.
TEST(CompanionEntry, ConvertAndThePageShareOneClashRule) {
    std::mt19937 random(35);
    const std::vector<std::string> stems = {"customer_001", "customer_002", "Home", "HOME", "home", "in", "a", "A"};
    for (int round = 0; round < 40; ++round) {
        const bool fold = round % 2 == 0;
        FakePlatform platform = workspace();
        platform.names_fold_case = fold;
        std::vector<std::string> arguments = {"convert", "-n", "--layout", "a", "--protocol", "x", "-o", "books"};
        std::vector<examine::PlannedPair> pairs;
        const std::size_t count = 2 + random() % 6;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string stem = stems[random() % stems.size()];
            const std::string name = (random() % 3 == 0 ? "sub/" : "") + stem + ".dir";
            platform.add_file(name, directory_20);
            arguments.push_back(name);
            examine::PlannedPair pair;
            pair.input = name;
            pair.outputs = *examine::output_names(name, "books", '/', NameEncoding::utf8);
            pairs.push_back(pair);
        }
        SCOPED_TRACE(::testing::PrintToString(arguments));
        examine::refuse_clashes(
            pairs, [fold](std::string_view name) { return fold ? examine::folded_name(name) : std::string(name); },
            "as this system compares names");
        const Result r = run(arguments, platform);
        std::string expected;
        for (const examine::PlannedPair& pair : pairs) {
            if (!pair.refusal.empty())
                expected += "vantel2lumaro: " + pair.input + ": not converted: " + pair.refusal + "\n";
        }
        EXPECT_EQ(r.platform.standard_error, expected);
    }
}

// An input that another file takes the place of at any moment between the
// plan and its writing (a phone book, a 1.1b directory, a directory cut
// short, another 2.0 directory) is converted as it was planned or refused by
// name: never reported written with another file's bytes.
TEST(CompanionEntry, AnInputReplacedAfterThePlanIsNeverWrittenAsAnotherFile) {
    const std::vector<std::pair<std::string, ByteVector>> replacements = {
        {"a phone book", bytes_of(converted_20a.phone_book)},
        {"a 1.1b directory", directory_11},
        {"a cut directory", ByteVector(directory_20.begin(), directory_20.begin() + 100)},
        {"another 2.0 directory", test::varied_directory(EntryVersion::v2_0, 99)},
    };
    const std::vector<std::string> arguments = {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir"};
    const Result dry = run(arguments);
    ASSERT_EQ(dry.status, exit_success);
    const ByteVector expected = bytes_of(convert_directory(directory_20, conv20a_variant, 'X').phone_book);
    std::size_t refused = 0;
    for (const auto& [title, bytes] : replacements) {
        for (std::size_t at = 0; at < dry.platform.calls.size(); ++at) {
            SCOPED_TRACE(title + " at call " + std::to_string(at));
            FakePlatform platform = workspace();
            platform.act_at = at;
            platform.act = [&bytes = bytes](FakePlatform& p) { p.add_file("in.dir", bytes); };
            const Result r = run(arguments, platform);
            if (r.platform.standard_output.find("in.dir: wrote") != std::string::npos) {
                // The file the plan saw, by the converter the report names:
                // the one given, or (replaced before the plan looked) the
                // replacement.
                EXPECT_EQ(r.status, exit_success);
                ASSERT_EQ(r.platform.files.count("books/in.fon"), 1u);
                const ByteVector& written = r.platform.files.at("books/in.fon").bytes;
                const bool as_given =
                    written == expected && r.platform.standard_output.find("(conv20a,") != std::string::npos;
                const bool eleven = bytes.size() == directory_11.size();
                const ConverterVariant& other = eleven ? conv11a_variant : conv20a_variant;
                const bool as_replaced =
                    written == bytes_of(convert_directory(bytes, other, 'X').phone_book) &&
                    r.platform.standard_output.find(eleven ? "(conv11a," : "(conv20a,") != std::string::npos;
                EXPECT_TRUE(as_given || as_replaced) << r.platform.standard_output;
            } else {
                ++refused;
                EXPECT_EQ(r.status, exit_failure);
                EXPECT_NE(r.platform.standard_error.find("vantel2lumaro: in.dir: not converted: "), std::string::npos)
                    << r.platform.standard_error;
                EXPECT_EQ(r.platform.files.count("books/in.fon"), 0u);
            }
        }
    }
    EXPECT_GT(refused, 0u);
}

// What JSON has nothing for is null, and every file asked about is listed,
// those that cannot be read or recognised with why.
TEST(CompanionEntry, JsonListsEveryFileAndSaysNullForNothing) {
    // The three inputs stand for the three outcomes: recognised, not readable, and readable but of
    // no known kind. A file that cannot be read has null even for its size, whereas odd.bin has
    // its size of 1234 beside the error.
    const Result what = run({"what", "--json", "in.dir", "missing.dir", "odd.bin"});
    EXPECT_EQ(what.status, exit_failure);
    EXPECT_NE(what.platform.standard_output.find("\"file\": \"missing.dir\",\n    \"kind\": null,\n    "
                                                 "\"description\": null,\n    \"size\": null,\n    \"error\": "
                                                 "\"cannot be read: No such file or directory\""),
              std::string::npos)
        << what.platform.standard_output;
    EXPECT_NE(
        what.platform.standard_output.find("\"size\": 1234,\n    \"error\": \"1234 bytes is no file of a known kind"),
        std::string::npos);
    // A short directory whose every entry has some bytes: none comes out
    // empty, and the entry it cuts is told.
    FakePlatform platform = workspace();
    // Ten bytes short, so the cut falls within the last entry, number 200. No entry is missing
    // entirely, which makes first_empty_entry null while cut_entry is 200. --as is needed because
    // 23040 bytes is no known size.
    platform.add_file("almost.dir", ByteVector(directory_20.begin(), directory_20.end() - 10));
    const Result preview = run({"preview", "--json", "--as", "dir20", "almost.dir"}, platform);
    EXPECT_NE(preview.platform.standard_output.find("\"first_empty_entry\": null,\n    \"cut_entry\": 200"),
              std::string::npos)
        << preview.platform.standard_output;
}

// Whether `name` is a temporary name beside an output.
bool is_temporary(const std::string& name) {
    // Both parts have to be there, the marker in the middle and the ending, so that an output or
    // an input whose name merely ends in .part is not excused from the check for completeness.
    return name.find(".vantel2lumaro-") != std::string::npos && name.ends_with(".part");
}

// A batch killed outright (SIGKILL, a power cut) at any call leaves every
// output under its final name complete or absent, never a part of one, on a
// file system with files of no name, on one with hard links only, and on
// one with neither (FAT): there a kill may leave a temporary, which the next
// run names and leaves alone. A prefix file left alone is told by the next
// run, which converts the rest.
TEST(CompanionEntry, AKilledBatchLeavesNoPartOfAFile) {
    // Three inputs, so that a kill can fall before, between and after finished pairs.
    const std::vector<std::string> arguments = {"convert", "--layout", "a",      "--protocol", "x",
                                                "-o",      "books",    "in.dir", "old.dir",    "third.dir"};
    struct FileSystem {
        std::string title;
        bool unnamed_files;
        bool hard_links;
    };
    // The systems go from the strongest means to the weakest. The last two may need a temporary
    // under a visible name, so what is allowed to remain after a kill differs between them and the
    // first.
    for (const FileSystem& system : {FileSystem{"files of no name", true, true},
                                     FileSystem{"hard links only", false, true}, FileSystem{"neither", false, false}}) {
        SCOPED_TRACE(system.title);
        FakePlatform start = workspace();
        start.add_file("third.dir", directory_20);
        start.unnamed_files = system.unnamed_files;
        start.hard_links = system.hard_links;
        const Result dry = run(arguments, start);
        ASSERT_EQ(dry.status, exit_success) << dry.platform.standard_error;
        // Three directories give two files each. The count also shows that a run which is not
        // killed clears away its temporaries.
        EXPECT_EQ(dry.platform.files.size(), start.files.size() + 6) << "no temporary is left";
        std::size_t kills = 0;
        for (std::size_t index = 0; index < dry.platform.calls.size(); ++index) {
            SCOPED_TRACE("killed at call " + std::to_string(index) + ": " + dry.platform.calls[index].name);
            FakePlatform platform = start;
            platform.kill_at = index;
            // companion_main is called directly and not through run(), because run() works on its
            // own copy of the platform. The exception would destroy that copy, and with it the
            // files as the kill left them, which are what this test is about.
            const std::vector<std::string_view> views(arguments.begin(), arguments.end());
            try {
                (void)companion_main(test::OwnedCommandLine("vantel2lumaro", views), platform);
                continue;  // a call after the last output: nothing to kill
            } catch (const test::Killed&) {
                // Killed is thrown out of the platform call at kill_at. Reaching this point also
                // shows that the exception passed through the program and was not turned into an
                // ordinary error.
                ++kills;
            }
            // Temporaries are set apart first, since they may well be incomplete. What remains
            // must match the uninterrupted run exactly, whether it is an input or an output.
            bool temporary_left = false;
            for (const auto& [name, node] : platform.files) {
                if (is_temporary(name)) {
                    temporary_left = true;
                    continue;
                }
                ASSERT_EQ(dry.platform.files.count(name), 1u) << name;
                EXPECT_TRUE(node == dry.platform.files.at(name)) << name << " is a part of a file";
            }
            // With files of no name, an unfinished output has no entry in a folder and disappears
            // with the process, so no temporary may be visible. The other two systems are allowed
            // to leave one.
            EXPECT_FALSE(temporary_left && system.unnamed_files);
            // The next run, on what is left.
            FakePlatform after = start;
            // Only the files are carried over. Everything else comes from start, so the next run
            // is not killed in turn and its output and calls begin empty.
            after.files = platform.files;
            const Result next = run(arguments, after);
            for (const std::string input : {"in", "old", "third"}) {
                const bool book = next.platform.files.count("books/" + input + ".fon") == 1;
                const bool prefix = next.platform.files.count("books/" + input + ".pre") == 1;
                // After the second run a pair is complete or absent, or the lone prefix file is
                // reported. Only this direction is accepted: the prefix file gets its name before
                // the phone book, so a kill between the two leaves a .pre without its .fon. A lone
                // book would fail here.
                EXPECT_TRUE(book == prefix || next.platform.standard_error.find(
                                                  input + ".pre exists without its phone book") != std::string::npos)
                    << input;
            }
            for (const auto& [name, node] : platform.files) {
                if (!is_temporary(name)) continue;
                EXPECT_NE(next.platform.standard_error.find(name + " is a temporary that another run left"),
                          std::string::npos)
                    << name << " is not told";
                // The temporary might belong to a run that is still at work, so it has to survive
                // the next run as well as being reported.
                EXPECT_EQ(next.platform.files.count(name), 1u) << name << " is not this run's to remove";
            }
        }
        // Proves for each file system that kills really happened, since the continue above passes
        // over runs that end normally.
        EXPECT_GT(kills, 20u);
    }
}

// A folder moved away and another put in its place, at any call of a batch,
// takes nothing of the batch: every output goes into the folder named when
// the run began, wherever it is now, and the report says so.
TEST(CompanionEntry, AFolderReplacedAtAnyCallGetsNothing) {
    const std::vector<std::string> arguments = {"convert", "--layout", "a",      "--protocol", "x",
                                                "-o",      "books",    "in.dir", "old.dir"};
    const Result dry = run(arguments);
    ASSERT_EQ(dry.status, exit_success);
    for (std::size_t index = 0; index < dry.platform.calls.size(); ++index) {
        SCOPED_TRACE("moved at call " + std::to_string(index) + ": " + dry.platform.calls[index].name);
        FakePlatform platform = workspace();
        // The action runs at the call with this index and swaps the folders in the middle of the
        // run: the old one lives on as books.moved, and a new empty one answers to the old name.
        platform.act_at = index;
        platform.act = [](FakePlatform& p) {
            p.move_folder("books", "books.moved");
            p.add_directory("books");
        };
        const Result r = run(arguments, std::move(platform));
        // Moved before the batch opens it, "books" is the new folder from the
        // start.
        const bool moved_before_the_batch =
            std::none_of(dry.platform.calls.begin(), dry.platform.calls.begin() + static_cast<std::ptrdiff_t>(index),
                         [](const test::Call& call) { return call.kind == CallKind::open_folder; });
        if (moved_before_the_batch) continue;
        for (const auto& [name, node] : r.platform.files) {
            // rfind with position 0 can only match at the start, so this tests for the prefix
            // "books/". "books.moved/" does not match it.
            EXPECT_FALSE(name.rfind("books/", 0) == 0) << name << " went into the folder put in its place";
        }
        // A run that reports success must have placed both books in the moved folder. For a failed
        // run the sum is compared with itself, so no particular number is asked for.
        EXPECT_EQ(r.platform.files.count("books.moved/in.fon") + r.platform.files.count("books.moved/old.fon"),
                  r.status == exit_success
                      ? 2u
                      : r.platform.files.count("books.moved/in.fon") + r.platform.files.count("books.moved/old.fon"));
        // Searches backwards for the last flush of a folder and turns the reverse iterator into an
        // index from the front. With 10 calls and the flush at index 7, rend minus last_flush is
        // 8, and minus 1 gives 7.
        const auto last_flush = std::find_if(dry.platform.calls.rbegin(), dry.platform.calls.rend(),
                                             [](const test::Call& call) { return call.kind == CallKind::sync_folder; });
        const bool moved_before_the_last_pair_was_done =
            index <= static_cast<std::size_t>(dry.platform.calls.rend() - last_flush - 1);
        // The report can mention the swap only if it happened before the last pair was finished. A
        // swap after that flush comes too late to be noticed, so the sentence is not demanded
        // then.
        if (r.platform.files.count("books.moved/old.fon") == 1 && moved_before_the_last_pair_was_done) {
            EXPECT_NE(r.platform.standard_output.find(
                          "old.dir: wrote books/old.fon and books/old.pre in the folder that books/ named when the "
                          "run began; that name now names another"),
                      std::string::npos)
                << r.platform.standard_output;
        }
    }
}

// A name taken between the plan and the naming is another run's: nothing of
// it is touched, and the message says so.
TEST(CompanionEntry, ALostRaceSaysAnotherRunWroteTheFiles) {
    const std::vector<std::string> arguments = {"convert", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir"};
    const Result dry = run(arguments);
    // Finds the first call that gives an output its final name. By then the run has planned its
    // outputs and found both names free, which is the moment the race needs.
    const auto naming = std::find_if(dry.platform.calls.begin(), dry.platform.calls.end(),
                                     [](const test::Call& call) { return call.kind == CallKind::give_name; });
    // Without such a call the index computed below would point past the last call, the action
    // would not run, and the later failures would be hard to understand.
    ASSERT_NE(naming, dry.platform.calls.end());
    FakePlatform platform = workspace();
    platform.act_at = static_cast<std::size_t>(naming - dry.platform.calls.begin());
    // Both names are taken just before the first is given. The message names books/in.pre because
    // the prefix file is named first; the book's turn does not come.
    platform.act = [](FakePlatform& p) {
        p.add_file("books/in.pre", test::to_bytes("the other run's"));
        p.add_file("books/in.fon", test::to_bytes("the other run's"));
    };
    const Result r = run(arguments, std::move(platform));
    EXPECT_EQ(r.status, exit_failure);
    EXPECT_EQ(r.platform.standard_error,
              "vantel2lumaro: in.dir: not converted: books/in.pre: another run wrote it meanwhile; this run left "
              "neither of its own files\n");
    // The texts differ from anything a conversion produces, so they show that the other run's
    // files were neither overwritten nor removed when this run cleaned up after itself.
    EXPECT_EQ(text_of(r.platform.files.at("books/in.pre").bytes), "the other run's");
    EXPECT_EQ(text_of(r.platform.files.at("books/in.fon").bytes), "the other run's");
}

// The names are flushed to the storage (the folder's own entries) after
// both outputs have them and before the directory is reported done.
TEST(CompanionEntry, TheFolderIsFlushedBeforeTheDirectoryIsDone) {
    const Result r = run({"convert", "--layout", "a", "--protocol", "x", "-o", "books", "in.dir"});
    // Keeps the three kinds whose order is at stake and drops the others, so that added reads or
    // writes elsewhere do not break the test.
    std::vector<CallKind> kinds;
    for (const test::Call& call : r.platform.calls) {
        if (call.kind == CallKind::give_name || call.kind == CallKind::sync_folder ||
            call.kind == CallKind::standard_output) {
            kinds.push_back(call.kind);
        }
    }
    // Two names, one flush, then the report. Reporting before the flush would promise files whose
    // names a power cut could still take away, and flushing between the two names would leave the
    // second one unprotected.
    EXPECT_EQ(kinds, (std::vector<CallKind>{CallKind::give_name, CallKind::give_name, CallKind::sync_folder,
                                            CallKind::standard_output, CallKind::standard_output}));
}

// Where text lines end in CR LF (Windows), the companion's text does too,
// its errors included; an export keeps its format's own line ends.
TEST(CompanionEntry, TextLinesEndAsTheSystemEndsThem) {
    const auto run_on_windows = [](const std::vector<std::string>& arguments) {
        FakePlatform platform = workspace();
        platform.line_end = "\r\n";
        return run(arguments, std::move(platform));
    };
    // Checks both directions: a line feed needs a carriage return before it, and a carriage return
    // needs a line feed after it. "a\r\n" passes, "a\n" fails, and so does "a\r\r\n", where a line
    // end was translated twice. Empty text fails, so a command that printed nothing does not pass.
    const auto every_line_ends_in_cr_lf = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
            if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        }
        return !text.empty();
    };
    // The first command has one good and one unknown file, so it fills both streams and has the
    // errors checked too.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"what", "in.dir", "odd.bin"}, {"show", "in.dir"}, {"preview", "in.dir"}, {"--help"}}) {
        SCOPED_TRACE(arguments[0]);
        const Result r = run_on_windows(arguments);
        EXPECT_TRUE(every_line_ends_in_cr_lf(r.platform.standard_output)) << r.platform.standard_output;
        // Needed because the check rejects empty text, and commands that succeed may have nothing
        // to say here.
        if (!r.platform.standard_error.empty()) {
            EXPECT_TRUE(every_line_ends_in_cr_lf(r.platform.standard_error));
        }
    }
    const Result csv = run_on_windows({"export", "in.dir"});
    // Compared with a run whose line end is not changed: the CSV has to be the same bytes on both
    // systems, whatever line ends its format uses.
    EXPECT_EQ(csv.platform.standard_output, run({"export", "in.dir"}).platform.standard_output);
    const Result json = run_on_windows({"export", "--format", "json", "in.dir"});
    EXPECT_EQ(json.platform.standard_output.find('\r'), std::string::npos);
    const Result json_preview = run_on_windows({"preview", "--json", "in.dir"});
    EXPECT_EQ(json_preview.platform.standard_output.find('\r'), std::string::npos);
}

// Every help text fits 80 columns and ends with examples; `help COMMAND`
// is `COMMAND --help`, `help` alone `--help`: every command of the table.
TEST(CompanionEntry, HelpFitsEightyColumnsWithExamples) {
    std::vector<std::string> commands;
    for (const std::string_view command : command_list()) commands.emplace_back(command);
    ASSERT_EQ(commands.size(), 9u);
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    for (const std::string& command : commands) helps.push_back({command, "--help"});
    for (const std::vector<std::string>& arguments : helps) {
        SCOPED_TRACE(arguments.front());
        const Result r = run(arguments);
        EXPECT_EQ(r.status, exit_success);
        const std::string& text = r.platform.standard_output;
        EXPECT_NE(text.find("\nExamples:\n  "), std::string::npos) << text;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            EXPECT_LE(line.size(), 80u) << line;
            start = end == std::string::npos ? text.size() : end + 1;
        }
    }
    EXPECT_EQ(run({"help"}).platform.standard_output, run({"--help"}).platform.standard_output);
    for (const std::string& command : commands) {
        EXPECT_EQ(run({"help", command}).platform.standard_output, run({command, "--help"}).platform.standard_output);
    }
    const Result unknown = run({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, exit_failure);
    EXPECT_EQ(
        unknown.platform.standard_error,
        "vantel2lumaro: help takes the name of one command: what, show, export, preview, convert, check, import, help, "
        "completion (see vantel2lumaro --help)\n");
}

// The completion scripts that the package installs are the ones the parser
// makes now: an option added or renamed shows here first.
TEST(CompanionEntry, CompletionScriptsAreTheParsers) {
    for (const auto& [shell, file] : std::vector<std::pair<std::string, std::string>>{
             {"bash", "vantel2lumaro.bash"}, {"zsh", "_vantel2lumaro"}, {"fish", "vantel2lumaro.fish"}}) {
        SCOPED_TRACE(shell);
        const Result r = run({"completion", shell});
        EXPECT_EQ(r.status, exit_success);
        // Opened in binary mode so that no line end is translated on the way in, since the
        // comparison is byte by byte. COMPLETIONS_DIR has to be defined by the build.
        std::ifstream committed(std::string(COMPLETIONS_DIR) + "/" + file, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line could
        // be read as the declaration of a function.
        const std::string expected((std::istreambuf_iterator<char>(committed)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty text. This tells a missing script apart from
        // one that is out of date.
        EXPECT_FALSE(expected.empty());
        // EXPECT_TRUE with == keeps two whole scripts out of the failure message, which gives the
        // command that writes the file again instead.
        EXPECT_TRUE(r.platform.standard_output == expected)
            << "completions/" << file << " differs from what `vantel2lumaro completion " << shell
            << "` prints: write it again with that command";
    }
}

}  // namespace
}  // namespace vantel2lumaro::companion
