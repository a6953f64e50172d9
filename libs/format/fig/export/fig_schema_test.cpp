/*
 * Checks the text form of a schema, its binary encoding and the built-in schema. The first two
 * groups parse short texts and compare the resulting definitions or the exact error strings, and
 * the binary group compares encoded schemas byte for byte. The last group parses the built-in text
 * and walks a table file from the test data directory alongside it. A change to the built-in text
 * therefore has to be matched in that table and in the counts and indexes written here.
 */
#include "format/fig/export/fig_schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "base/test_paths.hpp"
#include "format/fig/export/builtin_schema.hpp"

namespace sketvane::format {
namespace {

using Primitive = FieldType::Primitive;

// One text mixes both line endings, a line of blanks, doubled separators and explicit numbers, so
// the expected definitions also show that none of these leave a trace in the result.
TEST(FigSchemaText, ParsesDefinitionsFieldsAndNumbers) {
  const auto schema = parse_schema_text(
      "enum E X Y=5\r\n"
      "enum F A=3 B\n"
      "enum Empty\n"
      "\t  \n"
      "struct S  Later[][] items,\tuint  n\n"
      "message Later Self next=4, string name=7, bool b, E e=+9\n"
      "message Self S s=1\n");
  ASSERT_TRUE(schema) << schema.error();
  ASSERT_EQ(schema->size(), 6u);
  const FigSchema& s = *schema;
  // An enum value without a number takes its position counted from 0. In F, B is therefore 1,
  // although A before it was set to 3.
  EXPECT_EQ(s[0],
            (SchemaDef{"E", DefKind::Enum, {{"X", std::nullopt, false, 0}, {"Y", std::nullopt, false, 5}}}));
  EXPECT_EQ(s[1],
            (SchemaDef{"F", DefKind::Enum, {{"A", std::nullopt, false, 3}, {"B", std::nullopt, false, 1}}}));
  EXPECT_EQ(s[2], (SchemaDef{"Empty", DefKind::Enum, {}}));
  // A type may name a definition further down; a doubled [] is still one array.
  EXPECT_EQ(s[3], (SchemaDef{"S",
                             DefKind::Struct,
                             {{"items", FieldType{Primitive::Def, 4}, true, 1},
                              {"n", FieldType{Primitive::Uint, 0}, false, 2}}}));
  // Without =N a field's number is its position, whatever came before it.
  EXPECT_EQ(s[4].fields[0], (SchemaField{"next", FieldType{Primitive::Def, 5}, false, 4}));
  // b is the third field, so it gets 3 even though the name before it has 7. Struct and message
  // fields count from 1, unlike enum values.
  EXPECT_EQ(s[4].fields[2], (SchemaField{"b", FieldType{Primitive::Bool, 0}, false, 3}));
  // A plus sign before the number is accepted. The type index 0 is a real one, that of E, which is
  // why a failed lookup gives -1 and not 0.
  EXPECT_EQ(s[4].fields[3], (SchemaField{"e", FieldType{Primitive::Def, 0}, false, 9}));
  EXPECT_EQ(find_definition(s, "Self"), 5);
  EXPECT_EQ(find_definition(s, "Nope"), -1);
}

TEST(FigSchemaText, RefusesWithTheFirstErrorsText) {
  struct Row {
    const char* text;
    const char* error;
  };
  // A field is quoted in the error as it stands between the commas, so ` b` keeps its leading
  // blank and a trailing comma gives an empty field. 4294967296 is one more than 32 bits can hold.
  const Row rows[] = {
      {"enum\n", "schema text: a definition needs a kind and a name"},
      {"union U a b\n", "schema text: unknown kind union"},
      {"struct S\n", "schema text: bad field `` in S"},
      {"message M uint a=1,\n", "schema text: bad field `` in M"},
      {"message M uint a=1, b\n", "schema text: bad field ` b` in M"},
      {"message M Thing a\n", "schema text: unknown type Thing"},
      {"message M uint a=-1\n", "schema text: bad number in `a=-1`"},
      {"message M uint a=4294967296\n", "schema text: bad number in `a=4294967296`"},
      {"enum E A=\n", "schema text: bad number in `A=`"},
      {"enum E A=+\n", "schema text: bad number in `A=+`"},
      {"enum E A=1=2\n", "schema text: bad number in `A=1=2`"},
      {"enum E A=0x1\n", "schema text: bad number in `A=0x1`"},
      // The first error wins, even before a later line's.
      {"enum\nunion U\n", "schema text: a definition needs a kind and a name"},
  };
  for (const Row& row : rows) {
    const auto r = parse_schema_text(row.text);
    ASSERT_FALSE(r) << row.text;
    EXPECT_EQ(r.error(), row.error) << row.text;
  }
  // 4294967295 is the largest 32-bit number and still passes. The second argument is the number
  // used when the text has no equals sign: plain gives 3, while =7 gives 7 with an empty name.
  const auto top = parse_name_number("a=4294967295", 0);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->second, 4294967295u);
  EXPECT_EQ(parse_name_number("=7", 3).value(), (std::pair<std::string, std::uint32_t>{"", 7}));
  EXPECT_EQ(parse_name_number("plain", 3).value(), (std::pair<std::string, std::uint32_t>{"plain", 3}));
}

TEST(FigSchemaBinary, WritesTheDocumentedBytes) {
  // Blank lines define nothing, so the binary form shrinks to the count of definitions, a single
  // zero.
  const auto empty = parse_schema_text("\n \n");
  ASSERT_TRUE(empty);
  EXPECT_EQ(encode_schema(*empty), FigBytes{0x00});

  const auto guid = parse_schema_text("struct GUID uint sessionID, uint localID");
  ASSERT_TRUE(guid);
  // One definition, its name closed by a zero, 0x01 for the struct kind, then the number of
  // fields, 2.
  FigBytes want{0x01, 'G', 'U', 'I', 'D', 0x00, 0x01, 0x02};
  for (const char* n : {"sessionID", "localID"}) {
    for (const char* c = n; *c; ++c) want.push_back(static_cast<std::uint8_t>(*c));
    // The zero that closes the field's name, 0x07 for the type uint, and 0 because the field is no
    // array. The field's number follows.
    want.insert(want.end(), {0x00, 0x07, 0x00});
    want.push_back(n[0] == 's' ? 0x01 : 0x02);
  }
  EXPECT_EQ(encode_schema(*guid), want);

  // A zero byte in a name is left out; a definition type is 2 × its index.
  FigSchema odd{{"A", DefKind::Message, {{std::string("x\0y", 3), FieldType{Primitive::Def, 3}, true, 300}}},
                {"E", DefKind::Enum, {{"V", std::nullopt, false, 2}}}};
  // 300 needs two bytes, the low seven bits first: 300 is 2 × 128 + 44, which gives 0xAC (44 with
  // the high bit set) and then 0x02. The enum value V has no type, and a zero is written in its
  // place.
  EXPECT_EQ(encode_schema(odd), (FigBytes{0x02, 'A', 0x00, 0x02, 0x01, 'x', 'y',  0x00, 0x06, 0x01, 0xAC,
                                          0x02, 'E', 0x00, 0x00, 0x01, 'V', 0x00, 0x00, 0x00, 0x02}));
}

// The built-in text against a table of every definition written out by
// hand: kind, name, and each field's name, type, array flag and number.
TEST(BuiltinFigSchema, MatchesTheTableOfDefinitions) {
  // The exact length and the line breaks at both ends show an edit of the text even where it still
  // parses to the same definitions.
  EXPECT_EQ(kBuiltinFigSchema.size(), 14'365u);
  EXPECT_EQ(kBuiltinFigSchema.front(), '\n');
  EXPECT_EQ(kBuiltinFigSchema.back(), '\n');
  const auto parsed = parse_schema_text(kBuiltinFigSchema);
  ASSERT_TRUE(parsed) << parsed.error();
  const FigSchema& schema = *parsed;
  ASSERT_EQ(schema.size(), 111u);
  std::size_t enums = 0, structs = 0, messages = 0;
  for (const SchemaDef& d : schema)
    (d.kind == DefKind::Enum ? enums : d.kind == DefKind::Struct ? structs : messages)++;
  EXPECT_EQ(enums, 58u);
  EXPECT_EQ(structs, 10u);
  EXPECT_EQ(messages, 43u);
  EXPECT_EQ(find_definition(schema, "GUID"), 58);
  EXPECT_EQ(find_definition(schema, "NodeChange"), 108);
  EXPECT_EQ(find_definition(schema, "Blob"), 109);
  EXPECT_EQ(find_definition(schema, "Message"), 110);

  std::ifstream in(std::string(SKETVANE_TEST_DATA_DIR) + "/fig/builtin_schema.table");
  ASSERT_TRUE(in) << "missing tests/data/fig/builtin_schema.table";
  std::string line;
  // The definition that the current table line belongs to, null until the first one is read.
  // `field` counts the field lines seen under it and restarts at 0 with each definition.
  const SchemaDef* def = nullptr;
  std::size_t field = 0, defs_seen = 0;
  // Finds fields that the table lacks. It runs when the next definition starts and once more after
  // the loop, since no further line closes the last definition.
  auto finish = [&] {
    if (def) { EXPECT_EQ(field, def->fields.size()) << def->name << ": field count"; }
  };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    // A line that starts in the first column opens a definition with its index, kind and name; an
    // indented line is a field of the definition above it.
    if (line[0] != ' ') {
      finish();
      std::size_t index = 0;
      std::string kind, name;
      words >> index >> kind >> name;
      ASSERT_LT(index, schema.size());
      def = &schema[index];
      field = 0;
      ++defs_seen;
      EXPECT_EQ(def->name, name) << index;
      const DefKind want = kind == "enum"     ? DefKind::Enum
                           : kind == "struct" ? DefKind::Struct
                                              : DefKind::Message;
      EXPECT_EQ(def->kind, want) << name;
      continue;
    }
    ASSERT_NE(def, nullptr);
    std::string name, type;
    int array = 0;
    std::uint32_t number = 0;
    words >> name >> type >> array >> number;
    // A table with more fields than the schema stops here, before the index could run past the end
    // of the list.
    ASSERT_LT(field, def->fields.size()) << def->name << "." << name;
    const SchemaField& f = def->fields[field++];
    EXPECT_EQ(f.name, name) << def->name;
    EXPECT_EQ(f.number, number) << def->name << "." << name;
    EXPECT_EQ(f.array, array == 1) << def->name << "." << name;
    // A dash stands for a field without a type, as enum values are.
    if (type == "-") {
      EXPECT_FALSE(f.type) << def->name << "." << name;
      continue;
    }
    ASSERT_TRUE(f.type) << def->name << "." << name;
    static const std::pair<const char*, Primitive> kPrimitives[] = {
        {"bool", Primitive::Bool},   {"byte", Primitive::Byte},    {"int", Primitive::Int},
        {"uint", Primitive::Uint},   {"float", Primitive::Float},  {"string", Primitive::Str},
        {"int64", Primitive::Int64}, {"uint64", Primitive::Uint64}};
    // Assumed to be a definition until a primitive's name matches. A name that is neither turns
    // the -1 of the lookup into 4294967295, an index that none of the 111 definitions has.
    FieldType want{Primitive::Def, 0};
    bool primitive = false;
    for (const auto& [n, p] : kPrimitives)
      if (type == n) want = FieldType{p, 0}, primitive = true;
    if (!primitive) want.def = static_cast<std::uint32_t>(find_definition(schema, type));
    EXPECT_EQ(*f.type, want) << def->name << "." << name << " " << type;
  }
  finish();
  // The loop checks just the lines it finds, so a definition left out of the table would go
  // unnoticed without this count.
  EXPECT_EQ(defs_seen, 111u);

  // NodeChange's derived symbol data is a list of NodeChanges, and the
  // stroke caps keep their text order in the binary form.
  const SchemaDef& node_change = schema[108];
  const auto derived = std::find_if(node_change.fields.begin(), node_change.fields.end(),
                                    [](const SchemaField& f) { return f.name == "derivedSymbolData"; });
  ASSERT_NE(derived, node_change.fields.end());
  EXPECT_EQ(*derived->type, (FieldType{Primitive::Def, 108}));
  EXPECT_TRUE(derived->array);
  std::string caps;
  for (const SchemaField& f : schema[find_definition(schema, "StrokeCap")].fields)
    caps += f.name + "=" + std::to_string(f.number) + " ";
  // TRIANGLE_FILLED=6 stands before DIAMOND_FILLED=5: the fields follow the order of the text and
  // are not sorted by number.
  EXPECT_EQ(caps,
            "NONE=0 ROUND=1 SQUARE=2 ARROW_LINES=3 ARROW_EQUILATERAL=4 TRIANGLE_FILLED=6 DIAMOND_FILLED=5 "
            "CIRCLE_FILLED=14 ");
  const FigBytes binary = encode_schema(schema);
  EXPECT_EQ(binary.front(), 111);
}

}  // namespace
}  // namespace sketvane::format
