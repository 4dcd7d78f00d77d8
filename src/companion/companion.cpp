// The companion's table of commands and its entry. Each command's options
// and work live in its own file; this one only registers them, parses, and
// turns the report into the exit status.
#include "companion/companion.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "companion/code_pages.hpp"
#include "companion/commands.hpp"
#include "companion/report.hpp"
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

// A first argument that is no option names the command: one that names none
// is told so, with the commands there are.
bool is_unknown_command(const CommandLine& command_line, Report& report) {
    if (command_line.arguments.empty()) return false;
    const std::string_view first = command_line.arguments.front();
    if (first.empty() || first[0] == '-') return false;
    std::string names;
    for (const Command& command : commands) {
        if (command.name == first) return false;
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    }
    report.fail(fmt::format("\"{}\" is no command; the commands are {} (see vantel2lumaro --help)",
                            name_for_terminal(first), names));
    return true;
}

}  // namespace

int companion_main(const CommandLine& command_line, Platform& platform) {
    CLI::App app{
        "Looks inside Vantel dialing directories, Lumaro phone books and prefix files; exports, previews, "
        "checks and converts them.",
        "vantel2lumaro"};
    app.set_version_flag("--version", "vantel2lumaro " VANTEL2LUMARO_VERSION);
    app.require_subcommand(1);
    // A name from the root of a drive ("/data/old.dir") is a file, never an
    // option written the Windows way.
    app.allow_windows_style_options(false);
    Report report(platform);
    if (is_unknown_command(command_line, report)) return report.finish();
    Session session{platform, report};
    for (const Command& command : commands) {
        command.add(*app.add_subcommand(std::string(command.name), std::string(command.help)), session);
    }

    // CLI11 takes the arguments last first.
    std::vector<std::string> arguments(command_line.arguments.rbegin(), command_line.arguments.rend());
    try {
        app.parse(arguments);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = app.exit(error, out, err);
        // --help and --version are the product here: a full or closed
        // standard output fails them too.
        Report parser(platform);
        parser.print(out.str());
        const int status = parser.finish();
        if (!err.str().empty())
            (void)platform.write_standard_error(with_line_ends(err.str(), platform.text_line_end()));
        return code == 0 ? status : exit_failure;
    }
    return report.finish();
}

}  // namespace vantel2lumaro::companion
