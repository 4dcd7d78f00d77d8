// `preview`: what a conversion will change, before it runs.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "examine/preview.hpp"

namespace vantel2lumaro::companion {

namespace {

// These values stand for whatever the command line leaves out, since parsing writes only the
// options it is given.
struct PreviewOptions {
    std::vector<std::string> files;
    std::string layout = "a";
    bool glyphs = false;
    std::string as_kind;
    std::string encoding = "cp437";
    bool json = false;
};

// The steps run in this order because each needs the one before: the name, the loaded bytes, then
// the entry version. An empty result from any of them ends the run before a preview is made.
void run_preview(const PreviewOptions& options, Session& session) {
    // front() needs a file in the list; add_preview makes the argument required and takes exactly
    // one, so the list holds one by the time the callback runs.
    const std::optional<std::string> name =
        one_file_argument(session.platform, options.files.front(), session.sink, "preview");
    if (!name) return;
    const std::optional<LoadedFile> file = load(session.platform, *name, session.sink);
    if (!file) return;
    const std::optional<EntryVersion> version = directory_version(*file, options.as_kind, session.sink);
    if (!version) return;
    const PhoneBookLayout layout = layout_named_or_default(options.layout);
    const examine::Encoding encoding = encoding_named_or_default(options.encoding);
    // JSON goes out through data(), which leaves its line ends alone, and takes no account of
    // --glyphs.
    if (options.json) {
        session.sink.data(examine::preview_conversion_json(file->name, file->bytes, *version, layout, encoding));
    } else {
        session.sink.text(
            examine::preview_conversion(file->name, file->bytes, *version, layout, encoding, options.glyphs));
    }
}

}  // namespace

void add_preview(CLI::App& command, Session& session) {
    // Parsing fills these fields after add_preview has returned, so they live on the heap and the
    // callback's copy of the pointer keeps them alive.
    const auto options = std::make_shared<PreviewOptions>();
    command.add_option("directory", options->files, "Dialing directory")
        ->required()
        ->expected(1)
        ->type_name("DIRECTORY");
    add_layout_option(command, options->layout, false);
    add_glyphs_option(command, options->glyphs);
    add_as_option(command, options->as_kind, KindsAllowed::directories);
    add_encoding_option(command, options->encoding);
    add_json_option(command, options->json);
    command.footer(
        "Examples:\n"
        "  vantel2lumaro preview vantel.dir\n"
        "  vantel2lumaro preview --layout b --json vantel11.dir");
    command.callback([options, &session] { run_preview(*options, session); });
}

}  // namespace vantel2lumaro::companion
