// The tool catalogue: names, titles, the texts written for the agent, the
// argument schemas and the effect hints of the eighteen tools.

#include <initializer_list>
#include <utility>

#include "mcp/tools.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Array;
using json::Object;
using json::Value;

// Base for the four one-type helpers below. The result has just a description and a type, so a
// default, a range or a unit can be told to the agent only in the description text.
Value typed(std::string_view type, std::string_view description) {
  return Value(Object{{"description", Value(description)}, {"type", Value(type)}});
}

Value string_param(std::string_view description) { return typed("string", description); }
Value boolean_param(std::string_view description) { return typed("boolean", description); }
Value number_param(std::string_view description) { return typed("number", description); }
Value object_param(std::string_view description) { return typed("object", description); }

Value unsigned_param(std::string_view description) {
  return Value(Object{{"description", Value(description)}, {"minimum", Value(0)}, {"type", Value("integer")}});
}

// Gives the bare array of alternatives, not a schema. The caller has to put it under "anyOf"; used
// directly as a property's schema it would be malformed.
Value integer_or_string() {
  return Value(Array{Value(Object{{"type", Value("integer")}}), Value(Object{{"type", Value("string")}})});
}

// The choice between integer and string is made per element, so a mixed list such as [3, "4"]
// passes. No minItems is set, so an empty array passes too; `select` needs that, because an empty
// list is how it deselects.
Value ids_param(std::string_view description) {
  return Value(Object{{"description", Value(description)},
                      {"items", Value(Object{{"anyOf", integer_or_string()}})},
                      {"type", Value("array")}});
}

// There is no "type" member beside "anyOf", since the alternatives carry the types. JSON Schema
// applies sibling keywords together, so a single "type" added here would rule out one of the two
// forms.
Value id_param(std::string_view description) {
  return Value(Object{{"anyOf", integer_or_string()}, {"description", Value(description)}});
}

// Makes a closed choice: a value outside `names` fails the schema. The names keep their given
// order in the array, which is the order the agent reads them in.
Value enum_param(std::string_view description, std::initializer_list<std::string_view> names) {
  Array values;
  for (std::string_view name : names) values.emplace_back(name);
  // `values` is moved into the schema and must not be used after this line.
  return Value(Object{{"description", Value(description)}, {"enum", Value(std::move(values))}, {"type", Value("string")}});
}

using Properties = std::initializer_list<std::pair<std::string_view, Value>>;

// "required" is left out when nothing is required: never an empty array.
Value object_schema(Properties properties, std::initializer_list<std::string_view> required) {
  // Builds the top-level argument schema of a tool, and the nested one for a batch step.
  // "additionalProperties" is not set, so an argument that is not listed still passes the schema;
  // rejecting it is left to whoever handles the call.
  Object props;
  // The elements of an initializer_list are const, so the schemas cannot be moved out of it and
  // are passed on as const references.
  for (const auto& [name, schema] : properties) props.insert(json::Key(name), schema);
  Object schema{{"properties", Value(std::move(props))}, {"type", Value("object")}};
  // Older JSON Schema drafts forbid an empty "required" array, so a tool whose arguments are all
  // optional must not carry the member. With {"id"} the schema gains "required": ["id"]; with {}
  // it keeps just "properties" and "type".
  if (required.size() > 0) {
    Array names;
    // Names are not checked against `properties`. Keep the two lists in step by hand when renaming
    // an argument, or the schema will demand one that it does not describe.
    for (std::string_view name : required) names.emplace_back(name);
    schema.insert("required", Value(std::move(names)));
  }
  return Value(std::move(schema));
}

// What a tool may do beyond reading: it changes something, it overwrites
// or deletes, it reaches past the document (publishing, listeners, files).
struct Hints {
  // With the three defaults a tool is one that changes something, without overwriting and without
  // reaching outside. A new tool that does more, or that merely reads, has to say so.
  bool read_only = false;
  // Has a meaning for clients only while read_only is false; a tool that changes nothing cannot
  // destroy anything.
  bool destructive = false;
  bool open_world = false;
};

// Members not named in the initializer keep their default, so destructive and open_world are false
// here.
constexpr Hints kReadOnly{.read_only = true};
// All three flags are false. This is still a statement to the client: the tool does change state,
// in the document or in the session, as with `select`, which changes the selection that later
// commands fall back on.
constexpr Hints kEdits{};
// Overwrites files.
constexpr Hints kOverwrites{.destructive = true};
// Runs any command: publishing the document, opening listeners and
// writing files among them.
constexpr Hints kAnyCommand{.destructive = true, .open_world = true};

// Puts one tool into the shape MCP uses in its tool listing. `schema` is taken by value so that
// the freshly built one can be moved in.
Value tool_entry(std::string_view name, std::string_view title, std::string_view description, Value schema,
                 Hints hints) {
  // The three hints are written out even when false. MCP lets a client assume that a tool is
  // destructive and open-world when those hints are absent, so leaving out a false one would turn
  // its meaning round. The title goes in here and again at the top level, so a client that looks
  // in either place finds it.
  Value annotations(Object{{"destructiveHint", Value(hints.destructive)},
                           {"openWorldHint", Value(hints.open_world)},
                           {"readOnlyHint", Value(hints.read_only)},
                           {"title", Value(title)}});
  return Value(Object{{"annotations", std::move(annotations)},
                      {"description", Value(description)},
                      {"inputSchema", std::move(schema)},
                      {"name", Value(name)},
                      {"title", Value(title)}});
}

// Describes one element of the `commands` array of `batch`. "params" is not required, which agrees
// with the handler: params_object turns an absent or null "params" into an empty object.
Value batch_step_schema() {
  return object_schema({{"command", string_param("Command id")}, {"params", Value(Object{{"type", Value("object")}})}},
                       {"command"});
}

}  // namespace

// The order is the same as that of the entries in list(). The bound is written by hand: a
// nineteenth name fails to compile, but removing a name without lowering the bound leaves an empty
// view at the end, and is_tool_name would then accept an empty string.
const std::string_view TOOL_NAMES[18] = {
    "list_commands", "run_command", "batch", "create_node", "set_properties", "inspect_document",
    "get_node",      "select",      "export", "screenshot", "open_file",      "save_file",
    "undo",          "redo",        "pointer", "key",       "type_text",      "inspect_ui"};

// Compares whole names with case: "undo" is known, "Undo" and "undo " are not. A linear search is
// enough for so short a table.
bool is_tool_name(std::string_view name) {
  for (std::string_view known : TOOL_NAMES)
    if (known == name) return true;
  return false;
}

// Builds the whole catalogue anew on each call, so the caller owns the result and may change it. A
// new tool needs an entry here and its name in TOOL_NAMES; nothing in this function compares the
// two, so a name in just one of them is either advertised but unknown, or known but never listed.
Array list() {
  Array tools;
  // Room for the full table, so the push_back calls below need not reallocate. The number affects
  // speed alone, not the result.
  tools.reserve(18);

  // The texts are raw strings that run to the )~" mark, so quotes, braces and backslashes in them
  // reach the agent as written. The four places named for `filter` are the four members that
  // command_matches_filter searches; change both together. `filter` is optional, and without it
  // the handler lists everything.
  tools.push_back(tool_entry(
      "list_commands", "List commands",
      R"~(List tallowbay UI commands: id, label, menu path, shortcut, whether it is undoable, and a parameter description. Every menu item, panel action and shortcut is a command; run one with run_command (or several as one undo step with batch). Most commands act on `ids` when given, else on the selection. Use `filter` to narrow (e.g. "align", "layout", "variable", "style", "component", "proto").)~",
      object_schema({{"filter", string_param("Case-insensitive substring matched against id, label, menu path and "
                                             "parameter docs")}},
                    {}),
      kReadOnly));

  // The hints belong to the tool and cannot vary with the command id in a call, so they have to
  // cover the strongest command that can be named. `params` is an open object because its keys
  // depend on the command.
  tools.push_back(tool_entry(
      "run_command", "Run command",
      R"~(Execute one tallowbay UI command by id with JSON params (ids and params from list_commands). Mutating commands are one undo step each; a failing command leaves the document unchanged. Examples: {"command":"align.left","params":{"ids":[3,4]}}, {"command":"layout.add","params":{"ids":[2],"direction":"vertical"}}, {"command":"style.create","params":{"type":"paint","name":"Brand/Primary","from":5}}. Returns the command's result (creation commands return {"id"}). Programmatic calls never open dialogs.)~",
      object_schema({{"command", string_param("Command id, e.g. node.create, align.left, component.create, file.export")},
                     {"params", object_param("Command parameters (see list_commands)")}},
                    {"command"}),
      kAnyCommand));

  // minItems matches the handler, which refuses an empty `commands`, and the "Batch" named as
  // default label is the one the handler fills in. The array schema is written out here because
  // the helpers above have none for an array of objects.
  tools.push_back(tool_entry(
      "batch", "Run commands as one step",
      R"~(Run several commands in order as ONE undo step (engine `command.batch`). If any command fails, everything is rolled back and the answer is the failing step's own error, as that command alone would give it. A batch refuses the steps it could not take back: edit.undo, edit.redo, file.close, and every command that writes a file (file.save, file.saveAs; file.export, file.exportSvg, file.exportFramesPdf, variable.export, codeConnect.export and component.playground with a `path`; file.exportLayers with a `dir`): run those after the batch. Returns an array of the results in order. Note: later commands cannot reference ids created by earlier ones in the same batch (ids are only known afterwards), so create containers first, then batch the edits.)~",
      object_schema({{"commands", Value(Object{{"description", Value("Steps to run")},
                                               {"items", batch_step_schema()},
                                               {"minItems", Value(1)},
                                               {"type", Value("array")}})},
                     {"label", string_param(R"~(Undo history label (default "Batch"))~")}},
                    {"commands"}),
      kAnyCommand));

  // Only `type` is required. The defaults in the descriptions are prose, with no "default" member
  // behind them, so they must be kept equal to what the engine applies. `type` is a closed list,
  // so a new layer type has to be added here before an agent that follows the schema can ask for
  // it. `props` is an open object whose keys the schema does not check.
  tools.push_back(tool_entry(
      "create_node", "Create layer",
      R"~(Create a layer (engine `node.create`) and return its id and inspected properties. Coordinates are page units, y down; x/y are relative to the parent frame (the page when there is none, so then they are page coordinates; groups don't count). Inside an auto-layout frame the position is decided by the layout. The new layer becomes the selection.)~",
      object_schema(
          {{"type", enum_param("Layer type", {"frame", "rectangle", "ellipse", "polygon", "star", "line", "arrow", "text",
                                              "vector", "section", "component", "slice"})},
           {"x", number_param("Left, relative to the parent frame (default 0)")},
           {"y", number_param("Top, relative to the parent frame (default 0)")},
           {"width", number_param("Width (default 100; text hugs its content unless width is set, which makes it wrap)")},
           {"height", number_param("Height (default 100; ignored for lines/arrows and auto-height text)")},
           {"parent", id_param("Parent frame/group/component id (default: the current page)")},
           {"index", unsigned_param("Z-index among the parent's children (default: on top)")},
           {"name", string_param("Layer name")},
           {"text", string_param("Characters, for type text")},
           {"path", string_param(R"~(SVG path data, for type vector (e.g. "M0 0 L100 0 L50 80 Z"))~")},
           {"props",
            object_param(
                R"~(Any set_properties keys applied at creation, e.g. {"fill":"#3366FF","cornerRadius":12,"fontSize":24,"layout":"vertical","gap":8,"padding":16})~")}},
          {"type"}),
      kEdits));

  // `props` is required while `ids` may be left out, which means the selection. The keys are
  // listed in the text alone: both {"opacity":0.5} and a misspelt key satisfy this schema, and it
  // is the engine that is said to refuse unknown ones. Keep the list in step with `node.set`.
  tools.push_back(tool_entry(
      "set_properties", "Set properties",
      R"~(Set properties on one or more layers as one undo step (engine `node.set`). Keys: name, visible, locked, opacity (0-1), blend, x, y (relative to the parent frame; groups don't count), width, height, rotation (degrees), fill (colour) / fills (array of paints: "#hex" or {"type":"solid","color":"#hex"} or {"type":"linearGradient","stops":["#hex","#hex"]} or stops [{"position":0..1,"color":"#hex"}], optional from/to handles in the unit box; radialGradient too), stroke / strokes, strokeWeight, strokeAlign (inside|center|outside), cornerRadius (n or [tl,tr,br,bl]), effects (array, e.g. {"type":"dropShadow","color":"#00000040","offset":[0,4],"radius":8}), clip, layout (null|horizontal|vertical|grid), gap, padding (n or [t,r,b,l]), mainAlign (min|center|max|spaceBetween|spaceAround|spaceEvenly), crossAlign, wrap, contentAlign (auto|spaceBetween: wrapped lines), sizingH / sizingV (fixed|hug|fill), constraints {horizontal, vertical}, characters, fontFamily, fontStyle, fontSize, lineHeight, letterSpacing, textAlign, textAutoResize. Run list_commands with filter "node.set" for the full list. Unknown keys are an error. Returns the updated layers.)~",
      object_schema({{"ids", ids_param("Layer ids (default: the selection)")},
                     {"props", object_param("Property values to set")}},
                    {"props"}),
      kEdits));

  // Both arguments are optional, so an empty object is a valid call. `depth` may be 0 but not
  // negative.
  tools.push_back(tool_entry(
      "inspect_document", "Inspect document",
      R"~(The active document as JSON: name, path, dirty flag, current page, selection, the current page's layer tree (id, name, type, x/y relative to the parent frame (groups don't count), width, height, absoluteBounds in page coordinates, fills, strokes, effects, cornerRadius, layout, sizing, text properties, component links, overrides, bound variables), other pages summarised, styles, variable count and the undo history. Use it to verify every change.)~",
      object_schema({{"depth", unsigned_param("Tree depth for the current page (default 4)")},
                     {"allPages", boolean_param("Expand every page, not only the current one")}},
                    {}),
      kReadOnly));

  // Unlike the tools that take `ids`, this one requires its id and has no fallback to the
  // selection. Its default depth is also smaller, 1 instead of 4.
  tools.push_back(tool_entry(
      "get_node", "Get layer",
      R"~(One layer as JSON (same fields as inspect_document) with its children to `depth`.)~",
      object_schema({{"id", id_param("Layer id")}, {"depth", unsigned_param("Child depth (default 1)")}}, {"id"}),
      kReadOnly));

  // `ids` is required even for deselecting: {"ids":[]} passes and clears the selection, while {}
  // fails. That keeps a forgotten argument from being taken as a wish to deselect.
  tools.push_back(tool_entry(
      "select", "Select layers",
      R"~(Replace the selection with `ids` (switching to their page). An empty array deselects everything. Most commands act on the selection when no `ids` are passed.)~",
      object_schema({{"ids", ids_param("Layer ids to select")}}, {"ids"}), kEdits));

  // No argument is required, so a bare call exports the selection as png. `bleed` uses a "type"
  // array, a short form of "anyOf" for plain types: 3 and "3mm" both pass. As hints are fixed per
  // tool, an export without `path`, which returns its data in the answer, is announced as
  // destructive as well.
  tools.push_back(tool_entry(
      "export", "Export",
      R"~(Export layers (default: the selection, else every top-level layer of the current page) as png, jpg, svg, webp or pdf at `scale`, or the whole file as `fig` (experimental: written from public format knowledge, with `warnings` for what was left out; other apps may not open every file) (PDF: with `bleed`, `cropMarks`, `bleedMarks` and `cmyk` for print; options `contentsOnly`, `includeBoundingBox`, and for SVG `svgOutlineText`, `svgIdAttribute`, `svgSimplifyStroke`). With `path` the file is written there (absolute path recommended) and the result says where. Without `path`: png/jpg/webp come back as an image content block, svg as text, other formats as base64 `data`.)~",
      object_schema(
          {{"ids", ids_param("Layers to export (several are composited into one image)")},
           {"format", enum_param("Format (default png, or from the path's extension)",
                                 {"png", "jpg", "svg", "webp", "pdf", "fig"})},
           {"scale", number_param("Pixel scale for raster formats (default 1, max 64)")},
           {"size", string_param("Instead of `scale`: `2x`, or a width or height in pixels like `512w` / `512h`")},
           {"path", string_param("Output file path")},
           {"bleed", Value(Object{{"description", Value("PDF: bleed around each page, in points or as a length like "
                                                        "`3mm` or `0.125in`")},
                                  {"type", Value(Array{Value("number"), Value("string")})}})},
           {"cropMarks", boolean_param("PDF: crop marks")},
           {"bleedMarks", boolean_param("PDF: bleed marks")},
           {"cmyk", boolean_param("PDF: CMYK colour instead of RGB")},
           {"contentsOnly", boolean_param("Only the layers themselves (default true); false also draws every other "
                                          "layer that shows in their area")},
           {"includeBoundingBox", boolean_param("Export the layers' own boxes, cutting off shadows and outside "
                                                "strokes (default false)")},
           {"svgOutlineText", boolean_param("SVG: text as outlines (default true); false keeps `<text>` elements")},
           {"svgIdAttribute", boolean_param("SVG: layer names as unique `id` attributes (default false)")},
           {"svgSimplifyStroke", boolean_param("SVG: strokes as `stroke` attributes where exact (default true); "
                                               "false writes outlines")}},
          {}),
      // Writes `path` when it is given, replacing what is there.
      Hints{.read_only = false, .destructive = true}));

  // `window` takes a boolean or an integer, so integer_or_string does not fit: true and 3 pass,
  // "3" does not. There is no `path` argument and the image comes back in the answer, which is why
  // this tool can be read-only while `export` is not.
  tools.push_back(tool_entry(
      "screenshot", "Screenshot",
      R"~(Look at the design: renders the given layers (or the whole current page, with its background) to PNG and returns it as image content, plus its size and the scale used. The image is scaled down to fit `maxSize` pixels. With `window: true` (or a window id from `inspect_ui`'s `windows`) and an attached app, captures that app window including the UI instead. Without `ids` the in-process session draws the page at most 4096 pixels on its longer side; `scale` in the answer is the scale the picture was drawn at.)~",
      object_schema(
          {{"ids", ids_param("Layers to render (default: the whole current page)")},
           {"scale", number_param("Requested scale (default 1; reduced to fit maxSize)")},
           {"maxSize", unsigned_param("Largest side in pixels (default 1600)")},
           {"window",
            Value(Object{{"anyOf", Value(Array{Value(Object{{"type", Value("boolean")}}),
                                               Value(Object{{"type", Value("integer")}})})},
                         {"description", Value("Capture the app window: true for the one in front, or a window id "
                                               "(attached app only; headless renders the page)")}})}},
          {}),
      kReadOnly));

  // `variables` has a description and no "type", so the schema accepts any JSON value. That is
  // needed because it may be a path string or the variables object itself; a type of "string"
  // would shut out the second form.
  tools.push_back(tool_entry(
      "open_file", "Open file",
      R"~(Open a .sketvane or .json document (tallowbay UI or REST API file JSON), a .fig file (best effort, with `warnings` for what wasn't imported), an .svg (becomes vectors) or an image (becomes an image layer) as the active document. Returns the new document's summary.)~",
      object_schema(
          {{"path", string_param("File path")},
           {"variables",
            Value(Object{{"description",
                          Value("REST API file JSON only: the local variables JSON (`GET /v1/files/:key/variables/local`) "
                                "as a path or the JSON object. Default: `<name>.variables.json` or `variables.json` "
                                "next to the file.")}})}},
          {"path"}),
      kEdits));

  // `path` is needed just for a document that has none yet. The schema cannot see that state, so
  // the argument is optional here and the rule stands in the description.
  tools.push_back(tool_entry(
      "save_file", "Save file",
      R"~(Save the active document as a .sketvane file. `path` is required the first time (an untitled document has no path); later saves reuse it.)~",
      object_schema({{"path", string_param("Output .sketvane path")}}, {}), kOverwrites));

  // Two empty lists give {"properties":{},"type":"object"}: a tool without arguments still has an
  // object schema, as MCP expects.
  tools.push_back(tool_entry("undo", "Undo",
                             R"~(Undo the last change (one command, batch or gesture). Returns {undone: bool}.)~",
                             object_schema({}, {}), kEdits));

  tools.push_back(tool_entry("redo", "Redo", R"~(Redo the last undone change. Returns {redone: bool}.)~",
                             object_schema({}, {}), kEdits));

  // `x` and `y` are required for every kind of gesture, `hover` and `up` included. `to` has equal
  // minItems and maxItems, so it is exactly a pair: [200,100] passes, [200] does not. It stays
  // optional because it belongs to `drag` alone and this flat schema does not tie it to `kind`.
  // The tool names and the 0-1 pressure range are prose, so the schema itself does not enforce
  // them.
  tools.push_back(tool_entry(
      "pointer", "Pointer gesture",
      R"~(Drive the canvas with the mouse in page coordinates, exactly as a user would with the current tool: click to select, drag to move/resize/marquee, or draw with a shape tool (set `tool` first, e.g. {"tool":"rectangle","kind":"drag","x":0,"y":0,"to":[200,100]}). `double` on a text layer starts editing it. Picking with the move tool: a click selects the layer under the point at the level of its top-level frame (a top-level frame's children directly, a frame nested in one as a whole); a click on the empty background of an unselected top-level frame that has children starts a marquee and so clears the selection, so pick such a frame by its name label just above its top-left corner (when the app is attached), with `cmd`, or with `select`; with `cmd` a click selects the deepest layer under the point (deep select). Returns the selection and tool.)~",
      object_schema(
          {{"kind", enum_param("Gesture (default click)", {"click", "double", "drag", "down", "move", "up", "hover"})},
           {"x", number_param("Page x")},
           {"y", number_param("Page y")},
           {"to", Value(Object{{"description", Value("Drag end [x, y] (page)")},
                               {"items", Value(Object{{"type", Value("number")}})},
                               {"maxItems", Value(2)},
                               {"minItems", Value(2)},
                               {"type", Value("array")}})},
           {"steps", unsigned_param("Intermediate move events for drag (default 8)")},
           {"tool", string_param("Tool to choose first: "
                                 "move|scale|hand|frame|section|slice|rectangle|line|arrow|ellipse|polygon|star|pen|"
                                 "pencil|text|comment")},
           {"shift", boolean_param("Shift held")},
           {"alt", boolean_param("Alt/Option held")},
           {"cmd", boolean_param("Cmd (macOS) / Ctrl held")},
           {"pressure", number_param("Pen pressure 0-1 (the Pencil records it as the stroke's width profile; a drag "
                                     "starts with it)")},
           {"pressureTo", number_param("Pen pressure 0-1 at a drag's end (interpolated along it)")}},
          {"x", "y"}),
      kEdits));

  tools.push_back(tool_entry(
      "key", "Press key",
      "Press a key or shortcut as if typed on the canvas: a menu shortcut (e.g. {\"key\":\"G\",\"cmd\":true} groups, "
      "{\"key\":\"A\",\"alt\":true,\"shift\":false} \u2026), a tool key (R, O, T, F, V\u2026), Escape, Delete, Enter, "
      "arrows (nudge; shift = big nudge). While editing text, keys go to the text editor (Backspace, Delete, Left, "
      "Right, Home, End, Enter, Escape, SelectAll).",
      object_schema({{"key", string_param("Key name: a letter/digit, Escape, Delete, Backspace, Enter, ArrowLeft\u2026")},
                     {"shift", boolean_param("Shift")},
                     {"alt", boolean_param("Alt/Option")},
                     {"cmd", boolean_param("Cmd/Ctrl")}},
                    {"key"}),
      kEdits));

  // The opposite case to `key`: the raw string keeps \n in the text of `text` as a backslash and
  // an n, so the agent reads the escape it should write and not a line break. `id` is optional
  // because its absence selects the other mode, typing at the caret.
  tools.push_back(tool_entry(
      "type_text", "Type text",
      R"~(Type into a text layer. With `id`, starts editing that layer with all of its text selected (so the typed text replaces it), types, then stops editing. Without `id`, types at the caret of the text currently being edited (after a double-click with pointer, or after drawing with the text tool).)~",
      object_schema({{"text", string_param(R"~(Text to type (\n for a new line))~")},
                     {"id", id_param("Text layer to replace the contents of")}},
                    {"text"}),
      kEdits));

  // Read-only and without arguments. The window ids it reports are the ones that `screenshot`
  // takes as `window`.
  tools.push_back(tool_entry(
      "inspect_ui", "Inspect UI",
      R"~(UI state: current tool, view (zoom, centre), status, panels, timings and the app's windows (`windows`: id, title, files) when attached to the app; headless reports the session status.)~",
      object_schema({}, {}), kReadOnly));

  return tools;
}

}  // namespace sketvane::mcp::tools
