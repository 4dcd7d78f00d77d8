// `export`: every field of a file as CSV, JSON or JSON lines.
#include <CLI/CLI.hpp>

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
};

std::string exported(const ExportOptions& options, const LoadedFile& file, const Document& document) {
    if (options.format == "json") return export_json(file.name, document, options.all);
    if (options.format == "jsonl") return export_jsonl(document, options.all);
    return export_csv(document, options.all);
}

void run_export(const ExportOptions& options, Session& session) {
    const std::optional<LoadedFile> file = load(session.platform, options.files.front(), session.report);
    if (!file) return;
    const std::optional<FileKind> kind = kind_of(*file, options.as_kind, session.report);
    if (!kind) return;
    const Document document = read_document(file->bytes, *kind, encoding_named_or_default(options.encoding));
    const std::string text = exported(options, *file, document);
    if (options.output.empty()) {
        session.report.print(text);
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
    command.callback([options, &session] { run_export(*options, session); });
}

}  // namespace vantel2lumaro::companion
