// `what`: the kind of each file.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "inspect/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

struct WhatOptions {
    std::vector<std::string> files;
    bool json = false;
};

void run_what(const WhatOptions& options, Session& session) {
    using Json = nlohmann::ordered_json;
    Json files = Json::array();
    for (const std::string& name : options.files) {
        const std::optional<LoadedFile> file = load(session.platform, name, session.sink);
        if (!file) continue;
        const std::optional<inspect::FileKind> kind = inspect::recognise(file->bytes);
        if (!kind) session.sink.error(inspect::unknown_kind_message(name, file->bytes.size()));
        if (options.json) {
            const auto named = [&](std::string_view text) { return kind ? Json(std::string(text)) : Json(nullptr); };
            files.push_back({{"file", name},
                             {"kind", named(kind ? inspect::info_of(*kind).name : "")},
                             {"description", named(kind ? inspect::info_of(*kind).description : "")},
                             {"size", file->bytes.size()}});
        } else if (kind) {
            const inspect::KindInfo& info = inspect::info_of(*kind);
            session.sink.text(fmt::format("{}: {} ({})\n", name, info.name, info.description));
        }
    }
    if (options.json) session.sink.data(files.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace

void add_what(CLI::App& command, Session& session) {
    const auto options = std::make_shared<WhatOptions>();
    command.add_option("files", options->files, "Files to look at (- for standard input)")->required();
    add_json_option(command, options->json);
    command.callback([options, &session] { run_what(*options, session); });
}

}  // namespace vantel2lumaro::companion
