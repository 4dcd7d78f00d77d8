/*
 * Declares options shared by several commands and turns their texts into the values the commands
 * work with. The add_ functions bind a caller's variable to an option while a command is set up,
 * so that variable must outlive the parse; the other functions read the texts afterwards. They
 * lean on the checks set at declaration, as delimiter_named does. Failures such as an unreadable
 * file or an unmatched pattern are told to the sink here, so callers need not word them.
 */
#include "companion/options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "examine/settings.hpp"

namespace vantel2lumaro::companion {

using examine::FileKind;

// Takes the choices from file_kinds, so a new row there is offered wherever its kind is allowed.
// Without the option as_kind stays empty, and kind_of judges the file itself.
void add_as_option(CLI::App& command, std::string& as_kind, KindsAllowed allowed) {
    std::vector<std::string> names;
    for (const examine::KindInfo& info : examine::file_kinds) {
        const bool taken = allowed == KindsAllowed::any ||
                           (allowed == KindsAllowed::directories && examine::is_directory(info.kind)) ||
                           (allowed == KindsAllowed::entries && info.kind != examine::FileKind::prefix);
        if (taken) names.emplace_back(info.name);
    }
    const char* help = allowed == KindsAllowed::any ? "Read every file as this kind, whatever its size"
                       : allowed == KindsAllowed::directories
                           ? "Read every directory as this version, whatever its size"
                           : "Read every input as the export of this kind";
    command.add_option("--as", as_kind, help)->check(CLI::IsMember(names));
}

void add_encoding_option(CLI::App& command, std::string& encoding) {
    command.add_option("--encoding", encoding, "Code page of the texts: cp437 (default), cp850, or raw bytes")
        ->check(CLI::IsMember({"cp437", "cp850", "raw"}));
}

void add_all_option(CLI::App& command, bool& all) {
    command.add_flag("--all", all, "All 200 entries, the unused ones too");
}

void add_glyphs_option(CLI::App& command, bool& glyphs) {
    command.add_flag("--glyphs", glyphs, "Show bytes 1 to 31 and 127 as the pictures DOS shows, not as \\xNN");
}

void add_layout_option(CLI::App& command, std::string& layout, bool required, std::string_view help) {
    // A caller's own help wins; otherwise the text names a default only where the option may be
    // left out.
    const std::string text = !help.empty() ? std::string(help)
                             : required    ? "Phone-book layout: a or b"
                                           : "Phone-book layout: a (default) or b";
    command.add_option("--layout", layout, text)->required(required)->check(CLI::IsMember({"a", "b"}));
}

void add_json_option(CLI::App& command, bool& json) {
    command.add_flag("--json", json, "Write the result as JSON, for scripts");
}

void add_protocol_option(CLI::App& command, std::string& protocol, std::string_view help, bool required) {
    // No check is set here: batch_protocol_letter is what refuses a wrong letter, after the parse.
    command.add_option("--protocol", protocol, std::string(help))->required(required)->type_name("LETTER");
}

CLI::Option* add_output_option(CLI::App& command, std::string& output, std::string_view value, std::string_view help) {
    return command.add_option("-o,--output", output, std::string(help))->type_name(std::string(value));
}

void add_delimiter_option(CLI::App& command, std::string& delimiter) {
    // CLI11 takes an empty string from the function as valid and any other as the error message.
    // The braces in the description let HelpFormatter show it as the value's choices.
    const CLI::Validator delimiters(
        [](std::string& value) {
            if (value == "," || value == ";" || value == "tab" || value == "\t") return std::string();
            return "takes , or ; or tab, not \"" + value + "\"";
        },
        "{,|;|tab}");
    command.add_option("--delimiter", delimiter, "CSV: the field separator: , (default), ; or tab")->check(delimiters);
}

std::optional<char> batch_protocol_letter(const std::string& protocol, Sink& sink, std::string_view command) {
    const std::optional<char> letter = examine::letter_named(protocol);
    // The letter is tested first because the menu test dereferences it. A text that names no
    // letter and a letter the full menu lacks get the same message.
    if (!letter || !can_be_default_protocol(MenuList::full, *letter)) {
        sink.usage_error(fmt::format("--protocol takes one letter of the default-protocol menu, not \"{}\"", protocol),
                         fmt::format("vantel2lumaro {} --help", command));
        return std::nullopt;
    }
    return letter;
}

// A TAB typed as it is serves as well as "tab".
char delimiter_named(const std::string& name) {
    // Needs a text that the --delimiter check has passed: "," and ";" are their own first
    // character, but an unchecked "comma" would give 'c'.
    return name == "tab" || name == "\t" ? '\t' : name[0];
}

examine::Encoding encoding_named_or_default(const std::string& name) {
    // The fallback is for an option not given. It would hide an unknown name as well, which the
    // option's check keeps out.
    return examine::encoding_named(name).value_or(examine::Encoding::cp437);
}

PhoneBookLayout layout_named_or_default(const std::string& name) {
    return examine::layout_named(name).value_or(PhoneBookLayout::a);
}

// files_matching has three answers: nothing, and the argument is taken as it stands; an empty
// list, for a pattern without a match; or the matches, each a file of its own. Nothing is merged:
// "a*" and "*.csv" together give a.csv twice.
std::vector<FileArgument> expand_file_arguments(CompanionPlatform& platform,
                                                const std::vector<std::string>& arguments) {
    std::vector<FileArgument> files;
    for (const std::string& argument : arguments) {
        const std::optional<std::vector<std::string>> matches = platform.files_matching(argument);
        if (!matches) {
            files.push_back({argument});
        } else if (matches->empty()) {
            files.push_back({argument, true});
        } else {
            for (const std::string& match : *matches) files.push_back({match});
        }
    }
    return files;
}

std::vector<std::string> file_arguments(CompanionPlatform& platform, const std::vector<std::string>& arguments,
                                        Sink& sink) {
    std::vector<std::string> names;
    for (FileArgument& file : expand_file_arguments(platform, arguments)) {
        if (file.unmatched) {
            sink.error(fmt::format("{}: {}", file.name, no_match));
        } else {
            names.push_back(std::move(file.name));
        }
    }
    return names;
}

std::optional<std::string> one_file_argument(CompanionPlatform& platform, const std::string& argument, Sink& sink,
                                             std::string_view command) {
    const std::optional<std::vector<std::string>> matches = platform.files_matching(argument);
    // Taken as it stands; whether the file can be read shows when it is loaded.
    if (!matches) return argument;
    if (matches->size() == 1) return matches->front();
    if (matches->empty()) {
        sink.error(fmt::format("{}: {}", argument, no_match));
    } else {
        sink.usage_error(fmt::format("{} matches {} files ({}); {} takes one here", argument, matches->size(),
                                     fmt::join(*matches, ", "), command),
                         fmt::format("vantel2lumaro {} --help", command));
    }
    return std::nullopt;
}

std::optional<LoadedFile> load(CompanionPlatform& platform, const std::string& name, Sink& sink) {
    Result<LoadedFile> loaded = load_file(platform, name);
    if (!loaded) {
        sink.error(name + ": " + loaded.why());
        return std::nullopt;
    }
    return std::move(*loaded);
}

std::optional<FileKind> kind_of(const LoadedFile& file, const std::string& as_kind, Sink& sink, KindsAllowed allowed) {
    // --as wins over size and content, which are then not looked at. `allowed` does not limit the
    // name here; the check from add_as_option does.
    if (!as_kind.empty()) return examine::kind_named(as_kind);
    const std::optional<FileKind> kind = examine::recognise(file.bytes);
    if (!kind) {
        sink.error(file.name + ": " +
                   examine::unknown_kind_reason(file.bytes.size(), allowed == KindsAllowed::any
                                                                       ? examine::ReadAs::any_kind
                                                                       : examine::ReadAs::directory));
    }
    return kind;
}

std::optional<EntryVersion> directory_version(const LoadedFile& file, const std::string& as_kind, Sink& sink) {
    const std::optional<FileKind> kind = kind_of(file, as_kind, sink, KindsAllowed::directories);
    if (!kind) return std::nullopt;
    // Meets files known as a phone book or a prefix file; one of no known kind has had its message
    // from kind_of.
    if (!examine::is_directory(*kind)) {
        sink.error(fmt::format("{}: is a {}, not a dialing directory", file.name, examine::info_of(*kind).description));
        return std::nullopt;
    }
    return examine::version_of(*kind);
}

}  // namespace vantel2lumaro::companion
