// The companion's table of commands and its entry. Each command's options
// and work live in its own file; this one only registers them, parses, and
// hands what the parser has to say to the sink like everything else.
#include "companion/companion.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "companion/commands.hpp"
#include "companion/help_format.hpp"
#include "companion/sink.hpp"
#include "version.hpp"

namespace vantel2lumaro::companion {

namespace {

struct Command {
    std::string_view name;
    std::string_view help;
    AddCommand add;
};

// `help COMMAND` is `COMMAND --help`, and `help` alone `--help`: the
// command is here for the list of commands and for the completions.
void add_help(CLI::App& command, Session&) {
    command.add_option("command")->description("The command whose options and examples to show")->type_name("COMMAND");
    command.footer(
        "Examples:\n"
        "  vantel2lumaro help convert");
}

// In the order --help lists them.
constexpr std::array<Command, 8> commands = {{
    {"what", "Print the kind of each file", add_what},
    {"show", "Show each file as a readable table", add_show},
    {"export", "Write every field of every used entry as CSV or JSON", add_export},
    {"preview", "List what a conversion will change, before it runs", add_preview},
    {"convert", "Convert directories without a question asked", add_convert},
    {"check", "Check that a phone book is exactly the conversion of a directory", add_check},
    {"help", "Show the options and examples of a command", add_help},
    {"completion", "Print the completion script for bash, zsh or fish", add_completion},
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

bool is_command(std::string_view name) {
    for (const Command& command : commands) {
        if (command.name == name) return true;
    }
    return false;
}

// The arguments the parser takes: `help COMMAND` as `COMMAND --help`, and
// `help` alone as `--help`. Nothing, with the error told, for a `help` of no
// command.
std::optional<std::vector<std::string>> arguments_to_parse(const CommandLine& command_line, Sink& sink) {
    std::vector<std::string> arguments(command_line.arguments.begin(), command_line.arguments.end());
    if (arguments.empty() || arguments.front() != "help") return arguments;
    if (arguments.size() == 1) return std::vector<std::string>{"--help"};
    if (arguments.size() == 2 && (arguments[1] == "-h" || arguments[1] == "--help")) return arguments;
    if (arguments.size() == 2 && is_command(arguments[1])) {
        return std::vector<std::string>{arguments[1], "--help"};
    }
    sink.usage_error(fmt::format("help takes the name of one command: {}", command_names()), top_help);
    return std::nullopt;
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
    const std::optional<std::vector<std::string>> parsed_arguments = arguments_to_parse(command_line, sink);
    if (!parsed_arguments) return sink.finish();
    CLI::App app{
        "Looks inside Vantel dialing directories, Lumaro phone books and prefix files; exports, previews, "
        "checks and converts them.",
        "vantel2lumaro"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(
        "Examples:\n"
        "  vantel2lumaro what old.dir\n"
        "  vantel2lumaro convert --layout a --protocol x old.dir\n"
        "  vantel2lumaro show lumaro.fon\n"
        "\n"
        "vantel2lumaro help COMMAND shows a command's options and examples; the\n"
        "manual pages vantel2lumaro(1) and conv20a(1) say everything.");
    app.set_version_flag("--version", "vantel2lumaro " VANTEL2LUMARO_VERSION);
    app.require_subcommand(1);
    // A name from the root of a drive ("/data/old.dir") is a file, never an
    // option written the Windows way.
    app.allow_windows_style_options(false);
    Session session{platform, sink};
    for (const Command& command : commands) {
        CLI::App& added = *app.add_subcommand(std::string(command.name), std::string(command.help));
        added.group("Commands");
        command.add(added, session);
    }

    // CLI11 takes the arguments last first.
    std::vector<std::string> arguments(parsed_arguments->rbegin(), parsed_arguments->rend());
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
