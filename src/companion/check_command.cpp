// `check`: whether a phone book (and a prefix file) is exactly the
// conversion of a directory.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "examine/check.hpp"
#include "examine/settings.hpp"
#include "examine/wording.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::companion {

namespace {

using examine::FileKind;
using Json = nlohmann::ordered_json;

// An empty string stands for an option or file that was not given; book_layout and run_check test
// for that instead of keeping separate flags.
struct CheckOptions {
    std::string directory;
    std::string phone_book;
    std::string prefix_file;
    std::string protocol;
    std::string encoding = "cp437";
    std::string as_kind;
    std::string layout;
    bool json = false;
    bool quiet = false;
};

// The book's layout, and where it comes from: --layout, the book's size, or
// for a book of no phone book's size that only one layout can be (longer
// than the smaller), the layout whose size is the nearest. Nothing, told to
// the sink, where none of these tells.
struct BookLayout {
    PhoneBookLayout layout;
    std::optional<std::string> note;
};

std::optional<BookLayout> book_layout(const LoadedFile& book, const CheckOptions& options, Sink& sink) {
    // A layout given by the user wins before the bytes are looked at, so a book of damaged size
    // can still be compared.
    if (!options.layout.empty()) return BookLayout{layout_named_or_default(options.layout), std::nullopt};
    const std::optional<FileKind> kind = examine::recognise(book.bytes);
    if (kind && examine::is_phone_book(*kind)) return BookLayout{examine::layout_of(*kind), std::nullopt};
    if (kind) {
        sink.error(fmt::format("{}: is a {}, not a phone book ({})", book.name, examine::info_of(*kind).description,
                               examine::phone_book_sizes()));
        return std::nullopt;
    }
    const std::size_t size = book.bytes.size();
    const std::size_t size_a = phone_book_size(PhoneBookLayout::a);
    const std::size_t size_b = phone_book_size(PhoneBookLayout::b);
    // At or below layout B's size, a book cut short could be of either layout, so the size decides
    // nothing and the user must choose. This return also ensures size is greater than size_b
    // below, where the unsigned subtraction would otherwise wrap round to a huge number.
    if (size <= size_b) {
        sink.error(
            fmt::format("{}: {} is no phone book's size ({}); to check it as one cut short, give its layout with "
                        "--layout",
                        book.name, examine::count_of(size, "byte", "bytes"), examine::phone_book_sizes()));
        return std::nullopt;
    }
    // Testing size < size_a first keeps size_a - size from wrapping. The comparison is strict, so
    // a tie goes to layout A. With invented sizes of 100 for B and 200 for A, a book of 140 gives
    // 40 < 60 and is B, one of 150 gives 50 < 50 and is A, and one of 250 is A at once.
    const bool nearer_b = size < size_a && size - size_b < size_a - size;
    const PhoneBookLayout layout = nearer_b ? PhoneBookLayout::b : PhoneBookLayout::a;
    // Only a layout chosen by nearness carries a note, because it is a guess the user may want to
    // overrule; run_check passes the note on in both the JSON and the plain report.
    return BookLayout{
        layout, fmt::format("{} has {} bytes, no phone book's size: it is read as layout {}, whose size of {} "
                            "bytes is the nearest; --layout {} reads it as layout {}",
                            book.name, size, nearer_b ? 'B' : 'A', nearer_b ? size_b : size_a, nearer_b ? 'a' : 'b',
                            nearer_b ? 'A' : 'B')};
}

// The third file is a prefix file, or a file of no known kind (a damaged
// one, whose lines are compared); never a file of another kind.
bool is_no_other_kind(const LoadedFile& prefix, Sink& sink) {
    const std::optional<FileKind> kind = examine::recognise(prefix.bytes);
    if (!kind || *kind == FileKind::prefix) return true;
    sink.error(fmt::format("{}: is a {}, not a prefix file", prefix.name, examine::info_of(*kind).description));
    return false;
}

std::string json_of(const examine::CheckResult& result, const examine::CheckInput& input, PhoneBookLayout layout,
                    const std::optional<std::string>& layout_note) {
    const Json json = {
        {"directory", input.directory_name},
        {"phone_book", input.book_name},
        {"prefix_file", input.prefix_name ? Json(*input.prefix_name) : Json(nullptr)},
        {"program", std::string(input.program)},
        {"layout", layout == PhoneBookLayout::a ? "a" : "b"},
        {"layout_note", layout_note ? Json(*layout_note) : Json(nullptr)},
        {"default_protocol", std::string(1, result.default_letter.letter)},
        {"default_protocol_source", result.default_letter.source},
        {"default_protocol_note", result.default_letter.note ? Json(*result.default_letter.note) : Json(nullptr)},
        {"same", result.outcome == examine::CheckResult::Outcome::same},
        {"difference_count", result.differences.size()},
        {"differences", examine::json_of_differences(result.differences)},
    };
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The order of the steps matters: the directory's version and the book's layout together pick the
// variant, and only the variant tells which protocol letters may be given. Each step that fails
// returns before anything is compared.
void run_check(const CheckOptions& options, Session& session) {
    Sink& sink = session.sink;
    std::vector<LoadedFile> files;
    // The code below takes place 0 as the directory, 1 as the book and 2 as the prefix file, so
    // this list must keep its order. More than two files means a prefix file was named.
    for (const std::string* name : {&options.directory, &options.phone_book, &options.prefix_file}) {
        if (name->empty()) continue;
        const std::optional<std::string> one = one_file_argument(session.platform, *name, sink, "check");
        if (!one) return;
        std::optional<LoadedFile> file = load(session.platform, *one, sink);
        if (!file) return;
        files.push_back(std::move(*file));
    }
    // With --as, the directory's own bytes are not asked for their kind, which is what lets a
    // short one through. The is_directory test then applies to both ways of finding the kind.
    const std::optional<FileKind> directory_kind =
        options.as_kind.empty() ? examine::recognise(files[0].bytes) : examine::kind_named(options.as_kind);
    if (!directory_kind || !examine::is_directory(*directory_kind)) {
        sink.error(fmt::format("{}: is no dialing directory ({}); a short one is read with --as dir20|dir11",
                               files[0].name, examine::directory_sizes()));
        return;
    }
    const std::optional<BookLayout> layout = book_layout(files[1], options, sink);
    if (!layout) return;
    if (files.size() > 2 && !is_no_other_kind(files[2], sink)) return;
    const NamedVariant& named = variant_for(examine::version_of(*directory_kind), layout->layout);
    // The values are matched to fields by position, so this list must follow the field order of
    // examine::CheckInput. The prefix file and the default letter start out empty and are filled
    // in below only when given.
    examine::CheckInput input{files[0].name, files[0].bytes,
                              files[1].name, files[1].bytes,
                              std::nullopt,  {},
                              named.program, &named.variant,
                              std::nullopt,  encoding_named_or_default(options.encoding)};
    if (files.size() > 2) {
        input.prefix_name = files[2].name;
        input.prefix_file = files[2].bytes;
    }
    // Without --protocol the letter stays empty in the input. A given one can be judged only here,
    // as the menu it must be on belongs to the variant just picked.
    if (!options.protocol.empty()) {
        const std::optional<char> letter = examine::letter_named(options.protocol);
        if (!letter || !can_be_default_protocol(named.variant.menu_list, *letter)) {
            sink.usage_error(fmt::format("--protocol: {} offers {}, not \"{}\"", named.program,
                                         examine::offered_letters(named.variant), options.protocol),
                             "vantel2lumaro check --help");
            return;
        }
        input.default_letter = letter;
    }
    const examine::CheckResult result = examine::check_conversion(input);
    // Undecidable is told as an error, never as a difference, and it is told even with --quiet
    // because this test comes first.
    if (result.outcome == examine::CheckResult::Outcome::undecidable) {
        sink.error(result.error);
        return;
    }
    // --quiet wins when --json is given too.
    if (options.quiet) {
        // Nothing is printed: the status tells.
    } else if (options.json) {
        // The notes on layout and letter are already inside the JSON, so they are not told
        // separately as in the plain report.
        sink.data(json_of(result, input, layout->layout, layout->note));
    } else {
        if (layout->note) sink.note(*layout->note);
        if (result.default_letter.note) sink.note(*result.default_letter.note);
        sink.text(result.report);
    }
    // This stands after all three forms of output, so the status is the same whether the result
    // was printed, written as JSON or kept quiet.
    if (result.outcome == examine::CheckResult::Outcome::different) sink.raise_status(exit_difference);
}

}  // namespace

void add_check(CLI::App& command, Session& session) {
    // CLI11 writes into these fields when it parses, after this function has returned. The
    // callback holds a copy of the pointer, which keeps them alive until then; the session is held
    // by reference and must itself outlive the parse.
    const auto options = std::make_shared<CheckOptions>();
    // Arguments without a dash are filled in the order they are added here: directory, phone book,
    // prefix file.
    command.add_option("directory", options->directory, "The dialing directory (- for standard input)")
        ->required()
        ->type_name("DIRECTORY");
    command.add_option("phonebook", options->phone_book, "The phone book said to be its conversion")
        ->required()
        ->type_name("PHONEBOOK");
    command.add_option("prefixfile", options->prefix_file, "The prefix file beside it, to check too")
        ->type_name("PREFIXFILE");
    add_protocol_option(command, options->protocol, "The default protocol letter; inferred from the book without it",
                        false);
    add_encoding_option(command, options->encoding);
    add_as_option(command, options->as_kind, KindsAllowed::directories);
    add_layout_option(command, options->layout, false,
                      "The phone book's layout, for a book whose size does not tell it (cut short)");
    add_json_option(command, options->json);
    command.add_flag("-q,--quiet", options->quiet, "Print nothing: the exit status tells (0 the same, 1 different)");
    command.footer(
        "Examples:\n"
        "  vantel2lumaro check vantel.dir lumaro.fon lumaro.pre\n"
        "  vantel2lumaro check -q --protocol x vantel.dir lumaro.fon && echo same");
    command.callback([options, &session] { run_check(*options, session); });
}

}  // namespace vantel2lumaro::companion
