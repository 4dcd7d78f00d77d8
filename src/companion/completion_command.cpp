// `completion`: the script that teaches bash, zsh or fish the program's
// commands, options and values, made from the parser itself, so that the
// completions say what the parser takes and nothing else.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "companion/commands.hpp"
#include "examine/settings.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::companion {

namespace {

// What a value may be, and so how a shell completes it.
enum class ValueKind { none, choice, file, folder };

// One option or argument reduced to what the three script writers need. `choices` is filled only
// where `value` is choice; a flag keeps ValueKind::none, which the writers read as "no value
// follows".
struct ArgumentModel {
    std::vector<std::string> names;  // "-o", "--output"; empty for an argument
    std::string help;
    ValueKind value = ValueKind::none;
    std::vector<std::string> choices;
    bool many = false;  // an argument that takes any number
};

struct CommandModel {
    std::string name;
    std::string help;
    std::vector<ArgumentModel> options;
    std::vector<ArgumentModel> arguments;
};

// The choices a check gave a value ("TEXT:{a,b}"), split at "," or, where
// a choice is "," itself, at "|" ("{,|;|tab}").
std::vector<std::string> choices_of(const std::string& type) {
    // For "TEXT:{a,b}", `open` is 4 and the size 10, so the text inside starts at 6 and is 10 - 4
    // - 3 = 3 long: "a,b". A type without a set, or with something after its closing brace, gives
    // no choices.
    const std::size_t open = type.find(":{");
    if (open == std::string::npos || type.back() != '}') return {};
    const std::string inside = type.substr(open + 2, type.size() - open - 3);
    const char separator = inside.find('|') != std::string::npos ? '|' : ',';
    std::vector<std::string> choices;
    std::size_t start = 0;
    // Runs one step past the last character so that the last choice, which no separator follows,
    // is pushed too: "a,b" pushes at 1 and at 3. An empty set would give one empty choice.
    for (std::size_t at = 0; at <= inside.size(); ++at) {
        if (at == inside.size() || inside[at] == separator) {
            choices.push_back(inside.substr(start, at - start));
            start = at + 1;
        }
    }
    return choices;
}

// The letters that the full menu offers as the default protocol, in lower
// case, as they are typed.
std::vector<std::string> protocol_letters() {
    std::vector<std::string> letters;
    for (const char letter : examine::every_default_letter()) {
        letters.emplace_back(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
    }
    return letters;
}

// Reads the kind of value out of the type name that the option shows in the help, so a renamed
// type changes what the shells complete. `command_names` matters only to an option of type
// COMMAND.
ArgumentModel model_of(const CLI::Option& option, const std::vector<std::string>& command_names) {
    ArgumentModel model;
    for (const std::string& name : option.get_snames()) model.names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) model.names.push_back("--" + name);
    model.help = option.get_description();
    model.many = option.get_expected_max() >= CLI::detail::expected_max_vector_size;
    // Must come before the type is looked at: otherwise a flag would fall through to the last case
    // and the word after it would be completed as its value.
    if (option.get_expected_max() == 0) return model;  // a flag
    const std::string type = option.get_type_name();
    // CLI11 appends a check's description to the type name, so a set given by IsMember is found
    // here first. The comparisons below match whole names and so serve only types with no such
    // suffix.
    model.choices = choices_of(type);
    if (!model.choices.empty()) {
        model.value = ValueKind::choice;
    } else if (type == "LETTER") {
        model.value = ValueKind::choice;
        model.choices = protocol_letters();
    } else if (type == "COMMAND") {
        model.value = ValueKind::choice;
        model.choices = command_names;
    } else if (type == "SHELL") {
        model.value = ValueKind::choice;
        model.choices = {"bash", "zsh", "fish"};
    } else {
        // The DIRECTORY of convert means a dialing directory, which is a file to read, so it
        // rightly completes as a file; only FOLDER asks for folders.
        model.value = type == "FOLDER" ? ValueKind::folder : ValueKind::file;
    }
    return model;
}

std::vector<CommandModel> commands_of(const CLI::App& program) {
    // Gathered in a pass of their own, since an option of type COMMAND may belong to a command
    // that stands before others it has to offer. The empty filter `{}` yields every subcommand;
    // get_subcommands without an argument would yield only those used on the present command line.
    std::vector<std::string> names;
    for (const CLI::App* command : program.get_subcommands({})) names.push_back(command->get_name());
    std::vector<CommandModel> commands;
    for (const CLI::App* command : program.get_subcommands({})) {
        CommandModel model{command->get_name(), command->get_description(), {}, {}};
        for (const CLI::Option* option : command->get_options()) {
            (option->get_positional() ? model.arguments : model.options).push_back(model_of(*option, names));
        }
        commands.push_back(std::move(model));
    }
    return commands;
}

std::vector<ArgumentModel> program_options(const CLI::App& program) {
    std::vector<ArgumentModel> options;
    for (const CLI::Option* option : program.get_options()) options.push_back(model_of(*option, {}));
    return options;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator = " ") {
    std::string out;
    // The separator depends on whether anything has been written yet, not on the position: "-o"
    // and "--output" with "|" give "-o|--output".
    for (const std::string& word : words) out += (out.empty() ? "" : std::string(separator)) + word;
    return out;
}

std::vector<std::string> all_names(const std::vector<ArgumentModel>& options) {
    std::vector<std::string> names;
    for (const ArgumentModel& option : options) names.insert(names.end(), option.names.begin(), option.names.end());
    return names;
}

// A text inside single quotes, in every one of the three shells.
std::string single_quoted(std::string_view text) {
    std::string out = "'";
    // A quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
    // added and the text opened again: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// ---- bash ----

std::string bash_values(const ArgumentModel& value) {
    // mapfile takes one candidate a line, so a file name with spaces stays one candidate. The
    // filenames option makes bash escape such names and put a slash after folders.
    switch (value.value) {
        case ValueKind::choice:
            return fmt::format("mapfile -t COMPREPLY < <(compgen -W {} -- \"$cur\")",
                               single_quoted(joined(value.choices)));
        case ValueKind::folder:
            return "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")";
        case ValueKind::file:
            return "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";
        case ValueKind::none:
            break;
    }
    return "COMPREPLY=()";
}

std::string bash_script(const CLI::App& program) {
    const std::vector<CommandModel> commands = commands_of(program);
    std::vector<std::string> first;
    for (const CommandModel& command : commands) first.push_back(command.name);
    const std::vector<std::string> own = all_names(program_options(program));
    first.insert(first.end(), own.begin(), own.end());
    // The script's loop stops short of the word being typed, so a half-typed command is not taken
    // for the command. For `vantel2lumaro convert --layout ` the cursor is on word 3, `prev` is
    // --layout and `command` is convert.
    std::string out =
        "# bash completion for vantel2lumaro: made by `vantel2lumaro completion bash`.\n"
        "_vantel2lumaro() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local command= i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        if [[ ${COMP_WORDS[i]} != -* ]]; then command=${COMP_WORDS[i]}; break; fi\n"
        "    done\n"
        "    case $command in\n";
    // An empty `command` means that none has been typed in full yet: the commands and the
    // program's own options are offered together.
    out += fmt::format("        '')\n            mapfile -t COMPREPLY < <(compgen -W {} -- \"$cur\")\n            ;;\n",
                       single_quoted(joined(first)));
    for (const CommandModel& command : commands) {
        out += fmt::format("        {})\n            case $prev in\n", command.name);
        for (const ArgumentModel& option : command.options) {
            // After a flag the next word is an ordinary one, so it gets no case here and is left
            // to the test of `$cur` below.
            if (option.value == ValueKind::none) continue;
            // The names become the alternatives of one case pattern, as in `-o|--output)`. The
            // `return` keeps the code after the case from replacing the value's candidates with
            // options or arguments.
            out += fmt::format("                {}) {}; return ;;\n", joined(option.names, "|"), bash_values(option));
        }
        out += "            esac\n";
        out += fmt::format(
            "            if [[ $cur == -* ]]; then\n                mapfile -t COMPREPLY < <(compgen -W {} -- "
            "\"$cur\")\n",
            single_quoted(joined(all_names(command.options))));
        // Stands in for the argument of a command that takes none: its kind is none, so
        // bash_values empties COMPREPLY. It has to live as long as the reference below.
        const ArgumentModel none;
        const ArgumentModel& argument = command.arguments.empty() ? none : command.arguments.front();
        out += fmt::format("            else\n                {}\n            fi\n            ;;\n",
                           bash_values(argument));
    }
    out +=
        "    esac\n"
        "}\n"
        "complete -F _vantel2lumaro vantel2lumaro\n";
    return out;
}

// ---- zsh ----

// A description inside the brackets of an _arguments word.
std::string zsh_help(std::string_view help) {
    std::string out;
    for (const char c : help) {
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Builds the ":message:action" tail of an _arguments word. An empty result means no value:
// zsh_spec then describes a flag, and zsh_script leaves the argument out.
std::string zsh_action(const ArgumentModel& value, std::string_view message) {
    switch (value.value) {
        case ValueKind::choice: {
            std::vector<std::string> quoted;
            for (const std::string& choice : value.choices) {
                std::string escaped;
                for (const char c : choice) {
                    // These characters would split the list, close it or end the field, so each
                    // gets a backslash: the choice "," is written "\,".
                    if (c == ' ' || c == '(' || c == ')' || c == '\\' || c == ';' || c == ',' || c == ':')
                        escaped += '\\';
                    escaped += c;
                }
                quoted.push_back(escaped);
            }
            return fmt::format(":{}:({})", message, joined(quoted));
        }
        case ValueKind::folder:
            return fmt::format(":{}:_files -/", message);
        case ValueKind::file:
            return fmt::format(":{}:_files", message);
        case ValueKind::none:
            break;
    }
    return "";
}

// Names -o and --output give '(-o --output)'{-o,--output}'[help]:value:action'. The braces stay
// outside the quotes so that zsh expands them into one word for each name; the list in parentheses
// stops the second name being offered once the first is given. The option must have at least one
// name, since front() is taken otherwise.
std::string zsh_spec(const ArgumentModel& option) {
    std::string names = joined(option.names);
    const std::string exclusive = option.names.size() > 1 ? "(" + names + ")" : "";
    std::string brace = option.names.size() > 1 ? "{" + joined(option.names, ",") + "}" : option.names.front();
    return single_quoted(exclusive) + brace +
           single_quoted("[" + zsh_help(option.help) + "]" + zsh_action(option, "value"));
}

std::string zsh_script(const CLI::App& program) {
    const std::vector<CommandModel> commands = commands_of(program);
    std::string out =
        "#compdef vantel2lumaro\n"
        "# zsh completion for vantel2lumaro: made by `vantel2lumaro completion zsh`.\n"
        "_vantel2lumaro() {\n"
        "    local -a commands\n"
        "    commands=(\n";
    for (const CommandModel& command : commands) {
        // _describe splits each entry at its first colon, so a colon in the help does no harm but
        // one in a command's name would.
        out += "        " + single_quoted(command.name + ":" + command.help) + "\n";
    }
    out += "    )\n    if (( CURRENT == 2 )); then\n        _describe -t commands 'vantel2lumaro command' commands\n";
    out += "        _arguments";
    for (const ArgumentModel& option : program_options(program)) out += " " + zsh_spec(option);
    // Drops the program's name so that _arguments sees the command as word 1: for `vantel2lumaro
    // convert --l`, CURRENT goes from 3 to 2. `command` is read before the shift, while it is
    // still word 2.
    out += "\n        return\n    fi\n    local command=$words[2]\n    shift words\n    (( CURRENT-- ))\n";
    out += "    case $command in\n";
    for (const CommandModel& command : commands) {
        // With -s, single-letter options may be stacked, as in `-nq` for convert.
        out += fmt::format("        {})\n            _arguments -s", command.name);
        for (const ArgumentModel& option : command.options) out += " \\\n                " + zsh_spec(option);
        for (const ArgumentModel& argument : command.arguments) {
            const std::string action = zsh_action(argument, "argument");
            if (action.empty()) continue;
            out += " \\\n                " + single_quoted((argument.many ? "*" : "") + action);
        }
        out += "\n            ;;\n";
    }
    // zsh loads the file as the function's body on first use, which merely defines the inner
    // function; the closing call makes that first completion give results too.
    out += "    esac\n}\n_vantel2lumaro \"$@\"\n";
    return out;
}

// ---- fish ----

std::string fish_names(const ArgumentModel& option) {
    std::string out;
    for (const std::string& name : option.names) {
        // model_of writes one dash before a single letter, so a size of 2 marks a short name: "-o"
        // gives " -s o", "--output" gives " -l output".
        out += name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2);
    }
    return out;
}

// -x demands a value and shuts out files, while -r -F demands one and brings files back, which the
// script's opening `-f` has turned off.
std::string fish_values(const ArgumentModel& value) {
    switch (value.value) {
        case ValueKind::choice:
            return " -x -a " + single_quoted(joined(value.choices));
        case ValueKind::folder:
            return " -x -a '(__fish_complete_directories)'";
        case ValueKind::file:
            return " -r -F";
        case ValueKind::none:
            break;
    }
    return "";
}

std::string fish_script(const CLI::App& program) {
    const std::vector<CommandModel> commands = commands_of(program);
    std::string out =
        "# fish completion for vantel2lumaro: made by `vantel2lumaro completion fish`.\n"
        "complete -c vantel2lumaro -f\n";
    std::vector<std::string> names;
    for (const CommandModel& command : commands) names.push_back(command.name);
    // Holds the program's options and the command names back once a command has been typed.
    const std::string first = "-n " + single_quoted("not __fish_seen_subcommand_from " + joined(names));
    for (const ArgumentModel& option : program_options(program)) {
        out += "complete -c vantel2lumaro " + first + fish_names(option) + " -d " + single_quoted(option.help) + "\n";
    }
    for (const CommandModel& command : commands) {
        out +=
            "complete -c vantel2lumaro " + first + " -a " + command.name + " -d " + single_quoted(command.help) + "\n";
    }
    for (const CommandModel& command : commands) {
        const std::string when = "-n " + single_quoted("__fish_seen_subcommand_from " + command.name);
        for (const ArgumentModel& option : command.options) {
            out += "complete -c vantel2lumaro " + when + fish_names(option) + fish_values(option) + " -d " +
                   single_quoted(option.help) + "\n";
        }
        for (const ArgumentModel& argument : command.arguments) {
            // Choices need no -x here, as files are already off for the whole program; the other
            // kinds need -F to get them back.
            if (argument.value == ValueKind::choice) {
                out += "complete -c vantel2lumaro " + when + " -a " + single_quoted(joined(argument.choices)) + "\n";
            } else if (argument.value != ValueKind::none) {
                out += "complete -c vantel2lumaro " + when + " -F\n";
            }
        }
    }
    return out;
}

struct CompletionOptions {
    std::string shell;
};

}  // namespace

void add_completion(CLI::App& command, Session& session) {
    // The parser fills `shell` after this function has returned; the callback's copy of the
    // pointer keeps the options alive until then. `session` and `command` are held by reference
    // and must outlive the parse.
    const auto options = std::make_shared<CompletionOptions>();
    command.add_option("shell", options->shell, "The shell: bash, zsh or fish")
        ->required()
        ->type_name("SHELL")
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    command.footer(
        "Examples:\n"
        "  source <(vantel2lumaro completion bash)       # in ~/.bashrc\n"
        "  vantel2lumaro completion fish | source        # in config.fish\n"
        "  vantel2lumaro completion zsh > ~/.zfunc/_vantel2lumaro\n"
        "The Debian package installs all three.");
    command.callback([options, &session, &command] {
        // Looked up when the callback runs, not when it is set, so commands added after this one
        // are in the script too. `command` must be a subcommand, or there is no parent to read.
        const CLI::App& program = *command.get_parent();
        // The IsMember check has let only the three names through, so the last alternative stands
        // for fish alone.
        session.sink.data(options->shell == "bash"  ? bash_script(program)
                          : options->shell == "zsh" ? zsh_script(program)
                                                    : fish_script(program));
    });
}

}  // namespace vantel2lumaro::companion
