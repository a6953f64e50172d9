/*
 * Drives the manifest checks from the smallest unit up: the `main` path, identifiers and text
 * fields, then whole manifests as text and as an already parsed JSON value. Small builders make a
 * minimal manifest and its normalised form, so a case spells out just the part it is about.
 * Expected results are strings: a pass is written as "=" followed by the normalised text, a
 * refusal as its full message, so wording, limits and reported columns are all pinned. Manifests
 * that pass are also written out and checked again, which holds the check to being stable on its
 * own output.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/plugins/check_case_test_support.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {
namespace {

using plugin_checks::CheckCase;

// Gives the writer an empty string to fill, so the manifest comes back as a plain value that can
// be compared with `normal()`.
std::string compact(const Manifest& m) {
  std::string out;
  plugin_manifest_to_compact_json(m, out);
  return out;
}

// A manifest of the three required keys with `extra` members after them.
std::string manifest(std::string_view extra = "") {
  // The base text is 36 bytes before the closing brace, 37 with it. Members passed as `extra`
  // therefore start at column 38, after the comma, and the columns in the expected messages below
  // count from there; changing a key or value here shifts them.
  std::string text = R"({"id":"a","name":"A","main":"a.wasm")";
  // The comma is added here, so `extra` is given without a leading one; with no extra members it
  // must stay out, or the text would end in a trailing comma and stop being JSON.
  if (!extra.empty()) text += "," + std::string(extra);
  return text + "}";
}

// The normalised form of manifest() with `tail` after "api": the run
// command and read access that the check fills in.
std::string normal(std::string_view tail = R"("permissions":{"access":"read"},"commands":[{"id":"run","label":"Run"}])") {
  // The leading "=" marks a pass. `version` shows up as an empty string though the input has none,
  // while an empty description or author is left out, and `api` falls back to 1.
  return R"(={"id":"a","name":"A","version":"","main":"a.wasm","api":1,)" + std::string(tail) + "}";
}

// The same message covers every refusal in this test, so the two lists show which paths fall on
// which side, and the exact comparisons after them pin how the refused path is quoted.
TEST(CheckMainPath, RelativeWasmPathsInsideTheFolderOnly) {
  // The suffix adds 5 bytes: 251 + 5 = 256 still passes and 252 + 5 = 257 is refused, which pins
  // the limit from both sides.
  const std::string long_ok = std::string(251, 'a') + ".wasm";
  const std::string too_long = std::string(252, 'a') + ".wasm";
  // The suffix is matched without regard to case, either slash separates folders, and a leading
  // `./` is fine. `%2e%2e` is taken literally instead of being decoded to `..`, and `...wasm` is a
  // file name that merely begins with dots, not a parent step.
  const std::vector<std::string> pass = {
      "Plugin.WASM", "./a.wasm", "lib\\a.wasm", ".wasm", "lib/sub/a.wasm", "%2e%2e/a.wasm", "...wasm", long_ok,
  };
  for (const std::string& main : pass) EXPECT_TRUE(check_main_path(main)) << main;
  // Covers absolute paths, drive prefixes, empty segments, `..` at the start, middle or end,
  // control characters and a wrong suffix, with both kinds of slash where that matters. The NUL
  // case passes its length of 7 explicitly, since a plain C string would end at the NUL and test
  // just `a`.
  const std::vector<std::string> fail = {
      "",          "a.was",      "/a.wasm",     "\\a.wasm",      "a//b.wasm", "a/../b.wasm", "..\\b.wasm",
      "C:a.wasm",  "a.wasm/..",  "a.wasm/",     std::string("a\0.wasm", 7), "a\n.wasm",  "lib\\\\a.wasm",
      too_long,    "../a.wasm",  "c:\\a.wasm",  "wasm",
  };
  for (const std::string& main : fail) {
    auto result = check_main_path(main);
    // Has to be an ASSERT: the next line calls `error()`, which may not be called on a result that
    // holds a value.
    ASSERT_FALSE(result) << main;
    // Compares the fixed part alone, because the message goes on to quote the refused path, which
    // differs from case to case.
    EXPECT_TRUE(result.error().starts_with("`main` must be a relative path to a .wasm file inside the plugin's folder"))
        << result.error();
  }
  EXPECT_EQ(check_main_path("a.was").error(),
            "`main` must be a relative path to a .wasm file inside the plugin's folder (got `a.was`)");
  // Long input is cut to 40 characters; a NUL is shown escaped, never raw.
  EXPECT_EQ(check_main_path(too_long).error(),
            "`main` must be a relative path to a .wasm file inside the plugin's folder (got `" + std::string(40, 'a') +
                "…`)");
  EXPECT_EQ(check_main_path(std::string("a\0.wasm", 7)).error(),
            "`main` must be a relative path to a .wasm file inside the plugin's folder (got `a\\u0000.wasm`)");
}

// Checks the two field helpers apart from any manifest. Identifiers are matched as given, so a
// space in front is a refusal, while text fields are trimmed first and may then hold any character
// that isn't a control character.
TEST(CheckFields, IdentifiersAndTextFields) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;  // "" passes
  };
  // One over the larger limit of 128 used below, and long enough that the message has to cut it to
  // 40 characters and an ellipsis.
  const std::string long_id(129, 'x');
  // The limit is an argument and appears in the message, hence 1–64 in some rows and 1–128 in
  // another. `é` is refused because letters here means ASCII letters; exactly 128 characters pass.
  const Case identifiers[] = {
      {"ok-1.b_2", 64, ""},
      {"", 64, "id `` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {"a b", 64, "id `a b` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {" a", 64, "id ` a` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {"é", 64, "id `é` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {long_id, 128, "id `" + std::string(40, 'x') + "…` must be 1–128 letters, digits, `.`, `-` or `_`"},
      {std::string(128, 'x'), 128, ""},
  };
  for (const Case& c : identifiers) {
    auto result = check_identifier("id", c.text, c.max);
    EXPECT_EQ(result ? "" : result.error(), c.expected) << c.text;
  }
  // The "=" keeps a passing text apart from an error message, and makes a text that trims to
  // nothing visible as a bare "=".
  struct TextCase {
    std::string text;
    std::string expected;  // "=" and the trimmed text, or the error
  };
  // 64 characters but 128 bytes in UTF-8, so a limit that counted bytes would refuse it.
  std::string e64;
  for (int i = 0; i < 64; ++i) e64 += "é";
  // Trimming comes before both other checks: 64 characters with spaces and a line break around
  // them still pass, while a tab between letters is a control character. U+0085 and U+007F count
  // as control characters too, not just those below the space. White space alone gives an empty
  // text and no error; refusing an empty name is left to the manifest check.
  const TextCase texts[] = {
      {"  Grid \t", "=Grid"},
      {"\u3000Grid\u00a0", "=Grid"},  // Unicode white space, not only ASCII
      {e64, "=" + e64},                // characters are counted, not bytes
      {e64 + "é", "name is longer than 64 characters"},
      {"  " + e64 + "\n", "=" + e64},
      {"a\tb", "name contains control characters"},
      {"a\u0085b", "name contains control characters"},
      {"a\u007fb", "name contains control characters"},
      {"   ", "="},
  };
  for (const TextCase& c : texts) {
    auto result = check_text_field("name", c.text, 64);
    EXPECT_EQ(result ? "=" + *result : result.error(), c.expected) << c.text;
  }
  // Exactly 40 characters come back whole, with no ellipsis; the cut begins with the 41st.
  EXPECT_EQ(shorten_for_message(std::string(40, 'a')), std::string(40, 'a'));
  // The cut is counted in characters: 40 of `é` are 80 bytes, so the text is not split inside a
  // character.
  EXPECT_EQ(shorten_for_message(e64), e64.substr(0, 80) + "…");
}

// One table for the whole manifest check, from defaults and trimming through permissions, commands
// and parameters to the JSON reader's own errors. Field errors name the field or parameter; reader
// errors end in a line and column. Both carry the `manifest: ` prefix.
TEST(CheckManifest, CasesAndTheirNormalisedRecords) {
  const std::string p = "manifest: ";
  // 64 two-byte characters: accepted as a name as they are, and refused once a single `x` makes
  // them 65.
  std::string e64;
  for (int i = 0; i < 64; ++i) e64 += "ü";
  // Each list is one entry over its limit: 65 commands for 64, 33 parameters for 32, 65 options
  // for 64 and 257 permission entries for 256.
  std::string many_commands, many_params, many_options, many_permissions;
  // The index in each id keeps the ids distinct, so the refusal can't come from the check for two
  // commands with the same name. The parameter names below are numbered for the same reason.
  for (int i = 0; i < 65; ++i) many_commands += std::string(i ? "," : "") + R"({"id":"c)" + std::to_string(i) + R"(","label":""})";
  for (int i = 0; i < 33; ++i) many_params += std::string(i ? "," : "") + R"({"name":"p)" + std::to_string(i) + R"("})";
  for (int i = 0; i < 65; ++i) many_options += std::string(i ? "," : "") + R"("o)" + std::to_string(i) + R"(")";
  // The entry may repeat, since the expected message is about the count alone.
  for (int i = 0; i < 257; ++i) many_permissions += std::string(i ? "," : "") + std::string(R"("a")");
  // Reader columns point at the last character read: in the case with both `value` and `default`,
  // the closing quote of the key `default` is character 112. `value` is another name for
  // `default`, hence the duplicate error. In the array form members go by position, and the
  // reported length is the index of the first required member that isn't there: `["a","A"]` gives
  // 5, as version, description and author have defaults and `main` comes sixth. A default below
  // `min` is raised to it (1 becomes 5.0), but one outside a select's options is dropped.
  const CheckCase cases[] = {
      {"the three required keys", manifest(), normal()},
      {"a widget with API 3 has no commands", manifest(R"("api":3,"widget":true)"),
       R"(={"id":"a","name":"A","version":"","main":"a.wasm","api":3,"permissions":{"access":"read"},"commands":[],"widget":true})"},
      {"a widget without API 3", manifest(R"("widget":true)"), p + "a widget needs plugin API 3 (`\"api\": 3`)"},
      {"API 0", manifest(R"("api":0)"), p + "plugin API 0 isn't supported (this tallowbay UI runs API 3)"},
      {"API 4", manifest(R"("api":4)"), p + "plugin API 4 isn't supported (this tallowbay UI runs API 3)"},
      {"API 2 and write access", manifest(R"("api":2,"permissions":{"access":"write"})"),
       R"(={"id":"a","name":"A","version":"","main":"a.wasm","api":2,"permissions":{"access":"write"},"commands":[{"id":"run","label":"Run"}]})"},
      {"texts are trimmed", R"({"id":"a","name":" A ","version":" 1.0 ","description":" d ","author":" me ","main":"a.wasm"})",
       R"(={"id":"a","name":"A","version":"1.0","description":"d","author":"me","main":"a.wasm","api":1,"permissions":{"access":"read"},"commands":[{"id":"run","label":"Run"}]})"},
      {"a name of spaces", R"({"id":"a","name":"   ","main":"a.wasm"})", p + "`name` is empty"},
      {"64 non-ASCII characters", R"({"id":"a","name":")" + e64 + R"(","main":"a.wasm"})",
       R"(={"id":"a","name":")" + e64 +
           R"(","version":"","main":"a.wasm","api":1,"permissions":{"access":"read"},"commands":[{"id":"run","label":"Run"}]})"},
      {"65 characters", R"({"id":"a","name":")" + e64 + R"(x","main":"a.wasm"})",
       p + "name is longer than 64 characters"},
      {"an id of 129 characters", R"({"id":")" + std::string(129, 'i') + R"(","name":"A","main":"a.wasm"})",
       p + "id `" + std::string(40, 'i') + "…` must be 1–128 letters, digits, `.`, `-` or `_`"},
      {"a version of 33 characters", manifest(R"("version":")" + std::string(33, '1') + R"(")"),
       p + "version is longer than 32 characters"},
      {"a description with a line break inside", manifest(R"("description":"a\nb")"),
       p + "description contains control characters"},
      {"an author with a tab inside", manifest(R"("author":"a\tb")"), p + "author contains control characters"},
      {"a bad main", R"({"id":"a","name":"A","main":"a/../b.wasm"})",
       p + "`main` must be a relative path to a .wasm file inside the plugin's folder (got `a/../b.wasm`)"},
      {"permission entries that pass", manifest(R"("permissions":{"commands":["text.*","node.set","*","a_b.c"]})"),
       normal(R"("permissions":{"access":"read","commands":["text.*","node.set","*","a_b.c"]},"commands":[{"id":"run","label":"Run"}])")},
      {"text.**", manifest(R"("permissions":{"commands":["text.**"]})"),
       p + "`text.**` in `permissions.commands` isn't a command id or `prefix.*`"},
      {"a*b", manifest(R"("permissions":{"commands":["a*b"]})"),
       p + "`a*b` in `permissions.commands` isn't a command id or `prefix.*`"},
      {"my-cmd", manifest(R"("permissions":{"commands":["my-cmd"]})"),
       p + "`my-cmd` in `permissions.commands` isn't a command id or `prefix.*`"},
      {"an empty entry", manifest(R"("permissions":{"commands":[""]})"),
       p + "`` in `permissions.commands` isn't a command id or `prefix.*`"},
      {"an entry of 129 bytes", manifest(R"("permissions":{"commands":[")" + std::string(129, 'a') + R"("]})"),
       p + "`" + std::string(40, 'a') + "…` in `permissions.commands` isn't a command id or `prefix.*`"},
      {"257 entries", manifest(R"("permissions":{"commands":[)" + many_permissions + "]}"),
       p + "more than 256 entries in `permissions.commands`"},
      {"a label of two spaces becomes the id", manifest(R"("commands":[{"id":"go","label":"  "}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"go","label":"go"}])")},
      {"ids a and A differ", manifest(R"("commands":[{"id":"a","label":"x"},{"id":"A","label":"y"}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"a","label":"x"},{"id":"A","label":"y"}])")},
      {"two commands called a", manifest(R"("commands":[{"id":"a","label":"x"},{"id":"a","label":"y"}])"),
       p + "two commands are called `a`"},
      {"65 commands", manifest(R"("commands":[)" + many_commands + "]"), p + "more than 64 commands"},
      {"a bad command id", manifest(R"("commands":[{"id":"a b","label":"x"}])"),
       p + "command id `a b` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {"a command label of 81 characters", manifest(R"("commands":[{"id":"a","label":")" + std::string(81, 'l') + R"("}])"),
       p + "command label is longer than 80 characters"},
      {"33 parameters", manifest(R"("commands":[{"id":"c","label":"C","params":[)" + many_params + "]}]"),
       p + "command `c` has more than 32 parameters"},
      {"a number default below min is clamped",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"n","type":"number","min":5,"default":1}]}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"c","label":"C","params":[{"name":"n","type":"number","default":5.0,"min":5.0}]}])")},
      {"a select default outside its options is dropped",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"s","label":" S ","type":"select","options":[" a ","b"],"default":"z"}]}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"c","label":"C","params":[{"name":"s","label":"S","type":"select","options":["a","b"]}]}])")},
      {"\"value\" sets the default; a colour is made canonical",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"k","type":"color","value":"#abc"}]}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"c","label":"C","params":[{"name":"k","type":"color","default":"#AABBCC"}]}])")},
      {"a null default is none",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"t","default":null,"min":null}]}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"c","label":"C","params":[{"name":"t","type":"text"}]}])")},
      {"both value and default",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"t","value":1,"default":2}]}])"),
       p + "duplicate field `default` at line 1 column 112"},
      {"a button parameter",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"b","type":"button"}]}])"),
       p + "parameter `b`: buttons and notes only go in panels"},
      {"a note without a name in a command",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"type":"note","label":"hi"}]}])"),
       p + "parameter ``: buttons and notes only go in panels"},
      {"a parameter without a name",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"type":"text"}]}])"),
       p + "parameter name `` must be 1–64 letters, digits, `.`, `-` or `_`"},
      {"a parameter declared twice",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"p"},{"name":"p","type":"number"}]}])"),
       p + "command `c` declares `p` twice"},
      {"a select without options",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"s","type":"select"}]}])"),
       p + "parameter `s` has no options"},
      {"65 options",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"s","type":"list","options":[)" + many_options + "]}]}]"),
       p + "parameter `s` has more than 64 options"},
      {"an option of 81 characters",
       manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"s","type":"list","options":[")" + std::string(81, 'o') + R"("]}]}])"),
       p + "option is longer than 80 characters"},
      {"min above max", manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"n","min":2,"max":1}]}])"),
       p + "parameter `n` has bad bounds"},
      {"equal bounds", manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"n","type":"number","min":2,"max":2}]}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"c","label":"C","params":[{"name":"n","type":"number","min":2.0,"max":2.0}]}])")},
      {"no main", R"({"id":"a","name":"A"})", p + "missing field `main` at line 1 column 21"},
      {"an unknown access", manifest(R"("permissions":{"access":"admin"})"),
       p + "unknown variant `admin`, expected `read` or `write` at line 1 column 68"},
      {"an unknown parameter type", manifest(R"("commands":[{"id":"c","label":"C","params":[{"name":"n","type":"int"}]}])"),
       p + "unknown variant `int`, expected one of `text`, `number`, `boolean`, `select`, `color`, `list`, `button`, `note` at line 1 column 105"},
      {"the array form", R"(["a","A","1","","","a.wasm",2])",
       R"(={"id":"a","name":"A","version":"1","main":"a.wasm","api":2,"permissions":{"access":"read"},"commands":[{"id":"run","label":"Run"}]})"},
      {"parameters as short arrays", manifest(R"("commands":[{"id":"c","label":"C","params":[["n","N","list",null,[" x "]],["t"]]}])"),
       normal(R"("permissions":{"access":"read"},"commands":[{"id":"c","label":"C","params":[{"name":"n","label":"N","type":"list","options":["x"]},{"name":"t","type":"text"}]}])")},
      {"an array too short", R"(["a","A"])", p + "invalid length 5, expected struct Manifest with 10 elements at line 1 column 9"},
      {"a command array too short", manifest(R"("commands":[["c"]])"),
       p + "invalid length 1, expected struct PluginCommand with 3 elements at line 1 column 54"},
      {"two objects", manifest() + "{}", p + "trailing characters at line 1 column 38"},
      {"white space around", " \n" + manifest() + "\n ", normal()},
      {"not JSON", "{", p + "EOF while parsing an object at line 1 column 1"},
  };
  // The normalised manifest, written as compact text and checked again,
  // comes back equal; so does its pretty text.
  plugin_checks::expect_check_cases(cases, check_manifest, compact);
  // Goes over the same cases again for the indented writer, which the call above does not use.
  for (const CheckCase& c : cases) {
    auto first = check_manifest(c.text);
    // Cases meant to be refused have nothing to write; their messages were compared above.
    if (!first) continue;
    std::string pretty;
    plugin_manifest_to_json(*first, pretty);
    auto again = check_manifest(pretty);
    // Stops before `*again` is read if the written text is refused, and shows which case and why.
    ASSERT_TRUE(again) << c.what << ": " << again.error();
    // Compares the records, not their text, so a member that the writer drops or alters fails
    // here.
    EXPECT_EQ(*again, *first) << c.what;
  }
}

// Pins the byte limit on both sides and its place before parsing.
TEST(CheckManifest, SizeIsCheckedOnTheBytesBeforeReading) {
  std::string at_limit = manifest();
  // Trailing spaces are valid JSON white space, so the padding changes the size and nothing else.
  at_limit += std::string(kManifestMaxBytes - at_limit.size(), ' ');
  EXPECT_TRUE(check_manifest(at_limit));
  EXPECT_EQ(check_manifest(at_limit + " ").error(), "the manifest is larger than 256 KB");
  // A run of `{` is not valid JSON, yet the expected error is the size one: the length is looked
  // at before any parsing.
  EXPECT_EQ(check_manifest(std::string(kManifestMaxBytes + 1, '{')).error(), "the manifest is larger than 256 KB");
}

// A parsed value has no source text to measure, so its size is that of its compact form.
TEST(CheckManifest, AValueIsMeasuredAsItsCompactText) {
  // A key the manifest does not know pads the compact text to the limit.
  auto with_pad = [](std::size_t n) {
    // Dereferenced without a check, which holds because `manifest()` with no extra members is
    // valid JSON.
    base::json::Value v = *base::json::parse(manifest());
    v.mut_object().insert("pad", base::json::Value(std::string(n, 'p')));
    return v;
  };
  // Measured with an empty pad, so the key, quotes, colon and comma are already counted. Each `p`
  // needs no escaping and adds exactly one byte, so padding with the difference lands on the limit
  // itself.
  const std::size_t base_size = base::json::to_string(with_pad(0)).size();
  auto at_limit = check_manifest_value(with_pad(kManifestMaxBytes - base_size));
  ASSERT_TRUE(at_limit) << at_limit.error();
  // The unknown `pad` key is accepted but does not appear in the normalised manifest.
  EXPECT_EQ("=" + compact(*at_limit), normal());
  EXPECT_EQ(check_manifest_value(with_pad(kManifestMaxBytes - base_size + 1)).error(),
            "the manifest is larger than 256 KB");
  // The compact text is `"a"` with its quotes, three bytes, hence column 3 in the message.
  EXPECT_EQ(check_manifest_value(base::json::Value("a")).error(),
            "manifest: invalid type: string \"a\", expected struct Manifest at line 1 column 3");
}

}  // namespace
}  // namespace sketvane::engine
