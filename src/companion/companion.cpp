// The companion's table of commands and its entry. Each command's options
// and work live in its own file; this one only registers them, parses, and
// hands what the parser has to say to the sink like everything else.
#include "companion/companion.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/commands.hpp"
#include "companion/help_format.hpp"
#include "companion/usage_errors.hpp"
#include "companion/sink.hpp"
#include "version.hpp"

namespace vantel2lumaro::companion {

namespace {

struct Command {
    std::string_view name;
    std::string_view help;
    AddCommand add;
    // Whether the command reads the whole parser (every command with its
    // options), not only its own part.
    bool needs_every_command = false;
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
constexpr std::array<Command, 9> command_table = {{
    {"what", "Print the kind of each file", add_what},
    {"show", "Show each file as a readable table", add_show},
    {"export", "Write every field of every used entry as CSV, JSON or a workbook", add_export},
    {"preview", "List what a conversion will change, before it runs", add_preview},
    {"convert", "Convert directories without a question asked", add_convert},
    {"check", "Check that a phone book is exactly the conversion of a directory", add_check},
    {"import", "Make a phone book from exports, edited or not", add_import},
    {"help", "Show the options and examples of a command", add_help},
    {"completion", "Print the completion script for bash, zsh or fish", add_completion, true},
}};

constexpr std::string_view top_help = "vantel2lumaro --help";

}  // namespace

std::vector<std::string_view> command_list() {
    std::vector<std::string_view> names;
    for (const Command& command : command_table) names.push_back(command.name);
    return names;
}

namespace {

std::string command_names() {
    std::string names;
    for (const Command& command : command_table) names += (names.empty() ? "" : ", ") + std::string(command.name);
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
    for (const Command& command : command_table) {
        if (command.name == first) return false;
    }
    sink.usage_error(fmt::format("\"{}\" is no {}; the commands are {}", first,
                                 !first.empty() && first[0] == '-' ? "option here" : "command", command_names()),
                     top_help);
    return true;
}

const Command* command_named(std::string_view name) {
    for (const Command& command : command_table) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

bool is_command(std::string_view name) {
    return command_named(name) != nullptr;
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

constexpr std::string_view version_line = "vantel2lumaro " VANTEL2LUMARO_VERSION;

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
    // --version alone needs no parser.
    if (*parsed_arguments == std::vector<std::string>{"--version"}) {
        sink.text(std::string(version_line) + "\n");
        return sink.finish();
    }
    // The parser outlives the call: the program ends without taking it
    // apart (work that no one sees); a later call, as in the tests, frees the
    // one before.
    static std::unique_ptr<CLI::App> parser;
    parser = std::make_unique<CLI::App>(
        "Looks inside Vantel dialing directories, Lumaro phone books and prefix files; exports, previews, "
        "checks and converts them, and makes phone books from edited exports.",
        "vantel2lumaro");
    CLI::App& app = *parser;
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(
        "Examples:\n"
        "  vantel2lumaro what old.dir\n"
        "  vantel2lumaro convert --layout a --protocol x old.dir\n"
        "  vantel2lumaro show lumaro.fon\n"
        "\n"
        "vantel2lumaro help COMMAND shows a command's options and examples; the\n"
        "manual pages vantel2lumaro(1) and conv20a(1) say everything.");
    // A name from the root of a drive ("/data/old.dir") is a file, never an
    // option written the Windows way; the commands take this from here.
    app.allow_windows_style_options(false);
    Session session{platform, sink};
    // Only the command that is named is set up, with its options; without
    // one (--help, --version) every command is there by its name and its
    // line of help alone, for the list of commands, and without a help flag
    // of its own, which costs as much as the rest of it.
    const Command* const named = parsed_arguments->empty() ? nullptr : command_named(parsed_arguments->front());
    const bool every_command = named != nullptr && named->needs_every_command;
    if (named == nullptr) app.set_help_flag();
    for (const Command& command : command_table) {
        if (named != nullptr && !every_command && &command != named) continue;
        CLI::App& added = *app.add_subcommand(std::string(command.name), std::string(command.help));
        added.group("Commands");
        if (named != nullptr) command.add(added, session);
    }
    if (named == nullptr) app.set_help_flag("-h,--help", "Print this help message and exit");
    app.set_version_flag("--version", std::string(version_line));
    app.require_subcommand(1);
    // The help alone is the parser's text, with nothing to parse.
    if (*parsed_arguments == std::vector<std::string>{"--help"} ||
        *parsed_arguments == std::vector<std::string>{"-h"}) {
        sink.text(app.help());
        return sink.finish();
    }

    // A mistyped option is told before anything it made seem missing.
    if (named != nullptr) {
        const CLI::App& command = *app.get_subcommand(std::string(named->name));
        const std::vector<std::string> after_name(parsed_arguments->begin() + 1, parsed_arguments->end());
        if (const std::optional<std::string> unknown = unknown_option(command, after_name)) {
            sink.usage_error(*unknown, "vantel2lumaro " + std::string(named->name) + " --help");
            return sink.finish();
        }
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> arguments(parsed_arguments->rbegin(), parsed_arguments->rend());
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        // The text of the command that is named, if one is: a full or closed
        // standard output fails it too.
        sink.text(app.help());
    } catch (const CLI::CallForVersion& version) {
        sink.text(std::string(version.what()) + "\n");
    } catch (const CLI::RequiredError& error) {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const std::optional<std::string> missing = chosen.empty() ? std::nullopt : missing_argument(*chosen.back());
        sink.usage_error(missing ? *missing : std::string(error.what()), help_command(app));
    } catch (const CLI::ParseError& error) {
        sink.usage_error(error.what(), help_command(app));
    }
    return sink.finish();
}

}  // namespace vantel2lumaro::companion
