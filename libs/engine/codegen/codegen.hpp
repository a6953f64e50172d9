#pragma once

// Code generation: a layer tree written as CSS declarations, as HTML, React
// or Leptos markup with one CSS rule per element, and as SwiftUI and
// Jetpack Compose views; and the code model that every component language
// shares (parameters, defaults, identifiers). Pure functions of one
// document snapshot; nothing here edits the document or fails.
//
// Names and texts from the document are untrusted input to the code: every
// identifier is made of ASCII letters and digits by the identifier rules,
// every text goes through a literal writer of its language, so the output
// parses whatever the document holds. The writers append to one output
// text passed down, and stop descending 12 levels below their start and
// after the first 200 children of a container. Writers that start other
// writers (a use's slot contents) hand on the depth at which the outermost
// one started, so the cut counts from there: a slot that holds an instance
// of its own component ends at the cut instead of looping.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "doc/paint/effect.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// ---- Code text ---------------------------------------------------------

// The index is fixed: languages below Swiftui take rem lengths.
enum class CodeLanguage : std::uint8_t { Css, Html, React, Leptos, Swiftui, Compose };

// "css", "html", "react", "leptos", "swiftui", "compose".
std::string_view code_language_key(CodeLanguage language);
// "CSS", "HTML + CSS", "React", "Leptos", "SwiftUI", "Compose".
std::string_view code_language_label(CodeLanguage language);
// A key or label, ASCII case ignored, or "jsx"/"tsx" for react; none for
// any other text.
std::optional<CodeLanguage> parse_code_language(std::string_view text);
// The languages a component connects to: react, leptos, swiftui, compose.
inline bool is_component_language(CodeLanguage language) {
  return language != CodeLanguage::Css && language != CodeLanguage::Html;
}

// Rounded to two decimals, halves away from zero; whole values without a
// point, never an exponent; "0" for a value that is not finite.
std::string code_number(double x);

// A drop or inner shadow as a CSS box-shadow value ("inset " first for an
// inner one): offsets, blur and spread in px, then the colour. None for any
// other effect kind.
std::optional<std::string> css_box_shadow(const doc::Effect& effect);

// Whether generated code writes the character as an escape rather than as
// itself: controls, format characters (among them the bidirectional
// embeddings, overrides and isolates, which would reorder how the code
// around them reads in an editor), line and paragraph separators,
// surrogates, private-use and unassigned code points. Every writer's
// comments, texts and literals escape these, each in its own syntax.
bool code_escapes(char32_t c);

// The syntaxes of an escape of one code point.
enum class CodeEscape : std::uint8_t {
  Braced,  // \u{202e}: Rust, Swift
  Utf16,   // \u202e, two of them above U+FFFF: JavaScript, JSON, Kotlin
  Css,     // \202e and a space
  Html,    // &#x202e;: HTML and JSX text
};
std::string code_point_escape(char32_t c, CodeEscape form);

// A double-quoted literal of the first 10,000 characters: tab and line
// breaks escaped, carriage returns and other control characters dropped
// (still counted), quote and backslash escaped, "$" escaped on request
// (Kotlin templates); the other characters that `code_escapes` names as
// Swift escapes, or without dollars escaped as Kotlin ones.
std::string code_string_literal(std::string_view text, bool escape_dollar);

// ---- CSS ---------------------------------------------------------------

// A custom property that generated CSS refers to, with the literal its
// first reference stood for.
struct UsedCssVariable {
  std::string name;
  std::string value;
  friend bool operator==(const UsedCssVariable&, const UsedCssVariable&) = default;
};
using UsedCssVariables = std::vector<UsedCssVariable>;

// Html: the CSS goes inside a <style> element, so a string from the
// document writes "<" as the escape "\3c " and can neither end the
// element nor open markup.
enum class CssMode : std::uint8_t { Css, Html };

// The layer's declarations, one "property: value;\n" each; `used` is read
// and extended. The flags leave out "width" and "height".
std::string codegen_css(const doc::Document& document, const doc::Node& layer, UsedCssVariables& used,
                        bool omit_width, bool omit_height, CssMode mode = CssMode::Css);
// "var(--name, literal)" for the first key bound to a variable (recorded
// in `used` on first use), else the literal.
std::string css_var(const doc::Document& document, const doc::Node& layer, std::initializer_list<std::string_view> keys,
                    std::string literal, UsedCssVariables& used);
// ":root {\n  --name: value;\n…}\n", or empty for no variables.
std::string write_css_root(const UsedCssVariables& used);
void css_declaration(std::string& css, std::string_view property, std::string_view value);
// code_number(a / b × 100) + "%", "50%" when b is not above 0.
std::string css_percent(double a, double b);
// None for auto, else the number with "px" or "%".
std::optional<std::string> css_length_value(const doc::LineHeight& length);

// ---- Component code model ------------------------------------------------

enum class CodeParamKind : std::uint8_t { Boolean, Text, InstanceSwap, Variant, Slot };
// "boolean", "text", "instanceSwap", "variant", "slot".
std::string_view code_param_kind_name(CodeParamKind kind);

struct CodeParam {
  // The property's name in the design.
  std::string name;
  // Its identifier in code, unique within the model.
  std::string param;
  // Variant parameters: the enumeration's type name; else empty.
  std::string type_name;
  CodeParamKind kind = CodeParamKind::Boolean;
  // Variant parameters: the option texts in order.
  std::vector<std::string> options;
  base::json::Value default_value;
};

struct ComponentCodeModel {
  std::optional<NodeId> set;
  std::string name;
  std::vector<CodeParam> params;
  NodeId component = 0;
};

enum class EnumCaseStyle : std::uint8_t { Swift, Pascal };

// The component whose code describes the layer: a set's default variant,
// an instance's main component (through its set), a component itself.
std::optional<NodeId> component_of(const doc::Document& document, NodeId id);
std::optional<ComponentCodeModel> component_params(const doc::Document& document, NodeId component);
// (property name, value) per parameter, in model order; none unless the
// id names an instance.
std::optional<std::vector<std::pair<std::string, base::json::Value>>> instance_values(
    const doc::Document& document, NodeId id, const ComponentCodeModel& model);
// The value as a literal of a component language (react, leptos, swiftui,
// compose; any other language is written as react).
std::string code_value(const doc::Document& document, const ComponentCodeModel& model, const CodeParam& param,
                       const base::json::Value& value, CodeLanguage language);

std::string capitalize_first(std::string_view word);
std::string pascal_identifier(std::string_view text);
std::string component_identifier(std::string_view text);
std::string param_identifier(std::string_view text, std::vector<std::string>& used);
std::vector<std::string> enum_case_names(const std::vector<std::string>& options, EnumCaseStyle style);
std::vector<std::string> leptos_variant_names(const std::vector<std::string>& options);
std::string leptos_component_name(std::string_view name);
std::string leptos_enum_name(const ComponentCodeModel& model, const CodeParam& param);
// A JSON string literal of the first 10,000 characters.
std::string json_string_literal(std::string_view text);
// A Rust string literal of the first 10,000 characters in debug form.
std::string rust_string_literal(std::string_view text);

// ---- Markup --------------------------------------------------------------

struct MarkupContext {
  const doc::Document* document = nullptr;
  NodeId root = 0;
  const ComponentCodeModel* model = nullptr;
  unsigned base_depth = 0;
};

struct ElementCss {
  std::string path;
  std::string class_name;
  std::string css;
};

// The class names of one run by value, and per name the next number to
// try, so that many layers of one name take constant time each.
struct ClassNameIndex {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, std::size_t> next;
};

struct MarkupWriter {
  std::vector<std::string> used_class_names;
  std::string markup;
  std::string css;
  UsedCssVariables variables;
  std::string root_attributes;
  std::vector<ElementCss> element_records;
  std::optional<std::string> root_class;
  MarkupContext context;
  CodeLanguage language = CodeLanguage::Html;
  ClassNameIndex class_index;
};

// The element of one layer with its subtree; nothing for a missing layer.
void write_element(MarkupWriter& writer, NodeId id, const doc::Node* parent, unsigned depth, std::string_view path);
void write_css_rule(MarkupWriter& writer, std::string_view path, std::string_view class_name, std::string_view css);
std::string class_name(std::string_view name, std::vector<std::string>& used);
std::string snake_case_ident(std::string_view name);
std::string data_attribute_name(std::string_view name);
// The code writers and the SVG exporter escape with the one replace_char.
using base::utf8::replace_char;

// The HTML of a layer tree: its markup, then a <style> element with the
// ":root" block of the variables used and one rule per element.
std::string html_code(const doc::Document& document, NodeId id);

// ---- SwiftUI and Compose ----------------------------------------------------

// The colour of the first visible solid or gradient paint.
std::optional<doc::Color> first_fill_color(const std::vector<doc::Paint>& paints);
// The four radii when equal, else the largest (NaN passed over), at least 0.
double uniform_corner_radius(const doc::Node& layer);
std::string swiftui_color(const doc::Color& color);
// "Color(0xAARRGGBB)".
std::string compose_color(const doc::Color& color);

void swiftui_layer(const MarkupContext& context, NodeId id, unsigned depth, std::string& output,
                   const std::vector<std::string>& extra_modifiers = {});
void compose_layer(const MarkupContext& context, NodeId id, unsigned depth, std::string& output);
std::string compose_modifiers(const doc::Node& layer, std::string_view shape, bool with_padding);

// ---- Code connect ------------------------------------------------------------

// The layer that holds the code links of a layer: a set for its variants
// and their instances, a standalone component for itself and its
// instances; none for any other layer.
std::optional<NodeId> code_connect_owner(const doc::Document& document, NodeId id);
// The owner's link for a component language; none for css and html.
std::optional<doc::CodeLink> code_link_for(const doc::Document& document, NodeId id, CodeLanguage language);
// Stores the link on the owner, replacing its link of the same language in
// place or appending it.
[[nodiscard]] std::expected<void, CommandError> set_code_link(doc::Document& document, NodeId owner,
                                                              doc::CodeLink link);
// The first failing rule's text, else the template's placeholder names that
// are no property's name or parameter, each once.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> validate_code_link(
    const ComponentCodeModel& model, const doc::CodeLink& link, CodeLanguage language);
// 1 to 100 letters, numbers, spaces and "_", "-", ".", "/".
bool is_placeholder_name(std::string_view text);

struct TemplateLiteral {
  std::string text;
  friend bool operator==(const TemplateLiteral&, const TemplateLiteral&) = default;
};
struct TemplatePlaceholder {
  std::string name;
  std::string raw;
  friend bool operator==(const TemplatePlaceholder&, const TemplatePlaceholder&) = default;
};
struct TemplateChoice {
  std::string name;
  std::string when_true;
  std::string when_false;
  std::string raw;
  friend bool operator==(const TemplateChoice&, const TemplateChoice&) = default;
};
using TemplateSegment = std::variant<TemplateLiteral, TemplatePlaceholder, TemplateChoice>;

// A brace group that is no placeholder stays literal text; only a malformed
// choice fails, with "write {name ? "a" : "b"}".
[[nodiscard]] std::expected<std::vector<TemplateSegment>, std::string> parse_code_template(std::string_view text);

// (property name, value) in the order of a model's parameters.
using PropertyValues = std::vector<std::pair<std::string, base::json::Value>>;

// The template filled with the values, every non-empty line after the
// prefix. A template above 16,000 bytes or one that does not parse is
// written as it stands; a value is written as a literal of the language.
std::string fill_code_template(const doc::Document& document, const ComponentCodeModel& model,
                               const PropertyValues& values, const doc::CodeLink& link, CodeLanguage language,
                               std::string_view prefix);
// Line feeds only, every non-empty line after the prefix, a final line feed
// unless empty.
std::string reindent_lines(std::string_view text, std::string_view prefix);
PropertyValues default_property_values(const std::vector<CodeParam>& params);
// Empty without an import path.
std::string code_import_line(const doc::CodeLink& link, CodeLanguage language);
// A use passing every parameter but the slots.
std::string default_code_template(const std::vector<CodeParam>& params, CodeLanguage language, std::string_view name);
std::string react_default_props(std::span<const std::string> params);
std::string leptos_default_props(std::span<const std::string> params);
// The import line and the filled template for the layer (an instance's
// values, else the defaults); none when no component describes the layer.
std::optional<std::string> code_connect_snippet(const doc::Document& document, NodeId id, CodeLanguage language,
                                                const doc::CodeLink& link);

// ---- Code connect file -------------------------------------------------------
// A repository keeps its connections as "sketvane.connect.json":
// {"links": [{component, importPath, language, name, template}], "version": 1},
// each entry naming its component or set by layer name, so any document with
// the same names can take them.

inline constexpr std::uint64_t kCodeConnectFileVersion = 1;
inline constexpr std::size_t kCodeConnectMaxLinks = 5000;
inline constexpr std::uint64_t kCodeConnectFileLimit = 4194304;
inline constexpr std::size_t kCodeConnectMaxWarnings = 50;

// Every layer that holds its own code links (components that are no
// variant, and component sets) with its name, in ascending id order.
std::vector<std::pair<std::string, NodeId>> named_code_owners(const doc::Document& document);

struct CodeConnectFileText {
  // Two-space pretty JSON ending in a line feed.
  std::string text;
  std::size_t links = 0;
};
// The links of every named owner, sorted by component name and language
// (bytes; owners of one name keep their id order).
CodeConnectFileText code_connect_file_text(const doc::Document& document);

struct CodeConnectMatch {
  // (owner, link) in entry order, an entry once for each owner of its name.
  std::vector<std::pair<NodeId, doc::CodeLink>> links;
  // The first 50 warnings.
  std::vector<std::string> warnings;
};
// The file's "version" and "links" checked (errors of "codeConnect.import").
[[nodiscard]] std::expected<void, CommandError> check_code_connect_file(const base::json::Value& file);
// Each entry of a checked file matched to the owners of its name and
// validated; bad entries and unknown names become warnings.
CodeConnectMatch match_code_connect_file(const doc::Document& document, const base::json::Value& file);

// ---- Component usage -------------------------------------------------------

struct UsageProp {
  std::string value;
  std::string name;
  bool plain = false;
};

// The use of an instance's component (react, leptos, swiftui, compose)
// with the values in which the instance differs from the defaults and its
// filled slots, indented by `depth` units and ending in a line feed; the
// connected snippet when the component is connected for the language. None
// for a layer that is no instance of a described component. `base_depth`
// is where the outermost writer started (default: `depth`); slot contents
// are not written more than 12 levels below it.
std::optional<std::string> component_usage(const doc::Document& document, NodeId id, CodeLanguage language,
                                           unsigned depth, std::optional<unsigned> base_depth = std::nullopt);
std::string usage_prop(const UsageProp& prop, bool leptos);
// The data attribute on a component's root element that mirrors a variant
// parameter (react or leptos).
std::string variant_data_attribute(const CodeParam& param, CodeLanguage language);
// `[data-size="Large"]`, quotes and backslashes dropped from the value;
// none when the variant gives the parameter no value.
std::optional<std::string> variant_selector(const VariantValues& values, const CodeParam& param);

// ---- React and Leptos components -------------------------------------------

struct ComponentFile {
  std::string class_name;
  std::string markup;
  std::string css;
};

// The component's markup (react or leptos mode) and its stylesheet, with
// rules for each other variant of its set (at most 64) holding only the
// declarations in which it differs.
ComponentFile component_markup(const doc::Document& document, const ComponentCodeModel& model,
                               CodeLanguage language);
// A TypeScript React file, its stylesheet after a "/* name.css */" header.
std::string codegen_react(const doc::Document& document, const ComponentCodeModel& model);
std::string codegen_leptos(const doc::Document& document, const ComponentCodeModel& model);

// ---- Component code and the way in -------------------------------------------

// The definition in a component language (anything but leptos, swiftui
// and compose is written as react).
std::string component_definition(const doc::Document& document, const ComponentCodeModel& model,
                                 CodeLanguage language);
// The connected snippet, else an instance's use and its component's
// definition, else a component's definition, else the plain layer.
std::string component_code(const doc::Document& document, NodeId id, CodeLanguage language);
// The code of a layer in any language; the only way to it. Never fails: a
// missing layer gives empty css and whatever the writers make of it.
std::string generate_code(const doc::Document& document, NodeId id, CodeLanguage language);
// Every pixel length of the code whose number stands on its own as rem of
// the root font size.
std::string code_options(std::string_view code, double root_font_size);
// `generate_code` in the unit asked for: with a rem root, `code_options` on
// the code of the languages that take rem (css, html, react, leptos);
// SwiftUI and Compose are never rewritten. Every caller that offers the
// unit comes through here.
std::string generate_code(const doc::Document& document, NodeId id, CodeLanguage language,
                          std::optional<double> rem_root);

}  // namespace sketvane::engine
