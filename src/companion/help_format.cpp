#include "companion/help_format.hpp"

namespace vantel2lumaro::companion {

namespace {

// Where an option's or a command's description begins.
constexpr std::size_t description_column = 24;

// What a value is: the choices a check gave it ("TEXT:{a,b}" as "{a,b}"),
// else the name it was given ("FOLDER").
std::string value_name(const CLI::Option* option) {
    const std::string type = option->get_type_name();
    const std::size_t choices = type.find(":{");
    return choices != std::string::npos ? type.substr(choices + 1) : type;
}

bool takes_many(const CLI::Option* option) {
    return option->get_expected_max() >= CLI::detail::expected_max_vector_size;
}

// A name and its description (already wrapped), lined up as CLI11 lines
// them up: the name after two spaces, the description's lines from its
// column, or from the next line where the name reaches it. Put together
// here rather than through a string stream, whose set-up costs more than
// the text.
std::string lined_up(const std::string& name, const std::string& text) {
    std::string out = "  " + name;
    if (out.size() < description_column) {
        out.append(description_column - out.size(), ' ');
    } else if (!text.empty()) {
        out += '\n';
        out.append(description_column, ' ');
    }
    for (const char c : text) {
        out += c;
        if (c == '\n') out.append(description_column, ' ');
    }
    out += '\n';
    return out;
}

}  // namespace

std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += '\n';
            line = 0;
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const std::string_view word = text.substr(at, end - at);
        if (line > 0 && line + 1 + word.size() > width) {
            out += '\n';
            line = 0;
        }
        if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
        at = end;
    }
    return out;
}

HelpFormatter::HelpFormatter() {
    column_width(description_column);
    label("Subcommands", "Commands");
    label("SUBCOMMAND", "COMMAND");
    label("Positionals", "Arguments");
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    const std::string description = app->get_description();
    return description.empty() ? std::string() : wrapped(description, help_width) + "\n";
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    return lined_up(sub->get_name(), wrapped(sub->get_description(), help_width - description_column));
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool is_positional) const {
    return lined_up(make_option_name(option, is_positional) + make_option_opts(option), make_option_desc(option));
}

// An argument by what it holds ("FILE", "SHELL"), not by the variable it
// fills; its choices are told in its description.
std::string HelpFormatter::make_option_name(const CLI::Option* option, bool is_positional) const {
    if (!is_positional) return CLI::Formatter::make_option_name(option, false);
    const std::string type = option->get_type_name();
    return type.substr(0, type.find(':')) + (takes_many(option) ? "..." : "");
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    if (option->get_positional() || option->get_expected_max() == 0) return {};
    return " " + value_name(option);
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    std::string description = option->get_description();
    if (option->get_required() && !option->get_positional()) description += " (required)";
    return wrapped(description, help_width - description_column);
}

std::string HelpFormatter::make_option_usage(const CLI::Option* option) const {
    const std::string name = make_option_name(option, true);
    return option->get_required() ? name : "[" + name + "]";
}

}  // namespace vantel2lumaro::companion
