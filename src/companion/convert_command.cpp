// `convert`: many directories converted without a question asked, each by
// the converter for its version and --layout, with the --protocol letter as
// the menu's answer. The batch is planned before anything is written: every
// input told by what the system says of it and its two output names worked
// out, and every clash among them or with a file that exists reported, so
// that no directory is converted halfway through a batch that then finds
// another one taking its names; each is read once, when it is written.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/batch.hpp"
#include "companion/commands.hpp"
#include "companion/options.hpp"
#include "examine/output_names.hpp"
#include "examine/settings.hpp"
#include "examine/wording.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"

namespace vantel2lumaro::companion {

namespace {

using examine::FileKind;
using Json = nlohmann::ordered_json;

struct ConvertOptions {
    std::vector<std::string> files;
    std::string layout;
    std::string protocol;
    std::string output;
    bool output_given = false;
    std::string as_kind;
    bool dry_run = false;
    bool json = false;
    bool quiet = false;
    unsigned jobs = 8;
};

// One input as the plan sees it: the converter, the names of its outputs
// and their folder, or why it is not converted; and what the system said of
// the file, which its reading must find again.
struct Planned : BatchPair {
    const NamedVariant* converter = nullptr;
    FileFacts facts;
    // The bytes of an input that is no plain file (a FIFO, a device), which
    // can be read only once: read as it is planned. A file is read once, when
    // it is written.
    std::optional<std::vector<Byte>> bytes;
};

std::string refusal_of_kind(std::optional<FileKind> kind, std::size_t size) {
    return kind ? fmt::format("is a {}, not a dialing directory", examine::info_of(*kind).description)
                : fmt::format("{} is no dialing directory ({})", examine::count_of(size, "byte", "bytes"),
                              examine::directory_sizes());
}

// What the input is, as far as convert takes it: a dialing directory by its
// size or --as, the converter for it, and the names of its outputs. A plain
// file is told by what the system says of it, and not read until it is
// written.
void plan_input(Planned& planned, const ConvertOptions& options, char letter, CompanionPlatform& platform,
                Batch& batch) {
    const Result<FileFacts> facts = facts_for_reading(platform, planned.input);
    if (!facts) {
        planned.refusal = facts.why();
        return;
    }
    planned.facts = *facts;
    const bool plain = facts->type == EntryType::file;
    std::optional<FileKind> kind = !options.as_kind.empty() ? examine::kind_named(options.as_kind)
                                   : plain                  ? examine::kind_of_size(facts->size)
                                                            : std::nullopt;
    std::size_t size = facts->size;
    // Read now what cannot be read again later (a FIFO, a device: its bytes
    // are kept) and what its size cannot tell (a prefix file: read for that
    // alone). A plain directory is read once, when it is written.
    if (!plain || !kind) {
        const Result<LoadedFile> file = load_file(platform, planned.input, plain ? &*facts : nullptr);
        if (!file) {
            planned.refusal = file.why();
            return;
        }
        if (!plain) planned.bytes.emplace(file->bytes.begin(), file->bytes.end());
        size = file->bytes.size();
        if (!kind) kind = examine::recognise(file->bytes);
    }
    if (!kind || !examine::is_directory(*kind)) {
        planned.refusal = refusal_of_kind(kind, size);
        return;
    }
    planned.converter = &variant_for(examine::version_of(*kind), layout_named_or_default(options.layout));
    if (!can_be_default_protocol(planned.converter->variant.menu_list, letter)) {
        planned.refusal = fmt::format("{} offers no default protocol {} (it offers {})", planned.converter->program,
                                      letter, examine::offered_letters(planned.converter->variant));
        return;
    }
    const std::optional<examine::OutputNames> names =
        examine::output_names(planned.input, options.output, platform.path_separator(), platform.name_encoding());
    if (!names) {
        planned.refusal = "its name gives no phone book and prefix file of one base name; rename it";
        return;
    }
    planned.outputs = *names;
    for (const std::string* output : {&names->phone_book, &names->prefix_file}) {
        if (platform.same_name(*output, planned.input)) {
            planned.refusal = fmt::format("its output {} would be the directory itself; rename it", *output);
            return;
        }
    }
    batch.plan(planned);
}

std::string converted_line(const Planned& planned, char letter, bool dry_run) {
    // Where the folder's name names another folder now (it was renamed or
    // replaced meanwhile), the files are where the folder went, and the line
    // says so rather than name a place that does not hold them.
    const std::string where = planned.folder_moved ? fmt::format(
                                                         " in the folder that {} named when the run began; "
                                                         "that name now names another",
                                                         planned.outputs.folder)
                                                   : std::string();
    return fmt::format("{}: {} {} and {}{} ({}, default protocol {})\n", planned.input,
                       dry_run ? "would write" : "wrote", planned.outputs.phone_book, planned.outputs.prefix_file,
                       where, planned.converter->program, letter);
}

Json json_of(const Planned& planned, char letter, bool dry_run) {
    const bool named = !planned.outputs.phone_book.empty();
    const bool planned_well = planned.refusal.empty();
    return {
        {"directory", planned.input},
        {"outcome", planned.written           ? "converted"
                    : planned_well && dry_run ? "would_convert"
                                              : "not_converted"},
        {"program", planned.converter != nullptr ? Json(std::string(planned.converter->program)) : Json(nullptr)},
        {"default_protocol", std::string(1, letter)},
        {"phone_book", named ? Json(planned.outputs.phone_book) : Json(nullptr)},
        {"prefix_file", named ? Json(planned.outputs.prefix_file) : Json(nullptr)},
        {"reason", planned_well ? Json(nullptr) : Json(planned.refusal)},
    };
}

// One planned directory's outputs: read (once, and only if it is still the
// file planned), converted by the converter the plan chose.
Result<PairBytes> converted_pair(const Planned& planned, char letter, CompanionPlatform& platform) {
    std::vector<Byte> bytes;
    if (planned.bytes) {
        bytes = *planned.bytes;
    } else {
        const Result<LoadedFile> file = load_file(platform, planned.input, &planned.facts);
        if (!file) return Failure{file.why()};
        bytes.assign(file->bytes.begin(), file->bytes.end());
    }
    ConvertedDirectory result = convert_directory(bytes, planned.converter->variant, letter);
    return PairBytes{std::move(result.phone_book), std::move(result.prefix_file)};
}

void run_convert(const ConvertOptions& options, Session& session) {
    Sink& sink = session.sink;
    CompanionPlatform& platform = session.platform;
    // The product is the files; what is printed only tells of them. A dry
    // run's report is its product.
    sink.set_output(options.dry_run ? Sink::Output::product : Sink::Output::log);
    const std::optional<char> letter = batch_protocol_letter(options.protocol, sink, "convert");
    if (!letter) return;
    if (options.output_given && options.output.empty()) {
        sink.usage_error("-o: an empty name is no folder; leave -o out to write beside each directory",
                         "vantel2lumaro convert --help");
        return;
    }
    for (const std::string& name : options.files) {
        if (name == "-") {
            sink.usage_error("convert names its outputs after each directory: standard input (-) has no name for them",
                             "vantel2lumaro convert --help");
            return;
        }
    }
    if (!options.output.empty() && !platform.is_folder(options.output)) {
        sink.error(options.output + (platform.exists(options.output) ? ": is no folder" : ": no such folder"));
        return;
    }

    Batch batch(platform);
    const std::vector<FileArgument> inputs = expand_file_arguments(platform, options.files);
    std::vector<Planned> plan(inputs.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        plan[i].input = inputs[i].name;
        if (inputs[i].unmatched) {
            plan[i].refusal = std::string(no_match);
        } else {
            plan_input(plan[i], options, *letter, platform, batch);
        }
    }
    batch.refuse_clashes(plan);

    std::size_t converted = 0;
    Json report = Json::array();
    const auto report_one = [&](const Planned& planned) {
        for (const std::string& leftover : planned.leftovers) sink.note(leftover_note(leftover));
        if (!planned.refusal.empty()) {
            sink.error(fmt::format("{}: not converted: {}", planned.input, planned.refusal));
        } else {
            ++converted;
            if (!options.json && !options.quiet) sink.text(converted_line(planned, *letter, options.dry_run));
        }
        if (options.json) report.push_back(json_of(planned, *letter, options.dry_run));
        sink.send();
    };
    if (options.dry_run) {
        for (const Planned& planned : plan) report_one(planned);
    } else {
        batch.write(
            plan, options.jobs, [&](std::size_t i) { return converted_pair(plan[i], *letter, platform); },
            [&](std::size_t i) { report_one(plan[i]); });
    }
    const std::size_t failed = plan.size() - converted;
    if (options.json) {
        const Json json = {{"dry_run", options.dry_run},
                           {options.dry_run ? "would_convert" : "converted", converted},
                           {"not_converted", failed},
                           {"directories", report}};
        sink.data(json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } else if (!options.quiet) {
        sink.text(options.dry_run
                      ? fmt::format("{} would be converted, {} not; nothing was written.\n", converted, failed)
                      : fmt::format("{} converted, {} not converted.\n", converted, failed));
    }
    if (failed > 0) sink.raise_status(exit_failure);
}

}  // namespace

void add_convert(CLI::App& command, Session& session) {
    const auto options = std::make_shared<ConvertOptions>();
    command.add_option("directories", options->files, "Dialing directories")->required()->type_name("DIRECTORY");
    add_layout_option(command, options->layout, true);
    add_protocol_option(command, options->protocol, "Default protocol letter, as the converter's menu offers it", true);
    add_output_option(command, options->output, "FOLDER",
                      "Folder for the outputs (it must exist); default: beside each directory");
    add_as_option(command, options->as_kind, KindsAllowed::directories);
    command.add_flag("-n,--dry-run", options->dry_run, "Print what would be written, and write nothing");
    add_json_option(command, options->json);
    command.add_flag("-q,--quiet", options->quiet, "Print only the errors");
    command
        .add_option("-j,--jobs", options->jobs,
                    "How many directories are written at once, 1 to 8 (1 on Windows); default: 8")
        ->check(CLI::Range(1u, 8u).description(""))
        ->type_name("N");
    command.footer(
        "Examples:\n"
        "  vantel2lumaro convert --layout a --protocol x vantel.dir\n"
        "  vantel2lumaro convert -n --layout b --protocol z -o books old/*.dir");
    command.callback([options, &session, &command] {
        options->output_given = command.count("--output") > 0;
        run_convert(*options, session);
    });
}

}  // namespace vantel2lumaro::companion
