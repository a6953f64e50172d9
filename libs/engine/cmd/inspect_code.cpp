// Dev mode's code answers: any layer as code in one of six languages, in px
// or rem, and a component's code model, definition, use and connection.
// Neither edits the document; each reads the active tab as it is now.

#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/values/char_scan.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

constexpr std::string_view kCode = "inspect.code";
constexpr std::string_view kComponentCode = "inspect.componentCode";
// Used when no readable size is given; at this root, 24 px are 1.5 rem.
constexpr double kDefaultRootFontSize = 16;
constexpr double kMaxRootFontSize = 1000;

// The "language" argument, `fallback` when absent; none when the text is no
// language name or, with `components_only`, names css or html.
std::optional<CodeLanguage> language_arg(const json::Value& args, CodeLanguage fallback, bool components_only) {
  const std::optional<std::string> name = arg_str(args, "language");
  // An absent language and a wrong one must stay apart: the first gives the fallback, the second
  // gives none, which both callers report as an error.
  if (!name) return fallback;
  const auto parsed = parse_code_language(*name);
  // css and html are real languages but can't express a component, so a caller that needs one gets
  // the same none as for an unknown word.
  if (!parsed || (components_only && !is_component_language(*parsed))) return std::nullopt;
  return parsed;
}

// The rem root: 16 unless a readable number is given, which must then lie
// in (0, 1000].
std::expected<double, CommandError> root_font_size(const json::Value& args) {
  const json::Value* given = arg_value(args, "rootFontSize");
  // A value that can't be read as a number counts as not given and leads to 16, not to an error.
  const std::optional<double> size = given ? value_as_number(*given) : std::nullopt;
  if (!size) return kDefaultRootFontSize;
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well. 0 and 1000.5 are refused, 1000 passes.
  if (!(*size > 0) || *size > kMaxRootFontSize)
    return std::unexpected(
        CommandError::invalid_params(kCode, "rootFontSize: a positive number of pixels (up to 1000)"));
  return *size;
}

// Checks run in a fixed order: layer, language, unit, root size, then document. The first problem
// found is the one reported. Of several ids only the first is turned into code.
CommandResult inspect_code(Engine& engine, const json::Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kCode, "select a layer"));
  const std::optional<CodeLanguage> read = language_arg(args, CodeLanguage::Css, false);
  if (!read) return std::unexpected(CommandError::invalid_params(kCode, "language: css|html|react|leptos|swiftui|compose"));
  const CodeLanguage language = *read;
  // Empty means px. It is filled only for "rem", so `rootFontSize` is not read at all with px and
  // a bad value there goes unreported.
  std::optional<double> rem;
  if (const std::optional<std::string> unit = arg_str(args, "unit")) {
    // Lowered first, so "REM" and "Px" are accepted too.
    const std::string lowered = doc::ascii_lower(*unit);
    if (lowered != "px" && lowered != "rem") return std::unexpected(CommandError::invalid_params(kCode, "unit: px|rem"));
    if (lowered == "rem") {
      auto size = root_font_size(args);
      if (!size) return std::unexpected(std::move(size.error()));
      rem = *size;
    }
  }
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const NodeId id = ids.front();
  if (!document.node(id)) return std::unexpected(CommandError::invalid_params(kCode, "no such layer"));
  // Asked separately from the code itself, and for the chosen language, so the same layer can be
  // connected in one language and not in another.
  const bool connected = code_link_for(document, id, language).has_value();
  // SwiftUI and Compose have no rem; the unit is accepted there and does nothing.
  const std::string code = generate_code(document, id, language, rem);
  // The answer names the language used, which tells a caller who passed none that it was css.
  return json::Value(json::Object{{"code", json::Value(code)},
                                  {"connected", json::Value(connected)},
                                  {"language", json::Value(code_language_key(language))}});
}

// Without `values` the entries have no "value" key at all. With them every entry has one, and it
// is null when no value carries the parameter's name: for parameters A and B and the single value
// A = 1, A gets 1 and B gets null.
json::Value code_properties_json(const std::vector<CodeParam>& params, const std::optional<PropertyValues>& values) {
  json::Array out;
  for (const CodeParam& p : params) {
    json::Object entry{{"default", p.default_value},
                       {"name", json::Value(p.name)},
                       {"param", json::Value(p.param)},
                       {"type", json::Value(code_param_kind_name(p.kind))}};
    if (values) {
      json::Value value;
      // Matching goes by the property's name, not by the `param` name used in code, and the first
      // match wins.
      for (const auto& [name, v] : *values)
        if (name == p.name) {
          value = v;
          break;
        }
      entry.insert("value", std::move(value));
    }
    out.push_back(json::Value(std::move(entry)));
  }
  return json::Value(std::move(out));
}

json::Value connected_json(const doc::Document& document, NodeId id, CodeLanguage language,
                           const doc::CodeLink& link) {
  // There may be no snippet even though a link exists; "code" is then null while the other keys
  // are still filled from the link.
  const std::optional<std::string> code = code_connect_snippet(document, id, language, link);
  return json::Value(json::Object{{"code", code ? json::Value(*code) : json::Value()},
                                  {"import", json::Value(code_import_line(link, language))},
                                  {"importPath", json::Value(link.import_path)},
                                  {"name", json::Value(link.name)},
                                  {"template", json::Value(link.template_text)}});
}

// Collects all it can say about one component: the model gives name, parameters and definition,
// the instance values add "value" and "usage", and the code link adds "connected". The fallback
// language is react, because css, the default of the layer command, is refused here.
CommandResult inspect_component_code(Engine& engine, const json::Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kComponentCode, "select a component or instance"));
  const std::optional<CodeLanguage> read = language_arg(args, CodeLanguage::React, true);
  if (!read)
    return std::unexpected(CommandError::invalid_params(kComponentCode, "language: react|leptos|swiftui|compose"));
  const CodeLanguage language = *read;
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const NodeId id = ids.front();
  std::optional<ComponentCodeModel> model;
  // The given layer may be an instance or a set, so it is first traced to its component. If that
  // finds none, or the component gives no model, `model` stays empty and both cases end in the
  // same error.
  if (const auto component = component_of(document, id)) model = component_params(document, *component);
  if (!model)
    return std::unexpected(CommandError::invalid_params(kComponentCode, "not a component, set or instance"));
  // This one optional decides both whether the properties carry a "value" and whether "usage"
  // appears, so the two always go together.
  const std::optional<PropertyValues> values = instance_values(document, id, *model);
  // "component" is the id from the model, not the id that was asked about; for an instance the two
  // differ. "set" is null for a component outside a set.
  json::Object out{
      {"component", json::Value(static_cast<std::uint64_t>(model->component))},
      {"definition", json::Value(component_definition(document, *model, language))},
      {"language", json::Value(code_language_key(language))},
      {"name", json::Value(model->name)},
      {"properties", code_properties_json(model->params, values)},
      {"set", model->set ? json::Value(static_cast<std::uint64_t>(*model->set)) : json::Value()},
  };
  if (values) {
    const std::optional<std::string> usage = component_usage(document, id, language, 0);
    // A missing "usage" key means there were no instance values; a null one means there were, but
    // no usage could be written.
    out.insert("usage", usage ? json::Value(*usage) : json::Value());
  }
  const std::optional<doc::CodeLink> link = code_link_for(document, id, language);
  // Unlike "usage", this key is always present, with null for a component that has no link in this
  // language.
  out.insert("connected", link ? connected_json(document, id, language, *link) : json::Value());
  return json::Value(std::move(out));
}

}  // namespace

// Called from register_inspect_commands. The languages, units and defaults in the help text are
// also spelled out in the handler and its error messages, so change them together.
void register_inspect_code_command(CommandRegistry& r) {
  r.add({.id = kCode,
         .label = "Code for layer",
         .params_help = "{id?, language?: css|html|react|leptos|swiftui|compose (default css; html, react and leptos "
                        "are the whole layer tree; components take their properties as parameters, instances pass "
                        "their values; a component connected to code (codeConnect.set) gives its import and snippet "
                        "instead), unit?: px|rem (CSS, HTML, React and Leptos; default px), rootFontSize? (rem: "
                        "pixels per rem, default 16)} → {code, language, connected}",
         .handler = inspect_code});
}

// Also called from register_inspect_commands. The help marks optional keys with "?", matching the
// handler, which leaves out "value" and "usage" when there are no instance values.
void register_component_code_command(CommandRegistry& r) {
  r.add({.id = kComponentCode,
         .label = "Component code",
         .params_help = "{id? (component, set or instance; default the selection), language?: "
                        "react|leptos|swiftui|compose (default react)} → {component, name, set, properties: [{name, "
                        "param, type, default, value? (instances)}], definition, usage? (instances; the connected "
                        "snippet when the component is connected to code), connected: {importPath, name, template, "
                        "import, code} | null}",
         .handler = inspect_component_code});
}

}  // namespace sketvane::engine
