// `what`: the kind of each file.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "examine/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

using Json = nlohmann::ordered_json;

// CLI11 fills this while it parses the command line, and run_what reads it afterwards.
struct WhatOptions {
    std::vector<std::string> files;
    bool json = false;
};

// Takes the files one at a time in the order of the expanded arguments. A file that fails is
// reported and recorded, and the loop goes on, so one bad name does not cost the results of the
// rest.
void run_what(const WhatOptions& options, Session& session) {
    Json files = Json::array();
    for (const FileArgument& argument : expand_file_arguments(session.platform, options.files)) {
        const std::string& name = argument.name;
        // Starts with null in place of whatever may stay unknown, so an entry has the same five
        // keys in the same order whether the file loads or not.
        Json entry = {
            {"file", name}, {"kind", nullptr}, {"description", nullptr}, {"size", nullptr}, {"error", nullptr}};
        // A pattern that matched nothing becomes a failure here without any attempt to load it,
        // and so shares the error path below.
        const Result<LoadedFile> file =
            argument.unmatched ? Result<LoadedFile>(Failure{std::string(no_match)}) : load_file(session.platform, name);
        if (!file) {
            session.sink.error(name + ": " + file.why());
            entry["error"] = file.why();
            files.push_back(std::move(entry));
            continue;
        }
        entry["size"] = file->bytes.size();
        if (const std::optional<examine::FileKind> kind = examine::recognise(file->bytes)) {
            const examine::KindInfo& info = examine::info_of(*kind);
            entry["kind"] = std::string(info.name);
            entry["description"] = std::string(info.description);
            if (!options.json) session.sink.text(fmt::format("{}: {} ({})\n", name, info.name, info.description));
        } else {
            const std::string reason = examine::unknown_kind_reason(file->bytes.size(), examine::ReadAs::nothing);
            session.sink.error(name + ": " + reason);
            entry["error"] = reason;
        }
        files.push_back(std::move(entry));
    }
    // Written once, after the loop, so that the output is a single array. The replace handler
    // matters for names that are not valid UTF-8: with the default handler dump would throw on
    // them.
    if (options.json) session.sink.data(files.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace

void add_what(CLI::App& command, Session& session) {
    // Shared because the options must outlive this function: the parser writes into them later,
    // and the callback's copy of the pointer keeps them alive. The session is held by reference
    // and must outlive the command.
    const auto options = std::make_shared<WhatOptions>();
    command.add_option("files", options->files, "Files to look at (- for standard input)")
        ->required()
        ->type_name("FILE");
    command.footer(
        "Examples:\n"
        "  vantel2lumaro what vantel.dir lumaro.fon lumaro.pre\n"
        "  vantel2lumaro what --json *.dir");
    add_json_option(command, options->json);
    command.callback([options, &session] { run_what(*options, session); });
}

}  // namespace vantel2lumaro::companion
