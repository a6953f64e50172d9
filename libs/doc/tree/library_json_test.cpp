/*
 * Pins the exact JSON of the library records: the strings written, the defaults taken for absent
 * keys and the wording of refusals. Writing is compared in two spellings, document text and
 * history value, while reading goes through three readers, a value, buffered content and raw text.
 * Tables of literal strings come first, for Libraries and then for LibraryManifest, so a changed
 * key name, key order or error wording fails a comparison here. The randomised part at the end
 * then sends generated records through round trips to reach values the tables do not list.
 */
#include "doc/tree/library_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using form_test::file_text;
using form_test::read_error;
using form_test::read_ok;
using form_test::value_text;
using form_test::Via;

// Used where the three readers must agree on the result. The refusal tests loop over Value and
// Content alone, because errors from text also carry a line and column.
constexpr Via kEveryReader[] = {Via::Value, Via::Content, Via::Text};

// The smallest Libraries with one non-empty list. It shows that "styles" is filled while
// "collections" and "variables" stay out of the output.
Libraries one_style() {
  Libraries l;
  l.styles.push_back({"lib", "S:1", "S:9", 3});
  return l;
}

// Each record is written in both spellings and compared as a whole string, so key order counts as
// well as content. The default records show what is written for empty fields: a default
// ImportedComponent still writes "ids":{} and a default Libraries still writes "store":null.
TEST(LibraryJson, WritesEveryListButEmptyCollectionsAndVariables) {
  struct Case {
    std::string file;   // document file: declaration order
    std::string value;  // history value: keys in byte order
  };
  // Every field is set, so all six keys appear. The last variable has version 0, which must still
  // be written as "version":0 and not left out as a default.
  Libraries full;
  full.enabled = {{"lib", "Brand", "/libs/brand.svf", 4}};
  full.store = 90;
  // The ids 3 and 12 are chosen because their two orders differ: as numbers 3 comes before 12, as
  // texts "12" comes before "3". Two ids of equal width, such as 3 and 5, would not tell the
  // orders apart.
  full.components = {{"lib", 12, 91, 2, {{3, 93}, {12, 91}}}};
  full.styles = {{"lib", "S:1", "S:9", 3}};
  full.collections = {{"lib", "C:1", "C:7", 1}};
  full.variables = {{"lib", "V:1", "V:7", 0}};

  // Entry i here is compared with entry i of the expected list below, so a case must be added to
  // both at the same position.
  const std::vector<Case> got = {
      {file_text(Libraries{}), value_text(Libraries{})},
      {file_text(one_style()), value_text(one_style())},
      {file_text(full), value_text(full)},
      {file_text(LibraryLink{}), value_text(LibraryLink{})},
      {file_text(ImportedComponent{}), value_text(ImportedComponent{})},
  };
  const std::vector<Case> want = {
      {R"({"enabled":[],"store":null,"components":[],"styles":[]})",
       R"({"components":[],"enabled":[],"store":null,"styles":[]})"},
      // One imported style: no "collections" and no "variables".
      {R"({"enabled":[],"store":null,"components":[],)"
       R"("styles":[{"library":"lib","key":"S:1","local":"S:9","version":3}]})",
       R"({"components":[],"enabled":[],"store":null,)"
       R"("styles":[{"key":"S:1","library":"lib","local":"S:9","version":3}]})"},
      // The ids: ascending numbers in the file, ascending texts in a value.
      {R"({"enabled":[{"id":"lib","name":"Brand","path":"/libs/brand.svf","version":4}],"store":90,)"
       R"("components":[{"library":"lib","key":12,"root":91,"version":2,"ids":{"3":93,"12":91}}],)"
       R"("styles":[{"library":"lib","key":"S:1","local":"S:9","version":3}],)"
       R"("collections":[{"library":"lib","key":"C:1","local":"C:7","version":1}],)"
       R"("variables":[{"library":"lib","key":"V:1","local":"V:7","version":0}]})",
       R"({"collections":[{"key":"C:1","library":"lib","local":"C:7","version":1}],)"
       R"("components":[{"ids":{"12":91,"3":93},"key":12,"library":"lib","root":91,"version":2}],)"
       R"("enabled":[{"id":"lib","name":"Brand","path":"/libs/brand.svf","version":4}],)"
       R"("store":90,"styles":[{"key":"S:1","library":"lib","local":"S:9","version":3}],)"
       R"("variables":[{"key":"V:1","library":"lib","local":"V:7","version":0}]})"},
      {R"({"id":"","name":"","path":"","version":0})", R"({"id":"","name":"","path":"","version":0})"},
      {R"({"library":"","key":0,"root":0,"version":0,"ids":{}})",
       R"({"ids":{},"key":0,"library":"","root":0,"version":0})"},
  };
  // A fatal check, since the loop indexes the expected list by the size of the other one. With
  // unequal sizes it stops the test before an index can run past the end.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The index is printed on failure because the strings alone do not say which record they came
    // from; 0 is the empty Libraries and 2 the full one.
    EXPECT_EQ(got[i].file, want[i].file) << i;
    EXPECT_EQ(got[i].value, want[i].value) << i;
  }
}

// Covers input that is shorter, differently ordered or richer than what the writer produces. A key
// may be missing, an array may stop early and an unknown key is skipped. For ids the decimal text
// is turned into a number, so "007" becomes 7, and of the two entries for "3" the later one, 42,
// replaces 41.
TEST(LibraryJson, AbsentKeysTakeTheirDefaults) {
  // Library, key and root are the three fields a component must have. Version 0 and the empty ids
  // are the defaults expected when the input gives nothing more.
  const ImportedComponent bare{"L", 5, 6, 0, {}};
  Libraries stored_style;
  stored_style.store = 7;
  // Only the key is given in the input read below, so library and local are expected as empty
  // strings and version as 0.
  stored_style.styles = {{"", "S:1", "", 0}};
  for (Via via : kEveryReader) {
    EXPECT_EQ(read_ok<Libraries>(via, "{}"), Libraries{});
    EXPECT_EQ(read_ok<Libraries>(via, "[]"), Libraries{});
    // An explicit null store means none, the same as leaving the key out. The unknown "author"
    // holds a nested object and array, so the reader has to skip a whole subtree and not just a
    // scalar.
    EXPECT_EQ(read_ok<Libraries>(via, R"({"store":null,"collections":[],"author":{"x":[1]}})"), Libraries{});
    EXPECT_EQ(read_ok<Libraries>(via, R"({"store":7})").store, NodeId{7});
    // The array form goes by position: enabled is empty, store is 7, components is empty, and the
    // fourth element is the styles list. The array ends there, so collections and variables take
    // their defaults. The style inside it is in object form, so the two forms can be mixed.
    EXPECT_EQ(read_ok<Libraries>(via, R"([[],7,[],[{"key":"S:1"}]])"), stored_style);
    EXPECT_EQ(read_ok<LibraryLink>(via, "{}"), LibraryLink{});
    EXPECT_EQ(read_ok<LibraryLink>(via, R"(["lib","Brand"])"), (LibraryLink{"lib", "Brand", "", 0}));
    // Key names are matched with their case. "Version" counts as unknown, so its 3 is dropped and
    // version stays 0, while "path" is still read.
    EXPECT_EQ(read_ok<LibraryLink>(via, R"({"Version":3,"path":"p"})"), (LibraryLink{"", "", "p", 0}));
    EXPECT_EQ(read_ok<ImportedRecord>(via, "[]"), ImportedRecord{});
    EXPECT_EQ(read_ok<ImportedRecord>(via, R"({"version":2,"local":"x"})"), (ImportedRecord{"", "", "x", 2}));
    // The keys come in the reverse of the declaration order, which must make no difference to the
    // object form.
    EXPECT_EQ(read_ok<ImportedComponent>(via, R"({"root":6,"key":5,"library":"L"})"), bare);
    // Three elements are enough here because the two fields after root have defaults. Stopping one
    // element sooner is an error, as the refusal table shows for ["L",5].
    EXPECT_EQ(read_ok<ImportedComponent>(via, R"(["L",5,6])"), bare);
    // Ids are numbers, whatever order their texts come in; a repeated id
    // keeps its last value.
    EXPECT_EQ(read_ok<ImportedComponent>(via, R"(["L",5,6,1,{"12":40,"3":41,"007":1,"3":42}])").ids,
              (std::map<std::uint64_t, std::uint64_t>{{3, 42}, {7, 1}, {12, 40}}));
    // 18446744073709551615 is the largest 64-bit unsigned number, so the key must be parsed at
    // full width. One more than this is refused in the table of errors.
    EXPECT_EQ(read_ok<ImportedComponent>(
                  via, R"({"library":"L","key":5,"root":6,"ids":{"18446744073709551615":0}})")
                  .ids,
              (std::map<std::uint64_t, std::uint64_t>{{UINT64_MAX, 0}}));
  }
}

// Each bad input is paired with the full error text. The cases run in three groups: errors that
// Value and Content word alike, errors from text with their place, and arrays that are too long,
// where the three readers differ.
TEST(LibraryJson, RefusesBadFormsWithExactErrors) {
  struct Case {
    // A pointer to one instance of the read_error template. It lets a single table hold cases for
    // different record types, since the type is fixed in the function and not in the row.
    std::string (*read)(Via, std::string_view);
    std::string input;
    std::string expected;
  };
  // Numbers are not converted: 5.0 is refused for a u64 although it is whole, and so is "5" in
  // quotes. Among the ids, "+1", " 1" and the empty key are refused as not being numbers, while
  // "-1" parses as an integer and then fails the unsigned range, which gives a different message.
  // An array too short for the required fields reports its length instead of a missing field.
  const std::vector<Case> cases = {
      {read_error<Libraries>, "null", "invalid type: null, expected struct Libraries"},
      {read_error<Libraries>, R"("x")", "invalid type: string \"x\", expected struct Libraries"},
      {read_error<Libraries>, R"({"store":-1})", "invalid value: integer `-1`, expected u64"},
      {read_error<Libraries>, R"({"store":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {read_error<Libraries>, R"({"store":5.0})", "invalid type: floating point `5.0`, expected u64"},
      {read_error<Libraries>, R"({"store":"5"})", "invalid type: string \"5\", expected u64"},
      {read_error<Libraries>, R"({"enabled":null})", "invalid type: null, expected a sequence"},
      {read_error<Libraries>, R"({"enabled":[7]})", "invalid type: integer `7`, expected struct LibraryLink"},
      {read_error<Libraries>, R"({"components":{}})", "invalid type: map, expected a sequence"},
      {read_error<Libraries>, R"({"components":[{"library":"L","key":5}]})", "missing field `root`"},
      {read_error<Libraries>, R"({"styles":[true]})",
       "invalid type: boolean `true`, expected struct ImportedRecord"},
      {read_error<Libraries>, R"({"collections":[{"key":1}]})",
       "invalid type: integer `1`, expected a string"},
      // The first failing element ends the read.
      {read_error<Libraries>, R"({"variables":[{},{"version":-2},{"version":"x"}]})",
       "invalid value: integer `-2`, expected u64"},
      {read_error<LibraryLink>, R"({"id":1})", "invalid type: integer `1`, expected a string"},
      {read_error<LibraryLink>, R"({"version":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {read_error<ImportedRecord>, "3", "invalid type: integer `3`, expected struct ImportedRecord"},
      {read_error<ImportedRecord>, R"({"local":null})", "invalid type: null, expected a string"},
      // Required keys are reported in declaration order.
      {read_error<ImportedComponent>, "{}", "missing field `library`"},
      {read_error<ImportedComponent>, R"({"key":5,"root":6})", "missing field `library`"},
      {read_error<ImportedComponent>, R"({"library":"L","root":6})", "missing field `key`"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5})", "missing field `root`"},
      {read_error<ImportedComponent>, R"(["L",5])",
       "invalid length 2, expected struct ImportedComponent with 5 elements"},
      {read_error<ImportedComponent>, "[]",
       "invalid length 0, expected struct ImportedComponent with 5 elements"},
      {read_error<ImportedComponent>, R"({"library":"L","key":"5","root":6})",
       "invalid type: string \"5\", expected u64"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":[]})",
       "invalid type: sequence, expected a map"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"x":1}})",
       "invalid value: expected key to be a number in quotes"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"":1}})",
       "invalid value: expected key to be a number in quotes"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"1.5":1}})",
       "invalid value: expected key to be a number in quotes"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{" 1":1}})",
       "invalid value: expected key to be a number in quotes"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"+1":1}})",
       "invalid value: expected key to be a number in quotes"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"-1":1}})",
       "invalid value: integer `-1`, expected u64"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"18446744073709551616":1}})",
       "invalid value: expected key to be a number in quotes"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"1":-1}})",
       "invalid value: integer `-1`, expected u64"},
  };
  // Text is left out because its messages end in a line and column, which would not equal these
  // strings.
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(c.read(via, c.input), c.expected) << c.input;
  }
  // From text the same errors carry their place: a value's end, a key's end
  // or the closing brace.
  const std::vector<Case> text_cases = {
      {read_error<Libraries>, R"({"store":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 11"},
      {read_error<ImportedComponent>, "{\"library\":\"L\",\n\"key\":5}",
       "missing field `root` at line 2 column 8"},
      {read_error<ImportedComponent>, R"({"library":"L","key":5,"root":6,"ids":{"x":1}})",
       "invalid value: expected key to be a number in quotes at line 1 column 42"},
      {read_error<LibraryLink>, R"({"version":1,"version":2})",
       "duplicate field `version` at line 1 column 22"},
      {read_error<Libraries>, R"({"store":1,"store":null})", "duplicate field `store` at line 1 column 18"},
  };
  for (const Case& c : text_cases) EXPECT_EQ(c.read(Via::Text, c.input), c.expected) << c.input;

  // Values beyond the last field: each reader words it its own way.
  const std::string seven = R"([[],null,[],[],[],[],[]])";
  // Seven elements are given for six fields. The value reader reports the length and asks for
  // fewer, while the content reader names the number it expected.
  EXPECT_EQ(read_error<Libraries>(Via::Value, seven), "invalid length 7, expected fewer elements in array");
  EXPECT_EQ(read_error<Libraries>(Via::Content, seven), "invalid length 7, expected 6 elements in sequence");
  // Text stops as soon as the sixth value is read. That value ends at column 20, so the comma at
  // column 21 is already a trailing character and the seventh value is never looked at.
  EXPECT_EQ(read_error<Libraries>(Via::Text, seven), "trailing characters at line 1 column 21");
  // The limit is each record's own field count: five elements are one too many for an
  // ImportedRecord with four fields, and six for an ImportedComponent with five.
  EXPECT_EQ(read_error<ImportedRecord>(Via::Value, R"(["","","",0,1])"),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(read_error<ImportedComponent>(Via::Value, R"(["L",5,6,0,{},1])"),
            "invalid length 6, expected fewer elements in array");
  // A repeated key in a record of the list, which only text and buffered
  // content can hold.
  EXPECT_EQ(read_error<Libraries>(Via::Content, R"({"enabled":[{"id":"a","id":"b"}]})"),
            "duplicate field `id`");
}

// Unlike Libraries, an empty manifest writes its empty "collections" and "variables" too, so all
// nine keys are expected for a default one.
TEST(LibraryManifestJson, WritesEveryKeyAndReadsDefaults) {
  EXPECT_EQ(file_text(LibraryManifest{}),
            R"({"id":"","name":"","version":0,"description":"","time":0,"components":[],"styles":[],)"
            R"("collections":[],"variables":[]})");
  // Initialised by position, so the order of the manifest's fields matters here: id, name,
  // version, description, time and then the four lists. In the component, the first true is "set"
  // and the last is "published".
  LibraryManifest m{"brand-1",
                    "Brand",
                    3,
                    "",
                    1700000000,
                    {{12, "Button", true, 2, true}},
                    {{"S:1", "Red", "paint", 1, false}},
                    {{"C:1", "Colours", 3, true}},
                    {{"V:1", "red", "C:1", "color", 3, true}}};
  EXPECT_EQ(
      file_text(m),
      R"({"id":"brand-1","name":"Brand","version":3,"description":"","time":1700000000,)"
      R"("components":[{"id":12,"name":"Button","set":true,"version":2,"published":true}],)"
      R"("styles":[{"id":"S:1","name":"Red","type":"paint","version":1,"published":false}],)"
      R"("collections":[{"id":"C:1","name":"Colours","version":3,"published":true}],)"
      R"("variables":[{"id":"V:1","name":"red","collection":"C:1","type":"color","version":3,"published":true}]})");
  // The history value of the same empty manifest differs only in key order: "collections" comes
  // first and "version" last.
  EXPECT_EQ(value_text(LibraryManifest{}),
            R"({"collections":[],"components":[],"description":"","id":"","name":"","styles":[],"time":0,)"
            R"("variables":[],"version":0})");

  for (Via via : kEveryReader) {
    EXPECT_EQ(read_ok<LibraryManifest>(via, "{}"), LibraryManifest{});
    // Keys in another case are unknown keys.
    EXPECT_EQ(read_ok<LibraryManifest>(via, R"({"Version":4,"author":"me","version":2})").version, 2u);
    // An asset needs nothing but its id, in object form or as a one-element array. The other four
    // fields become an empty name, false, 0 and false.
    EXPECT_EQ(read_ok<LibraryAsset>(via, R"({"id":12})"), (LibraryAsset{12, "", false, 0, false}));
    EXPECT_EQ(read_ok<LibraryAsset>(via, "[12]"), (LibraryAsset{12, "", false, 0, false}));
    // Styles, collections and variables have no required field, not even an id, so empty input
    // gives a default record.
    EXPECT_EQ(read_ok<LibraryStyle>(via, "{}"), LibraryStyle{});
    EXPECT_EQ(read_ok<LibraryCollection>(via, "[]"), LibraryCollection{});
    EXPECT_EQ(read_ok<LibraryVariable>(via, R"({"collection":"C:1"})").collection, "C:1");
  }
}

// The same scheme as for Libraries. For the manifest given as [1] the error is about a string,
// because position 0 is the id. The time 1e3 counts as a floating point number and is quoted back
// as 1000.0. An empty array is refused for an asset because its id is required, though it is
// accepted for a collection.
TEST(LibraryManifestJson, RefusesBadFormsWithExactErrors) {
  struct Case {
    std::string (*read)(Via, std::string_view);
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {read_error<LibraryManifest>, "[1]", "invalid type: integer `1`, expected a string"},
      {read_error<LibraryManifest>, "true", "invalid type: boolean `true`, expected struct LibraryManifest"},
      {read_error<LibraryManifest>, R"({"version":-1})", "invalid value: integer `-1`, expected u64"},
      {read_error<LibraryManifest>, R"({"version":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {read_error<LibraryManifest>, R"({"time":1e3})", "invalid type: floating point `1000.0`, expected u64"},
      {read_error<LibraryManifest>, R"({"components":{}})", "invalid type: map, expected a sequence"},
      {read_error<LibraryManifest>, R"({"components":[{"name":"Button"}]})", "missing field `id`"},
      {read_error<LibraryManifest>, R"({"components":[{"id":"12"}]})",
       "invalid type: string \"12\", expected u64"},
      {read_error<LibraryManifest>, R"({"styles":[{"id":12}]})",
       "invalid type: integer `12`, expected a string"},
      {read_error<LibraryManifest>, R"({"collections":[1]})",
       "invalid type: integer `1`, expected struct LibraryCollection"},
      {read_error<LibraryManifest>, R"({"variables":[{"published":1}]})",
       "invalid type: integer `1`, expected a boolean"},
      {read_error<LibraryAsset>, "[]", "invalid length 0, expected struct LibraryAsset with 5 elements"},
      {read_error<LibraryAsset>, "null", "invalid type: null, expected struct LibraryAsset"},
      {read_error<LibraryStyle>, "null", "invalid type: null, expected struct LibraryStyle"},
      {read_error<LibraryVariable>, "null", "invalid type: null, expected struct LibraryVariable"},
  };
  for (Via via : {Via::Value, Via::Content}) {
    for (const Case& c : cases) EXPECT_EQ(c.read(via, c.input), c.expected) << c.input;
  }
  // The place is the brace that closes the component, column 27, and not the end of the whole
  // document. The missing id is noticed when that inner object ends.
  EXPECT_EQ(read_error<LibraryManifest>(Via::Text, R"({"components":[{"name":"B"}]})"),
            "missing field `id` at line 1 column 27");
  EXPECT_EQ(read_error<LibraryManifest>(Via::Text, R"({"id":"a","id":"b"})"),
            "duplicate field `id` at line 1 column 14");
}

// ---- randomised round trips

ImportedRecord random_record(form_test::Rand& r) {
  // The draws sit in a braced list, which is evaluated from left to right, so a given seed yields
  // the same record with every compiler. About half the versions are forced to 0 so that the
  // default value is exercised often.
  return {r.text(), r.text(), r.text(), r.flip() ? 0 : r.u64()};
}

// Lists may come out empty, which matters for collections and variables, as they are then left out
// of the output. Ids may repeat within a component; the later draw then overwrites the earlier one
// and the map ends up with fewer entries than draws.
Libraries random_libraries(form_test::Rand& r) {
  Libraries l;
  for (int k = r.below(3); k > 0; --k) l.enabled.push_back({r.text(), r.text(), r.text(), r.u64()});
  // The store is left unset in the other case, so both null and a number get written.
  if (r.flip()) l.store = r.u64();
  for (int k = r.below(3); k > 0; --k) {
    ImportedComponent c{r.text(), r.u64(), r.u64(), r.flip() ? 0 : r.u64(), {}};
    // Ids of every width, so their texts and numbers sort apart.
    for (int n = r.below(5); n > 0; --n)
      c.ids[r.flip() ? r.u64() : static_cast<std::uint64_t>(r.below(200))] = r.u64();
    l.components.push_back(std::move(c));
  }
  // The three lists hold the same record type, so one loop over pointers fills them. Iterating
  // over copies would leave the lists of l empty.
  for (auto* list : {&l.styles, &l.collections, &l.variables}) {
    for (int k = r.below(3); k > 0; --k) list->push_back(random_record(r));
  }
  return l;
}

LibraryManifest random_manifest(form_test::Rand& r) {
  // The four lists start empty and are filled below. Unlike in Libraries, empty lists are still
  // written, so both forms occur in the output.
  LibraryManifest m{r.text(), r.text(), r.u64(), r.text(), r.u64(), {}, {}, {}, {}};
  for (int k = r.below(3); k > 0; --k)
    m.components.push_back({r.u64(), r.text(), r.flip(), r.u64(), r.flip()});
  for (int k = r.below(3); k > 0; --k) m.styles.push_back({r.text(), r.text(), r.text(), r.u64(), r.flip()});
  for (int k = r.below(3); k > 0; --k) m.collections.push_back({r.text(), r.text(), r.u64(), r.flip()});
  for (int k = r.below(3); k > 0; --k) {
    m.variables.push_back({r.text(), r.text(), r.text(), r.text(), r.u64(), r.flip()});
  }
  return m;
}

// Components, links and assets are also sent through on their own, because each has a codec that
// can be used at the top level and not only inside a list.
TEST(LibraryJson, RandomRecordsRoundTrip) {
  // The seed is fixed, so a failing run can be repeated exactly. One generator feeds both kinds of
  // record, so an extra draw in random_libraries also changes every manifest that follows it.
  form_test::Rand r(41);
  for (int i = 0; i < 150; ++i) {
    const Libraries l = random_libraries(r);
    form_test::expect_round_trip(l);
    for (const ImportedComponent& c : l.components) form_test::expect_round_trip(c);
    for (const LibraryLink& link : l.enabled) form_test::expect_round_trip(link);
    const LibraryManifest m = random_manifest(r);
    form_test::expect_round_trip(m);
    for (const LibraryAsset& a : m.components) form_test::expect_round_trip(a);
  }
}

}  // namespace
}  // namespace sketvane::doc
