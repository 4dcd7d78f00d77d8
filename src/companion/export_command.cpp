// `export`: every field of a file as CSV, JSON or JSON lines.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/export.hpp"
#include "companion/options.hpp"
#include "companion/records.hpp"

namespace vantel2lumaro::companion {

namespace {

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

CsvOptions csv_options(const ExportOptions& options) {
    CsvOptions csv;
    csv.delimiter = options.delimiter == "tab" || options.delimiter == "\t" ? '\t' : options.delimiter[0];
    csv.byte_order_mark = options.bom || options.spreadsheet;
    csv.header_row = !options.no_header;
    csv.guard_formulas = options.spreadsheet;
    csv.raw = options.raw;
    return csv;
}

std::string exported(const ExportOptions& options, const LoadedFile& file, const Document& document) {
    if (options.format == "json") return export_json(file.name, document, options.all);
    if (options.format == "jsonl") return export_jsonl(document, options.all);
    return export_csv(document, options.all, csv_options(options));
}

void run_export(const ExportOptions& options, Session& session) {
    const std::optional<LoadedFile> file = load(session.platform, options.files.front(), session.report);
    if (!file) return;
    const std::optional<FileKind> kind = kind_of(*file, options.as_kind, session.report);
    if (!kind) return;
    const Document document = read_document(file->bytes, *kind, encoding_named_or_default(options.encoding));
    const std::string text = exported(options, *file, document);
    if (const std::size_t left_out = options.all ? 0 : unused_entries_with_data(document); left_out > 0) {
        session.report.note(fmt::format("{} {} no name and no number but other data, left out here; --all lists {}",
                                        left_out, left_out == 1 ? "entry has" : "entries have",
                                        left_out == 1 ? "it" : "them"));
    }
    // "-" is standard output, as it is standard input where a file is read.
    if (options.output.empty() || options.output == "-") {
        session.report.set_data();
        // On a terminal the data is shown, not written: nothing in it may act
        // on the terminal.
        session.report.print(session.platform.terminal_width() ? lines_for_terminal(text) : text);
    } else {
        write_new_file(session.platform, options.output, Bytes(reinterpret_cast<const Byte*>(text.data()), text.size()),
                       session.report);
    }
}

}  // namespace

void add_export(CLI::App& command, Session& session) {
    const auto options = std::make_shared<ExportOptions>();
    command.add_option("file", options->files, "File to export (- for standard input)")->required()->expected(1);
    command.add_option("--format", options->format, "csv (default), json or jsonl")
        ->check(CLI::IsMember({"csv", "json", "jsonl"}));
    add_output_option(command, options->output, "Write to this new file instead of standard output");
    add_all_option(command, options->all);
    add_as_option(command, options->as_kind);
    add_encoding_option(command, options->encoding);
    command.add_option("--delimiter", options->delimiter, "CSV: the field separator: , (default), ; or tab")
        ->check(CLI::IsMember({",", ";", "tab", "\t"}));
    command.add_flag("--bom", options->bom, "CSV: begin with a byte order mark, which spreadsheets read as UTF-8");
    command.add_flag("--no-header", options->no_header, "CSV: no header row of field names");
    command.add_flag("--spreadsheet", options->spreadsheet,
                     "CSV for a spreadsheet: a byte order mark, and a ' before a cell that would be a formula");
    command.add_flag("--raw", options->raw, "CSV: control characters as they are, not as \\xNN");
    command.callback([options, &session] { run_export(*options, session); });
}

}  // namespace vantel2lumaro::companion
