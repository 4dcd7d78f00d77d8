// The page's way into the conversion code: the same formats, run and
// companion code that the programs use, behind a few functions that take
// bytes and settings and give JSON text or bytes back. Errors come back as
// values ({"error": ...}): an exception would reach the page only as a bare
// number. Embind carries strings and byte arrays across without hand-written
// memory management.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "companion/export.hpp"
#include "companion/file_kinds.hpp"
#include "companion/preview.hpp"
#include "companion/records.hpp"
#include "run/directory_conversion.hpp"
#include "run/run.hpp"

namespace vantel2lumaro::web {

namespace {

using Json = nlohmann::ordered_json;
using companion::FileKind;

std::vector<Byte> bytes_of(const emscripten::val& array) {
    return emscripten::convertJSArrayToNumberVector<Byte>(array);
}

std::string error(const std::string& message) {
    return Json{{"error", message}}.dump();
}

std::optional<FileKind> directory_kind(const std::string& version) {
    if (version == "2.0") return FileKind::dir20;
    if (version == "1.1b") return FileKind::dir11;
    return std::nullopt;
}

const NamedVariant* variant_for(FileKind kind, const std::string& layout) {
    return &vantel2lumaro::variant_for(companion::version_of(kind),
                                       layout == "b" ? PhoneBookLayout::b : PhoneBookLayout::a);
}

companion::Encoding encoding_of(const std::string& name) {
    return companion::encoding_named(name).value_or(companion::Encoding::cp437);
}

}  // namespace

// The directory's version from its size: "2.0", "1.1b", or "" when the size
// fits neither (the page then lets the user choose, as a short file is read).
std::string recognise_directory(const emscripten::val& file) {
    const std::vector<Byte> bytes = bytes_of(file);
    const std::optional<FileKind> kind = companion::recognise(bytes);
    if (kind == FileKind::dir20) return "2.0";
    if (kind == FileKind::dir11) return "1.1b";
    return "";
}

// The header strings and the used entries, as `vantel2lumaro export --format
// json` gives them.
std::string directory_json(const emscripten::val& file, const std::string& version, const std::string& encoding) {
    const std::optional<FileKind> kind = directory_kind(version);
    if (!kind) return error("no such directory version: " + version);
    const std::vector<Byte> bytes = bytes_of(file);
    return companion::export_json("", companion::read_document(bytes, *kind, encoding_of(encoding)), false);
}

// What the conversion will change, in the companion's own words.
std::string preview_text(const emscripten::val& file, const std::string& name, const std::string& version,
                         const std::string& layout, const std::string& encoding) {
    const std::optional<FileKind> kind = directory_kind(version);
    if (!kind) return error("no such directory version: " + version);
    const std::vector<Byte> bytes = bytes_of(file);
    const NamedVariant* named = variant_for(*kind, layout);
    const companion::Document document = companion::read_document(bytes, *kind, encoding_of(encoding));
    const auto used = static_cast<std::size_t>(std::count(document.used.begin(), document.used.end(), true));
    return Json{
        {"program", std::string(named->program)},
        {"text", companion::render_preview(
                     name, named->program,
                     companion::changes_of_conversion(bytes, named->variant, encoding_of(encoding)), used, false)}}
        .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The letters the matching converter's menu offers, with their lines.
std::string menu_json(const std::string& version, const std::string& layout) {
    const std::optional<FileKind> kind = directory_kind(version);
    if (!kind) return error("no such directory version: " + version);
    const NamedVariant* named = variant_for(*kind, layout);
    Json letters = Json::array();
    for (const MenuLine& line : menu_lines) {
        if (line.letter == 0 || line.letter == 'Q' || !menu_accepts(named->variant.menu_list, line.letter)) continue;
        const std::string_view text = line.text.substr(line.text.find_first_not_of('\t'));
        letters.push_back({{"letter", std::string(1, line.letter)}, {"text", std::string(text)}});
    }
    return Json{{"program", std::string(named->program)}, {"letters", letters}}.dump();
}

// The phone book's and the prefix file's names, by the converters' rules,
// from the phone-book name as a user would type it.
std::string output_names(const std::string& typed) {
    const std::string book = typed.empty() ? std::string(default_phone_book_name) : typed;
    const std::array<std::string_view, 2> arguments = {default_input_name, book};
    const RunNames names = derive_names({"web", arguments}, '/');
    return Json{{"phone_book", names.phone_book.str()}, {"prefix_file", names.prefix_file.str()}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
}

// The two files, byte for byte as the converter writes them when its menu is
// answered with `letter`.
emscripten::val convert(const emscripten::val& file, const std::string& version, const std::string& layout,
                        const std::string& letter) {
    emscripten::val result = emscripten::val::object();
    const std::optional<FileKind> kind = directory_kind(version);
    if (!kind) {
        result.set("error", "no such directory version: " + version);
        return result;
    }
    const NamedVariant* named = variant_for(*kind, layout);
    if (letter.size() != 1 || letter[0] == 'Q' || !menu_accepts(named->variant.menu_list, letter[0])) {
        result.set("error", std::string(named->program) + " offers no default protocol \"" + letter + "\"");
        return result;
    }
    const std::vector<Byte> bytes = bytes_of(file);
    const ConvertedDirectory converted = convert_directory(bytes, named->variant, letter[0]);
    const auto array = [](const std::vector<Byte>& data) {
        // A copy: the view into the module's memory is gone with `converted`.
        return emscripten::val::global("Uint8Array").new_(emscripten::typed_memory_view(data.size(), data.data()));
    };
    result.set("phone_book", array(converted.phone_book));
    result.set("prefix_file", array(converted.prefix_file));
    result.set("program", std::string(named->program));
    result.set("bytes_used", converted.bytes_used);
    result.set("full_size", directory_size(named->variant.source_version));
    return result;
}

EMSCRIPTEN_BINDINGS(vantel2lumaro) {
    emscripten::function("recogniseDirectory", &recognise_directory);
    emscripten::function("directoryJson", &directory_json);
    emscripten::function("previewText", &preview_text);
    emscripten::function("menuJson", &menu_json);
    emscripten::function("outputNames", &output_names);
    emscripten::function("convert", &convert);
}

}  // namespace vantel2lumaro::web
