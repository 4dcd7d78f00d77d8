// The page's way into the conversion code: the same formats, run and
// examine code that the programs use, behind a few functions that take
// bytes and settings and give JSON text or bytes back. What the page shows
// (what a file is, its table, the preview, the names, every message) comes
// from here, rendered by the code that the programs use; the page only
// places it. Errors come back as values ({"error": ...}): an exception would
// reach the page only as a bare number. The script around the module
// (module.js) hands every function only real byte arrays and arrays of
// texts, or nothing in their place, and catches whatever a call throws.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/characters.hpp"
#include "examine/code_pages.hpp"
#include "examine/file_kinds.hpp"
#include "examine/batch_plan.hpp"
#include "examine/check.hpp"
#include "examine/export.hpp"
#include "examine/import.hpp"
#include "examine/import_rows.hpp"
#include "examine/output_names.hpp"
#include "examine/preview.hpp"
#include "examine/records.hpp"
#include "examine/settings.hpp"
#include "examine/show.hpp"
#include "examine/wording.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"
#include "run/messages.hpp"
#include "run/run.hpp"

namespace vantel2lumaro::web {

namespace {

using Json = nlohmann::ordered_json;
using examine::FileKind;

// Texts here are valid UTF-8 by construction.
std::string dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string error(const std::string& message) {
    return dump(Json{{"error", message}});
}

// A name or a text of the page's, with every control character as an
// escape, for the page to show as it is.
std::string shown_text(const std::string& text) {
    return examine::escape_controls(text, {});
}

std::string version_text(EntryVersion version) {
    return std::string(variant_for(version, PhoneBookLayout::a).variant.version_text);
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

// The arguments of one call, each checked as it is taken: the first that is
// not what the call takes is kept, and the call answers with an error value
// that names it.
class Arguments {
public:
    bool wrong() const { return !problem_.empty(); }
    const std::string& problem() const { return problem_; }
    std::string error_value() const { return error(problem_); }

    // The file's bytes as far as any reading here looks: no file of these
    // formats is larger, and a converter reads no byte past its size. So a
    // huge file costs no more memory here, and its size is still told.
    std::vector<Byte> file(const emscripten::val& file) {
        if (!file.instanceof (emscripten::val::global("Uint8Array"))) {
            refuse("file: the file's bytes are needed, as a Uint8Array");
            return {};
        }
        file_size_ = file["length"].as<std::size_t>();
        std::vector<Byte> bytes(std::min(file_size_, examine::largest_kind_size + 1));
        if (!bytes.empty()) {
            emscripten::val(emscripten::typed_memory_view(bytes.size(), bytes.data()))
                .call<void>("set", file.call<emscripten::val>("subarray", 0, bytes.size()));
        }
        return bytes;
    }
    std::size_t file_size() const { return file_size_; }

    // A text from the page as UTF-8. JavaScript's strings are UTF-16 and may
    // hold a lone surrogate, which becomes U+FFFD.
    std::string text(const emscripten::val& text, std::string_view what) {
        if (!text.isString()) {
            refuse(std::string(what) + ": a text is needed");
            return {};
        }
        return utf8_from_utf16(text.as<std::u16string>(), Surrogates::refused);
    }

    std::vector<std::string> texts(const emscripten::val& list, std::string_view what) {
        if (!list.isArray()) {
            refuse(std::string(what) + ": a list of texts is needed");
            return {};
        }
        std::vector<std::string> out;
        const auto count = list["length"].as<std::size_t>();
        out.reserve(count);
        for (std::size_t i = 0; i < count && !wrong(); ++i) out.push_back(text(list[i], what));
        return out;
    }

    EntryVersion version(const std::string& named) {
        const std::optional<EntryVersion> source = examine::version_named(named);
        if (!source) refuse("version: \"" + shown_text(named) + "\" is not a directory version (2.0 or 1.1b)");
        return source.value_or(EntryVersion::v2_0);
    }
    EntryVersion version(const emscripten::val& version) { return this->version(text(version, "version")); }

    PhoneBookLayout layout(const emscripten::val& layout) {
        const std::string named = text(layout, "layout");
        const std::optional<PhoneBookLayout> target = examine::layout_named(named);
        if (!target) refuse("layout: \"" + shown_text(named) + "\" is not a phone-book layout (a or b)");
        return target.value_or(PhoneBookLayout::a);
    }

    examine::Encoding encoding(const emscripten::val& encoding) {
        const std::string named = text(encoding, "encoding");
        const std::optional<examine::Encoding> code_page = examine::encoding_named(named);
        if (!code_page) refuse("encoding: \"" + shown_text(named) + "\" is not a code page (cp437, cp850 or raw)");
        return code_page.value_or(examine::Encoding::cp437);
    }

    // The menu letter chosen, or none where "" says that none is yet.
    std::optional<char> letter(const emscripten::val& letter) {
        const std::string chosen = text(letter, "letter");
        if (chosen.empty() || wrong()) return std::nullopt;
        const std::optional<char> named = examine::letter_named(chosen);
        if (!named) refuse("letter: \"" + shown_text(chosen) + "\" is not a letter of the menu");
        return named;
    }

    void refuse(std::string problem) {
        if (problem_.empty()) problem_ = std::move(problem);
    }

private:
    std::string problem_;
    std::size_t file_size_ = 0;
};

std::string bytes_text(std::size_t count) {
    return examine::count_of(count, "byte", "bytes");
}

}  // namespace

// What a loaded file is, for the page: {"kind", "version", "short",
// "message"}, with no kind and the version "" when the file is short and its
// version must be chosen; or {"error"} for a file that no converter reads.
std::string describe_file(const emscripten::val& file, const emscripten::val& name) {
    Arguments arguments;
    const std::vector<Byte> bytes = arguments.file(file);
    const std::string shown = shown_text(arguments.text(name, "name"));
    if (arguments.wrong()) return arguments.error_value();
    const std::size_t size = arguments.file_size();
    const std::optional<FileKind> kind =
        size <= examine::largest_kind_size ? examine::recognise(bytes) : std::optional<FileKind>();
    if (kind && examine::is_directory(*kind)) {
        return dump(Json{
            {"kind", std::string(examine::info_of(*kind).name)},
            {"version", version_text(examine::version_of(*kind))},
            {"short", false},
            {"message", fmt::format("{}: {}, {}.", shown, examine::info_of(*kind).description, bytes_text(size))},
        });
    }
    if (kind) {
        // A phone book or a prefix file is shown, as `show` shows it, and
        // not converted.
        return dump(Json{
            {"kind", std::string(examine::info_of(*kind).name)},
            {"version", ""},
            {"short", false},
            {"view_only", true},
            {"message", fmt::format("{}: {}, {}; shown here, not converted (it is no dialing directory).", shown,
                                    examine::info_of(*kind).description, bytes_text(size))},
        });
    }
    if (size <= examine::largest_kind_size && examine::may_be_short_directory(size)) {
        const std::size_t size_1_1b = directory_size(EntryVersion::v1_1b);
        const std::string what =
            size > size_1_1b
                ? fmt::format(
                      "more than a 1.1b directory ({} bytes) and less than a 2.0 one ({}). Choose the "
                      "version to read it as: a 2.0 directory cut short, or a 1.1b one with more after its "
                      "end, which the converters do not read.",
                      size_1_1b, directory_size(EntryVersion::v2_0))
                : fmt::format(
                      "less than a whole directory ({}). Choose the version to read it as: what it lacks is "
                      "converted as empty entries.",
                      examine::directory_sizes());
        return dump(Json{
            {"kind", nullptr},
            {"version", ""},
            {"short", true},
            {"message", fmt::format("{} has {}, {}", shown, bytes_text(size), what)},
        });
    }
    return error(fmt::format("{}: {} is not a Vantel dialing directory ({}).", shown, bytes_text(size),
                             examine::directory_sizes()));
}

// A phone book or a prefix file as `vantel2lumaro show` shows it: a book's
// used entries under its columns ({"headings", "rows"}), a prefix file's
// lines as the command prints them ({"text"}).
std::string show_file(const emscripten::val& file, const emscripten::val& name, const emscripten::val& kind_name,
                      const emscripten::val& encoding) {
    Arguments arguments;
    const std::string shown = shown_text(arguments.text(name, "name"));
    const std::optional<FileKind> kind = examine::kind_named(arguments.text(kind_name, "kind"));
    const examine::Encoding code_page = arguments.encoding(encoding);
    const std::vector<Byte> bytes = arguments.file(file);
    if (!arguments.wrong() && !kind) arguments.refuse("kind: no kind of file of these");
    if (arguments.wrong()) return arguments.error_value();
    const examine::Document document = examine::read_document(bytes, *kind, code_page, false);
    if (*kind == FileKind::prefix || examine::is_directory(*kind)) {
        return dump(Json{{"text", examine::show_document(shown, document, {})}});
    }
    const examine::EntryTable table = examine::entry_table(document, false, false);
    return dump(Json{{"headings", table.headings}, {"rows", table.rows}});
}

// Whether a phone book (and the prefix file beside it) is exactly the
// conversion of a directory, as `vantel2lumaro check` says it: {"same",
// "report"}, or {"error"} where it cannot be decided. The book's layout is
// its size's.
std::string check_files(const emscripten::val& directory, const emscripten::val& directory_name,
                        const emscripten::val& version, const emscripten::val& book, const emscripten::val& book_name,
                        const emscripten::val& prefix, const emscripten::val& prefix_name) {
    Arguments arguments;
    const EntryVersion source = arguments.version(version);
    const std::string shown_directory = shown_text(arguments.text(directory_name, "directory name"));
    const std::string shown_book = shown_text(arguments.text(book_name, "book name"));
    const std::vector<Byte> directory_bytes = arguments.file(directory);
    const std::vector<Byte> book_bytes = arguments.file(book);
    if (arguments.wrong()) return arguments.error_value();
    const std::optional<FileKind> book_kind = examine::recognise(book_bytes);
    if (!book_kind || !examine::is_phone_book(*book_kind)) {
        return error(fmt::format("{}: is no phone book ({})", shown_book, examine::phone_book_sizes()));
    }
    const NamedVariant& named = variant_for(source, examine::layout_of(*book_kind));
    examine::CheckInput input{shown_directory, directory_bytes,
                              shown_book,      book_bytes,
                              std::nullopt,    {},
                              named.program,   &named.variant,
                              std::nullopt,    examine::Encoding::cp437};
    std::vector<Byte> prefix_bytes;
    if (!prefix.isNull()) {
        prefix_bytes = arguments.file(prefix);
        input.prefix_name = shown_text(arguments.text(prefix_name, "prefix name"));
        input.prefix_file = prefix_bytes;
        if (arguments.wrong()) return arguments.error_value();
    }
    const examine::CheckResult result = examine::check_conversion(input);
    if (result.outcome == examine::CheckResult::Outcome::undecidable) return error(result.error);
    return dump(Json{{"same", result.outcome == examine::CheckResult::Outcome::same}, {"report", result.report}});
}

// A file the page could not read at all, in the same words.
std::string unreadable_file(const emscripten::val& name, const emscripten::val& reason) {
    Arguments arguments;
    const std::string shown = shown_text(arguments.text(name, "name"));
    const std::string why = shown_text(arguments.text(reason, "reason"));
    if (arguments.wrong()) return arguments.error_value();
    return error(fmt::format("{}: cannot be read: {}", shown, why));
}

// The directory as `vantel2lumaro show` lists it: the header strings, then
// the used entries under the same columns, every cell safe to show; with,
// for each row, the cells that the conversion to `layout` changes and why
// (as `vantel2lumaro preview` says it, naming the letter chosen where it
// decides), and the preview's summary.
std::string entries_table(const emscripten::val& file, const emscripten::val& version, const emscripten::val& layout,
                          const emscripten::val& encoding, const emscripten::val& letter) {
    Arguments arguments;
    const EntryVersion source = arguments.version(version);
    const PhoneBookLayout target = arguments.layout(layout);
    const examine::Encoding code_page = arguments.encoding(encoding);
    const std::optional<char> chosen = arguments.letter(letter);
    const std::vector<Byte> bytes = arguments.file(file);
    if (arguments.wrong()) return arguments.error_value();
    const examine::Document document = examine::read_document(bytes, examine::directory_kind(source), code_page, false);
    const examine::EntryTable table = examine::entry_table(document, false, false);
    Json header = Json::array();
    for (const std::string& text : document.header) header.push_back(examine::escaped_text(text, code_page));
    const std::vector<examine::Change> changes =
        examine::changes_of_conversion(bytes, variant_for(source, target).variant, code_page);
    Json marks = Json::array();
    std::size_t next = 0;  // the changes come in the order of the entries
    for (const std::vector<std::string>& row : table.rows) {
        Json row_marks = Json::array();
        for (; next < changes.size() && std::to_string(changes[next].position) == row.front(); ++next) {
            const examine::Change& change = changes[next];
            const auto column = std::find(table.fields.begin(), table.fields.end(), change.field);
            const auto kind =
                std::find_if(examine::change_kinds.begin(), examine::change_kinds.end(),
                             [&](const examine::ChangeKindInfo& info) { return info.kind == change.kind; });
            row_marks.push_back(
                {{"column", column == table.fields.end() ? Json(nullptr) : Json(column - table.fields.begin())},
                 {"field", std::string(change.field)},
                 {"kind", std::string(kind->name)},
                 {"detail", examine::escaped_text(examine::detail_with_letter(change, chosen), code_page)}});
        }
        marks.push_back(std::move(row_marks));
    }
    const auto used = static_cast<std::size_t>(std::count(document.used.begin(), document.used.end(), true));
    return dump(Json{{"header", header},
                     {"headings", table.headings},
                     {"rows", table.rows},
                     {"marks", marks},
                     {"summary", examine::preview_summary(changes, used, examine::short_input_of(bytes, source))}});
}

// What the conversion will change, as `vantel2lumaro preview` says it.
std::string preview_text(const emscripten::val& file, const emscripten::val& name, const emscripten::val& version,
                         const emscripten::val& layout, const emscripten::val& encoding) {
    Arguments arguments;
    const EntryVersion source = arguments.version(version);
    const PhoneBookLayout target = arguments.layout(layout);
    const examine::Encoding code_page = arguments.encoding(encoding);
    const std::vector<Byte> bytes = arguments.file(file);
    const std::string file_name = arguments.text(name, "name");
    if (arguments.wrong()) return arguments.error_value();
    return dump(Json{
        {"program", std::string(variant_for(source, target).program)},
        {"text", shown_text(examine::preview_conversion(file_name, bytes, source, target, code_page, false))},
    });
}

// The letters that every converter of the versions given offers as the
// default with `layout`, with their lines as the menu shows them.
std::string menu_json(const emscripten::val& versions, const emscripten::val& layout) {
    Arguments arguments;
    std::vector<const ConverterVariant*> converters;
    const PhoneBookLayout target = arguments.layout(layout);
    for (const std::string& version : arguments.texts(versions, "versions")) {
        const EntryVersion source = arguments.version(version);
        if (!arguments.wrong()) converters.push_back(&variant_for(source, target).variant);
    }
    if (arguments.wrong()) return arguments.error_value();
    Json letters = Json::array();
    for (const MenuLine* offered : examine::lines_offered_by_all(converters)) {
        const MenuLine& line = *offered;
        std::string text;
        for_each_piece(line, [&](std::string_view piece) { text += piece; });
        // Without the TAB that indents it in the menu.
        letters.push_back({{"letter", std::string(1, line.letter)}, {"text", text.substr(1)}});
    }
    return dump(Json{{"letters", letters}});
}

namespace {

// The names of a phone book and its prefix file from a phone-book name, by
// the converters' rules; or why not: a name the converters refuse, or one a
// download would not keep as it is.
std::optional<std::string> names_of_book(const std::string& book, Json& names) {
    const std::array<std::string_view, 2> run_arguments = {default_input_name, book};
    const RunNames derived = derive_names({"web", run_arguments}, '/');
    const std::string phone_book = derived.phone_book.str();
    const std::string prefix_file = derived.prefix_file.str();
    // A converter creates the prefix file first; a phone book of the same
    // name then cannot be created: "unable to open NAME."
    if (phone_book == prefix_file) {
        return fmt::format("{} would be its own prefix file: a converter says \"{}\"", shown_text(phone_book),
                           converter_message(message::unable_to_open, {shown_text(phone_book)}));
    }
    for (const std::string* output : {&phone_book, &prefix_file}) {
        if (const std::optional<std::string> why = examine::why_a_download_changes(*output)) {
            return fmt::format("\"{}\": {}", shown_text(*output), *why);
        }
    }
    names = Json{{"phone_book", phone_book}, {"prefix_file", prefix_file}};
    return std::nullopt;
}

}  // namespace

// The phone book's and the prefix file's names, by the converters' rules,
// from the phone-book name as a user would type it, as a download has them:
// a folder part is dropped (a download has none), and a name the converters
// refuse, or that a download would not keep as it is, is refused with why.
std::string output_names(const emscripten::val& typed_name) {
    Arguments arguments;
    const std::string typed = arguments.text(typed_name, "name");
    if (arguments.wrong()) return arguments.error_value();
    const FileNameParts parts = split_file_name(typed);
    const std::string dropped = std::string(parts.drive) + std::string(parts.directory);
    const std::string book = typed.empty() ? std::string(default_phone_book_name) : typed.substr(dropped.size());
    if (book.empty()) return error("\"" + shown_text(typed) + "\" names a folder, no phone book");
    Json names;
    if (const std::optional<std::string> why = names_of_book(book, names)) return error(*why);
    names["dropped_folder"] = shown_text(dropped);
    return dump(names);
}

// The names of many directories' outputs, as `vantel2lumaro convert` gives
// them, for one zip: for each, {"phone_book", "prefix_file"}, or {"error"}
// where its name gives no pair, a download would not keep a name as it is,
// or a file before it takes a name of its pair, as one folder of Windows or
// macOS compares names (two that differ only in case are one there): the
// batch's one rule, which convert follows too. Where the user gave a file's
// phone book a name of their own (book_names, "" for none), that name is
// taken as import -o takes it, and held to the same rule.
std::string batch_names(const emscripten::val& input_names, const emscripten::val& book_names) {
    Arguments arguments;
    const std::vector<std::string> names = arguments.texts(input_names, "names");
    std::vector<std::string> chosen = book_names.isUndefined() || book_names.isNull()
                                          ? std::vector<std::string>{}
                                          : arguments.texts(book_names, "book names");
    if (arguments.wrong()) return arguments.error_value();
    chosen.resize(names.size());
    std::vector<examine::PlannedPair> pairs(names.size());
    std::vector<Json> kept(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        pairs[i].input = shown_text(names[i]);
        const std::optional<examine::OutputNames> outputs =
            chosen[i].empty() ? examine::output_names(names[i], "", '/', NameEncoding::utf8)
                              : examine::names_of_phone_book(chosen[i], '/', NameEncoding::utf8);
        if (!outputs) {
            pairs[i].refusal = "its name gives no phone book and prefix file of one base name";
            continue;
        }
        if (const std::optional<std::string> why = names_of_book(outputs->phone_book, kept[i])) {
            pairs[i].refusal = *why;
            continue;
        }
        pairs[i].outputs = *outputs;
    }
    examine::refuse_clashes(
        pairs, [](std::string_view name) { return examine::folded_name(name); },
        "as one folder of Windows or macOS compares names");
    Json answers = Json::array();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].refusal.empty()) {
            answers.push_back(std::move(kept[i]));
        } else {
            answers.push_back({{"error", pairs[i].input + ": not converted: " + pairs[i].refusal}});
        }
    }
    return dump(answers);
}

// The two files, byte for byte as the converter writes them when its menu is
// answered with `letter`, and the warnings it would print.
emscripten::val convert(const emscripten::val& file, const emscripten::val& name, const emscripten::val& version,
                        const emscripten::val& layout, const emscripten::val& letter) {
    emscripten::val result = emscripten::val::object();
    Arguments arguments;
    const EntryVersion source = arguments.version(version);
    const PhoneBookLayout target = arguments.layout(layout);
    const std::optional<char> chosen = arguments.letter(letter);
    const std::string file_name = arguments.text(name, "name");
    const NamedVariant& named = variant_for(source, target);
    if (!arguments.wrong() && (!chosen || !can_be_default_protocol(named.variant.menu_list, *chosen))) {
        arguments.refuse(fmt::format("the menu for this directory and layout does not offer \"{}\"",
                                     chosen ? std::string(1, *chosen) : std::string()));
    }
    const std::vector<Byte> bytes = arguments.file(file);
    if (arguments.wrong()) {
        result.set("error", arguments.problem());
        return result;
    }
    const ConvertedDirectory converted = convert_directory(bytes, named.variant, *chosen);
    // The bytes are handed over whole, by the typed array's own copy of the
    // module's memory, before `converted` goes.
    const auto array = [](const std::vector<Byte>& data) {
        return emscripten::val(emscripten::typed_memory_view(data.size(), data.data())).call<emscripten::val>("slice");
    };
    emscripten::val warnings = emscripten::val::array();
    const std::size_t full_size = directory_size(named.variant.source_version);
    if (converted.bytes_used < full_size) {
        warnings.call<void>("push", converter_message(message::input_ended_early,
                                                      {shown_text(file_name), std::to_string(converted.bytes_used),
                                                       std::to_string(full_size)}));
    }
    result.set("phone_book", array(converted.phone_book));
    result.set("prefix_file", array(converted.prefix_file));
    result.set("program", std::string(named.program));
    result.set("warnings", warnings);
    return result;
}

// The fields of a kind's entries to edit, each with whether it holds a
// number: [{"key", "number"}], and where a field is edited as what it
// means (a speed, a protocol's name) the stored field it stands for
// ("stands_for"), which then has no column of its own. A date is edited as
// its text.
Json fields_of(FileKind kind) {
    const examine::Document empty = examine::read_document(Bytes{}, kind, examine::Encoding::cp437, true);
    const auto meaning_of = [&](std::string_view key) -> std::optional<std::string_view> {
        if (key == "calendar_date") return std::nullopt;
        return examine::described_field(kind, key);
    };
    std::vector<std::string_view> shown_by_meaning;
    for (const std::string_view key : empty.keys) {
        if (const std::optional<std::string_view> stored = meaning_of(key)) shown_by_meaning.push_back(*stored);
    }
    Json fields = Json::array();
    for (const std::string_view key : empty.keys) {
        const std::optional<std::string_view> stored = meaning_of(key);
        const bool hidden = std::find(shown_by_meaning.begin(), shown_by_meaning.end(), key) != shown_by_meaning.end();
        if (!stored && (!examine::is_required(kind, key) || hidden)) continue;
        const examine::Value* value = empty.entries.front().find(key);
        const bool number =
            key == "speed" || (!stored && value != nullptr && std::holds_alternative<long long>(*value));
        Json field = {{"key", std::string(key)}, {"number", number}};
        if (stored) field["stands_for"] = std::string(*stored);
        fields.push_back(std::move(field));
    }
    return fields;
}

// An entry's values of the fields (and of the stored fields they stand
// for), as export writes them.
Json values_of(const examine::Record& record, const Json& fields) {
    Json entry = Json::object();
    for (const Json& field : fields) {
        for (const char* which : {"key", "stands_for"}) {
            if (!field.contains(which)) continue;
            const std::string key = field[which].get<std::string>();
            const examine::Value* value = record.find(key);
            if (value == nullptr) continue;
            if (const auto* number = std::get_if<long long>(value)) {
                entry[key] = *number;
            } else if (std::holds_alternative<std::monostate>(*value)) {
                entry[key] = nullptr;  // a code that means nothing of its own
            } else {
                entry[key] = examine::text_of(*value);
            }
        }
    }
    return entry;
}

// A new entry's values: those of an entry of nothing but zero bytes.
Json blank_entry(FileKind kind, const Json& fields) {
    const examine::Document empty = examine::read_document(Bytes{}, kind, examine::Encoding::cp437, true);
    return values_of(empty.entries.front(), fields);
}

// The stored value that a value typed as what it means stands for:
// {"key", "value"}, or {"error"} where none means it.
std::string stored_value(const emscripten::val& kind_name, const emscripten::val& key_name,
                         const emscripten::val& meaning) {
    Arguments arguments;
    const std::optional<FileKind> kind = examine::kind_named(arguments.text(kind_name, "kind"));
    const std::string key = arguments.text(key_name, "key");
    const std::string typed = arguments.text(meaning, "meaning");
    if (!arguments.wrong() && !kind) arguments.refuse("kind: no kind of file of these");
    if (arguments.wrong()) return arguments.error_value();
    const std::optional<examine::StoredMeaning> found = examine::stored_value_meaning(*kind, key, typed);
    if (!found) {
        return error(
            fmt::format("no {} of a {} means \"{}\"", key, examine::info_of(*kind).description, shown_text(typed)));
    }
    return dump(Json{{"key", std::string(found->stored_key)}, {"value", found->value}});
}

// The fields of an export's kind, for a list the page read from an export
// ({"error"} for a kind whose exports hold no entries).
std::string list_fields(const emscripten::val& kind_name) {
    Arguments arguments;
    const std::string named = arguments.text(kind_name, "kind");
    if (arguments.wrong()) return arguments.error_value();
    const std::optional<FileKind> kind = examine::kind_named(named);
    if (!kind ||
        std::find(examine::entry_kinds.begin(), examine::entry_kinds.end(), *kind) == examine::entry_kinds.end()) {
        return error("\"" + shown_text(named) +
                     "\" is no kind whose exports hold entries (dir20, dir11, book-a, book-b)");
    }
    const Json fields = fields_of(*kind);
    return dump(Json{{"fields", fields}, {"blank", blank_entry(*kind, fields)}});
}

// The directory's used entries as a list to edit: {"kind", "header",
// "fields": [{"key", "number"}], "entries": [{key: value}]}, with the fields
// that import reads from an entry (those it takes as they are stored), each
// value as export writes it. The list, edited, is what importList takes,
// and a JSON export that `vantel2lumaro import` takes as well.
std::string editable_list(const emscripten::val& file, const emscripten::val& version,
                          const emscripten::val& encoding) {
    Arguments arguments;
    const EntryVersion source = arguments.version(version);
    const examine::Encoding code_page = arguments.encoding(encoding);
    const std::vector<Byte> bytes = arguments.file(file);
    if (arguments.wrong()) return arguments.error_value();
    const FileKind kind = examine::directory_kind(source);
    const examine::Document document = examine::read_document(bytes, kind, code_page, false);
    const Json fields = fields_of(kind);
    Json entries = Json::array();
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        if (document.used[i]) entries.push_back(values_of(document.entries[i], fields));
    }
    return dump(Json{{"kind", std::string(examine::info_of(kind).name)},
                     {"header", document.header},
                     {"fields", fields},
                     {"entries", entries},
                     {"blank", blank_entry(kind, fields)}});
}

// A CSV export as a list to edit, as JSON's values: {"kind", "fields",
// "blank", "entries"}, each cell read as import reads a CSV's (its digits a
// number where the field holds one, a text's escapes undone), the kind the
// one its header row's fields come nearest to; the delimiter the first of
// , ; and TAB that reads it. {"error"} where none does, or a text's escape
// is no escape.
std::string list_of_csv(const emscripten::val& file, const emscripten::val& name) {
    Arguments arguments;
    const std::string shown = shown_text(arguments.text(name, "name"));
    const std::vector<Byte> bytes = arguments.file(file);
    if (arguments.wrong()) return arguments.error_value();
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string first_error;
    for (const char delimiter : {',', ';', '\t'}) {
        examine::ImportSource source;
        source.name = shown;
        source.text = text;
        source.format = examine::ExportFormat::csv;
        source.csv.delimiter = delimiter;
        std::vector<examine::ImportError> found;
        examine::Errors errors(found);
        const examine::ReadExport rows = examine::read_csv_export(source, errors);
        if (!found.empty()) {
            if (first_error.empty()) first_error = found.front().text();
            continue;
        }
        const FileKind kind = examine::nearest_kind(rows.keys);
        const examine::Document empty = examine::read_document(Bytes{}, kind, examine::Encoding::cp437, true);
        Json entries = Json::array();
        for (const examine::Row& row : rows.rows) {
            Json entry = Json::object();
            for (const auto& [key, cell] : row.fields) {
                const examine::Value* type = empty.entries.front().find(key);
                const bool number = type != nullptr && std::holds_alternative<long long>(*type);
                if (const std::optional<long long> written =
                        number ? examine::whole_number_in(cell.text) : std::nullopt) {
                    entry[key] = *written;
                    continue;
                }
                const examine::Result<std::string> unescaped = examine::unescape_text(cell.text);
                if (!unescaped) return error(fmt::format("{}: {}: {}: {}", shown, row.place, key, unescaped.why()));
                entry[key] = *unescaped;
            }
            entries.push_back(std::move(entry));
        }
        const Json fields = fields_of(kind);
        return dump(Json{{"kind", std::string(examine::info_of(kind).name)},
                         {"fields", fields},
                         {"blank", blank_entry(kind, fields)},
                         {"entries", entries}});
    }
    return error(first_error);
}

// The page's list ({"kind", "header", "entries": [{key: value}]}) as the
// rows a JSON export of it gives: a number as a number, a text as a text.
examine::ReadExport rows_of_list(const emscripten::val& list, Arguments& arguments) {
    examine::ReadExport rows;
    if (list.typeOf().as<std::string>() != "object" || list.isNull() || !list["entries"].isArray()) {
        arguments.refuse("list: an object with the entries is needed");
        return rows;
    }
    rows.kind = examine::kind_named(arguments.text(list["kind"], "kind"));
    if (!list["header"].isUndefined()) rows.header = arguments.texts(list["header"], "header");
    const emscripten::val entries = list["entries"];
    const emscripten::val keys_of = emscripten::val::global("Object")["keys"];
    const auto count = entries["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count && !arguments.wrong(); ++i) {
        const emscripten::val entry = entries[i];
        examine::Row row{fmt::format("entry {}", i + 1), {}};
        const emscripten::val keys = keys_of(entry);
        const auto key_count = keys["length"].as<std::size_t>();
        for (std::size_t k = 0; k < key_count && !arguments.wrong(); ++k) {
            const std::string key = arguments.text(keys[k], "key");
            const emscripten::val value = entry[keys[k]];
            examine::Cell cell;
            if (value.isNumber() && emscripten::val::global("Number").call<bool>("isSafeInteger", value)) {
                cell.type = examine::Cell::Type::integer;
                cell.integer = static_cast<long long>(value.as<double>());
            } else if (value.isString()) {
                cell.type = examine::Cell::Type::text;
                cell.text = arguments.text(value, "value");
            } else if (!value.isNull()) {
                cell.type = examine::Cell::Type::other;
            }
            row.fields.emplace_back(key, std::move(cell));
        }
        examine::keep_row(rows, std::move(row));
    }
    return rows;
}

// The page's list as `vantel2lumaro export` writes a CSV of the same
// entries: the fields import reads, a header row, every text in its
// escapes. A CSV holds no header strings.
std::string list_csv(const emscripten::val& list, const emscripten::val& encoding) {
    Arguments arguments;
    const examine::ReadExport rows = rows_of_list(list, arguments);
    const examine::Encoding code_page = arguments.encoding(encoding);
    if (!arguments.wrong() && !rows.kind) arguments.refuse("list: its kind is none whose exports hold entries");
    if (arguments.wrong()) return arguments.error_value();
    examine::Document document;
    document.kind = *rows.kind;
    document.encoding = code_page;
    for (const std::string_view key : examine::keys_of(document.kind)) {
        if (examine::is_required(document.kind, key)) document.keys.push_back(key);
    }
    for (const examine::Row& row : rows.rows) {
        examine::Record record;
        for (const std::string_view key : document.keys) {
            examine::Value value;
            for (const auto& [name, cell] : row.fields) {
                if (name != key) continue;
                if (cell.type == examine::Cell::Type::integer) value = cell.integer;
                if (cell.type == examine::Cell::Type::text) value = cell.text;
            }
            record.fields.push_back({key, std::move(value)});
        }
        document.entries.push_back(std::move(record));
        document.used.push_back(true);
        document.holds_data.push_back(true);
    }
    return dump(Json{{"csv", examine::export_csv(document, true)}});
}

// An edited list made into the phone book and the prefix file, as `import`
// makes them from the same list as a JSON export: {"errors": [{"place",
// "field", "rule", "text"}], "error_count"}, and where there is none the
// two files' bytes.
emscripten::val import_list(const emscripten::val& list, const emscripten::val& layout, const emscripten::val& letter,
                            const emscripten::val& encoding) {
    emscripten::val result = emscripten::val::object();
    Arguments arguments;
    const examine::ReadExport rows = rows_of_list(list, arguments);
    const PhoneBookLayout target = arguments.layout(layout);
    const std::optional<char> chosen = arguments.letter(letter);
    const examine::Encoding code_page = arguments.encoding(encoding);
    if (arguments.wrong()) {
        result.set("error", arguments.problem());
        return result;
    }
    examine::ImportSettings settings;
    settings.layout = target;
    settings.letter = chosen.value_or('X');
    settings.encoding = code_page;
    const examine::Imported imported = examine::import_read("the list", rows, settings);
    emscripten::val errors = emscripten::val::array();
    for (const examine::ImportError& found : imported.errors) {
        emscripten::val one = emscripten::val::object();
        one.set("place", found.place);
        one.set("field", found.field);
        one.set("rule", found.rule);
        one.set("text", found.text());
        errors.call<void>("push", one);
    }
    result.set("errors", errors);
    result.set("error_count", imported.error_count);
    if (imported.errors.empty()) {
        const auto array = [](const std::vector<Byte>& data) {
            return emscripten::val(emscripten::typed_memory_view(data.size(), data.data()))
                .call<emscripten::val>("slice");
        };
        result.set("phone_book", array(imported.phone_book));
        result.set("prefix_file", array(imported.prefix_file));
        result.set("entries", imported.entries);
    }
    return result;
}

EMSCRIPTEN_BINDINGS(vantel2lumaro) {
    emscripten::function("describeFile", &describe_file);
    emscripten::function("unreadableFile", &unreadable_file);
    emscripten::function("entriesTable", &entries_table);
    emscripten::function("previewText", &preview_text);
    emscripten::function("menuJson", &menu_json);
    emscripten::function("outputNames", &output_names);
    emscripten::function("batchNames", &batch_names);
    emscripten::function("convert", &convert);
    emscripten::function("editableList", &editable_list);
    emscripten::function("listFields", &list_fields);
    emscripten::function("storedValue", &stored_value);
    emscripten::function("listOfCsv", &list_of_csv);
    emscripten::function("listCsv", &list_csv);
    emscripten::function("showFile", &show_file);
    emscripten::function("checkFiles", &check_files);
    emscripten::function("importList", &import_list);
}

}  // namespace vantel2lumaro::web
