// The page's way into the conversion code: the same formats, run and
// companion code that the programs use, behind a few functions that take
// bytes and settings and give JSON text or bytes back. What the page shows
// (what a file is, its table, the preview, every message) comes from here,
// rendered by the code that the programs use; the page only places it.
// Errors come back as values ({"error": ...}): an exception would reach the
// page only as a bare number. Embind carries strings and byte arrays across
// without hand-written memory management.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "companion/code_pages.hpp"
#include "companion/file_kinds.hpp"
#include "companion/options.hpp"
#include "companion/preview.hpp"
#include "companion/records.hpp"
#include "companion/show.hpp"
#include "run/directory_conversion.hpp"
#include "run/messages.hpp"
#include "run/run.hpp"

namespace vantel2lumaro::web {

namespace {

using Json = nlohmann::ordered_json;
using companion::FileKind;

// Texts here are valid UTF-8 by construction, but a name from the page may
// not be: what does not decode shows as U+FFFD.
std::string dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<Byte> bytes_of(const emscripten::val& array) {
    return emscripten::convertJSArrayToNumberVector<Byte>(array);
}

std::string error(const std::string& message) {
    return dump(Json{{"error", message}});
}

// A version as the converters name it ("2.0", "1.1b").
std::optional<EntryVersion> version_named(const std::string& version) {
    for (const NamedVariant& named : converter_variants) {
        if (named.variant.version_text == version) return named.variant.source_version;
    }
    return std::nullopt;
}

std::string version_text(EntryVersion version) {
    return std::string(variant_for(version, PhoneBookLayout::a).variant.version_text);
}

const NamedVariant& named_variant(EntryVersion version, const std::string& layout) {
    return variant_for(version, companion::layout_named(layout));
}

// A converter's message with its values in place, as the converter prints
// it, without the line end.
std::string converter_message(std::string_view text, const std::vector<std::string>& values) {
    std::string out;
    message::expand(
        text, values.size(), [&](std::string_view piece) { out += piece; },
        [&](std::size_t index) { out += values[index]; });
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

// What a loaded file is, for the page: {"kind", "version", "short",
// "message"}, with no kind and the version "" when the file is short and its
// version must be chosen; or {"error"} for a file that no converter reads.
std::string describe_file(const emscripten::val& file, const std::string& name) {
    const std::vector<Byte> bytes = bytes_of(file);
    const std::string shown = companion::name_for_terminal(name);
    const std::optional<FileKind> kind = companion::recognise(bytes);
    if (kind && companion::is_directory(*kind)) {
        return dump(Json{
            {"kind", std::string(companion::info_of(*kind).name)},
            {"version", version_text(companion::version_of(*kind))},
            {"short", false},
            {"message", fmt::format("{}: {}, {} bytes.", shown, companion::info_of(*kind).description, bytes.size())},
        });
    }
    if (companion::may_be_short_directory(bytes.size())) {
        return dump(Json{
            {"kind", nullptr},
            {"version", ""},
            {"short", true},
            {"message", fmt::format("{} has {} bytes, less than a full directory ({}). Choose the version to read it "
                                    "as: what it lacks is converted as empty entries.",
                                    shown, bytes.size(), companion::directory_sizes())},
        });
    }
    return error(fmt::format("{}: {} bytes is no Vantel dialing directory ({}).", shown, bytes.size(),
                             companion::directory_sizes()));
}

// The directory as `vantel2lumaro show` lists it: the header strings, then
// the used entries under the same columns, every cell safe to show.
std::string entries_table(const emscripten::val& file, const std::string& version, const std::string& encoding) {
    const std::optional<EntryVersion> source = version_named(version);
    if (!source) return error("no such directory version: " + version);
    const std::vector<Byte> bytes = bytes_of(file);
    const companion::Document document = companion::read_document(bytes, companion::directory_kind(*source),
                                                                  companion::encoding_named_or_default(encoding));
    const companion::EntryTable table = companion::entry_table(document, false, false);
    Json header = Json::array();
    for (const std::string& text : document.header) header.push_back(companion::for_terminal(text));
    return dump(Json{{"header", header}, {"headings", table.headings}, {"rows", table.rows}});
}

// What the conversion will change, as `vantel2lumaro preview` says it.
std::string preview_text(const emscripten::val& file, const std::string& name, const std::string& version,
                         const std::string& layout, const std::string& encoding) {
    const std::optional<EntryVersion> source = version_named(version);
    if (!source) return error("no such directory version: " + version);
    const std::vector<Byte> bytes = bytes_of(file);
    return dump(Json{
        {"program", std::string(named_variant(*source, layout).program)},
        {"text", companion::preview_conversion(name, bytes, *source, companion::layout_named(layout),
                                               companion::encoding_named_or_default(encoding), false)},
    });
}

// The letters the matching converter's menu offers as the default, with
// their lines as the menu shows them.
std::string menu_json(const std::string& version, const std::string& layout) {
    const std::optional<EntryVersion> source = version_named(version);
    if (!source) return error("no such directory version: " + version);
    const NamedVariant& named = named_variant(*source, layout);
    Json letters = Json::array();
    for (const MenuLine& line : menu_lines) {
        if (!can_be_default_protocol(named.variant.menu_list, line.letter)) continue;
        std::string text;
        for_each_piece(line, [&](std::string_view piece) { text += piece; });
        // Without the TAB that indents it in the menu.
        letters.push_back({{"letter", std::string(1, line.letter)}, {"text", text.substr(1)}});
    }
    return dump(Json{{"program", std::string(named.program)}, {"letters", letters}});
}

// The phone book's and the prefix file's names, by the converters' rules,
// from the phone-book name as a user would type it.
std::string output_names(const std::string& typed) {
    const std::string book = typed.empty() ? std::string(default_phone_book_name) : typed;
    const std::array<std::string_view, 2> arguments = {default_input_name, book};
    const RunNames names = derive_names({"web", arguments}, '/');
    return dump(Json{{"phone_book", names.phone_book.str()}, {"prefix_file", names.prefix_file.str()}});
}

// The two files, byte for byte as the converter writes them when its menu is
// answered with `letter`, and the warnings it would print.
emscripten::val convert(const emscripten::val& file, const std::string& name, const std::string& version,
                        const std::string& layout, const std::string& letter) {
    emscripten::val result = emscripten::val::object();
    const std::optional<EntryVersion> source = version_named(version);
    if (!source) {
        result.set("error", "no such directory version: " + version);
        return result;
    }
    const NamedVariant& named = named_variant(*source, layout);
    if (letter.size() != 1 || !can_be_default_protocol(named.variant.menu_list, letter[0])) {
        result.set("error", std::string(named.program) + " offers no default protocol \"" + letter + "\"");
        return result;
    }
    const std::vector<Byte> bytes = bytes_of(file);
    const ConvertedDirectory converted = convert_directory(bytes, named.variant, letter[0]);
    const auto array = [](const std::vector<Byte>& data) {
        // A copy: the view into the module's memory is gone with `converted`.
        return emscripten::val::global("Uint8Array").new_(emscripten::typed_memory_view(data.size(), data.data()));
    };
    emscripten::val warnings = emscripten::val::array();
    const std::size_t full_size = directory_size(named.variant.source_version);
    if (converted.bytes_used < full_size) {
        warnings.call<void>("push", converter_message(message::input_ended_early, {companion::name_for_terminal(name),
                                                                                   std::to_string(converted.bytes_used),
                                                                                   std::to_string(full_size)}));
    }
    result.set("phone_book", array(converted.phone_book));
    result.set("prefix_file", array(converted.prefix_file));
    result.set("program", std::string(named.program));
    result.set("warnings", warnings);
    return result;
}

EMSCRIPTEN_BINDINGS(vantel2lumaro) {
    emscripten::function("describeFile", &describe_file);
    emscripten::function("entriesTable", &entries_table);
    emscripten::function("previewText", &preview_text);
    emscripten::function("menuJson", &menu_json);
    emscripten::function("outputNames", &output_names);
    emscripten::function("convert", &convert);
}

}  // namespace vantel2lumaro::web
