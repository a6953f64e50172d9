/*
 * Checks a script's path from text to result lines: the pure parsers are fed literals and compared
 * as whole values, then `run_script` runs real script files. The parsing tests chain
 * `script_values` into `parse_steps`, so a failure can be placed at the JSON stage or at the step
 * stage. The later tests go through a fixture that writes the script into a scratch folder and
 * captures both streams. Error messages are compared in full, so rewording one means changing it
 * here too.
 */
#include "run_script.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/json/reader.hpp"
#include "cli_test_program.hpp"
#include "base/json/writer.hpp"
#include "format/container.hpp"

namespace sketvane::cli::files {
namespace {

namespace json = base::json;

// The compact text of each value, or the message.
std::expected<std::vector<std::string>, std::string> values_of(std::string_view script) {
  // Values become compact text so that expectations are plain strings, and the error passes
  // through, so one EXPECT_EQ covers success and failure alike.
  auto values = script_values(script);
  if (!values) return std::unexpected(values.error());
  std::vector<std::string> texts;
  for (const auto& v : *values) texts.push_back(json::to_string(v));
  return texts;
}

using Texts = std::vector<std::string>;

TEST(ScriptValues, TakesOneDocumentInThreeShapes) {
  EXPECT_EQ(values_of(R"( [{"command":"a"}, 1] )"), (Texts{R"({"command":"a"})", "1"}));
  EXPECT_EQ(values_of(R"({"commands":[{"command":"a"}],"other":1})"), (Texts{R"({"command":"a"})"}));
  EXPECT_EQ(values_of(R"({"command":"file.new"})"), (Texts{R"({"command":"file.new"})"}));
  EXPECT_EQ(values_of("[]"), Texts{});
  // An object with a `commands` member is taken as the wrapper even when that member has the wrong
  // type; it is not read as a single step.
  EXPECT_EQ(values_of(R"({"commands":"x"})"), std::unexpected(std::string("`commands` must be an array")));
  // Each of these is a complete JSON document, so it is refused as a whole and not retried as JSON
  // lines.
  for (std::string_view other : {"null", "true", "12", R"("s")"})
    EXPECT_EQ(values_of(other),
              std::unexpected(std::string(R"(a script is an array of {"command", "params"} objects)")))
        << other;
}

TEST(ScriptValues, ReadsJsonLinesSkippingBlanksAndComments) {
  // The first line ends in a carriage return and the comment is indented; neither disturbs the
  // reading.
  EXPECT_EQ(values_of("{\"command\":\"a\"}\r\n\n   \t\n  // note\n{\"command\":\"b\"}\n"),
            (Texts{R"({"command":"a"})", R"({"command":"b"})"}));
  // Unicode white space counts as blank.
  EXPECT_EQ(values_of("1\n\u3000\u00a0\n2"), (Texts{"1", "2"}));
  // Empty text is no JSON document, so it is read as lines and gives zero steps, not an error.
  EXPECT_EQ(values_of(""), Texts{});
  EXPECT_EQ(values_of("// only a comment\n"), Texts{});
}

TEST(ScriptValues, NamesTheFirstBadLineCountingSkippedOnes) {
  EXPECT_EQ(values_of("{\"command\":\"a\"}\n\n// c\n{\"command\":\n{\"x\"}"),
            std::unexpected(std::string("line 4: EOF while parsing a value at line 1 column 11")));
  EXPECT_EQ(values_of("1\n2 3\n"), std::unexpected(std::string("line 2: trailing characters at line 1 column 3")));
}

TEST(ParseSteps, ChecksEachStepInOrder) {
  // Absent and null `params` both become an empty object, and the unknown `note` member is
  // dropped. The result of `script_values` is dereferenced unchecked, so these literals must stay
  // valid JSON.
  auto steps = parse_steps(*script_values(R"([{"command":"a"},{"command":"b","params":null},
      {"command":"c","params":{"x":[1]},"note":"ignored"}])"));
  ASSERT_TRUE(steps.has_value());
  ASSERT_EQ(steps->size(), 3u);
  EXPECT_EQ((*steps)[0].command, "a");
  EXPECT_EQ(json::to_string((*steps)[0].params), "{}");
  EXPECT_EQ(json::to_string((*steps)[1].params), "{}");
  EXPECT_EQ(json::to_string((*steps)[2].params), R"({"x":[1]})");

  // The fourth script has two bad steps and the message names step 0. In the last, JSON decodes
  // the escape to a control character, and the message spells it out again as six visible
  // characters.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {R"([{"command":"a"}, {"params":{}}])", "step 1: `command` (a string) is required"},
      {R"([{"command":7}])", "step 0: `command` (a string) is required"},
      {R"([[]])", "step 0: `command` (a string) is required"},
      {R"([{"command":"node.set","params":[]}, {}])", "step 0 (node.set): `params` must be an object"},
      {R"([{"command":"x\u001b","params":"p"}])", "step 0 (x\\u001b): `params` must be an object"},
  };
  for (const auto& [script, message] : bad)
    EXPECT_EQ(parse_steps(*script_values(script)), std::unexpected(std::string(message))) << script;
}

TEST(ResultLine, IsCompactWithKeysInOrder) {
  // Keys come in alphabetical order, with `error` standing in for `result` on failure.
  EXPECT_EQ(result_line(0, "page.add", json::Value(json::Object{{"ok", json::Value(true)}})),
            R"({"command":"page.add","ok":true,"result":{"ok":true},"step":0})");
  EXPECT_EQ(result_line(3, "nope", std::unexpected(doc::CommandError::unknown_command("nope"))),
            R"({"command":"nope","error":"unknown command `nope`","ok":false,"step":3})");
}

// Runs `run_script` with its streams in temporary files.
class RunScript : public testing::ScratchTest {
 protected:
  std::string script(std::string_view name, std::string_view text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps the bytes exactly as given.
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  struct Ran {
    CliOutcome outcome;
    std::string out;
    std::string err;
  };

  Ran run(const std::string& path, std::optional<std::string> out_path = std::nullopt) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The braces matter: their initializers are evaluated left to right, so the script has
    // finished before either stream is read. Parentheses would not promise that order.
    Ran ran{run_script(path, std::nullopt, out_path, out, err), read_all(out), read_all(err)};
    std::fclose(out);
    std::fclose(err);
    return ran;
  }

  static std::string read_all(std::FILE* f) {
    // The stream was last written to, and C requires a flush or a reposition before reading from
    // it; the rewind also returns to the start.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    return text;
  }
};

TEST_F(RunScript, PrintsOneLinePerStepOnANewUntitledDocument) {
  auto ran = run(script("s.jsonl",
                        "{\"command\":\"page.add\",\"params\":{\"name\":\"Two\"}}\n"
                        "// the new page is current\n"
                        "{\"command\":\"page.list\"}\n"));
  EXPECT_EQ(ran.outcome, CliOutcome{Done{0}});
  EXPECT_EQ(ran.err, "");
  auto lines = ran.out;
  // Three script lines give two result lines, since the comment is no step.
  ASSERT_EQ(std::ranges::count(lines, '\n'), 2);
  EXPECT_TRUE(lines.starts_with(R"({"command":"page.add","ok":true,"result":)")) << lines;
  EXPECT_NE(lines.find(R"("name":"Page 1")"), std::string::npos) << lines;
  EXPECT_NE(lines.find(R"("name":"Two")"), std::string::npos) << lines;
}

TEST_F(RunScript, StopsAtTheFirstFailingStep) {
  auto ran = run(script("s.json", R"([{"command":"select.all"},{"command":"no.such"},{"command":"select.none"}])"));
  // A failing step gives `Done` with 1, whereas `Failed` is for a run that cannot start or cannot
  // save. The failing step still gets its result line, and `select.none` leaves none.
  EXPECT_EQ(ran.outcome, CliOutcome{Done{1}});
  EXPECT_EQ(ran.out,
            "{\"command\":\"select.all\",\"ok\":true,\"result\":{\"selection\":[]},\"step\":0}\n"
            "{\"command\":\"no.such\",\"error\":\"unknown command `no.such`\",\"ok\":false,\"step\":1}\n");
  EXPECT_EQ(ran.err, "error: step 1 (no.such) failed: unknown command `no.such`\n");
}

TEST_F(RunScript, ScriptErrorsComeBeforeAnythingRuns) {
  const std::string bad = script("bad.json", R"([{"command":"page.add"},{"command":"x","params":[]}])");
  EXPECT_EQ(run(bad).outcome, CliOutcome{Failed{bad + ": step 1 (x): `params` must be an object"}});
  // The valid `page.add` before the bad step prints nothing, because all steps are parsed before
  // the first one runs.
  EXPECT_EQ(run(bad).out, "");
  const std::string missing = dir_ + "/missing.json";
  EXPECT_EQ(run(missing).outcome, CliOutcome{Failed{missing + ": No such file or directory"}});
  EXPECT_EQ(run(dir_).outcome, CliOutcome{Failed{dir_ + ": Is a directory"}});
  // The byte 0xE9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is
  // rejected before any JSON is parsed.
  const std::string latin1 = script("l.json", "[{\"command\":\"caf\xe9\"}]");
  EXPECT_EQ(run(latin1).outcome, CliOutcome{Failed{latin1 + ": stream did not contain valid UTF-8"}});
}

TEST_F(RunScript, OutputNeedsAnOpenDocument) {
  // The step itself succeeds and its line is printed; the failure comes afterwards, when there is
  // no document left to write.
  auto ran = run(script("close.jsonl", R"({"command":"file.close"})"), path("out.json"));
  EXPECT_EQ(ran.outcome, CliOutcome{Failed{"no open document"}});
  EXPECT_EQ(ran.out, "{\"command\":\"file.close\",\"ok\":true,\"result\":{\"ok\":true},\"step\":0}\n");
  EXPECT_FALSE(std::filesystem::exists(path("out.json")));
}

TEST_F(RunScript, EmptyScriptRunsNothing) {
  // With zero steps the output is still written, from the untouched new document.
  auto ran = run(script("e.jsonl", ""), dir_ + "/out.json");
  EXPECT_EQ(ran.outcome, CliOutcome{Done{0}});
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "wrote " + dir_ + "/out.json\n");
}

TEST_F(RunScript, WritesTheResultInTheOutputsFormat) {
  const std::string s = script("s.jsonl", R"({"command":"page.rename","params":{"name":"Cover"}})");
  // The mixed-case extension must still select JSON, and the test does not create `sub/dir`
  // itself.
  const std::string json_out = dir_ + "/sub/dir/out.Json";
  auto ran = run(s, json_out);
  ASSERT_EQ(ran.outcome, CliOutcome{Done{0}}) << ran.err;
  EXPECT_EQ(ran.err, "wrote " + json_out + "\n");
  std::ifstream in(json_out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The document's JSON is indented by two spaces, unlike the compact result lines, and any of
  // three first keys is accepted.
  EXPECT_TRUE(text.starts_with("{\n  \"annotation_categories\"") || text.starts_with("{\n  \"color_profile\"") ||
              text.starts_with("{\n  \"comments\""))
      << text.substr(0, 80);
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_NE(text.find("\"name\": \"Cover\""), std::string::npos);

  const std::string own = dir_ + "/out.SKETVANE";
  ASSERT_EQ(run(s, own).outcome, CliOutcome{Done{0}});
  std::ifstream file(own, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The saved bytes are read back through the format's own reader, so this checks a round trip and
  // not just that a file exists.
  auto opened = format::read_document_file(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->document.node(1)->name, "Cover");

  // An unknown extension is a usage error that lists the accepted ones, and no file is created.
  EXPECT_EQ(run(s, dir_ + "/out.txt").outcome,
            CliOutcome{Usage{"unknown output format `.txt` (sketvane, json, svg, png, jpg, webp, pdf, fig)"}});
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.txt"));
}

}  // namespace
}  // namespace sketvane::cli::files
