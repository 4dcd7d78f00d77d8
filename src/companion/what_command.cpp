// `what`: the kind of each file.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "companion/code_pages.hpp"
#include "companion/commands.hpp"
#include "companion/file_io.hpp"
#include "companion/file_kinds.hpp"
#include "companion/options.hpp"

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
        const std::optional<LoadedFile> file = load(session.platform, name, session.report);
        if (!file) continue;
        const std::optional<FileKind> kind = recognise(file->bytes);
        if (!kind) session.report.fail(unknown_kind_message(name_for_terminal(name), file->bytes.size()));
        if (options.json) {
            files.push_back({{"file", name},
                             {"kind", kind ? Json(std::string(info_of(*kind).name)) : Json(nullptr)},
                             {"description", kind ? Json(std::string(info_of(*kind).description)) : Json(nullptr)},
                             {"size", file->bytes.size()}});
        } else if (kind) {
            const KindInfo& info = info_of(*kind);
            session.report.print(fmt::format("{}: {} ({})\n", name_for_terminal(name), info.name, info.description));
        }
    }
    if (options.json) session.report.set_data();
    if (options.json) session.report.print(files.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace

void add_what(CLI::App& command, Session& session) {
    const auto options = std::make_shared<WhatOptions>();
    command.add_option("files", options->files, "Files to look at (- for standard input)")->required();
    add_json_option(command, options->json);
    command.callback([options, &session] { run_what(*options, session); });
}

}  // namespace vantel2lumaro::companion
