// "component.playground": a component tried with chosen property values on
// a scratch copy of the document, answered with its properties, its code,
// its size and, on request, a PNG of its look. Nothing in the document, its
// selection or its undo history changes; the only lasting effect is the file.

#include <cmath>
#include <span>
#include <string>

#include "base/json/value.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/playground.hpp"
#include "engine/components/component_properties.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/files/save_file.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// Checks the arguments, builds a preview from the active document and describes the instance
// inside it. `playground_preview` returns a document together with the id of the instance to look
// at, and properties, code, size and PNG are all read from that pair, never from the open
// document. The property description is the base of the answer, and the other fields are inserted
// into it. Registration at the end ties the handler to its id and declares `path` as the argument
// that writes a file.
constexpr std::string_view kPlayground = "component.playground";
constexpr double kDefaultScale = 2;

json::Value size_value(double v) { return json::Value::f64_or_null(v); }

CommandResult component_playground(Engine& engine, const json::Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty())
    return std::unexpected(
        CommandError::invalid_params(kPlayground, "select an instance, a component or a component set"));
  // Starting from an empty object makes a missing `properties` and an explicit null mean the same,
  // no chosen values; a list or a plain string is refused.
  json::Value properties{json::Object{}};
  if (const json::Value* given = args.find("properties"); given && !given->is_null()) {
    if (!given->is_object()) return std::unexpected(CommandError::invalid_params(kPlayground, "properties: {name: value}"));
    properties = *given;
  }
  CodeLanguage language = CodeLanguage::React;
  if (const std::optional<std::string> name = arg_str(args, "language")) {
    const std::optional<CodeLanguage> parsed = parse_code_language(*name);
    // The refusal names the five languages people are offered; every name
    // the parser knows, leptos too, is accepted all the same.
    if (!parsed)
      return std::unexpected(CommandError::invalid_params(kPlayground, "language: css|html|react|swiftui|compose"));
    language = *parsed;
  }
  const std::optional<std::string> path = arg_str(args, "path");
  double scale = kDefaultScale;
  // A scale that is missing, unreadable or not finite leaves the default of 2 in place instead of
  // failing the command.
  if (const std::optional<double> given = arg_number_opt(args, "scale"); given && std::isfinite(*given)) scale = *given;
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());

  // Just the first id is tried, even when several are given or selected.
  auto preview = playground_preview(*tab->document, ids.front(), properties);
  if (!preview) return std::unexpected(std::move(preview.error()));
  // `copy` and `instance` point into `preview`, which therefore has to live until the answer is
  // complete.
  const doc::Document& copy = preview->document;
  const doc::Node* instance = copy.node(preview->instance);
  if (!instance) return std::unexpected(CommandError::no_such_node(preview->instance));
  json::Value out = component_properties_json(copy, preview->instance);
  // `mut_object` below needs an object, so any other kind of value is replaced by an empty one.
  if (!out.is_object()) out = json::Value(json::Object{});
  // `result` refers to the object inside `out`, so the inserts below show up in the returned
  // value.
  json::Object& result = out.mut_object();
  result.insert("language", json::Value(code_language_key(language)));
  result.insert("code", json::Value(generate_code(copy, preview->instance, language)));
  result.insert("width", size_value(instance->width));
  result.insert("height", size_value(instance->height));
  if (path) {
    // The image is finished before the file is touched, so a failed render writes nothing. Either
    // failure ends the command with an error and drops the answer built so far, and `path` appears
    // in the answer just when the file was written.
    auto png = write_playground_png(copy, preview->instance, scale);
    if (!png) return std::unexpected(std::move(png.error()));
    if (auto written = write_file_atomically(*path, *png); !written) return std::unexpected(std::move(written.error()));
    result.insert("path", json::Value(*path));
  }
  return out;
}

}  // namespace

void register_playground_command(CommandRegistry& r) {
  // `path` is listed both as an outside argument, with the refusal text for plugins, and as a
  // file-writing one; a renamed argument has to change in both lists, in the help text and in the
  // handler.
  r.add({.id = kPlayground,
         .label = "Component playground",
         .params_help =
             "{id? (an instance, a component or a component set; default the selection), properties? {name: value} "
             "(variant, boolean, text and instance-swap properties, as instance.setProperties takes them), language? "
             "css|html|react|swiftui|compose (default react), path? (write the preview there as a PNG), "
             "scale? (the PNG's, default 2)} → {component, properties: [{name, type, options?, value}], language, "
             "code, width, height, path?}  the component with those property values, tried on a copy: its code and "
             "its look. Nothing in the document changes",
         .handler = component_playground,
         .outside_args = {"path"},
         .outside_arg_refusal = "plugins can't write files: leave out `path` to get the answer without the PNG",
         .file_write_args = {"path"}});
}

}  // namespace sketvane::engine
