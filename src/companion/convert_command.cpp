// `convert`: many directories converted without a question asked, each by
// the converter for its version and --layout, with the --protocol letter as
// the menu's answer. The batch is planned before anything is written: every
// input read and its two output names worked out, and every clash among
// them or with a file that exists reported, so that no directory is
// converted halfway through a batch that then finds another one taking its
// names.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
// and their folder, or why it is not converted.
struct Planned {
    std::string input;
    const NamedVariant* converter = nullptr;
    examine::OutputNames outputs;
    FolderHandle folder = -1;
    std::vector<std::string> leftovers;  // temporaries that other runs left beside the outputs
    std::string refusal;                 // empty where the input is converted
    bool converted = false;
    bool folder_moved = false;  // the folder's name named another folder by the end
};

// What the input is, as far as convert takes it: a dialing directory by its
// size or --as, the converter for it, and the names of its outputs.
void plan_input(Planned& planned, const ConvertOptions& options, char letter, CompanionPlatform& platform,
                Folders& folders) {
    const Result<LoadedFile> file = load_file(platform, planned.input);
    if (!file) {
        planned.refusal = file.why();
        return;
    }
    const std::optional<FileKind> kind =
        options.as_kind.empty() ? examine::recognise(file->bytes) : examine::kind_named(options.as_kind);
    if (!kind || !examine::is_directory(*kind)) {
        planned.refusal =
            kind ? fmt::format("is a {}, not a dialing directory", examine::info_of(*kind).description)
                 : fmt::format("{} is no dialing directory ({})",
                               examine::count_of(file->bytes.size(), "byte", "bytes"), examine::directory_sizes());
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
    const Result<FolderHandle> folder = folders.open(planned.outputs.folder);
    if (!folder) {
        planned.refusal = folder.why();
        return;
    }
    planned.folder = *folder;
    planned.leftovers = leftovers_beside(platform, planned.folder, planned.outputs);
    if (const Done free = outputs_are_free(platform, planned.folder, planned.outputs); !free) {
        planned.refusal = free.why();
    }
}

// Inputs whose outputs take one name (after the 8-character cut, and as the
// file system compares names) are all refused: which of them would get the
// name is no choice a batch should make.
void refuse_clashes(std::vector<Planned>& plan, const CompanionPlatform& platform) {
    const auto takes = [&](const Planned& a, const Planned& b) {
        for (const std::string* x : {&a.outputs.phone_book, &a.outputs.prefix_file}) {
            for (const std::string* y : {&b.outputs.phone_book, &b.outputs.prefix_file}) {
                if (platform.same_name(*x, *y)) return true;
            }
        }
        return false;
    };
    std::vector<std::string> clashes(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        for (std::size_t j = 0; j < plan.size(); ++j) {
            if (i == j || plan[i].converter == nullptr || plan[j].converter == nullptr) continue;
            if (!plan[i].refusal.empty() || !plan[j].refusal.empty() || !takes(plan[i], plan[j])) continue;
            clashes[i] += (clashes[i].empty() ? "" : ", ") + plan[j].input;
        }
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (clashes[i].empty()) continue;
        plan[i].refusal = fmt::format("its outputs {} and {} are those of {} too; rename one of them",
                                      plan[i].outputs.phone_book, plan[i].outputs.prefix_file, clashes[i]);
    }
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
        {"outcome", planned.converted         ? "converted"
                    : planned_well && dry_run ? "would_convert"
                                              : "not_converted"},
        {"program", planned.converter != nullptr ? Json(std::string(planned.converter->program)) : Json(nullptr)},
        {"default_protocol", std::string(1, letter)},
        {"phone_book", named ? Json(planned.outputs.phone_book) : Json(nullptr)},
        {"prefix_file", named ? Json(planned.outputs.prefix_file) : Json(nullptr)},
        {"reason", planned_well ? Json(nullptr) : Json(planned.refusal)},
    };
}

// Converts one planned directory and writes its outputs: read again (the
// plan keeps no file's bytes, so that a batch of any length takes the memory
// of the directories in hand), converted, each output written whole under
// no name and named. Nothing of it is told: it may run beside others.
void write_directory(Planned& planned, char letter, CompanionPlatform& platform) {
    if (!planned.refusal.empty()) return;
    const Result<LoadedFile> file = load_file(platform, planned.input);
    if (!file) {
        planned.refusal = file.why();
        return;
    }
    const ConvertedDirectory result = convert_directory(file->bytes, planned.converter->variant, letter);
    const Done written =
        write_output_pair(platform, planned.folder, planned.outputs, result.phone_book, result.prefix_file);
    if (!written) {
        planned.refusal = written.why();
        return;
    }
    planned.converted = true;
    planned.folder_moved = !platform.still_names(planned.folder, planned.outputs.folder);
}

// Writes every planned directory and reports each, in the order given, as
// soon as it and every one before it are done. Where the platform writes
// several at once, up to `jobs` threads take the directories in turn: the
// storage then serves their flushes together instead of one after another,
// while each directory's outputs are made exactly as they are alone. The
// interrupts are held off the threads meanwhile and taken here, where they
// end the program as ever, every output of the run deleted first.
template <typename Report>
void write_planned(std::vector<Planned>& plan, char letter, unsigned jobs, CompanionPlatform& platform, Report report) {
    const auto to_write = static_cast<std::size_t>(
        std::count_if(plan.begin(), plan.end(), [](const Planned& p) { return p.refusal.empty(); }));
    const std::size_t writers = std::min<std::size_t>({jobs, platform.parallel_writes(), to_write});
    if (writers <= 1) {
        for (Planned& planned : plan) {
            write_directory(planned, letter, platform);
            report(planned);
        }
        return;
    }
    platform.hold_interrupts();
    std::atomic<std::size_t> next{0};
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[plan.size()]);
    for (std::size_t i = 0; i < plan.size(); ++i) done[i] = false;
    const auto work = [&] {
        for (std::size_t i = next++; i < plan.size(); i = next++) {
            write_directory(plan[i], letter, platform);
            done[i].store(true, std::memory_order_release);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < writers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there are do it all
        }
    }
    if (threads.empty()) work();
    for (std::size_t reported = 0; reported < plan.size();) {
        while (reported < plan.size() && done[reported].load(std::memory_order_acquire)) report(plan[reported++]);
        if (reported < plan.size()) platform.take_interrupt(5);
    }
    for (std::thread& thread : threads) thread.join();
    platform.release_interrupts();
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

    Folders folders(platform);
    const std::vector<FileArgument> inputs = expand_file_arguments(platform, options.files);
    std::vector<Planned> plan(inputs.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        plan[i].input = inputs[i].name;
        if (inputs[i].unmatched) {
            plan[i].refusal = std::string(no_match);
        } else {
            plan_input(plan[i], options, *letter, platform, folders);
        }
    }
    refuse_clashes(plan, platform);

    std::size_t converted = 0;
    Json report = Json::array();
    const auto report_one = [&](const Planned& planned) {
        for (const std::string& leftover : planned.leftovers) {
            sink.note(
                fmt::format("{} is a temporary that another run left (stopped, or still running); it is left "
                            "as it is",
                            leftover));
        }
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
        write_planned(plan, *letter, options.jobs, platform, report_one);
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
