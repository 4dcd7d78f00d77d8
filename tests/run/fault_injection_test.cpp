// Every I/O call of a whole run, failed in turn: each failure must end the
// run with its message, its status and exactly the files its outcome leaves,
// with nothing else touched and no file left open. Then the same walk with
// an interrupt arriving at each call instead: nothing of the run may remain.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "run/run.hpp"
#include "support/command_line.hpp"
#include "support/conversion_oracle.hpp"
#include "support/directory_builder.hpp"
#include "support/fake_platform.hpp"

namespace vantel2lumaro {
namespace {

using test::ByteVector;
using test::Call;
using test::CallKind;
using test::FakePlatform;
using Files = std::map<std::string, FakePlatform::Node>;

// The command line gives only "in" and "out"; the run adds the extensions, and its calls and files
// then carry these names.
const std::string input_name = "in.dir";
const std::string book_name = "out.fon";
const std::string prefix_name = "out.pre";

// What a run with one failed call has to end with. The whole console text and the whole file map
// are compared, so an extra message or a leftover file is a mismatch.
struct Expected {
    ExitStatus status;
    std::string output;
    Files files;
};

FakePlatform::Node file(ByteVector bytes) {
    return {std::move(bytes), false};
}

struct RunResult {
    ExitStatus status;
    FakePlatform platform;
};

// Each run gets a fresh platform with the same input and answer. That makes the call numbers of a
// run without failures (fail_at empty) valid for a later run that fails one of them: both make the
// same calls up to that index.
RunResult run_once(const ByteVector& directory, const ConverterVariant& variant, const std::string& answer,
                   std::optional<std::size_t> fail_at) {
    RunResult r{ExitStatus::success, {}};
    r.platform.add_file(input_name, directory);
    r.platform.console_input = answer;
    r.platform.fail_at = fail_at;
    r.status = run(variant, test::OwnedCommandLine("conv", {"in", "out"}), r.platform);
    return r;
}

// The inputs of both walks: every boundary at which an input can end.
std::vector<std::pair<std::string, ByteVector>> inputs_for(const ConverterVariant& variant) {
    // The entry size depends on the source version, so the cut points are computed from it. With
    // 114-byte entries the fourth input has 250 + 5700 + 57 = 6007 bytes: fifty whole entries and
    // half of the next.
    const std::size_t entry = entry_size(variant.source_version);
    const ByteVector full = test::varied_directory(variant.source_version, 31);
    const auto first = [&](std::size_t size) {
        return ByteVector(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    };
    return {
        {"empty", {}},
        {"ends inside the header", first(100)},
        {"ends with the header", first(250)},
        {"ends inside the entries", first(250 + entry * 50 + entry / 2)},
        {"one byte short", first(full.size() - 1)},
        {"full", full},
    };
}

// A console write records its text as the call's name, so joining the names over [from, to)
// rebuilds what was printed there. A `to` past the end is cut to the number of calls.
std::string console_text(const std::vector<Call>& calls, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < calls.size(); ++i) {
        if (calls[i].kind == CallKind::console_write) text += calls[i].name;
    }
    return text;
}

// For a failing write this gives the number of writes that went through, and so the number of
// lines or entries in the file: if the fourth prefix write fails, the count is 3.
std::size_t count_before(const std::vector<Call>& calls, std::size_t index, CallKind kind, const std::string& name) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (calls[i].kind == kind && calls[i].name == name) ++n;
    }
    return n;
}

// The outcome of failing call `index` of the run `dry`, which ran without a
// failure and answered the menu with `letter` (X to convert, Q to quit).
Expected expected_outcome(const RunResult& dry, std::size_t index, const ByteVector& directory,
                          const ConverterVariant& variant, char letter) {
    const std::vector<Call>& calls = dry.platform.calls;
    const Call& call = calls[index];
    const std::string before = console_text(calls, 0, index);
    const std::string all = console_text(calls, 0, calls.size());
    const Files untouched = {{input_name, file(directory)}};
    const Files complete = dry.platform.files;
    const auto book = [&](std::size_t entries) {
        return file(test::expected_phone_book(directory, variant, 'X', entries));
    };
    const auto prefix = [&](std::size_t lines) { return file(test::expected_prefix_file(directory, lines)); };
    const std::string write_error = "error writing output file.\n";

    switch (call.kind) {
        case CallKind::console_write:
            // The message is lost; nothing else changes.
            return {dry.status, before + console_text(calls, index + 1, calls.size()), complete};
        case CallKind::console_read:
            if (count_before(calls, index, CallKind::console_read, "") == 0) {
                return {ExitStatus::quit, before + "\n", untouched};  // no answer: Quit
            }
            return {dry.status, all, complete};  // only the thrown-away character is missing
        case CallKind::exists:
            return {dry.status, all, complete};  // none of the outputs exists anyway
        case CallKind::create:
        case CallKind::open:
        case CallKind::same_file:
            return {ExitStatus::cannot_open, before + "unable to open " + call.name + ".\n", untouched};
        case CallKind::read:
            return {ExitStatus::io_error, before + "error reading input file.\n", untouched};
        case CallKind::write:
            if (call.name == prefix_name) {
                return {ExitStatus::io_error,
                        before + write_error,
                        {{input_name, file(directory)},
                         {book_name, file({})},
                         {prefix_name, prefix(count_before(calls, index, CallKind::write, prefix_name))}}};
            }
            return {ExitStatus::io_error,
                    before + write_error,
                    {{input_name, file(directory)},
                     {book_name, book(count_before(calls, index, CallKind::write, book_name))},
                     {prefix_name, prefix(10)}}};
        case CallKind::sync:  // a flush to storage that fails is a failed write
        case CallKind::close:
            if (call.name == input_name || letter == 'Q') {
                return {dry.status, all, complete};  // nothing written is at stake
            }
            if (call.name == prefix_name) {
                return {ExitStatus::io_error,
                        before + write_error,
                        {{input_name, file(directory)}, {book_name, file({})}, {prefix_name, prefix(10)}}};
            }
            return {ExitStatus::io_error, before + write_error, complete};
        case CallKind::remove: {
            Files left = complete;
            left[call.name] = file({});
            return {dry.status, all + "unable to delete " + call.name + ".\n", left};
        }
        case CallKind::keep:
            return {dry.status, all, complete};  // it cannot fail
        case CallKind::standard_output:
        case CallKind::standard_error:
        case CallKind::create_unnamed:
        case CallKind::give_name:
        case CallKind::open_folder:
        case CallKind::entry_in:
        case CallKind::sync_folder:
        case CallKind::remove_named:
        case CallKind::facts:
            break;  // the companion's calls: a converter never makes them
    }
    return {};
}

TEST(FaultInjection, EveryIoCallOfEveryProgram) {
    std::size_t failure_points = 0;
    for (const NamedVariant& program : converter_variants) {
        const ConverterVariant& variant = program.variant;
        const auto inputs = inputs_for(variant);
        for (const auto& [input_title, directory] : inputs) {
            for (const char letter : {'X', 'Q'}) {
                const std::string answer = std::string(1, letter) + "\n";
                // The dry run supplies the number of calls to walk through and the list from which
                // each expected outcome is worked out.
                const RunResult dry = run_once(directory, variant, answer, std::nullopt);
                ASSERT_EQ(dry.status, letter == 'X' ? ExitStatus::success : ExitStatus::quit);
                const std::size_t calls = dry.platform.calls.size();
                if (letter == 'X') {
                    std::cout << program.program << ", " << input_title << " input: " << calls << " I/O calls\n";
                }
                for (std::size_t index = 0; index < calls; ++index) {
                    SCOPED_TRACE(std::string(program.program) + ", " + input_title + ", answer " + letter +
                                 ", failing call " + std::to_string(index) + " on '" +
                                 dry.platform.calls[index].name.substr(0, 30) + "'");
                    const RunResult failed = run_once(directory, variant, answer, index);
                    const Expected expected = expected_outcome(dry, index, directory, variant, letter);
                    ASSERT_EQ(failed.status, expected.status);
                    ASSERT_EQ(failed.platform.console_output, expected.output);
                    ASSERT_EQ(failed.platform.files, expected.files);
                    ASSERT_FALSE(failed.platform.has_open_files());
                    ++failure_points;
                }
            }
        }
    }
    std::cout << failure_points << " failure points exercised\n";
}

// An interrupt at any call: the handler's deletion leaves exactly the files
// that were there before the run, and the run prints nothing after it.
TEST(FaultInjection, AnInterruptAtEveryIoCallLeavesNothing) {
    std::size_t interrupt_points = 0;
    for (const NamedVariant& program : converter_variants) {
        for (const auto& [input_title, directory] : inputs_for(program.variant)) {
            for (const char letter : {'X', 'Q'}) {
                const std::string answer = std::string(1, letter) + "\n";
                const RunResult dry = run_once(directory, program.variant, answer, std::nullopt);
                const std::vector<Call>& calls = dry.platform.calls;
                for (std::size_t index = 0; index < calls.size(); ++index) {
                    SCOPED_TRACE(std::string(program.program) + ", " + input_title + ", answer " + letter +
                                 ", interrupt at call " + std::to_string(index) + " on '" +
                                 calls[index].name.substr(0, 30) + "'");
                    // Set up here and not through run_once, because the exception leaves run() and
                    // a platform inside run_once's local result would be gone before the checks.
                    FakePlatform platform;
                    platform.add_file(input_name, directory);
                    platform.console_input = answer;
                    platform.interrupt_at = index;
                    EXPECT_THROW(run(program.variant, test::OwnedCommandLine("conv", {"in", "out"}), platform),
                                 test::Interrupted);
                    // This holds for X too, even after the last entry is written: as long as the
                    // run has a call left to make, an interrupt there removes both outputs.
                    ASSERT_EQ(platform.files, (Files{{input_name, file(directory)}}));
                    // The range ends before `index`, so a console write that is itself interrupted
                    // adds no text.
                    ASSERT_EQ(platform.console_output, console_text(calls, 0, index));
                    ++interrupt_points;
                }
            }
        }
    }
    std::cout << interrupt_points << " interrupt points exercised\n";
}

}  // namespace
}  // namespace vantel2lumaro
