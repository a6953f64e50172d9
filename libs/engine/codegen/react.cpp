// A component as a TypeScript React file: the stylesheet import, the props
// interface, the function component and, after it, the stylesheet itself.
// The markup and the stylesheet are shared with Leptos.

#include <algorithm>
#include <string>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

// The most sibling variants that get restyling rules; those after them in the set add nothing to
// the stylesheet.
constexpr std::size_t kVariantRuleSets = 64;

// The lines are views into the given text, which has to outlive them. Text that ends in a line
// break gives a last empty line, so "a\n" gives "a" and "".
std::vector<std::string_view> css_lines(std::string_view css) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start <= css.size();) {
    const std::size_t end = std::min(css.find('\n', start), css.size());
    out.push_back(css.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The base depth of 2 matches the depth that callers pass to write_element, because the markup
// sits inside a function's return. The writer keeps the addresses of the document and the model,
// so neither may be a temporary.
MarkupWriter component_writer(const doc::Document& document, const ComponentCodeModel& model, NodeId root,
                              CodeLanguage language, const std::string& class_name) {
  MarkupWriter w;
  w.root_class = class_name;
  w.context = MarkupContext{.document = &document, .root = root, .model = &model, .base_depth = 2};
  w.language = language;
  return w;
}

// The rules that restyle the component's elements for one other variant:
// only the declarations in which each element differs.
void variant_rules(const doc::Document& document, const ComponentCodeModel& model, const doc::Node& variant,
                   const MarkupWriter& main, const std::string& class_name, std::string& out) {
  // One selector part for each variant property that variant_selector has an answer for; together
  // they pick out this variant on the root element.
  std::string selector;
  const VariantValues values = parse_variant_values(variant.name);
  for (const CodeParam& p : model.params)
    if (p.kind == CodeParamKind::Variant)
      if (const auto s = variant_selector(values, p)) selector += *s;
  // The variant is written in full just to get its records. Its markup and its own class names are
  // dropped.
  MarkupWriter w = component_writer(document, model, variant.id, main.language, class_name);
  write_element(w, variant.id, nullptr, 2, "");
  for (const ElementCss& r : w.element_records) {
    // Elements are paired by path, so a layer that the main component has no match for gets no
    // rule.
    const auto m = std::ranges::find(main.element_records, r.path, &ElementCss::path);
    if (m == main.element_records.end()) continue;
    // Declarations are compared as whole lines. If the main element has "width: 10px;" and this
    // one "width: 12px;", just the second goes into the rule.
    const std::vector<std::string_view> main_lines = css_lines(m->css);
    std::string body;
    for (const std::string_view line : css_lines(r.css))
      if (!line.empty() && std::ranges::find(main_lines, line) == main_lines.end()) {
        body += "  ";
        body += line;
        body += "\n";
      }
    if (body.empty()) continue;
    out += "." + class_name + selector;
    // The root's path is empty, so its rule stops at the root selector. Other elements are reached
    // as descendants through the main component's class names, since those are the ones in the
    // written markup.
    if (!r.path.empty()) out += " ." + m->class_name;
    out += " {\n" + body + "}\n";
  }
}

// A variant becomes a union of its option strings: options S and L give "S" | "L".
std::string react_type(const CodeParam& p) {
  switch (p.kind) {
    case CodeParamKind::Boolean: return "boolean";
    case CodeParamKind::Text: return "string";
    case CodeParamKind::InstanceSwap:
    case CodeParamKind::Slot: return "React.ReactNode";
    case CodeParamKind::Variant: break;
  }
  // An empty union would not parse.
  if (p.options.empty()) return "string";
  std::string out;
  for (std::size_t i = 0; i < p.options.size(); ++i) out += (i ? " | " : "") + json_string_literal(p.options[i]);
  return out;
}

// A variant default that names none of the options would not type-check
// against the union; like the other languages it falls back to the first.
std::string react_default(const doc::Document& document, const ComponentCodeModel& model, const CodeParam& p) {
  if (p.kind == CodeParamKind::Variant && !p.options.empty()) {
    // A default that is missing or isn't a string also takes the first option.
    const auto text = p.default_value.if_string();
    if (!text || std::ranges::find(p.options, *text) == p.options.end())
      return json_string_literal(p.options.front());
  }
  return code_value(document, model, p, p.default_value, CodeLanguage::React);
}

}  // namespace

// Writes the main component in full, then adds rules for its sibling variants. The class name
// comes from the set where there is one, because a component inside a set carries its variant
// values in its name.
ComponentFile component_markup(const doc::Document& document, const ComponentCodeModel& model,
                               CodeLanguage language) {
  const doc::Node* set = model.set ? document.node(*model.set) : nullptr;
  const doc::Node* component = document.node(model.component);
  const std::string base = set ? set->name : component ? component->name : std::string();
  std::vector<std::string> used;
  ComponentFile file;
  file.class_name = class_name(base, used);
  MarkupWriter main = component_writer(document, model, model.component, language, file.class_name);
  // The attributes have to be in place before write_element runs, since the variant selectors in
  // the rules rely on finding them on the root.
  for (const CodeParam& p : model.params)
    if (p.kind == CodeParamKind::Variant) main.root_attributes += variant_data_attribute(p, language);
  write_element(main, model.component, nullptr, 2, "");
  std::string rules;
  if (set) {
    std::size_t count = 0;
    for (const NodeId id : set->children) {
      if (count == kVariantRuleSets) break;
      if (id == model.component) continue;
      const doc::Node* v = document.node(id);
      if (!v || !v->is(doc::NodeType::Component)) continue;
      // Counted after the skips, so the main component and children of other types don't use up
      // the limit.
      ++count;
      variant_rules(document, model, *v, main, file.class_name, rules);
    }
  }
  file.markup = std::move(main.markup);
  // The variant rules come last, after the base rules they restyle.
  file.css = write_css_root(main.variables) + main.css + rules;
  return file;
}

std::string codegen_react(const doc::Document& document, const ComponentCodeModel& model) {
  const ComponentFile f = component_markup(document, model, CodeLanguage::React);
  std::string out = "import " + json_string_literal("./" + f.class_name + ".css") + ";\n\n";
  if (model.params.empty()) {
    out += "export function " + model.name + "() {\n";
  } else {
    out += "export interface " + model.name + "Props {\n";
    // Each property is optional, so the component can be used with none given.
    for (const CodeParam& p : model.params) out += "  " + p.param + "?: " + react_type(p) + ";\n";
    out += "}\n\nexport function " + model.name + "({\n";
    for (const CodeParam& p : model.params) {
      out += "  " + p.param;
      if (p.kind != CodeParamKind::Slot) out += " = " + react_default(document, model, p);
      out += ",\n";
    }
    out += "}: " + model.name + "Props) {\n";
  }
  // The stylesheet follows in the same string, under a comment with the file name that the import
  // at the top asks for.
  return out + "  return (\n" + f.markup + "  );\n}\n\n/* " + f.class_name + ".css */\n" + f.css;
}

}  // namespace sketvane::engine
