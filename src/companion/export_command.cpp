// `export`: every field of a file as CSV, JSON or JSON lines.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "examine/export.hpp"
#include "examine/records.hpp"
#include "examine/wording.hpp"

namespace vantel2lumaro::companion {

namespace {

// Adds the export command to the command line and carries it out. Parsing fills one shared
// ExportOptions, and the callback hands it to run_export along with the session. From there the
// input is loaded, its kind settled and its entries read into a document, which is turned into one
// string in memory. Only then does the text go out, to the session's sink or to a new file. A step
// that fails ends the run early, before any output.
struct ExportOptions {
    std::vector<std::string> files;
    std::string format = "csv";
    std::string output;
    bool all = false;
    std::string as_kind;
    std::string encoding = "cp437";
    std::string delimiter = ",";
    bool bom = false;
    bool no_header = false;
    bool spreadsheet = false;
    bool raw = false;
};

examine::CsvOptions csv_options(const ExportOptions& options) {
    examine::CsvOptions csv;
    csv.delimiter = delimiter_named(options.delimiter);
    // Spreadsheet mode brings the byte order mark along without --bom, while --bom alone leaves
    // formulas unguarded.
    csv.byte_order_mark = options.bom || options.spreadsheet;
    csv.header_row = !options.no_header;
    csv.guard_formulas = options.spreadsheet;
    csv.raw = options.raw;
    return csv;
}

// Only the CSV path reads the CSV options, so --delimiter or --no-header changes nothing in JSON.
// CSV is also the fallthrough, which relies on the check on --format letting no other word
// through.
std::string exported(const ExportOptions& options, const LoadedFile& file, const examine::Document& document) {
    if (options.format == "json") return examine::export_json(file.name, document, options.all);
    if (options.format == "jsonl") return examine::export_jsonl(document, options.all);
    return examine::export_csv(document, options.all, csv_options(options));
}

void run_export(const ExportOptions& options, Session& session) {
    Sink& sink = session.sink;
    const std::optional<std::string> name = one_file_argument(session.platform, options.files.front(), sink, "export");
    if (!name) return;
    // A name that can never be a file is refused before any reading.
    const bool to_file = !options.output.empty() && options.output != "-";
    // This looks at the form of the name only. Whether a file already stands there is found out
    // later, by write_new_file.
    if (const std::optional<std::string> refused =
            to_file ? refusal_of(session.platform, options.output) : std::nullopt) {
        sink.error(options.output + ": " + *refused);
        return;
    }
    const std::optional<LoadedFile> file = load(session.platform, *name, sink);
    if (!file) return;
    const std::optional<examine::FileKind> kind = kind_of(*file, options.as_kind, sink);
    if (!kind) return;
    const examine::Document document =
        examine::read_document(file->bytes, *kind, encoding_named_or_default(options.encoding), options.all);
    const std::string text = exported(options, *file, document);
    // With --all nothing is left out, so the count is taken as 0. Otherwise 1 gives "1 entry has
    // ... lists it" and 3 gives "3 entries have ... lists them".
    if (const std::size_t left_out = options.all ? 0 : examine::unused_entries_with_data(document); left_out > 0) {
        sink.note(fmt::format("{} no name and no number but other data, left out here; --all lists {}",
                              left_out == 1 ? "1 entry has" : std::to_string(left_out) + " entries have",
                              left_out == 1 ? "it" : "them"));
    }
    // "-" is standard output, as it is standard input where a file is read.
    if (!to_file) {
        sink.data(text);
        return;
    }
    // The bytes are a view into text, not a copy, so text has to live until the call returns. An
    // existing file is refused, never overwritten.
    const Done written = write_new_file(session.platform, options.output,
                                        Bytes(reinterpret_cast<const Byte*>(text.data()), text.size()));
    if (!written) sink.error(options.output + ": " + written.why());
}

}  // namespace

void add_export(CLI::App& command, Session& session) {
    // Parsing writes into these fields after this function has returned. The callback's copy of
    // the pointer keeps them alive until then.
    const auto options = std::make_shared<ExportOptions>();
    // Exactly one value is demanded, which is what makes files.front() in run_export valid.
    command.add_option("file", options->files, "File to export (- for standard input)")
        ->required()
        ->expected(1)
        ->type_name("FILE");
    command.add_option("--format", options->format, "csv (default), json or jsonl")
        ->check(CLI::IsMember({"csv", "json", "jsonl"}));
    add_output_option(command, options->output, "NEWFILE", "Write to this new file instead of standard output");
    add_all_option(command, options->all);
    add_as_option(command, options->as_kind);
    add_encoding_option(command, options->encoding);
    add_delimiter_option(command, options->delimiter);
    command.add_flag("--bom", options->bom, "CSV: begin with a byte order mark, which spreadsheets read as UTF-8");
    command.add_flag("--no-header", options->no_header, "CSV: no header row of field names");
    command.add_flag("--spreadsheet", options->spreadsheet,
                     "CSV for a spreadsheet: a byte order mark, and a ' before a cell that would be a formula");
    command.add_flag("--raw", options->raw, "CSV: control characters as they are, not as \\xNN");
    command.footer(
        "Examples:\n"
        "  vantel2lumaro export -o vantel.csv vantel.dir\n"
        "  vantel2lumaro export --spreadsheet --delimiter ';' -o book.csv lumaro.fon\n"
        "  vantel2lumaro export --format json lumaro.fon");
    // The session is held by reference and must outlive the parsing of the command line.
    command.callback([options, &session] { run_export(*options, session); });
}

}  // namespace vantel2lumaro::companion
