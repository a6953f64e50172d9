/*
 * Pins the JSON forms of the dev-mode hand-off records, down to key order, left-out keys and exact
 * error wording. The tables go through expect_reads and expect_errors, which send each input
 * through three readers: the history's value, the file's text and buffered content. Separate
 * checks with read_error cover the line and column that come with text errors. The last test sends
 * random records, and lists of them, through a round trip, using the small generators above it.
 */
#include "doc/values/dev_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "doc/json_form_test_support.hpp"
#include "doc/values/export_json.hpp"
#include "doc/values/unit_enums_json.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// One input read by the history's value reader, the file's text reader and
// the buffered-content reader; `error` is "ok" when it reads. `text_error`
// and `content_error` where those readers word it otherwise.
struct ErrorCase {
  std::string_view input;
  std::string error;
  // Empty means that the reader words the error as in `error`, so a case spells out only what
  // differs.
  std::string text_error = {};
  std::string content_error = {};
};

// T appears in no parameter, so callers must name the record. The expected texts carry no
// positions; those are checked apart with read_error.
template <class T>
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(error_of(read_value<T>(c.input)), c.error) << "value " << c.input;
    EXPECT_EQ(error_of(read_text<T>(c.input)), c.text_error.empty() ? c.error : c.text_error) << "text " << c.input;
    EXPECT_EQ(error_of(read_content<T>(c.input)), c.content_error.empty() ? c.error : c.content_error)
        << "content " << c.input;
  }
}

// An input, the record it reads as through every reader, and the record's
// file text (the history's value holds the same keys in byte order).
template <class T>
struct ReadCase {
  std::string_view input;
  T expected;
  std::string_view file;
};

template <class T>
void expect_reads(const std::vector<ReadCase<T>>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(read_value<T>(c.input), c.expected) << "value " << c.input;
    EXPECT_EQ(read_text<T>(c.input), c.expected) << "text " << c.input;
    EXPECT_EQ(read_content<T>(c.input), c.expected) << "content " << c.input;
    // Writes the expected record, not the one just read, so a reading fault does not show up as a
    // writing fault too.
    EXPECT_EQ(file_text(c.expected), c.file) << c.input;
  }
}

TEST(AnnotationJson, ReadsAndWritesOnlyWhatIsSet) {
  // In the expected records the second {} is an empty property list and the third is no category.
  // A null category reads like an absent one, and empty values are dropped on writing, so the
  // blank inputs all come out as {}. Properties keep their order and repeats, and a category id
  // such as "nope" is kept as it stands.
  expect_reads<Annotation>({
      {"{}", {}, "{}"},
      {"[]", {}, "{}"},
      {R"({"category":null})", {}, "{}"},
      {R"({"label":"","properties":[],"category":null})", {}, "{}"},
      {R"({"label":"Tap target"})", {"Tap target", {}, {}}, R"({"label":"Tap target"})"},
      {R"({"properties":["width","fill","width"]})", {"", {"width", "fill", "width"}, {}},
       R"({"properties":["width","fill","width"]})"},
      {R"({"category":"nope","label":"x"})", {"x", {}, "nope"}, R"({"label":"x","category":"nope"})"},
      {R"(["n",["gap"],"content"])", {"n", {"gap"}, "content"},
       R"({"label":"n","properties":["gap"],"category":"content"})"},
      {R"(["n"])", {"n", {}, {}}, R"({"label":"n"})"},
      // Other spellings are other keys, skipped.
      {R"({"Label":"x","props":["a"],"categoryId":"c"})", {}, "{}"},
  });
  // Byte order puts category before label, while the file text in the table above starts with
  // label.
  EXPECT_EQ(value_text(Annotation{"n", {"gap"}, "content"}),
            R"({"category":"content","label":"n","properties":["gap"]})");
}

TEST(AnnotationJson, Errors) {
  // Null is fine for category but not for the record itself. An array with a fourth value gets
  // three wordings: the text reader finds more input where the array should close and calls it
  // trailing characters, while the other two report the length 4.
  expect_errors<Annotation>({
      {R"({"label":1})", "invalid type: integer `1`, expected a string"},
      {R"({"properties":"width"})", "invalid type: string \"width\", expected a sequence"},
      {R"({"properties":["width",2]})", "invalid type: integer `2`, expected a string"},
      {R"({"category":true})", "invalid type: boolean `true`, expected a string"},
      {R"("note")", "invalid type: string \"note\", expected struct Annotation"},
      {"null", "invalid type: null, expected struct Annotation"},
      {R"(["a",[],null,1])", "invalid length 4, expected fewer elements in array", "trailing characters",
       "invalid length 4, expected 3 elements in sequence"},
  });
  // The history's value meets "category" before "label"; the file reads in
  // document order.
  const std::string_view both_bad = R"({"label":2,"category":3})";
  EXPECT_EQ(error_of(read_value<Annotation>(both_bad)), "invalid type: integer `3`, expected a string");
  // Column 10 is the 2 itself: the brace, the quoted key of seven characters and the colon take
  // columns 1 to 9.
  EXPECT_EQ(read_error<Annotation>(Via::Text, both_bad),
            "invalid type: integer `2`, expected a string at line 1 column 10");
  // A repeated key fails before its value is read: column 20 is the closing quote of the second
  // "label".
  EXPECT_EQ(read_error<Annotation>(Via::Text, R"({"label":"a","label":"b"})"),
            "duplicate field `label` at line 1 column 20");
}

TEST(AnnotationCategoryJson, ReadsEveryColourFormWritesTheObject) {
  const Color red{1, 0, 0, 1};
  const std::string_view red_file = R"({"id":"dev","name":"Dev","color":{"r":1.0,"g":0.0,"b":0.0,"a":1.0}})";
  // Three numbers, or an object without "a", give an alpha of 1, and each form is written back as
  // the full object. The keys are required, but an empty id or name satisfies that.
  expect_reads<AnnotationCategory>({
      {R"({"id":"dev","name":"Dev","color":[1,0,0]})", {"dev", "Dev", red}, red_file},
      {R"({"color":{"r":1,"g":0,"b":0},"name":"Dev","id":"dev","extra":{}})", {"dev", "Dev", red}, red_file},
      {R"(["dev","Dev",[1,0,0,1]])", {"dev", "Dev", red}, red_file},
      {R"({"id":"","name":"","color":[0,0,0,0]})", {"", "", Color{0, 0, 0, 0}},
       R"({"id":"","name":"","color":{"r":0.0,"g":0.0,"b":0.0,"a":0.0}})"},
  });
}

TEST(AnnotationCategoryJson, Errors) {
  const std::string len3 = "struct AnnotationCategory with 3 elements";
  // When several keys are missing, the first in key order is named, so {} complains about id. A
  // short array reports how many values it had. A bad colour is refused as a whole, without naming
  // the type that was found.
  expect_errors<AnnotationCategory>({
      {"{}", "missing field `id`"},
      {R"({"name":"Dev","color":[0,0,0]})", "missing field `id`"},
      {R"({"id":"dev","color":[0,0,0]})", "missing field `name`"},
      {R"({"id":"dev","name":"Dev"})", "missing field `color`"},
      {R"({"ID":"dev","Name":"Dev","colour":[0,0,0]})", "missing field `id`"},
      {"[]", "invalid length 0, expected " + len3},
      {R"(["development","Development"])", "invalid length 2, expected " + len3},
      {R"(["a","b",[0,0,0],1])", "invalid length 4, expected fewer elements in array", "trailing characters",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"id":1,"name":"Dev","color":[0,0,0]})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"dev","name":"Dev","color":true})", "data did not match any variant of untagged enum ColorRepr"},
      {"7", "invalid type: integer `7`, expected struct AnnotationCategory"},
  });
  // Only the end of the object proves a key missing, so the position is the closing brace, column
  // 21.
  EXPECT_EQ(read_error<AnnotationCategory>(Via::Text, R"({"id":"a","name":"b"})"),
            "missing field `color` at line 1 column 21");
}

TEST(CodeLinkJson, ImportPathIsTheOnlyOptionalKey) {
  // Keys are read in any order but written in the declared one. An array must hold a place for the
  // import path, hence the "" in the swiftui case, which the written object then leaves out.
  expect_reads<CodeLink>({
      {R"({"language":"react","name":"Button","template":"<Button />"})",
       {"react", "", "Button", "<Button />"}, R"({"language":"react","name":"Button","template":"<Button />"})"},
      {R"({"template":"t","name":"n","import_path":"@ui/button","language":"compose"})",
       {"compose", "@ui/button", "n", "t"},
       R"({"language":"compose","import_path":"@ui/button","name":"n","template":"t"})"},
      {R"(["swiftui","","B","{label}"])", {"swiftui", "", "B", "{label}"},
       R"({"language":"swiftui","name":"B","template":"{label}"})"},
      // The file never says "importPath"; that spelling is skipped.
      {R"({"language":"leptos","importPath":"x","name":"n","template":"t"})", {"leptos", "", "n", "t"},
       R"({"language":"leptos","name":"n","template":"t"})"},
  });
}

TEST(CodeLinkJson, Errors) {
  const std::string len4 = "struct CodeLink with 4 elements";
  // Unlike a category, import_path may be absent but not null. The member name template_text is
  // not the key, so it is skipped and "template" counts as missing.
  expect_errors<CodeLink>({
      {"{}", "missing field `language`"},
      {R"({"name":"n","template":"t"})", "missing field `language`"},
      {R"({"language":"react","template":"t"})", "missing field `name`"},
      {R"({"language":"react","name":"Button"})", "missing field `template`"},
      {R"({"language":"react","name":"n","template_text":"t"})", "missing field `template`"},
      {"[]", "invalid length 0, expected " + len4},
      // "import_path" at position 1 has a default, so a short array fails at
      // "name", position 2.
      {R"(["react"])", "invalid length 2, expected " + len4},
      {R"(["react","@ui"])", "invalid length 2, expected " + len4},
      {R"(["react","@ui","n"])", "invalid length 3, expected " + len4},
      {R"(["react","@ui","n","t",""])", "invalid length 5, expected fewer elements in array",
       "trailing characters", "invalid length 5, expected 4 elements in sequence"},
      {R"({"language":"react","import_path":null,"name":"n","template":"t"})",
       "invalid type: null, expected a string"},
      {R"({"language":["react"],"name":"n","template":"t"})", "invalid type: sequence, expected a string"},
      {"false", "invalid type: boolean `false`, expected struct CodeLink"},
  });
}

TEST(DevResourceJson, UrlFirst) {
  // The record holds name before url while the JSON puts url first, so array values land in the
  // braces the other way round. Unknown keys are skipped whatever their type: "URL":1 is no error.
  expect_reads<DevResource>({
      {R"({"name":"Docs","url":"https://example.com"})", {"Docs", "https://example.com"},
       R"({"url":"https://example.com","name":"Docs"})"},
      {R"(["https://x.test","Ticket"])", {"Ticket", "https://x.test"}, R"({"url":"https://x.test","name":"Ticket"})"},
      {R"({"url":"","name":"","URL":1})", {"", ""}, R"({"url":"","name":""})"},
  });
  const std::string len2 = "struct DevResource with 2 elements";
  // With no defaults, a short array fails right where it ends: one value gives length 1, whereas a
  // CodeLink array of one value reports length 2.
  expect_errors<DevResource>({
      {"{}", "missing field `url`"},
      {R"({"name":"Docs"})", "missing field `url`"},
      {R"({"url":"https://x.test"})", "missing field `name`"},
      {"[]", "invalid length 0, expected " + len2},
      {R"(["https://x.test"])", "invalid length 1, expected " + len2},
      {R"(["u","n","x"])", "invalid length 3, expected fewer elements in array", "trailing characters",
       "invalid length 3, expected 2 elements in sequence"},
      {R"({"url":{},"name":"n"})", "invalid type: map, expected a string"},
      {R"("https://x.test")", "invalid type: string \"https://x.test\", expected struct DevResource"},
  });
}

TEST(DevStatusJson, NamesAndErrors) {
  EXPECT_EQ(unit_name_faults<DevStatus>({"none", "readyForDev", "completed"}), std::vector<std::string>{});
  const std::string names = "one of `none`, `readyForDev`, `completed`";
  EXPECT_EQ(error_of(read_value<DevStatus>(R"("ReadyForDev")")), "unknown variant `ReadyForDev`, expected " + names);
  EXPECT_EQ(error_of(read_value<DevStatus>(R"("ready_for_dev")")),
            "unknown variant `ready_for_dev`, expected " + names);
  EXPECT_EQ(error_of(read_value<DevStatus>("1")), "invalid type: integer `1`, expected string or map");
  // The object form takes exactly one key, the status name, and its value must be a unit, so 1 is
  // refused.
  EXPECT_EQ(error_of(read_value<DevStatus>(R"({"none":null,"completed":null})")),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(error_of(read_value<DevStatus>(R"({"completed":1})")), "invalid type: integer `1`, expected unit");
}

// The list readers of a layer's "exports", "annotations", "code_links" and
// "dev_resources" and the document's "annotation_categories": an array read
// element by element, the first bad element ending the read.
TEST(DevListsJson, ElementByElement) {
  EXPECT_EQ(error_of(read_value<std::vector<Annotation>>("{}")), "invalid type: map, expected a sequence");
  EXPECT_EQ(error_of(read_value<std::vector<CodeLink>>("null")), "invalid type: null, expected a sequence");
  // The third element, 7, is bad as well, but the read has already ended at the second.
  EXPECT_EQ(error_of(read_value<std::vector<DevResource>>(R"([{"url":"u","name":"n"},{"url":"u"},7])")),
            "missing field `name`");
  // The empty first element reads, since an export has a default for each field, so the error
  // comes from the second.
  EXPECT_EQ(error_of(read_value<std::vector<ExportSetting>>(R"([{},{"format":"gif"}])")),
            "unknown variant `gif`, expected one of `png`, `jpg`, `svg`, `pdf`, `webp`");
  EXPECT_EQ(read_value<std::vector<Annotation>>(R"([{},["a"],{"category":"c"}])"),
            (std::vector<Annotation>{{}, {"a", {}, {}}, {"", {}, "c"}}));

  // No list and an empty list stay apart.
  using Categories = std::optional<std::vector<AnnotationCategory>>;
  auto none = read_text<Categories>("null");
  auto empty = read_text<Categories>("[]");
  // The test must stop here on failure, because the lines below dereference both results. The
  // outer has_value tells whether the read worked, the inner one whether there is a list.
  ASSERT_TRUE(none.has_value() && empty.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(empty->has_value() && (*empty)->empty());
  EXPECT_EQ(file_text(Categories{std::vector<AnnotationCategory>{}}), "[]");
  // The first category fills columns 2 to 38; the second closes at 49, where its missing name is
  // noticed.
  EXPECT_EQ(read_error<Categories>(Via::Text, R"([{"id":"a","name":"b","color":[0,0,0]},{"id":"c"}])"),
            "missing field `name` at line 1 column 49");
}

// Chance decides which fields stay at their defaults, so the keys that the writer leaves out are
// covered in varying combinations.
Annotation random_annotation(Rand& r) {
  Annotation a;
  if (r.flip()) a.label = r.text();
  for (int i = r.below(4); i > 0; --i) a.properties.push_back(r.text());
  if (r.flip()) a.category = r.text();
  return a;
}

// Braces evaluate their values from left to right, which function arguments do not promise, so the
// draws reach the same fields with any compiler.
AnnotationCategory random_category(Rand& r) {
  return {r.text(), r.text(), Color{r.f32(), r.f32(), r.f32(), r.f32()}};
}

CodeLink random_code_link(Rand& r) {
  static constexpr std::string_view kLanguages[] = {"react", "leptos", "swiftui", "compose"};
  // The 4 must match the length of kLanguages. The import path is sometimes empty because that is
  // the value the writer omits.
  return {std::string(kLanguages[r.below(4)]), r.flip() ? r.text() : "", r.text(), r.text()};
}

DevResource random_resource(Rand& r) { return {r.text(), r.text()}; }

TEST(DevJson, RandomRecordsSurviveBothForms) {
  Rand r(20261218);
  for (int i = 0; i < 300; ++i) {
    expect_round_trip(random_annotation(r));
    expect_round_trip(random_category(r));
    expect_round_trip(random_code_link(r));
    expect_round_trip(random_resource(r));
    // The 3 is the number of statuses; a new status is not drawn until it grows.
    expect_round_trip(r.pick<DevStatus>(3));
    std::vector<Annotation> annotations;
    std::vector<CodeLink> links;
    std::vector<DevResource> resources;
    std::optional<std::vector<AnnotationCategory>> categories;
    // Set before the loop, so that n = 0 gives an empty list as well as none, two states that must
    // come back apart.
    if (r.flip()) categories.emplace();
    for (int n = r.below(4); n > 0; --n) {
      annotations.push_back(random_annotation(r));
      links.push_back(random_code_link(r));
      resources.push_back(random_resource(r));
      if (categories) categories->push_back(random_category(r));
    }
    expect_round_trip(annotations);
    expect_round_trip(links);
    expect_round_trip(resources);
    expect_round_trip(categories);
    // A failed check inside a helper does not leave this function, so without this a single broken
    // form could be reported in each of the 300 rounds.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace sketvane::doc
