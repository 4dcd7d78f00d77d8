// The companion's commands. Each lives in its own file (what_command.cpp,
// show_command.cpp, ...), where add_X declares the command's arguments and
// options on the CLI11 subcommand it is given and sets the callback that
// runs it; the report it writes comes from examine/. companion.cpp holds
// the table of commands.
#pragma once

#include "companion/companion_platform.hpp"
#include "companion/sink.hpp"

namespace CLI {
class App;
}

namespace vantel2lumaro::companion {

// What a command works with: the machine, and where everything it writes
// goes.
struct Session {
    CompanionPlatform& platform;
    Sink& sink;
};

using AddCommand = void (*)(CLI::App& command, Session& session);

void add_what(CLI::App& command, Session& session);
void add_show(CLI::App& command, Session& session);
void add_export(CLI::App& command, Session& session);
void add_preview(CLI::App& command, Session& session);
void add_convert(CLI::App& command, Session& session);
void add_check(CLI::App& command, Session& session);
void add_import(CLI::App& command, Session& session);
// `completion SHELL`: the script, made from the parser's own commands and
// options; `command` must be a command of the program's parser.
void add_completion(CLI::App& command, Session& session);

}  // namespace vantel2lumaro::companion
