/*
 * Turns a command line into one subcommand run and an exit status. cli_main settles the font
 * setting, parse_command_line finds the row of kSubcommands for the first word, and that row's
 * name lists and check function produce a typed argument struct. run_subcommand then visits that
 * struct and calls the code that does the work. Parse errors and run results meet in one
 * CliOutcome, which report_outcome turns into error text and a status. Output goes to the two
 * streams passed in, so a caller can capture it.
 */
#include "cli_main.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/quote_input.hpp"
#include "base/version.hpp"
#include "commands_listing.hpp"
#include "engine/generate/synthetic_document.hpp"
#include "export.hpp"
#include "info.hpp"
#include "mcp.hpp"
#include "plugin_publish.hpp"
#include "output_writer.hpp"
#include "perf.hpp"
#include "run_script.hpp"
#include "text/font_database.hpp"

namespace sketvane::cli {

// Printed on `out` by the help subcommand and on `err` after a usage error. The text has no
// newline at its end, so both places add one.
const std::string_view USAGE =
    R"usage(sketvane-cli — tallowbay UI without a window

USAGE:
  sketvane-cli info <file> [--json]
  sketvane-cli export <file> -o <out> [--format png|jpg|svg|webp|pdf|fig] [--scale N] [--page NAME] [--node ID|NAME]
                      [--bleed LENGTH] [--crop-marks] [--bleed-marks] [--cmyk]
  sketvane-cli convert <in> <out>
  sketvane-cli render <file> -o <out.png> [--scale N] [--page NAME]
  sketvane-cli run <script.json|script.jsonl> [--in <file>] [--out <file>]
  sketvane-cli commands [--json] [--filter TEXT]
  sketvane-cli mcp [--attach PORT|host:port]
  sketvane-cli plugin publish <folder> --server ws://host:port/[?key=KEY]
  sketvane-cli perf [--layers N[,N...]] [--instances N[,N...]]
  sketvane-cli help | --help | --version

Every subcommand takes --no-system-fonts (or set SKETVANE_NO_SYSTEM_FONTS=1): text uses only the
fonts built into tallowbay UI, for renders that match on every machine. Otherwise installed fonts are
indexed the first time text is laid out, as in the app.

Files: .sketvane (native), .json (tallowbay UI or REST API file JSON), .fig (best effort; `info` lists what
wasn't imported), .svg, .png/.jpg/.webp/.gif/.bmp/.tif (open as an image layer). `export` writes one file
per top-level frame into the <out> directory, or one file when <out> has an image extension or --node
is given (`fig`, or an <out> ending in .fig: the whole file as .fig, experimental; other apps may
not open every file); PDFs take print options (a bleed like 3mm or 0.125in,
crop and bleed marks, CMYK colour). `run` executes a JSON array (or JSON lines) of
{"command": id, "params": {...}} in a headless session and prints one JSON result line per step.
`plugin publish` sends a plugin folder (sketvane-plugin.json, its module, an optional assets/ folder)
to a sketvane-server's plugin directory as a new version; the server's key comes from the address or
the SKETVANE_SERVER_KEY environment variable (which keeps it out of the shell history).
`perf` times generated files of 10 to 2000000 layers (a larger count is lowered to 2000000, the most
whose saved file still reads back) and a design system in use with up to 100000 instances (0: none).
See docs/cli.md and docs/mcp.md.)usage";

std::string version_line() {
  return fmt::format("sketvane-cli {}\n", base::version());
}

namespace {

using Names = std::span<const std::string_view>;
using Checked = std::expected<Subcommand, Usage>;

// The lists hold names without dashes, as parse_options compares them after cutting the dashes
// off. An option read by a check function must be in its subcommand's list, or the splitter
// refuses it first. "o" and "out" are listed together because output_path reads either.
constexpr std::string_view kInfoFlags[] = {"json"};
constexpr std::string_view kExportValued[] = {"format", "scale", "page", "node",
                                              "o",      "out",   "bleed"};
constexpr std::string_view kExportFlags[] = {"crop-marks", "bleed-marks",
                                             "cmyk"};
constexpr std::string_view kRenderValued[] = {"o", "out", "scale", "page"};
constexpr std::string_view kRunValued[] = {"in", "out"};
constexpr std::string_view kCommandsValued[] = {"filter"};
constexpr std::string_view kCommandsFlags[] = {"json"};
constexpr std::string_view kMcpValued[] = {"attach"};
constexpr std::string_view kPluginValued[] = {"server"};
constexpr std::string_view kPerfValued[] = {"layers", "instances"};

constexpr std::uint64_t kDefaultLayers[] = {1000, 10000};
constexpr std::uint64_t kDefaultInstances[] = {2000};
// The layer bounds come from the generator's own constants, so the clamp in check_perf follows
// them.
constexpr std::uint64_t kMinLayers = engine::kMinSyntheticLayers;
constexpr std::uint64_t kMaxLayers = engine::kMaxSyntheticLayers;
constexpr std::uint64_t kMaxInstances = 100000;

Checked check_info(const ParsedArgs& parsed) {
  auto file = expect_one_positional(parsed, "info <file>");
  if (!file) return std::unexpected(file.error());
  return InfoArgs{*file, has_flag(parsed, "json")};
}

// The first problem found is the one reported: file, then output, then scale, then print options.
// "export --scale 0" therefore complains about the missing file. The format is passed on as text
// without a check here.
Checked check_export(const ParsedArgs& parsed) {
  auto file = expect_one_positional(parsed, "export <file> -o <out>");
  if (!file) return std::unexpected(file.error());
  auto output = output_path(parsed);
  if (!output) return std::unexpected(Usage{"export needs -o <out>"});
  auto format = option_value(parsed, "format");
  auto scale = read_scale(parsed);
  if (!scale) return std::unexpected(scale.error());
  auto page = option_value(parsed, "page");
  auto node = option_value(parsed, "node");
  auto print = read_print_options(parsed);
  if (!print) return std::unexpected(print.error());
  return ExportArgs{*file, *output, format,
                    ExportOptions{*scale, page, node, *print}};
}

Checked check_convert(const ParsedArgs& parsed) {
  // Both paths are positional and their order decides the direction: input first, output second.
  if (parsed.positionals.size() != 2)
    return std::unexpected(Usage{"convert <in> <out>"});
  return ConvertArgs{parsed.positionals[0], parsed.positionals[1]};
}

Checked check_render(const ParsedArgs& parsed) {
  auto file = expect_one_positional(parsed, "render <file> -o <out.png>");
  if (!file) return std::unexpected(file.error());
  auto output = output_path(parsed);
  if (!output) return std::unexpected(Usage{"render needs -o <out.png>"});
  // An absent scale gives 1, so an error here means that a value was given and refused.
  auto scale = read_scale(parsed);
  if (!scale) return std::unexpected(scale.error());
  return RenderArgs{*file, *output, *scale, option_value(parsed, "page")};
}

Checked check_run(const ParsedArgs& parsed) {
  auto script = expect_one_positional(parsed, "run <script.json|.jsonl>");
  if (!script) return std::unexpected(script.error());
  // Both paths stay optional; an absent one is passed on as no value, not as an empty string.
  return RunArgs{*script, option_value(parsed, "in"),
                 option_value(parsed, "out")};
}

Checked check_commands(const ParsedArgs& parsed) {
  if (!parsed.positionals.empty())
    return std::unexpected(Usage{"commands takes no positional arguments"});
  return CommandsArgs{has_flag(parsed, "json"), option_value(parsed, "filter")};
}

Checked check_mcp(const ParsedArgs& parsed) {
  if (!parsed.positionals.empty())
    return std::unexpected(Usage{"mcp takes no positional arguments"});
  return McpArgs{option_value(parsed, "attach")};
}

Checked check_plugin(const ParsedArgs& parsed) {
  // "publish" arrives as an ordinary positional, since the splitter treats only the first word as
  // the subcommand. It must come before the folder, but --server may stand anywhere after
  // "plugin".
  if (parsed.positionals.size() != 2 || parsed.positionals[0] != "publish")
    return std::unexpected(
        Usage{"expected: plugin publish <folder> --server ws://host:port/"});
  auto server = option_value(parsed, "server");
  if (!server)
    return std::unexpected(
        Usage{"plugin publish needs --server ws://host:port/"});
  return PluginPublishArgs{parsed.positionals[1], *server};
}

// Positional words are not looked at.
Checked check_perf(const ParsedArgs& parsed) {
  auto layers = read_count_list(parsed, "layers", kDefaultLayers);
  if (!layers) return std::unexpected(layers.error());
  // Counts out of range are moved to the nearest bound, not refused: 0 becomes kMinLayers and
  // anything above kMaxLayers becomes kMaxLayers.
  for (auto& n : *layers) n = std::clamp(n, kMinLayers, kMaxLayers);

  auto given = read_count_list(parsed, "instances", kDefaultInstances);
  if (!given) return std::unexpected(given.error());
  // Zeros are dropped and large counts lowered, so "0,250000" becomes a list with just 100000.
  // "--instances 0" gives an empty list, while leaving the option out gives the default 2000.
  std::vector<std::uint64_t> instances;
  for (auto n : *given)
    if (n != 0) instances.push_back(std::min(n, kMaxInstances));
  return PerfArgs{std::move(*layers), std::move(instances)};
}

// Ties a subcommand word to the option names it accepts and to the function that turns split words
// into its argument struct. The name lists are views, so they must point at arrays that live as
// long as the table, as the constants above do.
struct SubcommandRow {
  std::string_view word;
  Names valued;
  Names flags;
  Checked (*check)(const ParsedArgs&);
};

// A new subcommand needs a row here, an argument struct among the Subcommand alternatives and an
// overload in Runner. Help and version have no row, because parse_command_line handles them before
// the lookup.
const SubcommandRow kSubcommands[] = {
    {"info", Names{}, kInfoFlags, check_info},
    {"export", kExportValued, kExportFlags, check_export},
    {"convert", Names{}, Names{}, check_convert},
    {"render", kRenderValued, Names{}, check_render},
    {"run", kRunValued, Names{}, check_run},
    {"commands", kCommandsValued, kCommandsFlags, check_commands},
    {"mcp", kMcpValued, Names{}, check_mcp},
    {"plugin", kPluginValued, Names{}, check_plugin},
    {"perf", kPerfValued, Names{}, check_perf},
};

// Writes by length, so the text needs no terminating zero.
void write(std::FILE* stream, std::string_view text) {
  // A stream that cannot be written is not worth failing the subcommand for.
  (void)std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

bool wants_system_fonts(std::span<const std::string> arguments) {
  // The whole word must match and its position does not matter, so the switch may stand before the
  // subcommand. A form such as "--no-system-fonts=1" does not match, stays in the words and is
  // refused as an unknown option.
  return std::ranges::find(arguments, "--no-system-fonts") == arguments.end();
}

std::vector<std::string> strip_font_switch(
    std::span<const std::string> arguments) {
  // Taking the switch out before the split is what lets every subcommand accept it without naming
  // it in its lists.
  std::vector<std::string> kept;
  for (const auto& arg : arguments)
    if (arg != "--no-system-fonts") kept.push_back(arg);
  return kept;
}

std::expected<CommandLine, Usage> parse_command_line(
    std::span<const std::string> arguments) {
  CommandLine command_line;
  // Read from the full arguments, since `words` no longer holds the switch.
  command_line.system_fonts = wants_system_fonts(arguments);
  auto words = strip_font_switch(arguments);
  // A command line with nothing but the font switch also ends here.
  if (words.empty()) return std::unexpected(Usage{"missing subcommand"});

  const std::string& word = words.front();
  // Words after help or version are not looked at, so "help export" prints the same text as
  // "help".
  if (word == "help" || word == "-h" || word == "--help") {
    command_line.subcommand = HelpArgs{};
    return command_line;
  }
  if (word == "version" || word == "-V" || word == "--version") {
    command_line.subcommand = VersionArgs{};
    return command_line;
  }

  // Words are compared exactly; a prefix or another letter case is not found.
  auto row = std::ranges::find(kSubcommands, word, &SubcommandRow::word);
  if (row == std::end(kSubcommands))
    return std::unexpected(Usage{fmt::format("unknown subcommand `{}`", base::quote_input(word))});

  // The subcommand word is left out, or it would turn up as the first positional and upset the
  // counts in the check functions.
  auto parsed =
      parse_options(std::span(words).subspan(1), row->valued, row->flags);
  if (!parsed) return std::unexpected(parsed.error());
  // Runs only on a clean split, so an unknown option is reported before a missing file: "info
  // --bogus" names the option.
  auto subcommand = row->check(*parsed);
  if (!subcommand) return std::unexpected(subcommand.error());
  command_line.subcommand = std::move(*subcommand);
  return command_line;
}

CliOutcome run_subcommand(const CommandLine& command_line, std::FILE* out,
                          std::FILE* err) {
  // One overload per kind of argument struct; std::visit does not compile if an alternative has
  // none, so a forgotten subcommand shows at build time. The overloads hand on the streams and
  // options their callee takes and bring its result into the shape of CliOutcome.
  struct Runner {
    std::FILE* out;
    std::FILE* err;
    bool system_fonts;
    CliOutcome operator()(const InfoArgs& args) {
      return files::info(args.file, args.json, out, err);
    }
    CliOutcome operator()(const ExportArgs& args) {
      return files::export_file(args, out, err);
    }
    CliOutcome operator()(const ConvertArgs& args) {
      return files::convert(args.input, args.output, out);
    }
    CliOutcome operator()(const RenderArgs& args) {
      return files::render_file(args, out);
    }
    CliOutcome operator()(const RunArgs& args) {
      return files::run_script(args.script, args.in, args.out, out, err);
    }
    CliOutcome operator()(const CommandsArgs& args) {
      // The listing reports no result, so this subcommand ends with status 0 whenever the call
      // returns.
      print_commands(args.json, args.filter, out);
      return Done{0};
    }
    // `out` is not handed over here, unlike in the other overloads.
    CliOutcome operator()(const McpArgs& args) { return run_mcp(args.attach, err); }
    CliOutcome operator()(const PluginPublishArgs& args) {
      return plugin_publish(args.folder, args.server, out);
    }
    CliOutcome operator()(const PerfArgs& args) {
      // This is the one subcommand that is told the font setting directly. An error text from the
      // run becomes Failed, so the process ends with status 1 and without the usage text.
      auto done = perf::run(args.layers, args.instances, system_fonts, out, err);
      if (!done) return Failed{std::move(done.error())};
      return Done{0};
    }
    CliOutcome operator()(const HelpArgs&) {
      write(out, USAGE);
      write(out, "\n");
      return Done{0};
    }
    CliOutcome operator()(const VersionArgs&) {
      write(out, version_line());
      return Done{0};
    }
  };
  return std::visit(Runner{out, err, command_line.system_fonts}, command_line.subcommand);
}

// Maps the outcome to the exit status: 2 for a usage error, 1 for a failed subcommand, otherwise
// the status that the subcommand chose. Nothing is written in the last case.
std::uint32_t report_outcome(const CliOutcome& outcome, std::FILE* err) {
  if (const auto* usage = std::get_if<Usage>(&outcome)) {
    // The message comes first and the usage text follows after a blank line.
    write(err, fmt::format("error: {}\n\n{}\n", usage->message, USAGE));
    return 2;
  }
  if (const auto* failed = std::get_if<Failed>(&outcome)) {
    write(err, fmt::format("error: {}\n", failed->message));
    return 1;
  }
  // Usage and Failed have returned by now, so Done is the one alternative left and std::get cannot
  // throw.
  return std::get<Done>(outcome).status;
}

std::uint32_t cli_main(std::span<const std::string> arguments, std::FILE* out,
                       std::FILE* err) {
  // Decided before anything else, so that no text is laid out before it
  // holds; a command line that fails to parse lays out none.
  // The font database indexes the installed fonts on its first use rather
  // than on a start-up thread: a console run is short and lays out text at
  // once.
  if (wants_system_fonts(arguments)) text::set_system_fonts_enabled(true);
  auto command_line = parse_command_line(arguments);
  // A parse error is wrapped as an outcome, so it takes the same way out as a subcommand's own
  // result. For "info" with no file, the Usage from expect_one_positional passes through here and
  // ends as status 2.
  CliOutcome outcome = command_line ? run_subcommand(*command_line, out, err)
                                    : CliOutcome{command_line.error()};
  auto status = report_outcome(outcome, err);
  // Flushed after the report, so that buffered output and error text are handed on before the
  // caller gets the status.
  std::fflush(out);
  std::fflush(err);
  return status;
}

}  // namespace sketvane::cli
