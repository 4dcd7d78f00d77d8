// `convert`: many directories converted without a question asked, each by
// the converter for its version and --layout, with the --protocol letter as
// the menu's answer.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "companion/output_names.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"
#include "run/run.hpp"

namespace vantel2lumaro::companion {

namespace {

struct ConvertOptions {
    std::vector<std::string> files;
    std::string layout;
    std::string protocol;
    std::string output;
    std::string as_kind;
};

// Converts one directory; the reason when it is not converted.
std::optional<std::string> convert_one(const std::string& name, const ConvertOptions& options, char letter,
                                       Session& session) {
    Platform& platform = session.platform;
    const Loaded loaded = load_file(platform, name);
    if (!loaded.file) return loaded.failure;
    const std::optional<LoadedFile>& file = loaded.file;
    const std::optional<FileKind> kind = options.as_kind.empty() ? recognise(file->bytes) : kind_named(options.as_kind);
    if (!kind || !is_directory(*kind)) {
        return fmt::format("{} bytes is no dialing directory ({})", file->bytes.size(), directory_sizes());
    }
    const NamedVariant& named = variant_for(version_of(*kind), layout_named(options.layout));
    if (!can_be_default_protocol(named.variant.menu_list, letter)) {
        return fmt::format("{} offers no default protocol {} (it offers {})", named.program, letter,
                           offered_letters(named.variant));
    }
    const std::optional<OutputNames> named_outputs =
        output_names(name, options.output, platform.path_separator(), platform.name_encoding());
    if (!named_outputs) {
        return std::string("its name gives no phone book and prefix file of one base name; rename it");
    }
    const OutputNames& names = *named_outputs;
    const ConvertedDirectory result = convert_directory(file->bytes, named.variant, letter);
    for (const std::string* output : {&names.phone_book, &names.prefix_file}) {
        if (platform.names_a_device(*output)) {
            return fmt::format("{} is a device name on this system, no file", name_for_terminal(*output));
        }
    }
    const bool book_exists = platform.exists(names.phone_book);
    const bool prefix_exists = platform.exists(names.prefix_file);
    if (prefix_exists && !book_exists) {
        return fmt::format("{} exists without its phone book {} (a run stopped between the two?); it is left as it is",
                           name_for_terminal(names.prefix_file), name_for_terminal(names.phone_book));
    }
    if (book_exists || prefix_exists) {
        return fmt::format("{} or {} exists already", name_for_terminal(names.phone_book),
                           name_for_terminal(names.prefix_file));
    }
    // Both files are written whole under no name and flushed to the
    // storage, then given their names, the prefix file first: under its name
    // a file is complete or absent, whatever ends the run. The prefix file
    // stays this run's until the phone book has its name too: a failure or
    // an interrupt takes both; a kill in between leaves the prefix file
    // alone, which the next run reports.
    struct Output {
        const std::string& name;
        Bytes bytes;
        std::optional<FileHandle> handle;
        bool named = false;
    };
    std::array<Output, 2> outputs = {
        {{names.prefix_file, result.prefix_file, std::nullopt}, {names.phone_book, result.phone_book, std::nullopt}}};
    std::optional<std::string> failure;
    const Output* failed = nullptr;
    for (Output& output : outputs) {
        if (!failure) failure = write_unnamed(platform, output.name, output.bytes, output.handle);
        if (failure && failed == nullptr) failed = &output;
    }
    for (Output& output : outputs) {
        if (failure) break;
        output.named = platform.give_name(*output.handle);
        if (!output.named) {
            failure = platform.exists(output.name) ? std::string("exists already (another run?)")
                                                   : "cannot be named" + with_reason(platform);
            failed = &output;
        }
    }
    for (Output& output : outputs) {
        if (output.handle && !platform.close(*output.handle) && !failure && output.named) {
            failure = "writing failed" + with_reason(platform);
            failed = &output;
        }
    }
    if (failure) {
        for (const Output& output : outputs) {
            if (output.named) platform.remove_created(output.name);
        }
        return fmt::format("{}: {}; neither {} nor {} is left", name_for_terminal(failed->name), *failure,
                           name_for_terminal(names.phone_book), name_for_terminal(names.prefix_file));
    }
    platform.keep_created(names.phone_book);
    platform.keep_created(names.prefix_file);
    session.report.print(fmt::format("{}: wrote {} and {} ({}, default protocol {})\n", name_for_terminal(name),
                                     name_for_terminal(names.phone_book), name_for_terminal(names.prefix_file),
                                     named.program, letter));
    return std::nullopt;
}

void run_convert(const ConvertOptions& options, Session& session) {
    Report& report = session.report;
    // The product is the files; what is printed only tells of them.
    report.set_output(Report::Output::log);
    const std::optional<char> letter = letter_named(options.protocol);
    // The full menu offers every letter that any converter takes.
    if (!letter || !can_be_default_protocol(MenuList::full, *letter)) {
        report.fail(fmt::format("--protocol takes one letter of the default-protocol menu, not \"{}\"",
                                name_for_terminal(options.protocol)));
        return;
    }
    for (const std::string& name : options.files) {
        if (name == "-") {
            report.fail("convert names its outputs after each directory: standard input (-) has no name for them");
            return;
        }
    }
    if (!options.output.empty() && !session.platform.is_folder(options.output)) {
        report.fail(name_for_terminal(options.output) +
                    (session.platform.exists(options.output) ? ": is no folder" : ": no such folder"));
        return;
    }
    std::size_t converted = 0;
    std::size_t failed = 0;
    for (const std::string& name : options.files) {
        if (const std::optional<std::string> why = convert_one(name, options, *letter, session)) {
            report.fail(fmt::format("{}: not converted: {}", name_for_terminal(name), *why));
            ++failed;
        } else {
            ++converted;
        }
        report.send();
    }
    report.print(fmt::format("{} converted, {} not converted.\n", converted, failed));
    if (failed > 0) report.raise_status(exit_failure);
}

}  // namespace

void add_convert(CLI::App& command, Session& session) {
    const auto options = std::make_shared<ConvertOptions>();
    command.add_option("directories", options->files, "Dialing directories")->required();
    add_layout_option(command, options->layout, true);
    add_protocol_option(command, options->protocol, "Default protocol letter, as the converter's menu offers it", true);
    add_output_option(command, options->output,
                      "Folder for the outputs (it must exist); default: beside each directory");
    add_as_option(command, options->as_kind, KindsAllowed::directories);
    command.callback([options, &session] { run_convert(*options, session); });
}

}  // namespace vantel2lumaro::companion
