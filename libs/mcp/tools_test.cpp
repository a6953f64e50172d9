/*
 * Checks the tool catalogue, the dispatcher and the shared argument readers against exact texts.
 * The catalogue tests build a new list and look tools up by name, then compare schemas and
 * descriptions as compact JSON, so a changed word or member order there shows up as a failure. The
 * batch description is also held against the engine's command registry. The dispatch tests run
 * calls through a fake backend that records each request, which shows both what is sent and that
 * refused calls send nothing. The readers are fed small parsed objects and compared by value or by
 * error text.
 */
#include "mcp/tools.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/core/registry.hpp"
#include "mcp/mcp_test_support.hpp"

namespace sketvane::mcp::tools {
namespace {

using json::Object;
using json::Value;
using mcp::testing::FakeBackend;

// Returns a reference into `tools`, so callers keep the array in a local for as long as they use
// the result. A missing name is recorded as a failure and yields a static null value, which gives
// the reference something that outlives the call.
const Value& tool_named(const json::Array& tools, std::string_view name) {
  for (const Value& t : tools)
    if (t.find("name")->as_string() == name) return t;
  static const Value none;
  ADD_FAILURE() << "no tool " << name;
  return none;
}

// Joins the member names in the order in which the object iterates. The expected lists are
// alphabetical, so comparing them checks that order along with the set of names: an added, dropped
// or renamed member fails.
std::string keys_of(const Value& object) {
  std::string out;
  for (const auto& m : object.as_object()) out += (out.empty() ? "" : ",") + m.key.str();
  return out;
}

TEST(McpCatalogue, EighteenToolsInOrderWithTheirSchemas) {
  const json::Array tools = list();
  // Stops the test on a wrong count, because the loop below indexes TOOL_NAMES, which has 18
  // entries, by catalogue position.
  ASSERT_EQ(tools.size(), 18u);
  std::set<std::string> names;
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const Value& tool = tools[i];
    SCOPED_TRACE(TOOL_NAMES[i]);
    EXPECT_EQ(tool.find("name")->as_string(), TOOL_NAMES[i]);
    names.insert(std::string(TOOL_NAMES[i]));
    EXPECT_EQ(keys_of(tool), "annotations,description,inputSchema,name,title");
    const Value& annotations = *tool.find("annotations");
    EXPECT_EQ(keys_of(annotations), "destructiveHint,openWorldHint,readOnlyHint,title");
    // Compares the values, not the pointers: the title is given twice and both copies must agree.
    EXPECT_EQ(*annotations.find("title"), *tool.find("title"));
    const Value& schema = *tool.find("inputSchema");
    EXPECT_EQ(schema.find("type")->as_string(), "object");
    // Never an empty "required".
    if (const Value* required = schema.find("required")) { EXPECT_FALSE(required->as_array().empty()); }
    // No "default" keyword anywhere: defaults are told in the texts.
    EXPECT_EQ(json::to_string(schema).find("\"default\""), std::string::npos);
  }
  // A set drops repeats, so 18 names here means that none occurs twice. As the catalogue matched
  // TOOL_NAMES entry by entry, this holds for it too.
  EXPECT_EQ(names.size(), 18u);

  // These tools can be called with no arguments, so the "required" member must be absent.
  for (std::string_view name : {"list_commands", "inspect_document", "export", "screenshot", "save_file", "undo",
                                "redo", "inspect_ui"}) {
    EXPECT_EQ(tool_named(tools, name).find("inputSchema")->find("required"), nullptr) << name;
  }
  for (std::string_view name : {"undo", "redo", "inspect_ui"}) {
    EXPECT_EQ(json::to_string(*tool_named(tools, name).find("inputSchema")), R"~({"properties":{},"type":"object"})~");
  }
  // Compared as text, so the order counts too: x comes before y.
  EXPECT_EQ(json::to_string(*tool_named(tools, "pointer").find("inputSchema")->find("required")), R"~(["x","y"])~");
  EXPECT_EQ(keys_of(*tool_named(tools, "export").find("inputSchema")->find("properties")),
            "bleed,bleedMarks,cmyk,contentsOnly,cropMarks,format,ids,includeBoundingBox,path,scale,size,"
            "svgIdAttribute,svgOutlineText,svgSimplifyStroke");
  EXPECT_EQ(keys_of(*tool_named(tools, "pointer").find("inputSchema")->find("properties")),
            "alt,cmd,kind,pressure,pressureTo,shift,steps,to,tool,x,y");
}

TEST(McpCatalogue, ParameterShapes) {
  const json::Array tools = list();
  // One property's whole schema as compact JSON, so a comparison with it pins the wording, the
  // limits and the accepted types together.
  const auto prop = [&](std::string_view tool, std::string_view name) {
    return json::to_string(*tool_named(tools, tool).find("inputSchema")->find("properties")->find(name));
  };
  EXPECT_EQ(prop("get_node", "depth"), R"~({"description":"Child depth (default 1)","minimum":0,"type":"integer"})~");
  EXPECT_EQ(prop("get_node", "id"), R"~({"anyOf":[{"type":"integer"},{"type":"string"}],"description":"Layer id"})~");
  EXPECT_EQ(prop("select", "ids"),
            R"~({"description":"Layer ids to select","items":{"anyOf":[{"type":"integer"},{"type":"string"}]},"type":"array"})~");
  EXPECT_EQ(prop("export", "bleed"),
            R"~({"description":"PDF: bleed around each page, in points or as a length like `3mm` or `0.125in`","type":["number","string"]})~");
  EXPECT_EQ(prop("screenshot", "window"),
            R"~({"anyOf":[{"type":"boolean"},{"type":"integer"}],"description":"Capture the app window: true for the one in front, or a window id (attached app only; headless renders the page)"})~");
  EXPECT_EQ(prop("batch", "commands"),
            R"~({"description":"Steps to run","items":{"properties":{"command":{"description":"Command id","type":"string"},"params":{"type":"object"}},"required":["command"],"type":"object"},"minItems":1,"type":"array"})~");
  EXPECT_EQ(prop("pointer", "to"),
            R"~({"description":"Drag end [x, y] (page)","items":{"type":"number"},"maxItems":2,"minItems":2,"type":"array"})~");
  // These properties must carry no single top-level "type"; `window`, for one, lists its two kinds
  // under "anyOf". The first element spells out std::pair so that the list's element type can be
  // deduced; the bare braces after it convert to that type.
  for (auto [tool, name] : {std::pair{"open_file", "variables"}, {"create_node", "parent"}, {"type_text", "id"},
                            {"screenshot", "window"}}) {
    EXPECT_EQ(tool_named(tools, tool).find("inputSchema")->find("properties")->find(name)->find("type"), nullptr)
        << tool << " " << name;
  }
  // One real backslash and an n; escaped once on the wire.
  EXPECT_EQ(tool_named(tools, "type_text").find("inputSchema")->find("properties")->find("text")->find("description")->as_string(),
            "Text to type (\\n for a new line)");
  EXPECT_NE(prop("type_text", "text").find(R"~((\\n for)~"), std::string::npos);
  EXPECT_NE(tool_named(tools, "key").find("description")->as_string().find("V\u2026), Escape"), std::string::npos);
  EXPECT_EQ(tool_named(tools, "undo").find("description")->as_string(),
            "Undo the last change (one command, batch or gesture). Returns {undone: bool}.");
  // An agent learns from the pointer's text how a click picks a top-level
  // frame, whose empty background starts a marquee, and a deep layer.
  const std::string pointer(tool_named(tools, "pointer").find("description")->as_string());
  for (std::string_view says : {"its name label just above its top-left corner", "starts a marquee",
                                "with `cmd` a click selects the deepest layer under the point"})
    EXPECT_NE(pointer.find(says), std::string::npos) << says;
}

// The batch tool names every command a batch refuses for writing files,
// as the engine's table flags them, so an agent knows to run them after.
TEST(McpCatalogue, TheBatchNamesTheCommandsItRefuses) {
  const json::Array tools = list();
  const std::string batch(tool_named(tools, "batch").find("description")->as_string());
  // The id whole, not as the start of a longer one.
  const auto names = [&](std::string_view id) {
    // A hit counts when the text ends after it or the next character is neither alphanumeric nor a
    // dot. Searching for "edit.undo", a hit inside "edit.undoAll" is passed over and the search
    // resumes one character later. An id directly before a full stop is therefore not counted,
    // which matters when the description is reworded. The cast keeps bytes above 127 from reaching
    // isalnum as negative values.
    for (std::size_t at = batch.find(id); at != std::string::npos; at = batch.find(id, at + 1)) {
      const std::size_t end = at + id.size();
      if (end == batch.size() || !(std::isalnum(static_cast<unsigned char>(batch[end])) || batch[end] == '.'))
        return true;
    }
    return false;
  };
  std::size_t flagged = 0;
  for (const engine::CommandEntry& entry : engine::command_registry().entries()) {
    // A command counts as writing files either through its own flag or through a first
    // file-writing argument that is not empty.
    const bool writes = entry.writes_files || !entry.file_write_args[0].empty();
    if (!writes) continue;
    ++flagged;
    EXPECT_TRUE(names(entry.id)) << entry.id;
  }
  // A lower bound, so that the loop cannot pass by finding nothing, as with an empty registry or
  // lost flags.
  EXPECT_GE(flagged, 9u);
  // Required by name, whatever the registry says about writing files.
  for (std::string_view id : {"edit.undo", "edit.redo", "file.close"})
    EXPECT_TRUE(names(id)) << id;
}

// The hints that the catalogue gives, by tool. Where a tool overwrites
// files or runs any command (publishing, listeners, file writes among them)
// it says so: `export` is not read-only, and it, `save_file`, `run_command`
// and `batch` are destructive; `run_command` and `batch` reach outside the
// document. Every other hint is false but read-only on the reading tools.
TEST(McpCatalogue, EffectHints) {
  const std::set<std::string> read_only{"list_commands", "inspect_document", "get_node", "screenshot", "inspect_ui"};
  const std::set<std::string> destructive{"run_command", "batch", "export", "save_file"};
  const std::set<std::string> open_world{"run_command", "batch"};
  for (const Value& tool : list()) {
    const std::string name(tool.find("name")->as_string());
    const Value& a = *tool.find("annotations");
    // Membership gives the expected value for both answers, so a hint wrongly set fails just as a
    // missing one does. For `undo`, in none of the sets, all three must be false.
    EXPECT_EQ(a.find("readOnlyHint")->as_bool(), read_only.contains(name)) << name;
    EXPECT_EQ(a.find("destructiveHint")->as_bool(), destructive.contains(name)) << name;
    EXPECT_EQ(a.find("openWorldHint")->as_bool(), open_world.contains(name)) << name;
  }
}

// Returns its own copy of the members, since the parsed value ends with this function.
Arguments args_of(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v && v->is_object()) << text;
  return Arguments(v->as_object());
}

TEST(McpDispatch, ArgumentsNamesAndResults) {
  FakeBackend backend;
  const auto text_of = [](const ToolResult& r) { return std::string(r.content.at(0).find("text")->as_string()); };
  for (std::string_view bad : {"\"x\"", "3", "true", "[1]"}) {
    const ToolResult r = call(backend, "undo", *json::parse(bad));
    EXPECT_TRUE(r.is_error);
    EXPECT_EQ(text_of(r), "`arguments` must be an object");
  }
  // Names are matched with their case: "Undo" is unknown although "undo" exists. The message lists
  // the valid names in catalogue order, so adding or moving a tool changes this text.
  const ToolResult unknown = call(backend, "Undo", Value());
  EXPECT_TRUE(unknown.is_error);
  EXPECT_EQ(text_of(unknown),
            "unknown tool `Undo` (tools/list has: list_commands, run_command, batch, create_node, set_properties, "
            "inspect_document, get_node, select, export, screenshot, open_file, save_file, undo, redo, pointer, key, "
            "type_text, inspect_ui)");
  // Covers the four bad argument values and the unknown name together: all are refused before the
  // backend is asked.
  EXPECT_TRUE(backend.calls.empty());

  // Null arguments behave as {}.
  const ToolResult undo = call(backend, "undo", Value());
  EXPECT_FALSE(undo.is_error);
  EXPECT_EQ(text_of(undo), "{}");
  ASSERT_EQ(backend.calls.size(), 1u);
  EXPECT_EQ(backend.calls[0].first, "engine.execute");
  // "params" is sent even when it is empty.
  EXPECT_EQ(json::to_string(backend.calls[0].second), R"~({"command":"edit.undo","params":{}})~");

  EXPECT_EQ(json::to_string(tool_result_json(error_result("no"))),
            R"~({"content":[{"text":"no","type":"text"}],"isError":true})~");
  // A string result stays JSON, so its quotes are part of the text.
  EXPECT_EQ(text_of(json_result(Value("abc"))), "\"abc\"");
  // The input has "b" first, the output "a": members come out in key order. The empty array stays
  // on one line.
  EXPECT_EQ(text_of(json_result(*json::parse(R"~({"b":[],"a":{"c":1}})~"))),
            "{\n  \"a\": {\n    \"c\": 1\n  },\n  \"b\": []\n}");

  // A failure of the backend arrives word for word.
  FakeBackend failing([](std::string_view, const Value&) -> CallResult { return std::unexpected("engine says no"); });
  const ToolResult failed = call(failing, "save_file", *json::parse("{}"));
  EXPECT_TRUE(failed.is_error);
  EXPECT_EQ(text_of(failed), "engine says no");
  // The request is recorded although the handler fails it, so its form can still be checked.
  EXPECT_EQ(json::to_string(failing.calls.at(0).second), R"~({"command":"file.save","params":{}})~");
}

TEST(McpDispatch, ArgumentReaders) {
  // An empty string is a value, while null counts as missing; a wrong type has its own message.
  EXPECT_EQ(tool_arg_str_required(args_of(R"~({"k":""})~"), "k"), "");
  EXPECT_EQ(tool_arg_str_required(args_of(R"~({"k":null})~"), "k").error(), "`k` is required");
  EXPECT_EQ(tool_arg_str_required(args_of(R"~({"k":1})~"), "k").error(), "`k` must be a string");
  // For an optional argument, absence is a success holding no value, not an error.
  EXPECT_EQ(tool_arg_str(args_of(R"~({})~"), "k").value(), std::optional<std::string>());
  // A text may carry a unit, so "12px" reads as 12, and true counts as 1.
  EXPECT_EQ(tool_arg_number(args_of(R"~({"n":"12px"})~"), "n").value(), std::optional(12.0));
  EXPECT_EQ(tool_arg_number(args_of(R"~({"n":true})~"), "n").value(), std::optional(1.0));
  EXPECT_EQ(tool_arg_number(args_of(R"~({"n":"abc"})~"), "n").error(), "`n` must be a finite number");
  EXPECT_EQ(tool_arg_number(args_of(R"~({"n":[1]})~"), "n").error(), "`n` must be a finite number");

  Object params;
  // The null `shift` is left out, but the false `alt` is copied, because false is a given value.
  EXPECT_TRUE(copy_modifiers(args_of(R"~({"shift":null,"alt":false,"ctrl":true})~"), params).has_value());
  EXPECT_EQ(json::to_string(Value(params)), R"~({"alt":false,"ctrl":true})~");
  EXPECT_EQ(copy_modifiers(args_of(R"~({"shift":"yes"})~"), params).error(), "`shift` must be a boolean");

  // Each row pairs the arguments with the ids, "none" or the error. An empty list stays distinct
  // from none. 12.0 is refused although it is whole, and the message keeps its spelling. In the
  // last row 1 is accepted, "x" stops the reading, and false is never reported.
  const std::pair<std::string, std::string> ids[] = {
      {R"~({"ids":[]})~", "[]"},          {R"~({"ids":12})~", "[12]"},
      {R"~({"ids":"12"})~", "[12]"},      {R"~({"ids":"0:12"})~", "[12]"},
      {R"~({"ids":"+12"})~", "[12]"},     {R"~({"ids":null})~", "none"},
      {R"~({"ids":12.0})~", "12.0 is not a layer id"},
      {R"~({"ids":true})~", "true is not a layer id"},
      {R"~({"ids":-3})~", "-3 is not a layer id"},
      {R"~({"ids":[1,"x",false]})~", "\"x\" is not a layer id"},
  };
  for (const auto& [text, expected] : ids) {
    auto got = tool_arg_ids(args_of(text));
    std::string shown;
    if (!got) {
      shown = got.error();
    } else if (!*got) {
      // `got` has two layers: the first test asks whether reading failed, this one whether ids
      // were given. An empty list passes both and prints as "[]".
      shown = "none";
    } else {
      json::Array a;
      for (auto id : **got) a.emplace_back(id);
      shown = json::to_string(Value(a));
    }
    EXPECT_EQ(shown, expected) << text;
  }

  // Too short, too long, one member not numeric, and not an array at all.
  for (std::string_view bad : {"[1]", "[1,2,3]", R"~([1,"a"])~", R"~({"x":1})~"}) {
    const Value v = *json::parse(bad);
    EXPECT_FALSE(tool_arg_pair(&v)) << bad;
  }
  const Value pair = *json::parse(R"~([1,"2px"])~");
  EXPECT_TRUE(tool_arg_pair(&pair));
  // A null pointer is simply not a pair, so a lookup that found nothing can be passed straight in.
  EXPECT_FALSE(tool_arg_pair(nullptr));
}

}  // namespace
}  // namespace sketvane::mcp::tools
