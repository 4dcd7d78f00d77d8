// `check`: whether a phone book (and a prefix file) is exactly the
// conversion of a directory.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/check.hpp"
#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::companion {

namespace {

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

// The book's layout: by its size, by --layout, or, for a book cut short
// past the smaller layout's size, the larger layout; nothing, told to the
// report, where none of these tells.
std::optional<PhoneBookLayout> book_layout(const LoadedFile& book, const CheckOptions& options, Report& report) {
    if (!options.layout.empty()) return layout_named(options.layout);
    const std::optional<FileKind> kind = recognise(book.bytes);
    if (kind && is_phone_book(*kind)) return layout_of(*kind);
    const std::size_t size = book.bytes.size();
    if (!kind && size > info_of(FileKind::book_b).full_size && size < info_of(FileKind::book_a).full_size) {
        return PhoneBookLayout::a;
    }
    report.fail(fmt::format("{}: is no phone book ({}){}", name_for_terminal(book.name), phone_book_sizes(),
                            kind ? "" : "; to check it as one cut short or too long, give its layout with --layout"));
    return std::nullopt;
}

std::string json_of(const CheckResult& result, const CheckOptions& options, std::string_view program) {
    using Json = nlohmann::ordered_json;
    Json differences = Json::array();
    for (const Difference& d : result.differences) {
        constexpr std::array<std::string_view, 5> kinds = {"size", "field", "length_byte", "unnamed_bytes",
                                                           "prefix_line"};
        Json item = {{"kind", std::string(kinds[static_cast<std::size_t>(d.kind)])}};
        item["entry"] = d.entry == 0 ? Json(nullptr) : Json(d.entry);
        item["field"] = d.field.empty() ? Json(nullptr) : Json(d.field);
        item["expected"] = d.expected;
        item["found"] = d.found;
        item["text"] = d.text;
        differences.push_back(std::move(item));
    }
    const Json json = {
        {"directory", options.directory},
        {"phone_book", options.phone_book},
        {"prefix_file", options.prefix_file.empty() ? Json(nullptr) : Json(options.prefix_file)},
        {"program", std::string(program)},
        {"default_protocol", std::string(1, result.default_letter)},
        {"default_protocol_source", result.default_letter_source},
        {"same", result.outcome == CheckResult::Outcome::same},
        {"differences", differences},
    };
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void run_check(const CheckOptions& options, Session& session) {
    Report& report = session.report;
    std::vector<LoadedFile> files;
    for (const std::string* name : {&options.directory, &options.phone_book, &options.prefix_file}) {
        if (name->empty()) continue;
        std::optional<LoadedFile> file = load(session.platform, *name, report);
        if (!file) return;
        files.push_back(std::move(*file));
    }
    const std::optional<FileKind> directory_kind =
        options.as_kind.empty() ? recognise(files[0].bytes) : kind_named(options.as_kind);
    if (!directory_kind || !is_directory(*directory_kind)) {
        report.fail(fmt::format("{}: is no dialing directory ({}); a short one is read with --as dir20|dir11",
                                name_for_terminal(files[0].name), directory_sizes()));
        return;
    }
    const std::optional<PhoneBookLayout> layout = book_layout(files[1], options, report);
    if (!layout) return;
    const NamedVariant& named = variant_for(version_of(*directory_kind), *layout);
    CheckInput input{files[0].name, files[0].bytes,
                     files[1].name, files[1].bytes,
                     std::nullopt,  {},
                     named.program, &named.variant,
                     std::nullopt,  encoding_named_or_default(options.encoding)};
    if (files.size() > 2) {
        input.prefix_name = files[2].name;
        input.prefix_file = files[2].bytes;
    }
    if (!options.protocol.empty()) {
        const std::optional<char> letter = letter_named(options.protocol);
        if (!letter || !can_be_default_protocol(named.variant.menu_list, *letter)) {
            report.fail(fmt::format("--protocol: {} offers {}, not \"{}\"", named.program,
                                    offered_letters(named.variant), name_for_terminal(options.protocol)));
            return;
        }
        input.default_letter = letter;
    }
    const CheckResult result = check_conversion(input);
    if (result.outcome == CheckResult::Outcome::undecidable) {
        report.fail(result.error);
        return;
    }
    if (options.json) report.set_data();
    if (!options.quiet) report.print(options.json ? json_of(result, options, named.program) : result.report);
    if (result.outcome == CheckResult::Outcome::different) report.raise_status(exit_difference);
}

}  // namespace

void add_check(CLI::App& command, Session& session) {
    const auto options = std::make_shared<CheckOptions>();
    command.add_option("directory", options->directory, "The dialing directory (- for standard input)")->required();
    command.add_option("phonebook", options->phone_book, "The phone book said to be its conversion")->required();
    command.add_option("prefixfile", options->prefix_file, "The prefix file beside it, to check too");
    add_protocol_option(command, options->protocol, "The default protocol letter; inferred from the book without it",
                        false);
    add_encoding_option(command, options->encoding);
    add_as_option(command, options->as_kind, KindsAllowed::directories);
    add_layout_option(command, options->layout, false,
                      "The phone book's layout, for a book whose size does not tell it (cut short, too long)");
    add_json_option(command, options->json);
    command.add_flag("-q,--quiet", options->quiet, "Print nothing: the exit status tells (0 the same, 1 different)");
    command.callback([options, &session] { run_check(*options, session); });
}

}  // namespace vantel2lumaro::companion
