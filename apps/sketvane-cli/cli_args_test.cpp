/*
 * Checks the option splitter and the typed readers through tables of command lines paired with
 * expected results or exact error texts. Most cases go through parse or parse_ok, which fix the
 * name lists; cases about count lists call parse_options with a list of their own. Reader tests
 * build a ParsedArgs first, so a splitting failure shows up before the reader is judged. Messages
 * are compared whole, which means that a change of wording in the readers needs a change here.
 */
#include "cli_args.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace sketvane::cli {
namespace {

using ::testing::ElementsAreArray;

// The name lists of the richest subcommand.
constexpr std::string_view kValued[] = {"format", "scale", "page", "node",
                                        "o",      "out",   "bleed"};
constexpr std::string_view kFlags[] = {"crop-marks", "bleed-marks", "cmyk",
                                       "json"};

std::expected<ParsedArgs, Usage> parse(std::vector<std::string> args) {
  // The result holds its own strings, so it outlives the `args` parameter it was split from.
  return parse_options(args, kValued, kFlags);
}

ParsedArgs parse_ok(std::vector<std::string> args) {
  auto parsed = parse(args);
  // The streamed message is evaluated only when the expectation fails, which is when error() may
  // be read.
  EXPECT_TRUE(parsed.has_value()) << parsed.error().message;
  // After a failed parse the test goes on with empty arguments, where value() would throw.
  return parsed.value_or(ParsedArgs{});
}

// One command line and the three parts it must split into. All three are compared, so a word
// sorted into the wrong part fails the case.
struct SortCase {
  std::vector<std::string> args;
  std::vector<std::string> positionals;
  std::vector<std::string> flags;
  std::map<std::string, std::string> values;
};

TEST(ParseOptions, SortsWordsIntoPositionalsFlagsAndValues) {
  const SortCase cases[] = {
      {{}, {}, {}, {}},
      // Options and positionals mix in any order; flags repeat.
      {{"a", "--cmyk", "b", "--cmyk", "--json"},
       {"a", "b"},
       {"cmyk", "cmyk", "json"},
       {}},
      // Separate, inline and short forms; the last value wins.
      {{"--format", "png", "--format=svg", "-o", "x.png", "--page="},
       {},
       {},
       {{"format", "svg"}, {"o", "x.png"}, {"page", ""}}},
      // The next word is a value whatever it looks like.
      {{"-o", "--scale", "2"}, {"2"}, {}, {{"o", "--scale"}}},
      {{"--node", "-5"}, {}, {}, {{"node", "-5"}}},
      // Words that are not options: empty, lone dash, negative numbers,
      // longer single-dash words.
      {{"", "-", "-5", "-0.5", "-ofile", "-o=x"},
       {"", "-", "-5", "-0.5", "-ofile", "-o=x"},
       {},
       {}},
      // Only the first "=" splits.
      {{"--page=a=b"}, {}, {}, {{"page", "a=b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto parsed = parse_ok(c.args);
    // Order and repeats count: the two "--cmyk" words must give two entries.
    EXPECT_THAT(parsed.positionals, ElementsAreArray(c.positionals));
    EXPECT_THAT(parsed.flags, ElementsAreArray(c.flags));
    EXPECT_EQ(parsed.values, c.values);
  }
}

TEST(ParseOptions, RefusesUnknownOptionsAndMissingValues) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"a", "-o"}, "`-o` needs a value"},
      {{"--scale"}, "`--scale` needs a value"},
      {{"--output=x"}, "unknown option `--output=x`"},
      {{"--json=1"}, "unknown option `--json=1`"},
      {{"--json="}, "unknown option `--json=`"},
      {{"-j"}, "unknown option `-j`"},
      {{"--"}, "unknown option `--`"},
      {{"--Format", "png"}, "unknown option `--Format`"},
      {{"--no-system-fonts=1"}, "unknown option `--no-system-fonts=1`"},
      // The first failure wins.
      {{"--bogus", "-o"}, "unknown option `--bogus`"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto parsed = parse(args);
    // ASSERT leaves the test here, because error() may not be read from a result that holds a
    // value.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, message);
  }
}

// Words from the command line are echoed with control characters escaped
// and cut short: a terminal never receives raw escape sequences, and a
// 128 KiB word does not flood the message.
TEST(ParseOptions, EchoedWordsAreEscapedAndCut) {
  const std::string ellipsis = "\xe2\x80\xa6";
  // The word is exactly 128 KiB: 2 dashes, 131069 letters and one escape byte make 131072. The
  // escape byte lies far past the cut, so the expected text has none.
  const std::string huge = "--" + std::string(128 * 1024 - 3, 'x') + "\x1b";
  // The expected first message keeps 200 characters, 2 dashes and 198 letters, before the
  // ellipsis. The word with a zero byte is built with its length, since a plain literal would end
  // at that byte. The last literal is split in two so that the digits of "31m" are not read as
  // part of the hex escape; its bytes c2 9b are UTF-8 for U+009B, while ff is not valid UTF-8 and
  // is echoed as a byte.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{huge}, "unknown option `--" + std::string(198, 'x') + ellipsis + "`"},
      {{"--\x1b]0;title\x07"}, "unknown option `--\\u001b]0;title\\u0007`"},
      {{std::string("--a\0b", 5)}, "unknown option `--a\\u0000b`"},
      {{"--\xc2\x9b" "31m\xff"}, "unknown option `--\\u009b31m\\xff`"},
  };
  for (const auto& [args, message] : refused) {
    auto parsed = parse(args);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, message);
  }
  // The splitter takes the line ending as part of the value, so it is read_scale that refuses it.
  auto scale = read_scale(parse_ok({"--scale=2\r\n"}));
  ASSERT_FALSE(scale.has_value());
  EXPECT_EQ(scale.error().message, "--scale must be a number in (0, 64], got `2\\r\\n`");
  auto bleed = read_print_options(parse_ok({"--bleed", "\x1b[2J"}));
  ASSERT_FALSE(bleed.has_value());
  EXPECT_EQ(bleed.error().message,
            "--bleed takes points or a length like 3mm or 0.125in (up to 2in), got `\\u001b[2J`");
  constexpr std::string_view valued[] = {"layers"};
  // "layers" is not in kValued, so the splitter is called directly with a list that has it.
  auto parsed = parse_options(std::vector<std::string>{"--layers", "1,\t" + std::string(300, '9')}, valued, {});
  ASSERT_TRUE(parsed.has_value());
  auto counts = read_count_list(*parsed, "layers", {});
  ASSERT_FALSE(counts.has_value());
  // The first piece reads as 1, and the 300 nines overflow. The cut counts escaped text: "1,\t"
  // takes 4 characters once escaped, which leaves room for 196 nines out of 200.
  EXPECT_EQ(counts.error().message, "--layers must be whole numbers, got `1,\\t" + std::string(196, '9') + ellipsis + "`");
}

TEST(OptionReaders, PositionalsFlagsAndOutputPath) {
  auto one = parse_ok({"a.sketvane", "--json"});
  EXPECT_EQ(expect_one_positional(one, "info <file>"), "a.sketvane");
  EXPECT_TRUE(has_flag(one, "json"));
  EXPECT_FALSE(has_flag(one, "cmyk"));
  EXPECT_EQ(option_value(one, "page"), std::nullopt);
  EXPECT_EQ(output_path(one), std::nullopt);

  // No word and two words are both refused, with the same message.
  for (auto args : {std::vector<std::string>{}, {"a", "b"}}) {
    auto parsed = parse_ok(args);
    EXPECT_EQ(expect_one_positional(parsed, "info <file>").error().message,
              "expected: info <file>");
  }

  // "o" is preferred over "out", whatever their order.
  EXPECT_EQ(output_path(parse_ok({"--out", "x.png", "-o", "y.png"})), "y.png");
  EXPECT_EQ(output_path(parse_ok({"-o", "y.png", "--out", "x.png"})), "y.png");
  EXPECT_EQ(output_path(parse_ok({"--out", "x.png"})), "x.png");
}

TEST(OptionReaders, Scale) {
  // The upper end 64 is included, any number of trailing "x" is dropped, and a tiny value such as
  // 1e-300 passes because there is no lower bound but zero.
  const std::pair<const char*, double> accepted[] = {
      {"64", 64}, {"0.5", 0.5}, {"2x", 2},          {"2xx", 2},
      {"+3", 3},  {"1e1", 10},  {"1e-300", 1e-300}, {".5x", 0.5},
  };
  for (auto [text, scale] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_scale(parse_ok({"--scale", text})), scale);
  }
  EXPECT_EQ(read_scale(parse_ok({})), 1.0);

  // "x" is empty once its suffix is gone, and "2X" keeps its upper-case letter. "0x10" does not
  // end in "x", so nothing is dropped from it.
  const char* refused[] = {
      "0", "-1", "65",    "nan",    "inf",  " 2",  "2 ",         "2X",
      "x", "",   "1e999", "1e-999", "0x10", "+-2", "64.0000001", "two"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    // The inline form lets the empty text be passed as a value too.
    auto scale = read_scale(parse_ok({std::string("--scale=") + text}));
    ASSERT_FALSE(scale.has_value());
    EXPECT_EQ(
        scale.error().message,
        std::string("--scale must be a number in (0, 64], got `") + text + "`");
  }
}

TEST(OptionReaders, PrintOptions) {
  auto none = read_print_options(parse_ok({}));
  EXPECT_EQ(none, CliPrintOptions{});

  auto all = read_print_options(
      parse_ok({"--bleed", "2in", "--cmyk", "--crop-marks", "--bleed-marks"}));
  EXPECT_EQ(all, (CliPrintOptions{144, true, true, true}));

  // A bleed of 0 is accepted and equals the default, so only the mark differs from an empty
  // command line.
  auto marks = read_print_options(parse_ok({"--bleed=0", "--crop-marks"}));
  EXPECT_EQ(marks, (CliPrintOptions{0, true, false, false}));

  // Points are the result in each row: 3mm is 3 / 25.4 * 72, 0.125in is 0.125 * 72 = 9, and one px
  // counts as one point. White space around the text and upper-case units are accepted.
  const std::pair<const char*, double> bleeds[] = {
      {"3mm", 8.503937007874017},
      {"0.125in", 9},
      {" 2IN ", 144},
      {"1e1 pt", 10},
      {"12px", 12},
      {"1\"", 72},
  };
  for (auto [text, points] : bleeds) {
    SCOPED_TRACE(text);
    auto options = read_print_options(parse_ok({"--bleed", text}));
    ASSERT_TRUE(options.has_value()) << options.error().message;
    // Compared with a small tolerance, since a conversion such as 3 / 25.4 * 72 is rounded.
    EXPECT_DOUBLE_EQ(options->bleed, points);
  }

  // 51mm is about 144.57 points, just over the limit, and 144.001 shows that the limit is not
  // rounded.
  for (const char* text : {"51mm", "-1", "3furlongs", "144.001", "", "2em"}) {
    SCOPED_TRACE(text);
    auto options = read_print_options(parse_ok({"--bleed", text}));
    ASSERT_FALSE(options.has_value());
    EXPECT_EQ(options.error().message,
              std::string("--bleed takes points or a length like 3mm or "
                          "0.125in (up to 2in), got `") +
                  text + "`");
  }
}

TEST(OptionReaders, CountLists) {
  constexpr std::string_view valued[] = {"layers"};
  // Two values, so that the whole default list is seen to come back when the option is absent.
  constexpr std::uint64_t defaults[] = {1000, 10000};
  auto read = [&](std::vector<std::string> args) {
    auto parsed = parse_options(args, valued, {});
    EXPECT_TRUE(parsed.has_value());
    return read_count_list(*parsed, "layers", defaults);
  };
  using Counts = std::vector<std::uint64_t>;

  // The last row is the largest 64-bit value; the refused list below holds the next number up.
  const std::pair<const char*, Counts> accepted[] = {
      {"1_000,2000", {1000, 2000}},
      {"+3", {3}},
      {" 5 , 6\t", {5, 6}},
      {"0", {0}},
      {"18446744073709551615", {std::numeric_limits<std::uint64_t>::max()}},
  };
  for (const auto& [text, counts] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read({"--layers", text}), counts);
  }
  EXPECT_EQ(read({}), (Counts{1000, 10000}));

  const char* refused[] = {"10,",  ",10", "",      "-5",
                           "+",    "-",   "1 000", "1.5",
                           "0x10", "++1", "_",     "18446744073709551616"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    // Given as a separate word, "-5" still reaches read_count_list, because a valued option takes
    // the next word whatever it is.
    auto counts = read({"--layers", text});
    ASSERT_FALSE(counts.has_value());
    EXPECT_EQ(
        counts.error().message,
        std::string("--layers must be whole numbers, got `") + text + "`");
  }
}

}  // namespace
}  // namespace sketvane::cli
