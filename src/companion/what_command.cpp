// `what`: the kind of each file.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "companion/code_pages.hpp"
#include "companion/commands.hpp"
#include "companion/file_io.hpp"
#include "companion/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

struct WhatOptions {
    std::vector<std::string> files;
};

void run_what(const WhatOptions& options, Session& session) {
    for (const std::string& name : options.files) {
        const std::optional<LoadedFile> file = load(session.platform, name, session.report);
        if (!file) continue;
        if (const std::optional<FileKind> kind = recognise(file->bytes)) {
            const KindInfo& info = info_of(*kind);
            session.report.print(fmt::format("{}: {} ({})\n", name_for_terminal(name), info.name, info.description));
        } else {
            session.report.fail(unknown_kind_message(name_for_terminal(name), file->bytes.size()));
        }
    }
}

}  // namespace

void add_what(CLI::App& command, Session& session) {
    const auto options = std::make_shared<WhatOptions>();
    command.add_option("files", options->files, "Files to look at (- for standard input)")->required();
    command.callback([options, &session] { run_what(*options, session); });
}

}  // namespace vantel2lumaro::companion
