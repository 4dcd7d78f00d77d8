// The companion's table of commands and its entry. Each command's options
// and work live in its own file; this one only registers them, parses, and
// hands what the parser has to say to the sink like everything else.
#include "companion/companion.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "companion/commands.hpp"
#include "companion/sink.hpp"
#include "version.hpp"

namespace vantel2lumaro::companion {

namespace {

struct Command {
    std::string_view name;
    std::string_view help;
    AddCommand add;
};

// In the order --help lists them.
constexpr std::array<Command, 6> commands = {{
    {"what", "Print the kind of each file", add_what},
    {"show", "Show each file as a readable table", add_show},
    {"export", "Write every field of every used entry as CSV or JSON", add_export},
    {"preview", "List what a conversion will change, before it runs", add_preview},
    {"convert", "Convert directories without a question asked", add_convert},
    {"check", "Check that a phone book is exactly the conversion of a directory", add_check},
}};

constexpr std::string_view top_help = "vantel2lumaro --help";

std::string command_names() {
    std::string names;
    for (const Command& command : commands) names += (names.empty() ? "" : ", ") + std::string(command.name);
    return names;
}

// A first argument that names no command, and no option of the program's
// own, is told so, with the commands there are.
bool is_unknown_command(const CommandLine& command_line, Sink& sink) {
    if (command_line.arguments.empty()) {
        sink.usage_error("no command given; the commands are " + command_names(), top_help);
        return true;
    }
    const std::string_view first = command_line.arguments.front();
    for (const std::string_view own : {"-h", "--help", "--version"}) {
        if (first == own) return false;
    }
    for (const Command& command : commands) {
        if (command.name == first) return false;
    }
    sink.usage_error(fmt::format("\"{}\" is no {}; the commands are {}", first,
                                 !first.empty() && first[0] == '-' ? "option here" : "command", command_names()),
                     top_help);
    return true;
}

// The help to read for an error: the command's, where one was named.
std::string help_command(const CLI::App& app) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    if (chosen.empty()) return std::string(top_help);
    return "vantel2lumaro " + chosen.back()->get_name() + " --help";
}

}  // namespace

int companion_main(const CommandLine& command_line, CompanionPlatform& platform) {
    Sink sink(platform);
    if (is_unknown_command(command_line, sink)) return sink.finish();
    CLI::App app{
        "Looks inside Vantel dialing directories, Lumaro phone books and prefix files; exports, previews, "
        "checks and converts them.",
        "vantel2lumaro"};
    app.set_version_flag("--version", "vantel2lumaro " VANTEL2LUMARO_VERSION);
    app.require_subcommand(1);
    // A name from the root of a drive ("/data/old.dir") is a file, never an
    // option written the Windows way.
    app.allow_windows_style_options(false);
    Session session{platform, sink};
    for (const Command& command : commands) {
        command.add(*app.add_subcommand(std::string(command.name), std::string(command.help)), session);
    }

    // CLI11 takes the arguments last first.
    std::vector<std::string> arguments(command_line.arguments.rbegin(), command_line.arguments.rend());
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() != static_cast<int>(CLI::ExitCodes::Success)) {
            sink.usage_error(error.what(), help_command(app));
        } else {
            // --help and --version: the parser's text is the product here,
            // and a full or closed standard output fails them too.
            std::ostringstream out;
            std::ostringstream unused;
            (void)app.exit(error, out, unused);
            sink.text(out.str());
        }
    }
    return sink.finish();
}

}  // namespace vantel2lumaro::companion
