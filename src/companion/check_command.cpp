// `check`: whether a phone book (and a prefix file) is exactly the
// conversion of a directory.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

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
    std::vector<std::string> files;
    std::string protocol;
    std::string encoding = "cp437";
};

void run_check(const CheckOptions& options, Session& session) {
    Report& report = session.report;
    std::vector<LoadedFile> files;
    for (const std::string& name : options.files) {
        std::optional<LoadedFile> file = load(session.platform, name, report);
        if (!file) return;
        files.push_back(std::move(*file));
    }
    const std::optional<FileKind> directory_kind = recognise(files[0].bytes);
    const std::optional<FileKind> book_kind = recognise(files[1].bytes);
    if (!directory_kind || !is_directory(*directory_kind)) {
        report.fail(
            fmt::format("{}: is no dialing directory ({})", name_for_terminal(files[0].name), directory_sizes()));
        return;
    }
    if (!book_kind || !is_phone_book(*book_kind)) {
        report.fail(fmt::format("{}: is no phone book ({})", name_for_terminal(files[1].name), phone_book_sizes()));
        return;
    }
    const NamedVariant& named = variant_for(version_of(*directory_kind), layout_of(*book_kind));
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
    report.print(result.report);
    if (result.outcome == CheckResult::Outcome::different) report.raise_status(exit_difference);
}

}  // namespace

void add_check(CLI::App& command, Session& session) {
    const auto options = std::make_shared<CheckOptions>();
    command.add_option("files", options->files, "DIRECTORY PHONEBOOK [PREFIXFILE]")->required()->expected(2, 3);
    add_protocol_option(command, options->protocol, "The default protocol letter; inferred from the book without it",
                        false);
    add_encoding_option(command, options->encoding);
    command.callback([options, &session] { run_check(*options, session); });
}

}  // namespace vantel2lumaro::companion
