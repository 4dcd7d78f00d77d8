// `import`: a phone book and its prefix file from edited exports; the rules
// of every value are examine/import's, this file reads the inputs and
// writes the pair as convert writes its outputs.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "companion/batch.hpp"
#include "companion/commands.hpp"
#include "companion/file_io.hpp"
#include "companion/options.hpp"
#include "companion/workbook_file.hpp"
#include "examine/import.hpp"
#include "examine/wording.hpp"

namespace vantel2lumaro::companion {

namespace {

using Json = nlohmann::ordered_json;

struct ImportOptions {
    std::vector<std::string> files;
    std::string layout;
    std::string protocol;
    std::string output;
    std::string format;
    std::string as_kind;
    std::string encoding;
    std::string input_encoding = "utf-8";
    std::string delimiter = ",";
    bool no_header = false;
    bool spreadsheet = false;
    bool raw = false;
    std::string prefix;
    std::string against;
    bool strict = false;
    bool dry_run = false;
    bool json = false;
};

std::string layout_letter(PhoneBookLayout layout) {
    return layout == PhoneBookLayout::a ? "a" : "b";
}

// An empty input, place or field becomes JSON null; the key itself is there for each error, so a
// script can rely on it.
Json json_of_errors(const std::vector<examine::ImportError>& errors) {
    Json list = Json::array();
    for (const examine::ImportError& error : errors) {
        list.push_back({{"file", error.input.empty() ? Json(nullptr) : Json(error.input)},
                        {"place", error.place.empty() ? Json(nullptr) : Json(error.place)},
                        {"field", error.field.empty() ? Json(nullptr) : Json(error.field)},
                        {"rule", error.rule}});
    }
    return list;
}

// What the new book changes against --against's file.
struct Against {
    std::string name;
    bool directory = false;
    std::vector<examine::Difference> differences;
};

std::string against_report(const Against& against) {
    const std::string what = against.directory ? "its conversion" : "its entries";
    if (against.differences.empty()) {
        return fmt::format("No change against {}: the new phone book is exactly {}.\n", against.name, what);
    }
    return fmt::format("Changes against {} ({} expected, the new phone book found):\n{}{}.\n", against.name, what,
                       examine::differences_listed(against.differences),
                       examine::count_of(against.differences.size(), "difference", "differences"));
}

void report(const ImportOptions& options, const examine::OutputNames& names, const examine::Imported& imported,
            const std::optional<Against>& against, bool written, const std::string& failure, Sink& sink) {
    if (options.json) {
        Json inputs = Json::array();
        for (const examine::ImportedInput& input : imported.inputs) {
            inputs.push_back({{"file", input.name},
                              {"kind", std::string(examine::info_of(input.kind).name)},
                              {"entries", input.entries}});
        }
        const Json json = {
            {"dry_run", options.dry_run},
            {"written", written},
            {"phone_book", names.phone_book},
            {"prefix_file", names.prefix_file},
            {"layout", layout_letter(layout_named_or_default(options.layout))},
            {"entries", imported.entries},
            {"inputs", inputs},
            {"errors", json_of_errors(imported.errors)},
            {"error_count", imported.error_count},
            {"notes", imported.notes},
            {"against", against ? Json{{"file", against->name},
                                       {"difference_count", against->differences.size()},
                                       {"differences", examine::json_of_differences(against->differences)}}
                                : Json(nullptr)},
            {"reason", failure.empty() ? Json(nullptr) : Json(failure)}};
        sink.data(json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
        if (!imported.errors.empty() || !failure.empty()) sink.raise_status(exit_failure);
        return;
    }
    for (const std::string& note : imported.notes) sink.note(note);
    if (against) sink.text(against_report(*against));
    for (const examine::ImportError& error : imported.errors) sink.error(error.text());
    if (!failure.empty()) sink.error(failure);
    if (!imported.errors.empty() || !failure.empty()) {
        const std::size_t count = imported.error_count + (failure.empty() ? 0 : 1);
        sink.error(fmt::format("{} and {} are not written: {}", names.phone_book, names.prefix_file,
                               examine::count_of(count, "error", "errors")));
        return;
    }
    // "12 entries from v.json (Vantel 2.0 dialing directory)", or for many
    // inputs "7 entries: 3 from a.json (...) and 4 from b.csv (...)".
    const auto from = [](const examine::ImportedInput& input) {
        return fmt::format("from {} ({})", input.name, examine::info_of(input.kind).description);
    };
    std::string entries = examine::count_of(imported.entries, "entry", "entries");
    if (imported.inputs.size() == 1) {
        entries += " " + from(imported.inputs.front());
    } else {
        for (std::size_t i = 0; i < imported.inputs.size(); ++i) {
            entries += i == 0 ? ": " : i + 1 == imported.inputs.size() ? " and " : ", ";
            entries += fmt::format("{} {}", imported.inputs[i].entries, from(imported.inputs[i]));
        }
    }
    sink.text(fmt::format("{} {} and {}: {}{}\n", options.dry_run ? "would write" : "wrote", names.phone_book,
                          names.prefix_file, entries, options.dry_run ? "; nothing was written" : ""));
}

void run_import(const ImportOptions& options, Session& session) {
    Sink& sink = session.sink;
    CompanionPlatform& platform = session.platform;
    // The product is the files; what is printed only tells of them. A dry
    // run's report is its product.
    sink.set_output(options.dry_run ? Sink::Output::product : Sink::Output::log);
    const std::optional<char> letter = batch_protocol_letter(options.protocol, sink, "import");
    if (!letter) return;
    // Named as a converter names its outputs for this phone-book name.
    const std::optional<examine::OutputNames> names =
        examine::names_of_phone_book(options.output, platform.path_separator(), platform.name_encoding());
    if (!names) {
        if (options.output.empty()) {
            sink.usage_error("-o: an empty name is no phone book's name", "vantel2lumaro import --help");
        } else {
            sink.error(options.output + ": names no file, only a folder; give the phone book's name");
        }
        return;
    }
    if (platform.same_name(names->phone_book, names->prefix_file)) {
        sink.error(options.output + ": is the name its prefix file would have (" + names->prefix_file +
                   "); give the phone book another extension, such as .fon");
        return;
    }
    examine::ImportSettings settings;
    settings.layout = layout_named_or_default(options.layout);
    settings.letter = *letter;
    settings.encoding = encoding_named_or_default(options.encoding);
    settings.strict = options.strict;

    // Every input read before anything is judged, so that every error of
    // every file is told at once.
    std::vector<LoadedFile> files;
    bool unreadable = false;
    for (const std::string& name : file_arguments(platform, options.files, sink)) {
        if (std::optional<LoadedFile> file = load(platform, name, sink)) {
            files.push_back(std::move(*file));
        } else {
            unreadable = true;
        }
    }
    std::optional<LoadedFile> prefix;
    if (!options.prefix.empty()) {
        prefix = load(platform, options.prefix, sink);
        if (!prefix) return;
        settings.prefix_name = prefix->name;
        settings.prefix_file = Bytes(prefix->bytes.data(), prefix->bytes.size());
    }
    std::optional<LoadedFile> against_file;
    if (!options.against.empty()) {
        against_file = load(platform, options.against, sink);
        if (!against_file) return;
    }
    if (unreadable || files.empty()) return;

    std::vector<examine::ImportSource> sources;
    std::deque<examine::Workbook> workbooks;  // each stays where its source points
    for (const LoadedFile& file : files) {
        examine::ImportSource source;
        source.name = file.name;
        source.text = std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
        const std::optional<examine::ExportFormat> format = options.format.empty()
                                                                ? examine::export_format_of_name(file.name)
                                                                : examine::export_format_named(options.format);
        if (!format) {
            sink.error(file.name + ": its name tells no format (.csv, .json, .jsonl, .xlsx); give it with --format");
            return;
        }
        source.format = *format;
        if (*format == examine::ExportFormat::xlsx) {
            Result<examine::Workbook> workbook = read_workbook(source.text);
            if (!workbook) {
                sink.error(file.name + ": " + workbook.why());
                return;
            }
            source.workbook = &workbooks.emplace_back(std::move(*workbook));
        }
        source.csv.delimiter = delimiter_named(options.delimiter);
        source.csv.header_row = !options.no_header;
        source.csv.raw = options.raw;
        source.csv.guard_formulas = options.spreadsheet;
        if (!options.as_kind.empty()) source.kind = examine::kind_named(options.as_kind);
        source.input_encoding =
            examine::input_encoding_named(options.input_encoding).value_or(examine::InputEncoding::utf8);
        sources.push_back(std::move(source));
    }

    // A batch of one pair, planned and written as convert's are: a dry run
    // tells an output that exists as the run would.
    Batch batch(platform);
    std::vector<BatchPair> pairs(1);
    pairs[0].input = options.output;
    pairs[0].outputs = *names;
    batch.plan(pairs[0]);
    for (const std::string& leftover : pairs[0].leftovers) sink.note(leftover_note(leftover));
    const examine::Imported imported = examine::import_exports(sources, settings);
    // Every change is told before the book is written.
    std::optional<Against> against;
    if (against_file && imported.errors.empty()) {
        const Result<std::vector<examine::Difference>> changes =
            examine::changes_against(against_file->name, against_file->bytes, imported, settings);
        if (!changes) {
            sink.error(changes.why());
            return;
        }
        const std::optional<examine::FileKind> kind = examine::recognise(against_file->bytes);
        against = Against{against_file->name, kind && examine::is_directory(*kind), *changes};
    }
    if (imported.errors.empty() && pairs[0].refusal.empty() && !options.dry_run) {
        batch.write(
            pairs, 1,
            [&](std::size_t) {
                return Result<PairBytes>(PairBytes{imported.phone_book, imported.prefix_file});
            },
            [](std::size_t) {});
    }
    report(options, *names, imported, against, pairs[0].written, pairs[0].refusal, sink);
}

}  // namespace

void add_import(CLI::App& command, Session& session) {
    const auto options = std::make_shared<ImportOptions>();
    command.add_option("exports", options->files, "Exports of directories or phone books (- for standard input)")
        ->required()
        ->type_name("FILE");
    add_output_option(command, options->output, "NAME",
                      "The new phone book's name, as a converter takes it (.fon where it has no extension); its "
                      "prefix file beside it, the base name cut to 8 characters, with .pre")
        ->required();
    add_layout_option(command, options->layout, true);
    add_protocol_option(command, options->protocol,
                        "Default protocol letter, as convert takes it, for the directories' entries", true);
    command.add_option("--format", options->format, "csv, json, jsonl or xlsx; default: by each file's name")
        ->check(CLI::IsMember({"csv", "json", "jsonl", "xlsx"}));
    add_as_option(command, options->as_kind, KindsAllowed::entries);
    add_encoding_option(command, options->encoding);
    command
        .add_option("--input-encoding", options->input_encoding,
                    "How the exports' bytes make text: utf-8 (as export writes them), or windows-1252 (a CSV a "
                    "spreadsheet saved on Windows); a byte order mark tells UTF-16 or UTF-8")
        ->check(CLI::IsMember({"utf-8", "windows-1252"}))
        ->type_name("{utf-8,windows-1252}");
    add_delimiter_option(command, options->delimiter);
    command.add_flag("--no-header", options->no_header, "CSV: no header row; --as names the fields");
    command.add_flag("--spreadsheet", options->spreadsheet,
                     "CSV: a ' before a cell that would be a formula is no data");
    command.add_flag("--raw", options->raw, "CSV: control characters as they are, not as \\xNN");
    command.add_option("--prefix", options->prefix, "The header strings of this prefix file, not the first input's")
        ->type_name("FILE");
    command
        .add_option("--against", options->against,
                    "List every field the new book changes against this directory's conversion or phone book")
        ->type_name("FILE");
    command.add_flag(
        "--strict", options->strict,
        "A value the phone book cannot keep as it is (a text cut, a field it has no place for) is an error");
    command.add_flag("-n,--dry-run", options->dry_run, "Check every value and print what would be written");
    add_json_option(command, options->json);
    command.footer(
        "Examples:\n"
        "  vantel2lumaro import --layout a --protocol x -o new old.json\n"
        "  vantel2lumaro import -n --against v.dir --layout a --protocol x -o new v.xlsx\n"
        "  vantel2lumaro import --layout b --protocol z --prefix h.pre -o ab a.csv b.csv");
    command.callback([options, &session] { run_import(*options, session); });
}

}  // namespace vantel2lumaro::companion
