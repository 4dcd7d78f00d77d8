// `export`: every field of a file as CSV, JSON, JSON lines or an .xlsx
// workbook.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "companion/workbook_file.hpp"
#include "examine/export_reading.hpp"
#include "examine/export.hpp"
#include "examine/records.hpp"
#include "examine/wording.hpp"
#include "examine/workbook.hpp"

namespace vantel2lumaro::companion {

namespace {

struct ExportOptions {
    std::vector<std::string> files;
    std::string format;  // by the output's name, else csv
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

// As --format says, else as the output's name does (.json, .xlsx, ...),
// else CSV.
examine::ExportFormat format_of(const ExportOptions& options) {
    if (!options.format.empty())
        return examine::export_format_named(options.format).value_or(examine::ExportFormat::csv);
    return examine::export_format_of_name(options.output).value_or(examine::ExportFormat::csv);
}

Result<std::string> exported(const ExportOptions& options, const LoadedFile& file, const examine::Document& document,
                             CompanionPlatform& platform) {
    switch (format_of(options)) {
        case examine::ExportFormat::json:
            return examine::export_json(file.name, document, options.all);
        case examine::ExportFormat::jsonl:
            return examine::export_jsonl(document, options.all);
        case examine::ExportFormat::xlsx:
            return workbook_bytes(platform, examine::export_workbook(document, options.all));
        case examine::ExportFormat::csv:
            break;
    }
    return examine::export_csv(document, options.all, csv_options(options));
}

void run_export(const ExportOptions& options, Session& session) {
    Sink& sink = session.sink;
    const std::optional<std::string> name = one_file_argument(session.platform, options.files.front(), sink, "export");
    if (!name) return;
    // A name that can never be a file is refused before any reading.
    const bool to_file = !options.output.empty() && options.output != "-";
    if (format_of(options) == examine::ExportFormat::xlsx) {
        if (!has_workbooks()) {
            sink.error(std::string(no_workbooks));
            return;
        }
        // A workbook's bytes are no text for a terminal.
        if (!to_file && session.platform.terminal_width()) {
            sink.usage_error("an .xlsx workbook is not shown on a terminal; give -o NEWFILE.xlsx",
                             "vantel2lumaro export --help");
            return;
        }
    }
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
    const Result<std::string> made = exported(options, *file, document, session.platform);
    if (!made) {
        sink.error((to_file ? options.output : std::string("the workbook")) + ": not made: " + made.why());
        return;
    }
    const std::string& text = *made;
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
    const Done written = write_new_file(session.platform, options.output,
                                        Bytes(reinterpret_cast<const Byte*>(text.data()), text.size()));
    if (!written) sink.error(options.output + ": " + written.why());
}

}  // namespace

void add_export(CLI::App& command, Session& session) {
    const auto options = std::make_shared<ExportOptions>();
    command.add_option("file", options->files, "File to export (- for standard input)")
        ->required()
        ->expected(1)
        ->type_name("FILE");
    command
        .add_option("--format", options->format,
                    "csv, json, jsonl or xlsx (a workbook of text cells); default: by -o's name, else csv")
        ->check(CLI::IsMember({"csv", "json", "jsonl", "xlsx"}));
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
        "  vantel2lumaro export -o vantel.xlsx vantel.dir\n"
        "  vantel2lumaro export -o vantel.csv vantel.dir\n"
        "  vantel2lumaro export --spreadsheet --delimiter ';' -o book.csv lumaro.fon\n"
        "  vantel2lumaro export --format json lumaro.fon");
    command.callback([options, &session] { run_export(*options, session); });
}

}  // namespace vantel2lumaro::companion
