// The way in to the code writers: one layer and one language to finished
// code, the SwiftUI and Compose component definitions, and the rem option
// applied to finished code.

#include <charconv>
#include <cmath>
#include <string>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

// A variant's type is the bare enum name because swiftui_definition nests the enum inside the
// struct.
std::string swift_type(const CodeParam& p) {
  switch (p.kind) {
    case CodeParamKind::Boolean: return "Bool";
    case CodeParamKind::Text: return "String";
    case CodeParamKind::InstanceSwap: return "AnyView";
    case CodeParamKind::Variant: return p.type_name;
    // Optional, unlike InstanceSwap, because a slot's default is written as nil, which a plain
    // AnyView cannot hold.
    case CodeParamKind::Slot: return "AnyView?";
  }
  return "AnyView";
}

std::string kotlin_type(const ComponentCodeModel& model, const CodeParam& p) {
  switch (p.kind) {
    case CodeParamKind::Boolean: return "Boolean";
    case CodeParamKind::Text: return "String";
    case CodeParamKind::InstanceSwap: return "@Composable () -> Unit";
    // The enum class stands at top level in the Kotlin output, so the component's name goes in
    // front to keep two components' Size enums apart: Button and Size give ButtonSize.
    case CodeParamKind::Variant: return model.name + p.type_name;
    case CodeParamKind::Slot: return "(@Composable () -> Unit)?";
  }
  return "String";
}

std::string swiftui_definition(const doc::Document& document, const ComponentCodeModel& model) {
  std::string out = "struct " + model.name + ": View {\n";
  for (const CodeParam& p : model.params) {
    if (p.kind != CodeParamKind::Variant) continue;
    out += "    enum " + p.type_name + ": String, CaseIterable {\n";
    // The names run parallel to p.options. The raw value keeps the option's own text where the
    // case name is changed to suit Swift, as in case large = "Large".
    const std::vector<std::string> cases = enum_case_names(p.options, EnumCaseStyle::Swift);
    for (std::size_t i = 0; i < cases.size(); ++i)
      out += "        case " + cases[i] + " = " + code_string_literal(p.options[i], false) + "\n";
    out += "    }\n";
  }
  for (const CodeParam& p : model.params) {
    const std::string value = p.kind == CodeParamKind::Slot
                                  ? std::string("nil")
                                  : code_value(document, model, p, p.default_value, CodeLanguage::Swiftui);
    out += "    var " + p.param + ": " + swift_type(p) + " = " + value + "\n";
  }
  if (!model.params.empty()) out += "\n";
  out += "    var body: some View {\n";
  // The layer starts at depth 2 because it sits inside both the struct and body. base_depth
  // repeats that number, so the two must change together.
  swiftui_layer(MarkupContext{.document = &document, .root = model.component, .model = &model, .base_depth = 2},
                model.component, 2, out);
  return out + "    }\n}\n";
}

std::string compose_definition(const doc::Document& document, const ComponentCodeModel& model) {
  std::string out;
  // The enums are finished before the function head starts, since a Kotlin parameter list cannot
  // hold declarations.
  for (const CodeParam& p : model.params) {
    if (p.kind != CodeParamKind::Variant) continue;
    out += "enum class " + model.name + p.type_name + " { ";
    const std::vector<std::string> cases = enum_case_names(p.options, EnumCaseStyle::Pascal);
    for (std::size_t i = 0; i < cases.size(); ++i) out += (i ? ", " : "") + cases[i];
    out += " }\n\n";
  }
  out += "@Composable\nfun " + model.name + "(";
  // Without parameters the parentheses close on the same line, as in fun Bare() {. Otherwise each
  // parameter gets its own line and a trailing comma, which Kotlin accepts after the last one too.
  if (!model.params.empty()) {
    out += "\n";
    for (const CodeParam& p : model.params) {
      const std::string value = p.kind == CodeParamKind::Slot
                                    ? std::string("null")
                                    : code_value(document, model, p, p.default_value, CodeLanguage::Compose);
      out += "    " + p.param + ": " + kotlin_type(model, p) + " = " + value + ",\n";
    }
  }
  out += ") {\n";
  compose_layer(MarkupContext{.document = &document, .root = model.component, .model = &model, .base_depth = 1},
                model.component, 1, out);
  return out + "}\n";
}

bool letter_or_digit(char32_t c) { return base::utf8::is_alphanumeric(c); }

// The code point that ends at `end`, if any.
std::optional<char32_t> char_before(std::string_view text, std::size_t end) {
  // No character before the text is not the same as a malformed one: code_options takes the
  // missing value as a free boundary.
  if (end == 0) return std::nullopt;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: for é, bytes C3 A9, it
  // starts on A9 and stops on C3.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const base::utf8::Decoded d = base::utf8::decode(text, start);
  return d.valid ? d.code_point : U'\uFFFD';
}

// A decimal number: an optional "-", then digits with at most one point
// and at least one digit.
std::optional<double> read_decimal(std::string_view number) {
  // A minus counts only in front. One further in, as in 1-2, matches neither test in the loop and
  // rejects the whole number.
  std::size_t i = number.starts_with('-') ? 1 : 0;
  std::size_t digits = 0;
  std::size_t points = 0;
  for (; i < number.size(); ++i) {
    if (number[i] >= '0' && number[i] <= '9') {
      ++digits;
    } else if (number[i] == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // Rejects a lone minus or point for want of a digit and 1.2.3 for its second point, while 5. and
  // .5 pass.
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A very long run of digits can exceed the range of a double; from_chars then reports an error
  // and the length stays as written.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string component_definition(const doc::Document& document, const ComponentCodeModel& model,
                                 CodeLanguage language) {
  switch (language) {
    case CodeLanguage::Leptos: return codegen_leptos(document, model);
    case CodeLanguage::Swiftui: return swiftui_definition(document, model);
    case CodeLanguage::Compose: return compose_definition(document, model);
    default: return codegen_react(document, model);
  }
}

std::string component_code(const doc::Document& document, NodeId id, CodeLanguage language) {
  const doc::Node* layer = document.node(id);
  if (!layer) return {};
  // A code link takes precedence over generated code. When no snippet comes out of it, the steps
  // below run as if there were no link.
  if (const auto link = code_link_for(document, id, language))
    if (auto snippet = code_connect_snippet(document, id, language, *link)) return std::move(*snippet);
  std::optional<ComponentCodeModel> model;
  if (const auto component = component_of(document, id)) model = component_params(document, *component);
  // An instance shows its use first and the definition after it. The usage ends in its own line
  // break, so the added one leaves an empty line between the two.
  if (model && layer->is(doc::NodeType::Instance))
    return component_usage(document, id, language, 0).value_or(std::string()) + "\n" +
           component_definition(document, *model, language);
  if (model && (layer->is(doc::NodeType::Component) || layer->is(doc::NodeType::ComponentSet)))
    return component_definition(document, *model, language);
  const MarkupContext context{.document = &document, .root = id, .model = nullptr, .base_depth = 0};
  std::string out;
  switch (language) {
    case CodeLanguage::Swiftui: swiftui_layer(context, id, 0, out); return out;
    case CodeLanguage::Compose: compose_layer(context, id, 0, out); return out;
    default: {
      // The React and Leptos writers take a model, so a layer that is no component gets one
      // without parameters, named after the layer: Hero Card becomes HeroCard.
      const ComponentCodeModel own{.set = std::nullopt, .name = component_identifier(layer->name), .params = {},
                                   .component = id};
      return language == CodeLanguage::Leptos ? codegen_leptos(document, own) : codegen_react(document, own);
    }
  }
}

std::string generate_code(const doc::Document& document, NodeId id, CodeLanguage language) {
  switch (language) {
    case CodeLanguage::Css: {
      const doc::Node* layer = document.node(id);
      if (!layer) return {};
      UsedCssVariables used;
      // The name cannot end the comment, and what would read otherwise
      // than it is (a control, a direction override) is written as its
      // CSS escape; line breaks stay, as the comment holds them.
      std::string out = "/* ";
      char32_t last = 0;
      each_char(layer->name, kAllChars, [&](char32_t c) {
        if (last == U'*' && c == U'/') out += ' ';
        if (escapes_in_text(c)) {
          out += code_point_escape(c, CodeEscape::Css);
        } else {
          base::utf8::append(out, c);
        }
        last = c;
      });
      return out + " */\n" + codegen_css(document, *layer, used, false, false);
    }
    case CodeLanguage::Html: return html_code(document, id);
    default: return component_code(document, id, language);
  }
}

std::string generate_code(const doc::Document& document, NodeId id, CodeLanguage language,
                          std::optional<double> rem_root) {
  std::string code = generate_code(document, id, language);
  // Depends on the order of the enumerators: languages from Swiftui onwards are returned
  // unchanged, so the place of a new enumerator decides whether the rem option applies to it.
  if (!rem_root || static_cast<unsigned>(language) >= static_cast<unsigned>(CodeLanguage::Swiftui)) return code;
  return code_options(code, *rem_root);
}

// Cuts the code at each "px" and looks at the segment since the previous one. For "width: 24px;"
// and root 16 the segment is "width: 24", its numeric tail is 24, and 24 / 16 is written as
// 1.5rem. A length that fails a test is copied through unchanged.
std::string code_options(std::string_view code, double root) {
  std::string out;
  out.reserve(code.size());
  std::size_t cursor = 0;
  for (std::size_t at = code.find("px"); at != std::string_view::npos; at = code.find("px", cursor)) {
    const std::string_view segment = code.substr(cursor, at - cursor);
    // Moves past the "px" before the tests, so the check of the following character reads from
    // here and both outcomes of the loop continue from the same place.
    cursor = at + 2;
    std::size_t start = segment.size();
    // Takes in the minus as well, so for layer-2px the number is -2 and the character before it is
    // the r, which keeps the text as it is.
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(segment[start - 1])) || segment[start - 1] == '-' ||
                         segment[start - 1] == '.'))
      --start;
    const std::string_view number = segment.substr(start);
    const auto before = char_before(segment, start);
    const bool free_before = !before || (!letter_or_digit(*before) && *before != U'_');
    std::optional<char32_t> after;
    if (cursor < code.size()) {
      const base::utf8::Decoded d = base::utf8::decode(code, cursor);
      after = d.valid ? d.code_point : U'\uFFFD';
    }
    // A hyphen counts here but not in free_before, because the backward scan has already taken any
    // hyphen in front into the number.
    const bool free_after = !after || (!letter_or_digit(*after) && *after != U'_' && *after != U'-');
    auto value = free_before && free_after ? read_decimal(number) : std::nullopt;
    // A root so small that the length has no size in rem keeps it in px,
    // rather than writing the 0 that a number without a size comes out as.
    if (value && !std::isfinite(*value / root)) value.reset();
    if (!value) {
      out += segment;
      out += "px";
      continue;
    }
    out += segment.substr(0, start);
    out += code_number(*value / root);
    out += "rem";
  }
  // Writes what follows the last "px", which is the whole input when there was none.
  out += code.substr(cursor);
  return out;
}

}  // namespace sketvane::engine
