// Code connect: a component (or a whole set) tied to the component that
// already exists for it in the developers' code, per component language.
// The links live on the owner layer; everything here reads or writes that
// one list, and the template language turns a link into a filled snippet.

#include <algorithm>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/values/char_scan.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

// Counted in characters, not bytes, and shared by two checks: the connected name of a link and the
// property name inside a template's braces.
constexpr std::size_t kNameChars = 100;
constexpr std::size_t kImportPathChars = 300;
constexpr std::size_t kTemplateChars = 4000;
// A byte limit, unlike the character limits above. UTF-8 takes at most four bytes a character, so
// 4000 characters come to 16000 bytes at most and a template that passes validation still fits.
constexpr std::size_t kFillBytes = 16000;

bool ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
// Covers both control ranges, 0 to 0x1F and 0x7F to 0x9F, so tab and line breaks count as control
// too and the template check has to let them back in.
bool control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// An empty text passes, so callers that need content test for it themselves. The walk goes on
// after a failure, but the short circuit keeps `ok` from being called again.
template <class F>
bool all_chars(std::string_view text, F&& ok) {
  bool all = true;
  each_char(text, kAllChars, [&](char32_t c) { all = all && ok(c); });
  return all;
}

bool valid_code_name(std::string_view name) {
  const std::size_t count = base::utf8::char_count(name);
  if (count == 0 || count > kNameChars) return false;
  // Reading one byte is enough here: the count above rules out an empty name, and the first byte
  // of a non-ASCII character is 0x80 or more, which fails the test below.
  const char32_t first = static_cast<unsigned char>(name[0]);
  if (!(ascii_letter(first) || first == U'_' || first == U'$')) return false;
  return all_chars(name, [](char32_t c) { return ascii_letter(c) || ascii_digit(c) || c == U'_' || c == U'$' || c == U'.'; });
}

// React's path ends up inside a quoted string, so nearly everything but quotes, backslashes and
// control characters may pass. The other languages write the path bare into the import line, hence
// their narrow sets: "a/b" is fine for React and refused for Compose.
bool import_char_allowed(char32_t c, CodeLanguage language) {
  switch (language) {
    case CodeLanguage::React: return !control(c) && c != U'"' && c != U'\\';
    case CodeLanguage::Leptos: return ascii_letter(c) || ascii_digit(c) || c == U'_' || c == U':';
    default: return ascii_letter(c) || ascii_digit(c) || c == U'_' || c == U'.';
  }
}

std::string import_path_error(CodeLanguage language) {
  switch (language) {
    case CodeLanguage::React:
      return fmt::format("importPath: a module path without quotes, up to {} characters", kImportPathChars);
    case CodeLanguage::Leptos:
      return fmt::format("importPath: a Rust module path (letters, digits, _ and ::), up to {} characters",
                         kImportPathChars);
    default:
      return fmt::format("importPath: a module or package name (letters, digits, _ and .), up to {} characters",
                         kImportPathChars);
  }
}

// The position after the white space that starts at `i`.
std::size_t skip_white(std::string_view text, std::size_t i) {
  // Stops at the first byte that is not valid UTF-8 or not white space, and returns text.size()
  // when nothing else follows, so callers must test the result before indexing with it.
  while (i < text.size()) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (!d.valid || !base::utf8::is_white_space(d.code_point)) break;
    i += d.length;
  }
  return i;
}

// `name ? "a" : "b"` after trimming; none when it is not of that form.
std::optional<TemplateChoice> read_choice(std::string_view t, std::string_view inner) {
  // The caller has already found a '?' in `t`, so `q` is a real position. `raw` keeps the
  // untrimmed inner text so that a choice for an unknown property can be written back as it was
  // typed.
  const std::size_t q = t.find('?');
  TemplateChoice out;
  out.name = std::string(base::utf8::trim_white_space(t.substr(0, q)));
  out.raw = std::string(inner);
  std::size_t i = skip_white(t, q + 1);
  // Reads one quoted text at `i` and moves `i` behind its closing quote; on failure `i` stays put.
  // There are no escapes, so the next '"' ends the text whatever stands before it.
  const auto quoted = [&](std::string& into) {
    if (i >= t.size() || t[i] != '"') return false;
    const std::size_t end = t.find('"', i + 1);
    if (end == std::string_view::npos) return false;
    into = std::string(t.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  };
  if (!quoted(out.when_true)) return std::nullopt;
  i = skip_white(t, i);
  if (i >= t.size() || t[i] != ':') return std::nullopt;
  i = skip_white(t, i + 1);
  if (!quoted(out.when_false)) return std::nullopt;
  // Nothing but white space may follow the second text: `on ? "a" : "b" x` is refused here.
  if (skip_white(t, i) != t.size()) return std::nullopt;
  if (!is_placeholder_name(out.name)) return std::nullopt;
  return out;
}

// Decides which side of a choice is written. Arrays and objects count as true even when empty, and
// strings are compared without regard to ASCII case, so "No" and "OFF" are false while "x" is
// true.
bool truthy(const base::json::Value& value) {
  switch (value.kind()) {
    case base::json::Kind::Null: return false;
    case base::json::Kind::Bool: return value.as_bool();
    case base::json::Kind::U64: return value.as_u64() != 0;
    case base::json::Kind::I64: return value.as_i64() != 0;
    // NaN is the one value unequal to itself, so the second test makes it count as true.
    case base::json::Kind::F64: return value.as_f64() != 0 || value.as_f64() != value.as_f64();
    case base::json::Kind::String: {
      const std::string lowered = doc::ascii_lower(value.as_string());
      return !lowered.empty() && lowered != "0" && lowered != "no" && lowered != "off" && lowered != "none" &&
             lowered != "false";
    }
    default: return true;
  }
}

// Writes a connected component as a value without props. Each form is what a parameter of that
// language can take: a closure returning a view for Leptos, a call for SwiftUI, a lambda for
// Compose and an element otherwise.
std::string linked_swap_code(const doc::CodeLink& link, CodeLanguage language) {
  switch (language) {
    case CodeLanguage::Leptos: return "|| view! { <" + link.name + " /> }";
    case CodeLanguage::Swiftui: return link.name + "()";
    case CodeLanguage::Compose: return "{ " + link.name + "() }";
    default: return "<" + link.name + " />";
  }
}

// The code of a placeholder's value: a swapped component connected for the
// language is written by its connected name.
std::string placeholder_code(const doc::Document& document, const ComponentCodeModel& model, const CodeParam& param,
                             const base::json::Value& value, CodeLanguage language) {
  // Falls through to the plain value code when the parameter is no swap, the value names no
  // target, or the target has no link for this language. The link lookup goes through the target's
  // owner, so a variant is written by the name its set is connected under.
  if (param.kind == CodeParamKind::InstanceSwap)
    if (const auto target = swap_target(value))
      if (const auto link = code_link_for(document, *target, language)) return linked_swap_code(*link, language);
  return code_value(document, model, param, value, language);
}

}  // namespace

// Finds the layer that holds the links for `id`: a set owns its own, a component inside a set
// yields the set, a lone component owns its own, and an instance is followed to its component
// first. Other layers have no owner.
std::optional<NodeId> code_connect_owner(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  if (n->is(doc::NodeType::ComponentSet)) return id;
  // Keys, not the records' own ids, which a damaged file may make differ.
  std::optional<NodeId> component;
  if (n->is(doc::NodeType::Component)) component = id;
  if (const auto* inst = n->as<doc::NodeKind::Instance>()) component = inst->component;
  if (!component) return std::nullopt;
  const doc::Node* c = document.node(*component);
  // An instance can outlive its component or point at a layer of another type; both end here with
  // no owner.
  if (!c || !c->is(doc::NodeType::Component)) return std::nullopt;
  const doc::Node* parent = c->parent ? document.node(*c->parent) : nullptr;
  if (parent && parent->is(doc::NodeType::ComponentSet)) return *c->parent;
  return component;
}

// Accepts any layer that resolves to an owner and returns a copy, so the result stays usable after
// the document changes. The first link with the language's key is taken.
std::optional<doc::CodeLink> code_link_for(const doc::Document& document, NodeId id, CodeLanguage language) {
  const auto owner = code_connect_owner(document, id);
  const doc::Node* n = owner ? document.node(*owner) : nullptr;
  if (!n) return std::nullopt;
  const std::string_view key = code_language_key(language);
  for (const doc::CodeLink& link : n->rare().code_links)
    if (link.language == key) return link;
  return std::nullopt;
}

// Writes to exactly the layer given, without resolving or validating. Callers must pass an owner
// from code_connect_owner, because a link stored on an instance would not be found again by
// code_link_for.
std::expected<void, CommandError> set_code_link(doc::Document& document, NodeId owner, doc::CodeLink link) {
  auto n = document.node_mut(owner);
  if (!n) return std::unexpected(doc::command_error_from(n.error()));
  auto& links = (*n)->rare_mut().code_links;
  // A link for the same language is replaced in its place, which keeps one link per language and
  // leaves the order of the others alone: react, swiftui, then react again still gives two links
  // with react first.
  const auto same = std::ranges::find(links, link.language, &doc::CodeLink::language);
  if (same != links.end()) {
    *same = std::move(link);
  } else {
    links.push_back(std::move(link));
  }
  return {};
}

// Reports the first broken rule, in the order name, import path, template. On success the result
// lists the template's names that match no property; these are no error, since filling leaves such
// placeholders as written.
std::expected<std::vector<std::string>, std::string> validate_code_link(const ComponentCodeModel& model,
                                                                         const doc::CodeLink& link,
                                                                         CodeLanguage language) {
  if (!valid_code_name(link.name))
    return std::unexpected(
        fmt::format("name: the code component's name (letters, digits, _ $ and ., up to {})", kNameChars));
  // An empty import path passes both tests and means that no import line is written.
  if (base::utf8::char_count(link.import_path) > kImportPathChars ||
      !all_chars(link.import_path, [&](char32_t c) { return import_char_allowed(c, language); }))
    return std::unexpected(import_path_error(language));
  // Trimming serves only to detect a blank snippet. The length and character tests use the whole
  // text, which is also what gets stored and filled.
  const std::string_view body = base::utf8::trim_white_space(link.template_text);
  if (body.empty() || base::utf8::char_count(link.template_text) > kTemplateChars ||
      !all_chars(link.template_text, [](char32_t c) { return !control(c) || c == U'\t' || c == U'\n' || c == U'\r'; }))
    return std::unexpected(fmt::format("template: the snippet, up to {} characters", kTemplateChars));
  auto segments = parse_code_template(link.template_text);
  if (!segments) return std::unexpected("template: " + segments.error());
  std::vector<std::string> unknown;
  // A placeholder may use the property's own name or its code parameter, so `Label` and `label`
  // can both be known. Unknown names are kept once each, in order of first use.
  const auto note = [&](const std::string& name) {
    const bool known = std::ranges::any_of(model.params, [&](const CodeParam& p) { return p.name == name || p.param == name; });
    if (!known && std::ranges::find(unknown, name) == unknown.end()) unknown.push_back(name);
  };
  for (const TemplateSegment& s : *segments) {
    if (const auto* p = std::get_if<TemplatePlaceholder>(&s)) note(p->name);
    if (const auto* c = std::get_if<TemplateChoice>(&s)) note(c->name);
  }
  return unknown;
}

// Wider than a code name, because layer property names may hold spaces, slashes and non-ASCII
// letters, as in "Show icon/left". Broken UTF-8 is refused outright.
bool is_placeholder_name(std::string_view text) {
  const std::size_t count = base::utf8::char_count(text);
  if (count == 0 || count > kNameChars) return false;
  bool ok = true;
  std::size_t i = 0;
  while (i < text.size() && ok) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (!d.valid) return false;
    const char32_t c = d.code_point;
    ok = base::utf8::is_alphanumeric(c) || c == U' ' || c == U'_' || c == U'-' || c == U'.' || c == U'/';
    i += d.length;
  }
  return ok;
}

// Splits the snippet from left to right. Braces that hold neither a name nor a choice stay
// literal, since snippets contain ordinary code; the one error is something that looks like a
// choice but is malformed.
std::expected<std::vector<TemplateSegment>, std::string> parse_code_template(std::string_view text) {
  std::vector<TemplateSegment> out;
  const auto literal = [&](std::string_view s) {
    if (!s.empty()) out.emplace_back(TemplateLiteral{std::string(s)});
  };
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t open = text.find('{', p);
    if (open == std::string_view::npos) {
      literal(text.substr(p));
      break;
    }
    literal(text.substr(p, open - p));
    const std::size_t close = text.find('}', open + 1);
    const std::string_view inner =
        close == std::string_view::npos ? std::string_view() : text.substr(open + 1, close - open - 1);
    // Without a closing brace, or with another '{' before it, just this brace becomes text and the
    // scan resumes right behind it. That gives inner braces their own turn: "{a {b}}" yields "{",
    // "a ", the placeholder b and "}".
    if (close == std::string_view::npos || inner.find('{') != std::string_view::npos) {
      literal("{");
      p = open + 1;
      continue;
    }
    const std::string_view t = base::utf8::trim_white_space(inner);
    const std::size_t q = t.find('?');
    if (q != std::string_view::npos) {
      // Without a quote after the '?' this is taken for the snippet's own code, so "{size ? a}"
      // stays text, while `{size ? a : "b"}` goes on to read_choice and fails there.
      if (t.find('"', q + 1) == std::string_view::npos) {
        literal("{");
        p = open + 1;
        continue;
      }
      auto choice = read_choice(t, inner);
      if (!choice)
        return std::unexpected(
            fmt::format("write {{{} ? \"a\" : \"b\"}}", base::utf8::trim_white_space(t.substr(0, q))));
      out.emplace_back(std::move(*choice));
      p = close + 1;
      continue;
    }
    if (!is_placeholder_name(t)) {
      literal("{");
      p = open + 1;
      continue;
    }
    // The trimmed name is for looking up the property, the raw text for restoring the braces
    // exactly if there is no such property.
    out.emplace_back(TemplatePlaceholder{std::string(t), std::string(inner)});
    p = close + 1;
  }
  return out;
}

std::string fill_code_template(const doc::Document& document, const ComponentCodeModel& model,
                               const PropertyValues& values, const doc::CodeLink& link, CodeLanguage language,
                               std::string_view prefix) {
  // Segments stay empty when the text is too long, does not parse or is empty. The next step then
  // turns the whole template into one literal, so filling has no failure of its own to report.
  std::vector<TemplateSegment> segments;
  if (link.template_text.size() <= kFillBytes)
    if (auto parsed = parse_code_template(link.template_text)) segments = std::move(*parsed);
  if (segments.empty()) segments.emplace_back(TemplateLiteral{link.template_text});
  // Values are matched to parameters by position, not by name, so `values` must be in the order of
  // `model.params`. Taking the smaller size keeps a short list from being read past its end.
  const std::size_t n = std::min(values.size(), model.params.size());
  const auto property = [&](const std::string& name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < n; ++i)
      if (model.params[i].name == name || model.params[i].param == name) return i;
    return std::nullopt;
  };
  // The markup languages need a value wrapped in braces again; in SwiftUI and Compose the
  // placeholder's braces simply vanish, so `label: {Label}` becomes `label: "Hi"`.
  const bool braces = language == CodeLanguage::React || language == CodeLanguage::Leptos;
  std::string out;
  for (const TemplateSegment& segment : segments) {
    std::visit(base::Overloaded{
                   [&](const TemplateLiteral& l) { out += l.text; },
                   [&](const TemplatePlaceholder& p) {
                     const auto i = property(p.name);
                     if (!i) {
                       out += "{" + p.raw + "}";
                       return;
                     }
                     const std::string c = placeholder_code(document, model, model.params[*i], values[*i].second, language);
                     // Right after '=' a string literal can stand as a plain attribute, giving
                     // `label="plain"`. One with a backslash keeps its braces, because JSX does
                     // not process escapes in attribute strings: `label={"a \"b\""}`.
                     const bool bare_literal = !out.empty() && out.back() == '=' && !c.empty() && c.front() == '"' &&
                                               c.find('\\') == std::string::npos;
                     out += braces && !bare_literal ? "{" + c + "}" : c;
                   },
                   [&](const TemplateChoice& c) {
                     const auto i = property(c.name);
                     if (!i) {
                       out += "{" + c.raw + "}";
                       return;
                     }
                     out += truthy(values[*i].second) ? c.when_true : c.when_false;
                   },
               },
               segment);
  }
  return reindent_lines(out, prefix);
}

// Ends each line with '\n', the last one too, drops one '\r' before the break and leaves empty
// lines without a prefix. With two spaces, "a\n\nb" becomes "  a\n\n  b\n"; an empty text stays
// empty.
std::string reindent_lines(std::string_view text, std::string_view prefix) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Taken before `end` is clamped, since it needs to know whether a break was found. A text that
    // ends in '\n' stops here without an extra empty line.
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      out += prefix;
      out += line;
    }
    out += '\n';
    start = next;
  }
  return out;
}

// Keeps the order of `params`, which fill_code_template relies on when it pairs values with
// parameters.
PropertyValues default_property_values(const std::vector<CodeParam>& params) {
  PropertyValues out;
  out.reserve(params.size());
  for (const CodeParam& p : params) out.emplace_back(p.name, p.default_value);
  return out;
}

std::string code_import_line(const doc::CodeLink& link, CodeLanguage language) {
  if (link.import_path.empty()) return {};
  // A dotted name is a member of what gets imported, so "Tabs.Panel" imports Tabs. Without a dot,
  // find gives npos and substr keeps the whole name.
  const std::string_view head = std::string_view(link.name).substr(0, link.name.find('.'));
  switch (language) {
    case CodeLanguage::React: return fmt::format("import {{ {} }} from {};", head, json_string_literal(link.import_path));
    case CodeLanguage::Leptos: return fmt::format("use {}::{};", link.import_path, head);
    default: return "import " + link.import_path;
  }
}

std::string react_default_props(std::span<const std::string> params) {
  std::string out;
  for (const std::string& p : params) out += " " + p + "={" + p + "}";
  return out;
}

// Only the attribute is turned into snake case. The placeholder keeps the parameter's spelling so
// that filling still finds it: `is_disabled={isDisabled}`.
std::string leptos_default_props(std::span<const std::string> params) {
  std::string out;
  for (const std::string& p : params) out += " " + snake_case_ident(p) + "={" + p + "}";
  return out;
}

// Builds a starting snippet whose placeholders are the parameter names, ready for
// fill_code_template. Slots are left out; with no other parameters a call is just "Tag()".
std::string default_code_template(const std::vector<CodeParam>& params, CodeLanguage language, std::string_view name) {
  std::vector<std::string> ps;
  for (const CodeParam& p : params)
    if (p.kind != CodeParamKind::Slot) ps.push_back(p.param);
  const auto call = [&](std::string_view between) {
    std::string out = std::string(name) + "(";
    for (std::size_t i = 0; i < ps.size(); ++i) out += (i ? ", " : "") + ps[i] + std::string(between) + "{" + ps[i] + "}";
    return out + ")";
  };
  switch (language) {
    case CodeLanguage::Leptos: return "<" + std::string(name) + leptos_default_props(ps) + " />";
    case CodeLanguage::Swiftui: return call(": ");
    case CodeLanguage::Compose: return call(" = ");
    default: return "<" + std::string(name) + react_default_props(ps) + " />";
  }
}

std::optional<std::string> code_connect_snippet(const doc::Document& document, NodeId id, CodeLanguage language,
                                                const doc::CodeLink& link) {
  const auto component = component_of(document, id);
  if (!component) return std::nullopt;
  const auto model = component_params(document, *component);
  if (!model) return std::nullopt;
  // An instance is filled with its own values; where there are none to read, such as for the
  // component itself, the defaults stand in.
  const PropertyValues values =
      instance_values(document, id, *model).value_or(default_property_values(model->params));
  const std::string code = fill_code_template(document, *model, values, link, language, "");
  const std::string import = code_import_line(link, language);
  return import.empty() ? code : import + "\n\n" + code;
}

}  // namespace sketvane::engine
