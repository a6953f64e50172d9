// An instance in generated code is a use of its component with the values
// in which it differs from the defaults, never a copy of its layers.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"
#include "engine/components/slot_queries.hpp"

namespace sketvane::engine {

namespace {

// React output is indented two spaces per level and the other languages four, so depth 3 gives 6
// or 12 spaces. The depth is widened before the multiplication.
std::string indent(CodeLanguage language, unsigned depth) {
  return std::string(static_cast<std::size_t>(depth) * (language == CodeLanguage::React ? 2 : 4), ' ');
}

// Slot content that is not written: below the cut, or a slot frame gone.
std::string_view empty_slot_value(CodeLanguage language) {
  // Each value has to stand where an argument is expected, so Compose gets an empty lambda and
  // SwiftUI an erased empty view. React takes the default branch.
  switch (language) {
    case CodeLanguage::Leptos: return "|| ()";
    case CodeLanguage::Swiftui: return "AnyView(EmptyView())";
    case CodeLanguage::Compose: return "{}";
    default: return "null";
  }
}

// The slot frame's visible children written as the content passed in.
std::string slot_value(const doc::Document& document, const doc::Node& frame, CodeLanguage language, unsigned depth,
                       unsigned base) {
  // Only visible children count towards kCodeMaxChildren, because hidden ones and ids with no node
  // are skipped before the list grows.
  std::vector<NodeId> children;
  for (const NodeId id : frame.children) {
    if (children.size() == kCodeMaxChildren) break;
    const doc::Node* child = document.node(id);
    if (child && child->visible) children.push_back(id);
  }
  // The slot frame is the root of this context, so its children are written as the top layers. The
  // base is the caller's and not this depth, so content nested through several instances still
  // runs into one shared level limit.
  const MarkupContext context{.document = &document, .root = frame.id, .model = nullptr, .base_depth = base};
  if (language == CodeLanguage::React || language == CodeLanguage::Leptos) {
    MarkupWriter w;
    w.context = context;
    w.language = language;
    // React needs one more level than Leptos because a fragment sits between the parenthesis and
    // the children. At depth 1 the fragment is indented 4 spaces, the children 6 and the closing
    // parenthesis 2.
    const unsigned child_depth = language == CodeLanguage::React ? depth + 2 : depth + 1;
    for (const NodeId id : children) write_element(w, id, &frame, child_depth, "");
    // The fragment gives the parenthesised expression a single root however many children there
    // are, including none.
    if (language == CodeLanguage::React)
      return "(\n" + indent(language, depth + 1) + "<>\n" + w.markup + indent(language, depth + 1) + "</>\n" +
             indent(language, depth) + ")";
    return "|| view! {\n" + w.markup + indent(language, depth) + "}";
  }
  std::string t;
  for (const NodeId id : children) {
    if (language == CodeLanguage::Swiftui) {
      swiftui_layer(context, id, depth + 2, t);
    } else {
      compose_layer(context, id, depth + 2, t);
    }
  }
  // AnyView erases the content's type, so filled and empty slots reach the component as the same
  // type. Group joins several children into one view.
  if (language == CodeLanguage::Swiftui) return "AnyView(Group {\n" + t + indent(language, depth + 1) + "})";
  return "{\n" + t + indent(language, depth + 1) + "}";
}

}  // namespace

// Returns nullopt when the component, its model or the instance's values cannot be found. The
// Compose writer then falls back to writing the instance's own layers.
std::optional<std::string> component_usage(const doc::Document& document, NodeId id, CodeLanguage language,
                                           unsigned depth, std::optional<unsigned> base_depth) {
  // Without a base this call is the start of the output, so levels are counted from its own depth.
  const unsigned base = base_depth.value_or(depth);
  const auto component = component_of(document, id);
  if (!component) return std::nullopt;
  const auto model = component_params(document, *component);
  if (!model) return std::nullopt;
  const auto values = instance_values(document, id, *model);
  if (!values) return std::nullopt;
  const std::string i0 = indent(language, depth);
  // A code link takes precedence: its template is filled from the same model and values, and no
  // slots or props are gathered.
  if (const auto link = code_link_for(document, id, language))
    return fill_code_template(document, *model, *values, *link, language, i0);

  const auto slots = find_slots(document, id);
  // Props keep the order of the model's parameters, which matters in Swift, where labelled
  // arguments must follow the declaration.
  std::vector<UsageProp> props;
  // Parameters and values are paired by index, so the loop stops at the shorter of the two lists.
  for (std::size_t k = 0; k < model->params.size() && k < values->size(); ++k) {
    const CodeParam& p = model->params[k];
    const base::json::Value& x = (*values)[k].second;
    if (p.kind == CodeParamKind::Slot) {
      // A slot is passed only when its value is the boolean true. Otherwise the argument is left
      // out and the component shows its default content.
      if (!(x.is_bool() && x.as_bool())) continue;
      const auto slot = std::ranges::find(slots, p.name, &std::pair<NodeId, std::string>::second);
      if (slot == slots.end()) continue;
      const doc::Node* frame = document.node(slot->first);
      // An empty value would not parse in any of the languages; content
      // that cannot be written is passed as the language's empty view.
      const std::string value = frame && depth <= base + kCodeMaxLevels
                                    ? slot_value(document, *frame, language, depth, base)
                                    : std::string(empty_slot_value(language));
      props.push_back({.value = value, .name = p.param, .plain = false});
      continue;
    }
    // A value equal to the default is left out, so an instance that changes nothing becomes a use
    // with no arguments.
    if (x == p.default_value) continue;
    // Two swap values can differ as JSON and still lead to the same target, so the targets are
    // compared as well.
    if (p.kind == CodeParamKind::InstanceSwap) {
      const auto a = swap_target(x);
      if (a == swap_target(p.default_value)) continue;
    }
    std::string value = code_value(document, *model, p, x, language);
    // JSX does not process backslash escapes in a quoted attribute. A literal holding one, such as
    // "a\nb", therefore goes in braces as an expression, while "Save" can follow the equals sign
    // directly. This has to be settled before the value is moved below.
    const bool plain = (p.kind == CodeParamKind::Text || p.kind == CodeParamKind::Variant) &&
                       value.find('\\') == std::string::npos;
    props.push_back({.value = std::move(value), .name = p.param, .plain = plain});
  }

  switch (language) {
    case CodeLanguage::Swiftui:
    case CodeLanguage::Compose: {
      // Swift writes Name(a: 1, b: 2) and Compose Name(a = 1, b = 2). With no props both give
      // Name().
      const std::string_view between = language == CodeLanguage::Swiftui ? ": " : " = ";
      std::string out = i0 + model->name + "(";
      for (std::size_t i = 0; i < props.size(); ++i)
        out += (i ? ", " : "") + props[i].name + std::string(between) + props[i].value;
      return out + ")\n";
    }
    default: {
      const bool leptos = language == CodeLanguage::Leptos;
      std::string out = i0 + "<" + (leptos ? leptos_component_name(model->name) : model->name);
      for (const UsageProp& prop : props) out += usage_prop(prop, leptos);
      return out + " />\n";
    }
  }
}

// A plain value follows the equals sign as it is, any other goes in braces. Leptos names are
// turned into snake case, to match the Rust identifiers.
std::string usage_prop(const UsageProp& prop, bool leptos) {
  const std::string name = leptos ? snake_case_ident(prop.name) : prop.name;
  if (prop.plain) return " " + name + "=" + prop.value;
  return " " + name + "={" + prop.value + "}";
}

// The attribute name comes from data_attribute_name, as in variant_selector, so the markup and the
// style rules agree on it. Leptos reads the text through as_str(), while the other form passes the
// parameter itself.
std::string variant_data_attribute(const CodeParam& param, CodeLanguage language) {
  if (language == CodeLanguage::Leptos)
    return " " + data_attribute_name(param.name) + "={" + snake_case_ident(param.param) + ".as_str()}";
  return " " + data_attribute_name(param.name) + "={" + param.param + "}";
}

// Returns nullopt when the variant gives no value for this parameter, which leaves the caller
// without a condition for it.
std::optional<std::string> variant_selector(const VariantValues& values, const CodeParam& param) {
  const auto it = values.find(param.name);
  if (it == values.end()) return std::nullopt;
  // A line break or other control character would end the CSS string
  // early; as an escape it still matches the attribute's text.
  std::string value;
  each_char(it->second, kAllChars, [&](char32_t c) {
    if (c == U'"' || c == U'\\') return;
    if (code_escapes(c)) {
      value += code_point_escape(c, CodeEscape::Css);
      return;
    }
    base::utf8::append(value, c);
  });
  return "[" + data_attribute_name(param.name) + "=\"" + value + "\"]";
}

}  // namespace sketvane::engine
