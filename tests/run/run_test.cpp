#include "run/run.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/command_line.hpp"
#include "support/conversion_oracle.hpp"
#include "support/directory_builder.hpp"
#include "support/expected_texts.hpp"
#include "support/fake_platform.hpp"

namespace vantel2lumaro {
namespace {

using test::ByteVector;
using test::Call;
using test::CallKind;
using test::FakePlatform;

using test::expected_phone_book;
using test::expected_prefix_file;
using test::full_menu;

// The text common to runs that are given arguments: the banner, then the line naming the three
// files. The defaults are the names a run derives from "in" and "out". The banner's 2.0 ties this
// helper to the conv20a variant.
std::string preamble(const std::string& input = "in.dir", const std::string& book = "out.fon",
                     const std::string& prefix = "out.pre") {
    return test::banner_of("2.0") + test::converting(input, book, prefix);
}

using Files = std::map<std::string, FakePlatform::Node>;

// The second member of a node marks a directory, so false makes this a plain file.
FakePlatform::Node file(ByteVector bytes) {
    return {std::move(bytes), false};
}

// A v2_0 directory is a 250-byte header and 200 entries of 114 bytes, 23050 bytes in all. With the
// default count the resize changes nothing; a smaller count cuts whole entries off the end.
ByteVector sample_directory(std::size_t entries = 200) {
    ByteVector directory = test::varied_directory(EntryVersion::v2_0, 7);
    directory.resize(250 + entries * 114);
    return directory;
}

// A snapshot of one run, copied out of the platform so that a test can compare all of it in one
// place.
struct Result {
    ExitStatus status;
    std::string output;
    Files files;
    std::vector<Call> calls;
};

// The platform comes in by reference because the caller prepares it first: files, console answer,
// and a call to fail if there is one. Whatever the outcome, the run must have closed its files, so
// that is checked here for all the tests that use this helper.
Result run_fake(FakePlatform& platform, std::vector<std::string_view> arguments,
                const ConverterVariant& variant = conv20a_variant) {
    const ExitStatus status = run(variant, test::OwnedCommandLine("conv20a", std::move(arguments)), platform);
    EXPECT_FALSE(platform.has_open_files());
    return {status, platform.console_output, platform.files, platform.calls};
}

// Index of the n-th call (from 0) of `kind` on `name`, from a run without
// failures.
std::size_t index_of_call(const std::vector<Call>& calls, CallKind kind, const std::string& name, std::size_t n = 0) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // The order of the conditions matters: n is counted down only when kind and name both
        // match. With n = 2 the first two matches lower it to 0 and the third is returned. For
        // reads of the input, number 0 is the header, so number 57 is the 57th entry.
        if (calls[i].kind == kind && calls[i].name == name && n-- == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no such call";
    // No call has this index; the failure recorded above already marks the test as failed.
    return calls.size();
}

TEST(DeriveNames, FromTheCommandLine) {
    // The expected names as plain strings. usage_name is filled only when there are no arguments,
    // the case in which the defaults are assumed and the usage is printed.
    struct Names {
        std::string input;
        std::string phone_book;
        std::string prefix_file;
        std::string usage_name;
        bool defaults_assumed = false;
    };
    struct Case {
        std::string program;
        std::vector<std::string_view> arguments;
        Names names;
    };
    // A directory part far longer than the 8 characters a base name keeps, to show that the cut
    // leaves directories alone.
    const std::string long_dir = std::string(300, 'd') + "/";
    const std::string long_in = long_dir + "in";
    // A name without an extension, or with a bare dot, gets the default one and its base is cut to
    // 8 characters: "longdirectory" becomes "longdire.dir". A name typed with an extension is kept
    // whole, but the prefix name is always built from the cut base, so "verylongname.fon" goes
    // with "verylong.pre". Arguments after the second are ignored.
    const std::vector<Case> cases = {
        {"C:\\TOOLS\\CONV20A.EXE", {}, {"vantel.dir", "lumaro.fon", "lumaro.pre", "CONV20A", true}},
        {"/usr/local/bin/conv20a", {}, {"vantel.dir", "lumaro.fon", "lumaro.pre", "conv20a", true}},
        {"./a-very-long-program", {}, {"vantel.dir", "lumaro.fon", "lumaro.pre", "a-very-l", true}},
        {"conv20a", {"a:\\pc\\mydir"}, {"a:\\pc\\mydir.dir", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"sub/mydir."}, {"sub/mydir.dir", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"mydir.x"}, {"mydir.x", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"mydir.txt"}, {"mydir.txt", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"longdirectory"}, {"longdire.dir", "lumaro.fon", "lumaro.pre", "", false}},
        // Leading spaces are part of the name: the outputs stay where typed.
        {"conv20a", {"  spaced"}, {"  spaced.dir", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"  spaced.dir"}, {"  spaced.dir", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"in", " dir/x.fon"}, {"in.dir", " dir/x.fon", " dir/x.pre", "", false}},
        {"conv20a", {"in", " /x"}, {"in.dir", " /x.fon", " /x.pre", "", false}},
        // The cuts count characters: UTF-8 sequences, a stray byte as one.
        {"conv20a", {"in", "aéééé.fon"}, {"in.dir", "aéééé.fon", "aéééé.pre", "", false}},
        {"conv20a", {"in", "ééééééééé"}, {"in.dir", "éééééééé.fon", "éééééééé.pre", "", false}},
        {"conv20a",
         {"in", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7"},
         {"in.dir", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8.fon", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8.pre", "", false}},
        {"conv20a", {long_in}, {long_in + ".dir", "lumaro.fon", "lumaro.pre", "", false}},
        {"conv20a", {"in", "verylongname.fon"}, {"in.dir", "verylongname.fon", "verylong.pre", "", false}},
        {"conv20a", {"in", "c:\\q\\new.fon"}, {"in.dir", "c:\\q\\new.fon", "c:\\q\\new.pre", "", false}},
        {"conv20a", {"in", "c:\\q\\new"}, {"in.dir", "c:\\q\\new.fon", "c:\\q\\new.pre", "", false}},
        {"conv20a", {"in", "book", "extra", "more"}, {"in.dir", "book.fon", "book.pre", "", false}},
        {"conv20a", {"in", "out.pre"}, {"in.dir", "out.pre", "out.pre", "", false}},
        {"conv20a", {"in", "."}, {"in.dir", "./.fon", "./.pre", "", false}},
        {"conv20a", {"in", "out/.."}, {"in.dir", "out/../.fon", "out/../.pre", "", false}},
        {"conv20a", {"", ""}, {".dir", ".fon", ".pre", "", false}},
    };
    for (const Case& c : cases) {
        // The separator passed here is used where a directory part lacks one: "." as the output
        // name gives "./.fon" and "./.pre".
        const RunNames names = derive_names(test::OwnedCommandLine(c.program, c.arguments), '/');
        EXPECT_EQ(names.input, c.names.input);
        EXPECT_EQ(names.phone_book, c.names.phone_book);
        EXPECT_EQ(names.prefix_file, c.names.prefix_file);
        EXPECT_EQ(names.usage_name, c.names.usage_name);
        EXPECT_EQ(names.defaults_assumed, c.names.defaults_assumed);
    }
}

TEST(Run, ConvertsWithDefaultNamesAndPrintsTheUsage) {
    FakePlatform platform;
    const ByteVector directory = sample_directory();
    platform.add_file("vantel.dir", directory);
    platform.console_input = "y\n";
    // An empty argument list makes the run fall back on vantel.dir and the lumaro names, so the
    // input is stored under that name above.
    const Result r = run_fake(platform, {});
    EXPECT_EQ(r.status, ExitStatus::success);
    // Written out here because preamble() has no usage text. The usage stands between the banner
    // and the line naming the files, and shows the program name run_fake passes.
    EXPECT_EQ(r.output, test::banner_of("2.0") +
                            "Usage: conv20a [<VANTELdir>] [<LUMAROdir>]\nDefault file names being assumed...\n"
                            "\nConverting vantel.dir into lumaro.fon and lumaro.pre.\n\n" +
                            full_menu);
    EXPECT_EQ(r.files, (Files{{"vantel.dir", file(directory)},
                              {"lumaro.fon", file(expected_phone_book(directory, conv20a_variant, 'Y'))},
                              {"lumaro.pre", file(expected_prefix_file(directory))}}));
}

TEST(Run, ReadsOneHeaderAndTwoHundredEntriesInOrder) {
    FakePlatform platform;
    platform.add_file("in.dir", sample_directory());
    platform.console_input = "x\n";
    const Result r = run_fake(platform, {"in", "out"});
    ASSERT_EQ(r.status, ExitStatus::success);
    std::vector<Call> io;
    for (const Call& c : r.calls) {
        if (c.kind != CallKind::console_write && c.kind != CallKind::console_read) io.push_back(c);
    }
    std::vector<Call> expected = {{CallKind::exists, "out.fon"},   {CallKind::exists, "out.pre"},
                                  {CallKind::create, "out.pre"},   {CallKind::open, "in.dir"},
                                  {CallKind::same_file, "in.dir"}, {CallKind::create, "out.fon"},
                                  {CallKind::read, "in.dir"}};
    for (int i = 0; i < 10; ++i) expected.push_back({CallKind::write, "out.pre"});
    expected.push_back({CallKind::sync, "out.pre"});
    expected.push_back({CallKind::close, "out.pre"});
    for (int i = 0; i < 200; ++i) {
        expected.push_back({CallKind::read, "in.dir"});
        expected.push_back({CallKind::write, "out.fon"});
    }
    expected.push_back({CallKind::close, "in.dir"});
    expected.push_back({CallKind::sync, "out.fon"});
    expected.push_back({CallKind::close, "out.fon"});
    // Kept only once both are whole on the storage, and nothing after.
    expected.push_back({CallKind::keep, ""});
    EXPECT_EQ(io, expected);
}

// An input that ends early: what it did not deliver is zero bytes, so every
// entry past its end is an empty one and no entry copies another; after the
// end nothing more is read, and the warning names what was missing.
TEST(Run, ShortInputsReadAsZerosWithAWarning) {
    const ByteVector full = test::varied_directory(EntryVersion::v2_0, 3);
    struct Case {
        std::size_t size;
        std::size_t reads;  // the header's, then one per entry up to the one that meets the end
    };
    // At 250 bytes the header is complete and the first entry's read meets the end: 2 reads. At
    // 250 + 114 * 3 + 40 = 632 there is the header, three whole entries and a partial one: 5
    // reads. At 23049 only the last byte is missing, so all 201 reads take place.
    const std::vector<Case> cases = {
        {0, 1}, {100, 1}, {250, 2}, {300, 2}, {250 + 114 * 3 + 40, 5}, {23049, 201},
    };
    for (const auto& [size, expected_reads] : cases) {
        SCOPED_TRACE(size);
        FakePlatform platform;
        const ByteVector directory(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        platform.add_file("in.dir", directory);
        platform.console_input = "c\n";
        // Typed with their extensions, the names come out the same as those from "in" and "out",
        // so preamble() fits with its defaults.
        const Result r = run_fake(platform, {"in.dir", "out.fon"});
        EXPECT_EQ(r.status, ExitStatus::success);
        // The warning comes after the menu and gives the size found and the size of a full
        // directory. The status above is still success.
        EXPECT_EQ(r.output, preamble() + full_menu + test::input_ended_early("in.dir", size, 23050));
        // The last entry the input reaches, and every one after it, hold
        // nothing but the bytes the input gave.
        ByteVector zero_padded = directory;
        // Padding the short input to 23050 bytes states the rule for the oracle: missing bytes
        // count as zero, in the header as well as in the entries.
        zero_padded.resize(23050, 0);
        EXPECT_EQ(r.files.at("out.fon").bytes, expected_phone_book(zero_padded, conv20a_variant, 'C'));
        EXPECT_EQ(r.files.at("out.pre").bytes, expected_prefix_file(zero_padded));
        std::size_t reads = 0;
        for (const Call& c : r.calls) reads += c.kind == CallKind::read ? 1 : 0;
        EXPECT_EQ(reads, expected_reads);
    }
    // Bytes past a full directory are never read, and a full one has no warning.
    FakePlatform platform;
    // The filler differs from zero, so reading past the full size would show in the output or
    // bring a different message.
    ByteVector longer = full;
    longer.resize(full.size() + 500, 0xAB);
    platform.add_file("in.dir", longer);
    platform.console_input = "c\n";
    const Result r = run_fake(platform, {"in.dir", "out.fon"});
    EXPECT_EQ(r.output, preamble() + full_menu);
    EXPECT_EQ(r.files.at("out.fon").bytes, expected_phone_book(full, conv20a_variant, 'C'));
}

// The user removes an output while the run waits at the menu, and another
// program makes a file of the same name: Quit deletes only what is ours.
TEST(Run, QuitLeavesAFileThatIsNoLongerOurs) {
    for (const std::string replaced : {"out.fon", "out.pre"}) {
        SCOPED_TRACE(replaced);
        FakePlatform platform;
        const ByteVector directory = sample_directory();
        platform.add_file("in.dir", directory);
        platform.console_input = "q\n";
        // The hook runs while the menu waits for its answer, when both outputs have been created.
        // It puts a new file under the name of one of them.
        platform.while_waiting = [&](FakePlatform& p) { p.add_file(replaced, test::to_bytes("theirs")); };
        const Result r = run_fake(platform, {"in", "out"});
        EXPECT_EQ(r.status, ExitStatus::quit);
        // Leaving the foreign file alone is not an error, so there is no "unable to delete"
        // message.
        EXPECT_EQ(r.output, preamble() + full_menu);
        // The output that was not replaced is still deleted, so only the input and the foreign
        // file remain.
        EXPECT_EQ(r.files, (Files{{"in.dir", file(directory)}, {replaced, file(test::to_bytes("theirs"))}}));
    }
}

// One row per way a run can end: the messages after the common preamble,
// the status and every file left behind.
struct OutcomeCase {
    std::string title;
    // Sets up files beyond the input; left empty when a case needs none.
    std::function<void(FakePlatform&)> prepare;
    std::vector<std::string_view> arguments;
    std::string console_input;
    // The call to fail, found in a run without failures.
    std::optional<std::tuple<CallKind, std::string, std::size_t>> failing_call;
    ExitStatus status;
    // Only what follows the banner and the line naming the files; the loop below puts the preamble
    // in front, built from the names of the case.
    std::string output_after_preamble;
    // A complete map, so a file that is left behind or deleted wrongly shows as a difference.
    std::function<Files(const ByteVector& directory)> files;
};

TEST(Run, EveryOutcomeLeavesItsFiles) {
    const ByteVector dir = sample_directory();
    // The expected phone book after that many entries were written for the answer X; the prefix
    // helper below does the same for lines.
    const auto book = [&](std::size_t entries) { return expected_phone_book(dir, conv20a_variant, 'X', entries); };
    const auto prefix = [&](std::size_t lines) { return expected_prefix_file(dir, lines); };
    const ByteVector old_book = test::to_bytes("old book");
    const ByteVector old_prefix = test::to_bytes("old prefix");
    const auto input_only = [](const ByteVector& d) { return Files{{"in.dir", file(d)}}; };
    const std::string exists_book = "Warning: out.fon already exists!\nPlease rename before continuing.\n\n";
    const std::string exists_prefix = "Warning: out.pre already exists!\nPlease rename before continuing.\n\n";

    // Three rules run through the table. Failures before writing begins, read errors and Quit
    // leave no new file. A failed write, flush or close of an output keeps what was written so
    // far. Files that existed before the run stay as they were.
    const std::vector<OutcomeCase> cases = {
        {"success",
         {},
         {"in", "out"},
         "x\n",
         {},
         ExitStatus::success,
         full_menu,
         [&](const ByteVector& d) {
             return Files{{"in.dir", file(d)}, {"out.fon", file(book(200))}, {"out.pre", file(prefix(10))}};
         }},
        {"phone book exists",
         [&](FakePlatform& p) { p.add_file("out.fon", old_book); },
         {"in", "out"},
         "x\n",
         {},
         ExitStatus::output_exists,
         exists_book,
         [&](const ByteVector& d) {
             // The old book keeps its bytes and no prefix file appears. The run ends before the
             // menu, so the answer x is not used.
             return Files{{"in.dir", file(d)}, {"out.fon", file(old_book)}};
         }},
        {"prefix file exists",
         [&](FakePlatform& p) { p.add_file("out.pre", old_prefix); },
         {"in", "out"},
         "",
         {},
         ExitStatus::output_exists,
         exists_prefix,
         [&](const ByteVector& d) {
             return Files{{"in.dir", file(d)}, {"out.pre", file(old_prefix)}};
         }},
        {"both exist, a directory counts",
         [&](FakePlatform& p) {
             // The first warning does not end the checks: with both names taken, both warnings are
             // printed, the phone book's first.
             p.add_directory("out.fon");
             p.add_file("out.pre", old_prefix);
         },
         {"in", "out"},
         "",
         {},
         ExitStatus::output_exists,
         exists_book + exists_prefix,
         [&](const ByteVector& d) {
             return Files{{"in.dir", file(d)}, {"out.fon", {{}, true}}, {"out.pre", file(old_prefix)}};
         }},
        {"input given as the phone book",
         {},
         {"in.dir", "in.dir"},
         "",
         {},
         ExitStatus::output_exists,
         "Warning: in.dir already exists!\nPlease rename before continuing.\n\n",
         input_only},
        {"prefix file cannot be created",
         {},
         {"in", "out"},
         "",
         {{CallKind::create, "out.pre", 0}},
         ExitStatus::cannot_open,
         "unable to open out.pre.\n",
         input_only},
        {"input missing",
         {},
         {"missing", "out"},
         "",
         {},
         ExitStatus::cannot_open,
         "unable to open missing.dir.\n",
         input_only},
        {"input is a directory",
         [](FakePlatform& p) { p.add_directory("sub.dir"); },
         {"sub", "out"},
         "",
         {},
         ExitStatus::cannot_open,
         "unable to open sub.dir.\n",
         [](const ByteVector& d) {
             // The prefix file was created before the input was opened, so it had to be deleted
             // again.
             return Files{{"in.dir", file(d)}, {"sub.dir", {{}, true}}};
         }},
        {"input names the new prefix file",
         {},
         {"out.pre", "out"},
         "",
         {},
         ExitStatus::cannot_open,
         "unable to open out.pre.\n",
         input_only},
        {"phone book cannot be created",
         {},
         {"in", "out"},
         "",
         {{CallKind::create, "out.fon", 0}},
         ExitStatus::cannot_open,
         "unable to open out.fon.\n",
         input_only},
        {"phone book named .pre",
         {},
         {"in", "out.pre"},
         "",
         {},
         ExitStatus::cannot_open,
         "unable to open out.pre.\n",
         input_only},
        {"header read fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::read, "in.dir", 0}},
         ExitStatus::io_error,
         "error reading input file.\n",
         input_only},
        {"quit", {}, {"in", "out"}, "q\n", {}, ExitStatus::quit, full_menu, input_only},
        {"end of input at the menu", {}, {"in", "out"}, "", {}, ExitStatus::quit, full_menu, input_only},
        {"prefix-file write fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::write, "out.pre", 3}},
         ExitStatus::io_error,
         full_menu + "error writing output file.\n",
         [&](const ByteVector& d) {
             // Write number 3 is the fourth, so three lines are in the file. The phone book exists
             // but is empty, since it was created earlier and no entry has been reached.
             return Files{{"in.dir", file(d)}, {"out.fon", file({})}, {"out.pre", file(prefix(3))}};
         }},
        {"prefix-file close fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::close, "out.pre", 0}},
         ExitStatus::io_error,
         full_menu + "error writing output file.\n",
         [&](const ByteVector& d) {
             // All ten lines were written, yet a failed close counts as a failed write and no
             // entry is converted.
             return Files{{"in.dir", file(d)}, {"out.fon", file({})}, {"out.pre", file(prefix(10))}};
         }},
        {"entry read fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::read, "in.dir", 57}},
         ExitStatus::io_error,
         full_menu + "error reading input file.\n",
         input_only},
        {"phone-book write fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::write, "out.fon", 120}},
         ExitStatus::io_error,
         full_menu + "error writing output file.\n",
         [&](const ByteVector& d) {
             // Write number 120 is the 121st, so entries 0 to 119 are in the book, next to a
             // finished prefix file.
             return Files{{"in.dir", file(d)}, {"out.fon", file(book(120))}, {"out.pre", file(prefix(10))}};
         }},
        {"phone-book close fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::close, "out.fon", 0}},
         ExitStatus::io_error,
         full_menu + "error writing output file.\n",
         [&](const ByteVector& d) {
             return Files{{"in.dir", file(d)}, {"out.fon", file(book(200))}, {"out.pre", file(prefix(10))}};
         }},
        {"input close fails",
         {},
         {"in", "out"},
         "x\n",
         {{CallKind::close, "in.dir", 0}},
         ExitStatus::success,
         full_menu,
         [&](const ByteVector& d) {
             // Closing the input cannot lose data, so its failure changes neither the status nor
             // the text.
             return Files{{"in.dir", file(d)}, {"out.fon", file(book(200))}, {"out.pre", file(prefix(10))}};
         }},
        {"phone book cannot be deleted",
         {},
         {"in", "out"},
         "q\n",
         {{CallKind::remove, "out.fon", 0}},
         ExitStatus::quit,
         full_menu + "unable to delete out.fon.\n",
         [&](const ByteVector& d) {
             // The file that stays is empty because Quit comes before any write. The failed
             // deletion does not stop the other one: out.pre is gone.
             return Files{{"in.dir", file(d)}, {"out.fon", file({})}};
         }},
        {"prefix file cannot be deleted",
         {},
         {"in", "out"},
         "q\n",
         {{CallKind::remove, "out.pre", 0}},
         ExitStatus::quit,
         full_menu + "unable to delete out.pre.\n",
         [&](const ByteVector& d) {
             return Files{{"in.dir", file(d)}, {"out.pre", file({})}};
         }},
    };

    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Builds the same starting state each time it is called. The dry run and the failing run
        // must begin alike, or the call number found in one would point at another call in the
        // other.
        const auto fresh = [&] {
            FakePlatform p;
            p.add_file("in.dir", dir);
            if (c.prepare) c.prepare(p);
            p.console_input = c.console_input;
            return p;
        };
        FakePlatform platform = fresh();
        // Cases without a failing call need no dry run, as there is no index to look up.
        if (c.failing_call) {
            FakePlatform dry_run = fresh();
            // The result is not needed: the calls are read from the platform, which records them.
            run_fake(dry_run, c.arguments);
            const auto& [kind, name, n] = *c.failing_call;
            platform.fail_at = index_of_call(dry_run.calls, kind, name, n);
        }
        const Result r = run_fake(platform, c.arguments);
        EXPECT_EQ(r.status, c.status);
        // The names are derived from the arguments of the case, because the preamble shows them
        // even when a file turns out to be missing or already there.
        const RunNames names = derive_names(test::OwnedCommandLine("conv20a", c.arguments), '/');
        EXPECT_EQ(r.output, preamble(names.input.str(), names.phone_book.str(), names.prefix_file.str()) +
                                c.output_after_preamble);
        EXPECT_EQ(r.files, c.files(dir));
    }
}

}  // namespace
}  // namespace vantel2lumaro
