// `show`: each file as a readable table.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "examine/records.hpp"
#include "examine/show.hpp"

namespace vantel2lumaro::companion {

namespace {

// One set of options serves all the files named on the command line.
struct ShowCommandOptions {
    std::vector<std::string> files;
    bool all = false;
    bool glyphs = false;
    std::string as_kind;
    std::string encoding = "cp437";
    std::string view;
};

// Any name but these two, including the unset default, leaves the choice of view to show_document.
examine::ShowView view_named(const std::string& name) {
    if (name == "table") return examine::ShowView::table;
    if (name == "records") return examine::ShowView::records;
    return examine::ShowView::automatic;
}

// A file that cannot be loaded, or whose kind is not settled, is passed over and the remaining
// ones are still shown.
void run_show(const ShowCommandOptions& options, Session& session) {
    bool first = true;
    for (const std::string& name : file_arguments(session.platform, options.files, session.sink)) {
        const std::optional<LoadedFile> file = load(session.platform, name, session.sink);
        if (!file) continue;
        const std::optional<examine::FileKind> kind = kind_of(*file, options.as_kind, session.sink);
        if (!kind) continue;
        // The blank line goes before each shown file but the first. `first` changes only once a
        // file has passed both checks, so with three files of which the first fails, there is one
        // blank line, between the second and the third.
        if (!first) session.sink.text("\n");
        first = false;
        // `all` goes to the reading as well as to the showing below.
        const examine::Document document =
            examine::read_document(file->bytes, *kind, encoding_named_or_default(options.encoding), options.all);
        session.sink.text(examine::show_document(
            name, document,
            {options.all, options.glyphs, session.platform.terminal_width(), view_named(options.view)}));
    }
}

}  // namespace

void add_show(CLI::App& command, Session& session) {
    // The callback shares ownership of the options, which parsing fills after this function has
    // returned; the session is held by reference and must outlive the command.
    const auto options = std::make_shared<ShowCommandOptions>();
    command.add_option("files", options->files, "Files to show (- for standard input)")->required()->type_name("FILE");
    add_all_option(command, options->all);
    add_glyphs_option(command, options->glyphs);
    add_as_option(command, options->as_kind);
    add_encoding_option(command, options->encoding);
    // Other values are turned down while parsing, so view_named meets only these two names or the
    // default.
    command
        .add_option("--view", options->view,
                    "table or records (one block per entry); by default a table where it fits the terminal")
        ->check(CLI::IsMember({"table", "records"}));
    command.footer(
        "Examples:\n"
        "  vantel2lumaro show vantel.dir\n"
        "  vantel2lumaro show --all --view records lumaro.fon lumaro.pre");
    command.callback([options, &session] { run_show(*options, session); });
}

}  // namespace vantel2lumaro::companion
