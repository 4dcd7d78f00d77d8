#include "companion/options.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cctype>
#include <vector>

#include "run/menu.hpp"

namespace vantel2lumaro::companion {

void add_as_option(CLI::App& command, std::string& as_kind, KindsAllowed allowed) {
    std::vector<std::string> names;
    for (const KindInfo& info : file_kinds) {
        if (allowed == KindsAllowed::any || is_directory(info.kind)) names.emplace_back(info.name);
    }
    command
        .add_option("--as", as_kind,
                    allowed == KindsAllowed::any ? "Read every file as this kind, whatever its size"
                                                 : "Read every directory as this version, whatever its size")
        ->check(CLI::IsMember(names));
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
    const std::string text = !help.empty() ? std::string(help)
                             : required    ? "Phone-book layout: a or b"
                                           : "Phone-book layout: a (default) or b";
    command.add_option("--layout", layout, text)->required(required)->check(CLI::IsMember({"a", "b"}));
}

void add_json_option(CLI::App& command, bool& json) {
    command.add_flag("--json", json, "Write the result as JSON, for scripts");
}

void add_protocol_option(CLI::App& command, std::string& protocol, std::string_view help, bool required) {
    command.add_option("--protocol", protocol, std::string(help))->required(required);
}

void add_output_option(CLI::App& command, std::string& output, std::string_view help) {
    command.add_option("-o,--output", output, std::string(help));
}

Encoding encoding_named_or_default(const std::string& name) {
    return encoding_named(name).value_or(Encoding::cp437);
}

PhoneBookLayout layout_named(const std::string& name) {
    return name == "b" ? PhoneBookLayout::b : PhoneBookLayout::a;
}

std::optional<FileKind> kind_of(const LoadedFile& file, const std::string& as_kind, Report& report) {
    if (!as_kind.empty()) return kind_named(as_kind);
    const std::optional<FileKind> kind = recognise(file.bytes);
    if (!kind) report.fail(unknown_kind_message(name_for_terminal(file.name), file.bytes.size()));
    return kind;
}

std::optional<EntryVersion> directory_version(const LoadedFile& file, const std::string& as_kind, Report& report) {
    const std::optional<FileKind> kind = kind_of(file, as_kind, report);
    if (!kind) return std::nullopt;
    if (!is_directory(*kind)) {
        report.fail(fmt::format("{}: is a {}, not a dialing directory", name_for_terminal(file.name),
                                info_of(*kind).description));
        return std::nullopt;
    }
    return version_of(*kind);
}

std::optional<char> letter_named(const std::string& text) {
    if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

std::string offered_letters(const ConverterVariant& variant) {
    std::string letters;
    for (const MenuLine& line : menu_lines) {
        if (can_be_default_protocol(variant.menu_list, line.letter)) letters += line.letter;
    }
    return letters;
}

}  // namespace vantel2lumaro::companion
