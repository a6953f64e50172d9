/*
 * Exercises the console front end inside the test process, one stage at a time: reading arguments,
 * applying the font switch and reporting an outcome. Apart from the usage text check, the tests
 * walk tables of argument lists or outcomes, with a trace that names the failing row where the row
 * holds arguments. Parsing yields either a checked subcommand or a command-line error, and each
 * side has its own table. Only the test of the process-wide font setting goes through the whole
 * front end, so it alone has shared state to set up and put back.
 */
#include "cli_main.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/generate/synthetic_document.hpp"
#include "text/font_database.hpp"

namespace sketvane::cli {
namespace {

// Takes a vector so that the tables' argument lists can be passed as they are; the parser sees it
// as a span. The parsed values are strings of their own, so they stay valid after this parameter
// is gone.
std::expected<CommandLine, Usage> parse(std::vector<std::string> args) {
  return parse_command_line(args);
}

TEST(CommandLine, UsageTextHasItsExactShape) {
  // The size is in bytes, not characters: the long dash in the first line alone counts as three.
  EXPECT_EQ(USAGE.size(), 2188u);
  EXPECT_EQ(std::ranges::count(USAGE, '\n'), 31);
  EXPECT_TRUE(USAGE.starts_with("sketvane-cli \xE2\x80\x94 tallowbay UI"));
  EXPECT_TRUE(USAGE.ends_with("See docs/cli.md and docs/mcp.md."));
  // The help names the largest layer count that `perf` takes.
  EXPECT_NE(USAGE.find("10 to " + std::to_string(engine::kMaxSyntheticLayers) + " layers"), std::string_view::npos);
}

// The expected side is the whole variant, so a comparison covers both which subcommand was picked
// and each of its values.
struct CheckedCase {
  std::vector<std::string> args;
  Subcommand subcommand;
};

TEST(CommandLine, HandsEachSubcommandItsValues) {
  // When an option is repeated the last one wins, even across spellings: `--out x.png` then `-o
  // y.png` gives y.png. Values arrive already converted: scale `2x` becomes 2, and a bleed of
  // `0.125in` becomes 0.125 × 72 = 9 points. A lone `-5` counts as a file name, not an option. For
  // `perf`, 5 layers are raised to 10 and 200000 instances lowered to 100000, while equal counts
  // are kept. An instance list of just `0` ends up empty rather than falling back to the default
  // 2000.
  const CheckedCase cases[] = {
      {{"info", "a.sketvane"}, InfoArgs{"a.sketvane", false}},
      {{"info", "--json", "-5"}, InfoArgs{"-5", true}},
      {{"export", "a.sketvane", "--out", "x.png", "-o", "y.png", "--format",
        "png", "--format", "svg", "--scale", "2x", "--page", "P", "--node",
        "1:2", "--bleed", "0.125in", "--cmyk"},
       ExportArgs{"a.sketvane", "y.png", "svg",
                  ExportOptions{2, "P", "1:2", {9, false, false, true}}}},
      {{"export", "a", "-o", "out"},
       ExportArgs{"a", "out", std::nullopt, ExportOptions{}}},
      {{"convert", "a.fig", "b.sketvane"}, ConvertArgs{"a.fig", "b.sketvane"}},
      {{"render", "a", "--out=o.png", "--scale", "0.5"},
       RenderArgs{"a", "o.png", 0.5, std::nullopt}},
      {{"run", "s.jsonl", "--in", "a", "--out", "b"},
       RunArgs{"s.jsonl", "a", "b"}},
      {{"run", "s.json"}, RunArgs{"s.json", std::nullopt, std::nullopt}},
      {{"commands"}, CommandsArgs{false, std::nullopt}},
      {{"commands", "--filter", "TEXT", "--json"}, CommandsArgs{true, "TEXT"}},
      {{"mcp"}, McpArgs{std::nullopt}},
      {{"mcp", "--attach", "7878"}, McpArgs{"7878"}},
      {{"plugin", "publish", "dir", "--server", "ws://h:1/?key=k"},
       PluginPublishArgs{"dir", "ws://h:1/?key=k"}},
      // Counts are held to their limits; zero instances are dropped.
      {{"perf", "--layers", "5,3000000", "--instances", "0"},
       PerfArgs{{10, 2000000}, {}}},
      // The largest count is the largest whose saved file reads back.
      {{"perf", "--layers", "2000000,2000001,3000000", "--instances", "0"},
       PerfArgs{{2000000, 2000000, 2000000}, {}}},
      {{"perf", "--instances", "0,7,200000"},
       PerfArgs{{1000, 10000}, {7, 100000}}},
      // Stray words are ignored.
      {{"perf", "stray", "words"}, PerfArgs{{1000, 10000}, {2000}}},
      // Nothing after help and version is read.
      {{"help", "--bogus"}, HelpArgs{}},
      {{"-h"}, HelpArgs{}},
      {{"--help", "x"}, HelpArgs{}},
      {{"version", "--bogus"}, VersionArgs{}},
      {{"-V"}, VersionArgs{}},
      {{"--version"}, VersionArgs{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto command_line = parse(c.args);
    // Stops the test here on a refusal, because the lines below read the parsed value, which an
    // error doesn't have.
    ASSERT_TRUE(command_line.has_value()) << command_line.error().message;
    EXPECT_TRUE(command_line->system_fonts);
    // On a mismatch the zero-based position in Subcommand is printed, for example 0 for InfoArgs
    // or 8 for PerfArgs.
    EXPECT_TRUE(command_line->subcommand == c.subcommand)
        << "got variant " << command_line->subcommand.index();
  }
}

TEST(CommandLine, FontSwitchIsTakenOutAnywhere) {
  const std::pair<std::vector<std::string>, Subcommand> cases[] = {
      {{"--no-system-fonts", "info", "a"}, InfoArgs{"a", false}},
      {{"info", "--no-system-fonts", "a", "--json"}, InfoArgs{"a", true}},
      // Taken out before its would-be value is looked for.
      {{"render", "a", "-o", "--no-system-fonts", "b.png"},
       RenderArgs{"a", "b.png", 1, std::nullopt}},
      {{"--no-system-fonts", "--version"}, VersionArgs{}},
  };
  for (const auto& [args, subcommand] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto command_line = parse(args);
    ASSERT_TRUE(command_line.has_value()) << command_line.error().message;
    EXPECT_FALSE(command_line->system_fonts);
    EXPECT_TRUE(command_line->subcommand == subcommand);
  }
  // Only an exact match is taken out, and every occurrence of it. The form with `=1` stays in the
  // list, so the option check later refuses it as unknown.
  EXPECT_EQ(strip_font_switch(std::vector<std::string>{"--no-system-fonts", "a",
                                                       "--no-system-fonts=1",
                                                       "--no-system-fonts"}),
            (std::vector<std::string>{"a", "--no-system-fonts=1"}));
}

// The switch reaches the process-wide setting that text layout reads: on
// unless --no-system-fonts appears anywhere, and never turned back off.
TEST(CommandLine, FontSwitchIsAppliedToTheProcess) {
  // The process-wide setting before the run, and what it must be afterwards.
  struct Case {
    std::vector<std::string> args;
    bool before;
    bool after;
  };
  // Rows that start at false show whether the setting gets turned on. The last one starts at true
  // and carries the switch, which shows that the switch leaves the setting alone instead of
  // clearing it.
  const Case cases[] = {
      {{"--version"}, false, true},
      {{"--no-system-fonts", "--version"}, false, false},
      {{"help", "--no-system-fonts"}, false, false},
      {{"--no-system-fonts=1", "--version"}, false, true},
      // A failing command line applies it too.
      {{"bogus"}, false, true},
      {{"--no-system-fonts"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The setting outlives each run, so every row sets its own starting value; otherwise one row's
    // result would leak into the next.
    text::set_system_fonts_enabled(c.before);
    // Temporary files keep the version, help and error text out of the test's own output. They are
    // never read, and closing them removes them.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    // The exit status is left unchecked because some rows fail on purpose; only the setting
    // matters here.
    cli_main(c.args, out, err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(text::system_fonts_enabled(), c.after);
  }
  // Leaves system fonts off for tests that run later in the same process.
  text::set_system_fonts_enabled(false);
}

TEST(CommandLine, RefusesMalformedCommandLines) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing subcommand"},
      {{"--no-system-fonts"}, "missing subcommand"},
      {{"--json", "info", "a.sketvane"}, "unknown subcommand `--json`"},
      {{"INFO", "a.sketvane"}, "unknown subcommand `INFO`"},
      {{""}, "unknown subcommand ``"},
      {{"in\x1b[2Jfo"}, "unknown subcommand `in\\u001b[2Jfo`"},
      {{"info"}, "expected: info <file>"},
      {{"info", "a", "b"}, "expected: info <file>"},
      {{"info", "a", "--json=1"}, "unknown option `--json=1`"},
      {{"info", "a", "--no-system-fonts=1"},
       "unknown option `--no-system-fonts=1`"},
      {{"export", "a"}, "export needs -o <out>"},
      {{"export", "-o", "x"}, "expected: export <file> -o <out>"},
      {{"export", "a", "--output=x"}, "unknown option `--output=x`"},
      {{"export", "a", "-o", "x", "--scale", "0"},
       "--scale must be a number in (0, 64], got `0`"},
      {{"export", "a", "-o", "x", "--bleed", "51mm"},
       "--bleed takes points or a length like 3mm or 0.125in (up to 2in), "
       "got `51mm`"},
      // Positionals are checked before the scale.
      {{"export", "a", "b", "--scale", "0"},
       "expected: export <file> -o <out>"},
      {{"convert", "a"}, "convert <in> <out>"},
      {{"convert", "a", "b", "c"}, "convert <in> <out>"},
      {{"convert", "a", "b", "--json"}, "unknown option `--json`"},
      {{"render", "a"}, "render needs -o <out.png>"},
      {{"render", "a", "-o"}, "`-o` needs a value"},
      {{"render", "a", "-o", "--scale", "2"},
       "expected: render <file> -o <out.png>"},
      {{"render", "a", "-o", "x", "--scale", "65"},
       "--scale must be a number in (0, 64], got `65`"},
      {{"render", "a", "-o", "x", "--bleed", "1"}, "unknown option `--bleed`"},
      {{"run"}, "expected: run <script.json|.jsonl>"},
      {{"run", "s", "-o", "x"}, "unknown option `-o`"},
      {{"commands", "x"}, "commands takes no positional arguments"},
      {{"commands", "--filter"}, "`--filter` needs a value"},
      {{"mcp", "x"}, "mcp takes no positional arguments"},
      {{"mcp", "--attach"}, "`--attach` needs a value"},
      {{"plugin", "list", "x"},
       "expected: plugin publish <folder> --server ws://host:port/"},
      {{"plugin", "publish"},
       "expected: plugin publish <folder> --server ws://host:port/"},
      {{"plugin", "publish", "dir"},
       "plugin publish needs --server ws://host:port/"},
      {{"perf", "--layers", "10,"},
       "--layers must be whole numbers, got `10,`"},
      {{"perf", "--instances", "-5"},
       "--instances must be whole numbers, got `-5`"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto command_line = parse(args);
    // Reading the error of a result that holds a value is undefined, so an accepted command line
    // must end the test before the message is compared.
    ASSERT_FALSE(command_line.has_value());
    EXPECT_EQ(command_line.error().message, message);
  }
}

TEST(CommandLine, OutcomesBecomeReportsAndExitStatuses) {
  struct Case {
    CliOutcome outcome;
    std::uint32_t status;
    std::string err;
  };
  // Command-line errors give status 2 and add the usage text after an empty line. Failures while
  // running give 1 and the message alone. A finished run prints nothing here and passes its own
  // status through, as 3 does.
  const Case cases[] = {
      {Usage{"missing subcommand"}, 2,
       "error: missing subcommand\n\n" + std::string(USAGE) + "\n"},
      {Failed{"cannot open `x`"}, 1, "error: cannot open `x`\n"},
      {Done{0}, 0, ""},
      {Done{3}, 3, ""},
  };
  for (const auto& c : cases) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // The stream writes into memory it allocates itself, and this test has to free that memory.
    std::FILE* err = open_memstream(&buffer, &size);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(report_outcome(c.outcome, err), c.status);
    // Closing flushes the stream and settles `buffer` and `size`, so it must come before they are
    // read.
    std::fclose(err);
    EXPECT_EQ(std::string(buffer, size), c.err);
    std::free(buffer);
  }
}

}  // namespace
}  // namespace sketvane::cli
