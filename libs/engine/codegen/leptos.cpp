// A component as a Leptos component: an enum per variant property, the
// component function with its props and defaults, its view and, after it,
// the stylesheet.

#include <algorithm>
#include <string>

#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

// Writes the enum and its as_str(), which maps each Rust variant name back to the option's own
// text. names and p.options run in parallel, so an index means the same option in both.
void write_variant_enum(const ComponentCodeModel& model, const CodeParam& p, std::string& out) {
  const std::string e = leptos_enum_name(model, p);
  const std::vector<std::string> names = leptos_variant_names(p.options);
  // Stays 0 when the default is no string or not among the options. The derived Default needs
  // exactly one #[default] variant, so the first option then takes it. For options "Small" and
  // "Large" with default "Large" the index is 1.
  std::size_t default_index = 0;
  if (const auto text = p.default_value.if_string())
    if (const auto it = std::ranges::find(p.options, *text); it != p.options.end())
      default_index = static_cast<std::size_t>(it - p.options.begin());
  out += "#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]\npub enum " + e + " {\n";
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (j == default_index) out += "    #[default]\n";
    out += "    " + names[j] + ",\n";
  }
  out += "}\n\nimpl " + e +
         " {\n    /// The variant's name, as its `data-*` attribute.\n    pub fn as_str(self) -> &'static str {\n"
         "        match self {\n";
  for (std::size_t k = 0; k < names.size() && k < p.options.size(); ++k)
    out += "            Self::" + names[k] + " => " + rust_string_literal(p.options[k]) + ",\n";
  out += "        }\n    }\n}\n\n";
}

void write_prop(const doc::Document& document, const ComponentCodeModel& model, const CodeParam& p, std::string& out) {
  // Variants and slots are declared optional below and take no default text, so no value is
  // generated for them.
  const std::string d = p.kind == CodeParamKind::Variant || p.kind == CodeParamKind::Slot
                            ? std::string()
                            : code_value(document, model, p, p.default_value, CodeLanguage::Leptos);
  std::string attribute;
  std::string type;
  switch (p.kind) {
    case CodeParamKind::Boolean:
      attribute = "default = " + d;
      type = "bool";
      break;
    case CodeParamKind::Text:
      // The default is a literal, so it is turned into a String, and "into" lets a caller pass a
      // plain &str.
      attribute = "into, default = " + d + ".to_string()";
      type = "String";
      break;
    case CodeParamKind::InstanceSwap:
      attribute = "into, default = (" + d + ").into()";
      type = "ViewFn";
      break;
    case CodeParamKind::Variant:
      // An omitted optional prop takes its type's Default, which is the variant marked #[default]
      // by write_variant_enum.
      attribute = "optional";
      type = leptos_enum_name(model, p);
      break;
    case CodeParamKind::Slot:
      attribute = "optional, into";
      type = "Option<ViewFn>";
      break;
  }
  // The name goes through the same snake_case_ident as the references in the markup; both must
  // change together or the view names a prop that does not exist.
  out += "    #[prop(" + attribute + ")] " + snake_case_ident(p.param) + ": " + type + ",\n";
}

}  // namespace

std::string codegen_leptos(const doc::Document& document, const ComponentCodeModel& model) {
  const ComponentFile f = component_markup(document, model, CodeLanguage::Leptos);
  std::string out = "use leptos::prelude::*;\n\n";
  for (const CodeParam& p : model.params)
    if (p.kind == CodeParamKind::Variant) write_variant_enum(model, p, out);
  out += "#[component]\npub fn " + leptos_component_name(model.name) + "(";
  // Without params the parentheses close on the same line, giving "()".
  if (!model.params.empty()) {
    out += "\n";
    for (const CodeParam& p : model.params) write_prop(document, model, p, out);
  }
  return out + ") -> impl IntoView {\n    view! {\n" + f.markup + "    }\n}\n\n/* " + f.class_name + ".css */\n" + f.css;
}

}  // namespace sketvane::engine
