/*
 * Turns a component, or a set of variants, into a named list of parameters, and turns values of
 * those parameters into source text for Leptos, SwiftUI, Compose and JSX-style code. component_of
 * first maps a set, variant or instance to the one component that stands for it; component_params
 * builds the model from that node. instance_values then pairs each parameter of the model with the
 * value one instance has, and code_value writes such a value as a literal. The identifier
 * functions under these steps keep no state of their own: names already taken live in `used` lists
 * that the caller passes and that must last for one naming scope.
 */
#include <algorithm>
#include <array>
#include <string>
#include <variant>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"
#include "engine/components/slot_queries.hpp"
#include "engine/components/variants.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kMaxWords = 12;
// Both limits cut the joined words before a prefix, suffix or number is added, so a finished
// identifier can be longer: 60 characters plus "Component" gives 69. The cut cannot split a
// character, as the words hold only ASCII.
constexpr std::size_t kTypeChars = 60;
constexpr std::size_t kParamChars = 40;

// Compared exactly and after Pascal casing, so "text" becomes "Text" and then matches. The array
// size must follow the entries: a size that is too large would leave empty names at the end.
constexpr std::array<std::string_view, 32> kReservedTypeNames{
    "Alignment",        "AnyView", "Arrangement", "Bool",   "Boolean",      "Box",       "CaseIterable", "CircleShape",
    "Color",            "Column",  "Composable",  "Edge",   "EdgeInsets",   "Ellipse",   "EmptyView",    "Font",
    "FontWeight",       "Group",   "HStack",      "Image",  "Modifier",     "RectangleShape", "RoundedCornerShape",
    "RoundedRectangle", "Row",     "Shape",       "String", "Text",         "Unit",      "VStack",       "View",
    "ZStack"};

// enum_case_names also reads this list to decide which Swift cases go in backticks. A word moved
// to the list below would still get the "Value" suffix but lose the backticks: "default" gives
// `default`, while "inout" stays inoutValue.
constexpr std::array<std::string_view, 63> kCodeKeywords{
    "as",     "body",     "break",   "case",      "catch",    "class",  "const",   "continue", "default",
    "defer",  "delete",   "do",      "else",      "enum",     "export", "extends", "extension", "false",
    "for",    "fun",      "func",    "function",  "guard",    "if",     "import",  "in",       "init",
    "interface", "is",    "key",     "let",       "modifier", "new",    "nil",     "null",     "object",
    "operator", "package", "private", "protocol", "public",   "ref",    "repeat",  "return",   "self",
    "static", "struct",   "super",   "switch",    "this",     "throw",  "true",    "try",      "typealias",
    "typeof", "val",      "var",     "void",      "when",     "where",  "while",   "with",     "yield"};

// Reserved words of the component languages that the list above lacks:
// an identifier equal to one would not parse where the code uses it
// (Swift declarations, TypeScript props). They take the same suffix.
constexpr std::array<std::string_view, 16> kMoreReservedWords{
    "associatedtype", "await",      "debugger",  "deinit",    "fallthrough", "fileprivate", "finally",  "implements",
    "inout",          "instanceof", "internal",  "precedencegroup", "protected", "rethrows",  "subscript", "throws"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::ranges::find(list, word) != list.end();
}

// Tests ranges by hand so that neither the locale nor the sign of char matters. Bytes of a
// multi-byte UTF-8 character fail the test and so act as separators.
bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Splits at each run of other characters and stops after kMaxWords words. The views point into
// `text`, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < kMaxWords) {
    while (i < text.size() && !ascii_alnum(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && ascii_alnum(text[i])) ++i;
    // Separators at the end of the text leave start at text.size(), and no empty word may be
    // stored: param_identifier relies on words having at least one character.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The first of `base`, base2, base3, … not in `used`; recorded there.
std::string unique_in(std::string base, std::vector<std::string>& used) {
  std::string candidate = base;
  // The number is put after `base` and not after the last candidate, so a third "size" becomes
  // size3 and not size23.
  for (std::size_t k = 2; std::ranges::find(used, candidate) != used.end(); ++k) candidate = base + std::to_string(k);
  used.push_back(candidate);
  return candidate;
}

// Lets enum_case_names tell a text without usable characters from one that really spells
// "Component", since pascal_identifier returns the same name for both.
bool has_word(std::string_view text) {
  return std::ranges::any_of(text, ascii_alnum);
}

// Whether a Rust debug literal writes the character as \u{…}.
// Rust's debug form escapes combining marks as well, as they would join
// the quote before them.
bool rust_escapes(char32_t c) {
  return code_escapes(c) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

// Writes the component without arguments. When the value leads to no component or set, the result
// is an empty view, closure or null in the form the language takes, so the generated code still
// has an expression there.
std::string instance_swap_literal(const doc::Document& document, const base::json::Value& value,
                                  CodeLanguage language) {
  std::optional<std::string> name;
  if (const auto id = swap_target(value)) {
    if (const doc::Node* n = document.node(*id); n && (n->is(doc::NodeType::Component) || n->is(doc::NodeType::ComponentSet))) {
      const doc::Node* parent = n->parent ? document.node(*n->parent) : nullptr;
      // A variant's own name lists property values, such as "Size=Large", so the set's name is
      // used: its variants share one component in the code.
      const bool variant = n->is(doc::NodeType::Component) && parent && parent->is(doc::NodeType::ComponentSet);
      name = component_identifier(variant ? parent->name : n->name);
    }
  }
  switch (language) {
    // Doubled braces are fmt's way to write a single one. The fallback strings do not pass through
    // fmt, so their braces are already final.
    case CodeLanguage::Leptos: return name ? fmt::format("|| view! {{ <{} /> }}", leptos_component_name(*name)) : "|| ()";
    case CodeLanguage::Swiftui: return name ? fmt::format("AnyView({}())", *name) : "AnyView(EmptyView())";
    case CodeLanguage::Compose: return name ? fmt::format("{{ {}() }}", *name) : "{}";
    default: return name ? fmt::format("<{} />", *name) : "null";
  }
}

}  // namespace

// Accepts an id as text or as an unsigned number and gives nullopt for other kinds. Whether a node
// with that id exists is left to the caller to check.
std::optional<NodeId> swap_target(const base::json::Value& value) {
  if (const auto text = value.if_string()) {
    const auto id = doc::parse_node_id(*text);
    if (id) return *id;
    return std::nullopt;
  }
  if (value.kind() == base::json::Kind::U64) return static_cast<NodeId>(value.as_u64());
  return std::nullopt;
}


std::string_view code_param_kind_name(CodeParamKind kind) {
  // Indexed by the enumerator's number, so the names must stand in the order of CodeParamKind, and
  // a new kind needs an entry here.
  constexpr std::array<std::string_view, 5> kNames{"boolean", "text", "instanceSwap", "variant", "slot"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string capitalize_first(std::string_view word) {
  std::string out(word);
  // Changes the first letter only, so "URL" keeps its capitals; a leading digit stays as it is.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Joins the words, cuts, then repairs the start. "2 columns" becomes 2Columns and then
// Component2Columns, as an identifier may not begin with a digit. The empty test must come before
// out[0] is read.
std::string pascal_identifier(std::string_view text) {
  std::string out;
  for (std::string_view w : words(text)) out += capitalize_first(w);
  if (out.size() > kTypeChars) out.resize(kTypeChars);
  if (out.empty()) return "Component";
  if (ascii_digit(out[0])) return "Component" + out;
  return out;
}

std::string component_identifier(std::string_view text) {
  std::string out = pascal_identifier(text);
  if (listed(kReservedTypeNames, out)) out += "Component";
  return out;
}

// Lowers the whole first word and capitalizes the first letter of later ones: "URL path" gives
// urlPath. The result is added to `used`, so a second call with the same text gives another name.
std::string param_identifier(std::string_view text, std::vector<std::string>& used) {
  std::string out;
  for (std::string_view w : words(text)) {
    if (out.empty()) {
      for (char c : w) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      out += capitalize_first(w);
    }
  }
  if (out.size() > kParamChars) out.resize(kParamChars);
  if (out.empty()) out = "prop";
  if (ascii_digit(out[0])) out = "p" + out;
  // Runs before unique_in so that the number follows the suffix: a second "Default" becomes
  // defaultValue2.
  if (listed(kCodeKeywords, out) || listed(kMoreReservedWords, out)) out += "Value";
  return unique_in(std::move(out), used);
}

// Returns one name per option in the same order; code_value relies on this to look up a name by
// the option's index.
std::vector<std::string> enum_case_names(const std::vector<std::string>& options, EnumCaseStyle style) {
  std::vector<std::string> used;
  std::vector<std::string> out;
  out.reserve(options.size());
  for (const std::string& option : options) {
    if (style == EnumCaseStyle::Swift) {
      std::string name = param_identifier(option, used);
      // Only an unnumbered keyword gets its suffix swapped for backticks; the 5 is the length of
      // "Value". `used` keeps the suffixed form, so for "Default" and then "default" the names are
      // `default` and defaultValue2.
      if (name.ends_with("Value") && listed(kCodeKeywords, std::string_view(name).substr(0, name.size() - 5)))
        name = "`" + name.substr(0, name.size() - 5) + "`";
      out.push_back(std::move(name));
      continue;
    }
    std::string name = pascal_identifier(option);
    // Replaces the general fallback for options made of symbols alone, such as "%%". An empty
    // option keeps "Component".
    if (name == "Component" && !option.empty() && !has_word(option)) name = "Value";
    out.push_back(unique_in(std::move(name), used));
  }
  return out;
}

// Self is a keyword in Rust that cannot name a variant. The order of the options is kept.
std::vector<std::string> leptos_variant_names(const std::vector<std::string>& options) {
  std::vector<std::string> out = enum_case_names(options, EnumCaseStyle::Pascal);
  for (std::string& name : out)
    if (name == "Self") name = "SelfValue";
  return out;
}

std::string leptos_component_name(std::string_view name) {
  return name == "Self" ? std::string("SelfComponent") : std::string(name);
}

std::string leptos_enum_name(const ComponentCodeModel& model, const CodeParam& param) {
  const std::string c = leptos_component_name(model.name);
  std::string out = c + param.type_name;
  // The Leptos component macro generates a struct named after the component plus "Props". A
  // property "Props" on Card would give its enum that same name, so it becomes CardPropsVariant.
  if (out == c + "Props") out += "Variant";
  return out;
}

std::string json_string_literal(std::string_view text) {
  std::string out = "\"";
  each_char(text, kCodeTextChars, [&](char32_t c) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\b': out += "\\b"; break;
      case U'\t': out += "\\t"; break;
      case U'\n': out += "\\n"; break;
      case U'\f': out += "\\f"; break;
      case U'\r': out += "\\r"; break;
      default:
        // Among them the line and paragraph separators, which JSON takes
        // as they are but which end a TypeScript or older JavaScript
        // string literal.
        if (code_escapes(c)) {
          out += code_point_escape(c, CodeEscape::Utf16);
        } else {
          base::utf8::append(out, c);
        }
    }
  });
  out += '"';
  return out;
}

std::string rust_string_literal(std::string_view text) {
  std::string out = "\"";
  each_char(text, kCodeTextChars, [&](char32_t c) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      // Rust has no octal escapes, so a digit after \0 remains a character of its own.
      case 0: out += "\\0"; break;
      default:
        if (rust_escapes(c)) {
          out += code_point_escape(c, CodeEscape::Braced);
        } else {
          base::utf8::append(out, c);
        }
    }
  });
  out += '"';
  return out;
}

// Gives a set, its variants and their instances the same answer, the set's default variant, so
// that they share one model. A component outside a set stands for itself; other nodes give
// nullopt.
std::optional<NodeId> component_of(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  std::optional<NodeId> component;
  if (n->is(doc::NodeType::ComponentSet)) return default_variant(document, id);
  if (const auto* inst = n->as<doc::NodeKind::Instance>()) component = inst->component;
  if (n->is(doc::NodeType::Component)) component = id;
  if (!component) return std::nullopt;
  const doc::Node* c = document.node(*component);
  // An instance can hold the id of a component that is no longer in the document.
  if (!c || !c->is(doc::NodeType::Component)) return std::nullopt;
  const doc::Node* parent = c->parent ? document.node(*c->parent) : nullptr;
  if (parent && parent->is(doc::NodeType::ComponentSet)) return default_variant(document, *c->parent);
  return *component;
}

// Needs a component node and gives nullopt for a set or an instance, so such ids go through
// component_of first. Parameters from the set's variant properties come before those from the
// component's own props.
std::optional<ComponentCodeModel> component_params(const doc::Document& document, NodeId component) {
  const doc::Node* c = document.node(component);
  if (!c) return std::nullopt;
  const auto* data = c->as<doc::NodeKind::Component>();
  if (!data) return std::nullopt;
  ComponentCodeModel model;
  model.component = component;
  const doc::Node* parent = c->parent ? document.node(*c->parent) : nullptr;
  const bool variant = parent && parent->is(doc::NodeType::ComponentSet);
  if (variant) model.set = *c->parent;
  model.name = component_identifier(variant ? parent->name : c->name);
  // Starts with the component's name so that no enum type takes it: a property "Button" on Button
  // gets the type Button2. Parameter names are tracked apart, since they only have to differ from
  // each other.
  std::vector<std::string> type_names{model.name};
  std::vector<std::string> identifiers;
  auto push = [&](std::string_view name, CodeParamKind kind, std::vector<std::string> options,
                  base::json::Value default_value) {
    CodeParam p;
    p.name = std::string(name);
    if (kind == CodeParamKind::Variant) {
      std::string t = pascal_identifier(name);
      // "Component" is what pascal_identifier returns for a name without usable characters, so it
      // says little as a type; "%%" becomes ComponentVariant and "Text" becomes TextVariant.
      if (t == "Component" || listed(kReservedTypeNames, t)) t += "Variant";
      p.type_name = unique_in(std::move(t), type_names);
    }
    p.param = param_identifier(name, identifiers);
    p.kind = kind;
    p.options = std::move(options);
    p.default_value = std::move(default_value);
    model.params.push_back(std::move(p));
  };
  std::vector<std::string> variant_names;
  if (variant) {
    const VariantValues own = parse_variant_values(c->name);
    for (const VariantProperty& vp : variant_properties(document, *c->parent)) {
      std::string def;
      // The default is the value this component itself has. If its name leaves the property out,
      // the first value found in the set is used, and without values the default is an empty
      // string.
      if (const auto it = own.find(vp.name); it != own.end()) {
        def = it->second;
      } else if (!vp.values.empty()) {
        def = vp.values.front();
      }
      push(vp.name, CodeParamKind::Variant, vp.values, base::json::Value(def));
      variant_names.push_back(vp.name);
    }
  }
  for (const auto& [name, def] : data->props) {
    // A variant property wins over a prop of the same name; without this check the model would
    // hold two parameters with one name, and instance_values looks values up by name.
    if (std::ranges::find(variant_names, name) != variant_names.end()) continue;
    std::visit(base::Overloaded{
                   [&](const doc::BooleanProp& b) { push(name, CodeParamKind::Boolean, {}, base::json::Value(b.default_value)); },
                   [&](const doc::TextProp& t) { push(name, CodeParamKind::Text, {}, base::json::Value(t.default_value)); },
                   [&](const doc::InstanceSwapProp& s) {
                     // Stored as an unsigned 64-bit number, the numeric kind that swap_target
                     // reads back.
                     push(name, CodeParamKind::InstanceSwap, {}, base::json::Value(static_cast<std::uint64_t>(s.default_value)));
                   },
                   [&](const doc::VariantProp& v) {
                     push(name, CodeParamKind::Variant, v.options, base::json::Value(v.default_value));
                   },
                   [&](const doc::SlotProp&) { push(name, CodeParamKind::Slot, {}, base::json::Value()); },
               },
               def);
  }
  return model;
}

// Gives exactly one pair per parameter, in the order of the model, or nullopt if the node is not
// an instance. What the instance does not set keeps the model's default.
std::optional<std::vector<std::pair<std::string, base::json::Value>>> instance_values(
    const doc::Document& document, NodeId id, const ComponentCodeModel& model) {
  const doc::Node* n = document.node(id);
  const auto* inst = n ? n->as<doc::NodeKind::Instance>() : nullptr;
  if (!inst) return std::nullopt;
  VariantValues main_values;
  // Reads the name of the component this instance uses, which can differ from the model's: with
  // "Size=Large" here, Size is Large even if the model defaults to Small.
  if (const doc::Node* main = document.node(inst->component)) main_values = parse_variant_values(main->name);
  const auto slots = find_slots(document, id);
  std::vector<std::pair<std::string, base::json::Value>> out;
  for (const CodeParam& p : model.params) {
    base::json::Value value = p.default_value;
    if (p.kind == CodeParamKind::Variant && model.set) {
      if (const auto it = main_values.find(p.name); it != main_values.end()) value = base::json::Value(it->second);
    } else if (p.kind == CodeParamKind::Slot) {
      // A slot's value is a bool that tells whether the instance replaced the content, not the
      // content itself.
      const bool replaced = std::ranges::any_of(slots, [&](const auto& slot) {
        const doc::Node* frame = document.node(slot.first);
        return slot.second == p.name && frame && frame->rare().overrides.contains("slot");
      });
      value = base::json::Value(replaced);
    } else if (const auto it = inst->props.find(p.name); it != inst->props.end()) {
      value = it->second;
    }
    out.emplace_back(p.name, std::move(value));
  }
  return out;
}

// Expects `param` to come from `model`, as enum names are built from both. A value of the wrong
// kind does not fail: it gives false, empty text, an empty view or the first option.
std::string code_value(const doc::Document& document, const ComponentCodeModel& model, const CodeParam& param,
                       const base::json::Value& value, CodeLanguage language) {
  switch (param.kind) {
    case CodeParamKind::Boolean: return value.is_bool() && value.as_bool() ? "true" : "false";
    case CodeParamKind::Text: {
      const std::string_view t = value.if_string().value_or(std::string_view());
      switch (language) {
        case CodeLanguage::Leptos: return rust_string_literal(t);
        case CodeLanguage::Swiftui: return code_string_literal(t, false);
        // The flag makes code_string_literal escape the dollar sign, which would start a template
        // in a Kotlin string; Swift has no such rule.
        case CodeLanguage::Compose: return code_string_literal(t, true);
        default: return json_string_literal(t);
      }
    }
    case CodeParamKind::InstanceSwap: return instance_swap_literal(document, value, language);
    case CodeParamKind::Slot: return "null";
    case CodeParamKind::Variant: break;
  }
  const std::optional<std::string_view> text = value.if_string();
  // Stays 0 for a value that is not among the options, so "Huge" with the options Small and Large
  // becomes the first case, Small.
  std::size_t i = 0;
  if (text)
    if (const auto it = std::ranges::find(param.options, *text); it != param.options.end())
      i = static_cast<std::size_t>(it - param.options.begin());
  switch (language) {
    case CodeLanguage::Leptos:
      // Indexing an empty list of names would be undefined, so a property without options gets a
      // fixed case name.
      if (param.options.empty()) return leptos_enum_name(model, param) + "::Unknown";
      // The whole list is named for one entry because a name can depend on the options before it,
      // through the numbers that keep names apart.
      return leptos_enum_name(model, param) + "::" + leptos_variant_names(param.options)[i];
    case CodeLanguage::Swiftui:
      if (param.options.empty()) return ".unknown";
      return "." + enum_case_names(param.options, EnumCaseStyle::Swift)[i];
    case CodeLanguage::Compose:
      if (param.options.empty()) return model.name + param.type_name + ".unknown";
      return model.name + param.type_name + "." + enum_case_names(param.options, EnumCaseStyle::Pascal)[i];
    // Here the value stays a string and is written as it is, even when it is not one of the
    // options.
    default: return json_string_literal(text.value_or(std::string_view()));
  }
}

}  // namespace sketvane::engine
