/*
 * Walks a layer tree and writes it as HTML, React or Leptos markup, together with one CSS rule per
 * element it creates. The recursion goes from write_element, which handles conditions, to
 * write_markup, which picks class, styles and tag, and on through write_container and
 * write_children back to write_element. A single MarkupWriter is passed along and collects markup,
 * rules, class names, used variables and element records. Class numbers therefore depend on the
 * order of the walk, and the :root block can be written only after it.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/codegen/codegen_p.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kClassChars = 40;

// Words to which snake_case_ident adds a "_". "children" is no Rust keyword, but Leptos uses that
// prop name for nested content.
constexpr std::array<std::string_view, 52> kRustReserved{
    "abstract", "as",    "async",  "await",   "become", "box",   "break",  "children", "const",   "continue", "crate",
    "do",       "dyn",   "else",   "enum",    "extern", "false", "final",  "fn",       "for",     "gen",      "if",
    "impl",     "in",    "let",    "loop",    "macro",  "match", "mod",    "move",     "mut",     "override", "priv",
    "pub",      "ref",   "return", "self",    "static", "struct", "super", "trait",    "true",    "try",      "type",
    "typeof",   "unsafe", "unsized", "use",   "virtual", "where", "while", "yield"};

bool is_ascii_alnum(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// Characters the HTML parser reports as errors wherever they stand, even
// as references: controls other than tab and line breaks, and
// noncharacters. Text drops them.
bool html_forbidden(char32_t c) {
  if (c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f') return false;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // The mask finds the last two code points of each plane: 0x1FFFE and 0x1FFFF both give 0xFFFE.
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

std::string indent(CodeLanguage language, unsigned depth) {
  return std::string(static_cast<std::size_t>(depth) * (language == CodeLanguage::React ? 2 : 4), ' ');
}

bool is_root(const MarkupWriter& w, const doc::Node& n) { return n.id == w.context.root; }

// Says whether the parent's flex layout places the layer. Without a parent, or with one that has
// no layout, the layer is positioned by coordinates instead.
bool in_flow(const doc::Node& n, const doc::Node* parent) {
  return parent && parent->layout && !n.child_layout->absolute;
}

// The characters HTML cannot hold go first; "&" is escaped before the
// others, so that no escape is escaped again, and the references go in
// last.
std::string html_text(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  each_char(text, kAllChars, [&](char32_t c) {
    if (!html_forbidden(c)) base::utf8::append(kept, c);
  });
  std::string out = replace_char(kept, '&', "&amp;");
  out = replace_char(out, '<', "&lt;");
  out = replace_char(out, '>', "&gt;");
  // Line breaks are replaced after "<" and ">", or the new tag would itself be escaped. "a<b"
  // followed by a break gives "a&lt;b<br>".
  out = replace_char(out, '\n', "<br>");
  std::string referenced;
  referenced.reserve(out.size());
  each_char(out, kAllChars, [&](char32_t c) {
    if (escapes_in_text(c)) {
      referenced += code_point_escape(c, CodeEscape::Html);
    } else {
      base::utf8::append(referenced, c);
    }
  });
  return referenced;
}

// Looks at each source character once, so nothing is escaped twice. A bare brace would open a JSX
// expression and is written as a string inside one. Carriage returns are dropped, so a CRLF pair
// gives a single break. Text beyond kCodeTextChars is cut off.
std::string react_text(std::string_view text) {
  std::string out;
  each_char(text, kCodeTextChars, [&](char32_t c) {
    switch (c) {
      case U'\n': out += "<br />"; break;
      case U'\r': break;
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'{': out += "{\"{\"}"; break;
      case U'}': out += "{\"}\"}"; break;
      default:
        if (escapes_in_text(c)) {
          out += code_point_escape(c, CodeEscape::Html);
        } else {
          base::utf8::append(out, c);
        }
    }
  });
  return out;
}

// Writes each line as a Rust string literal with a break tag between them. An empty line still
// gives a literal, so "a\n\nb" becomes "a", a break, "", a break and "b", and empty text becomes
// one "".
std::string leptos_text(std::string_view text) {
  // The limit counts characters but substr needs bytes, so the cut never falls inside a UTF-8
  // sequence. Shorter text has no such position and is kept whole.
  const std::size_t cut = base::utf8::char_to_byte(text, kCodeTextChars).value_or(text.size());
  text = text.substr(0, cut);
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out += rust_string_literal(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    out += "<br/>";
    start = end + 1;
  }
  return out;
}

// The positioning declarations of the element.
std::string position_css(const MarkupWriter& w, const doc::Node& n, const doc::Node* parent) {
  // The root becomes the reference box from which absolutely placed descendants measure left and
  // top.
  if (is_root(w, n)) return "position: relative;\n";
  if (in_flow(n, parent)) {
    const bool vertical = parent->layout->mode == doc::LayoutMode::Vertical;
    // Fill means something different on each axis. In a vertical parent a filling height grows
    // with flex and a filling width stretches across; in the other modes it is the reverse. If
    // neither axis fills, the result is empty, which write_markup relies on for instances.
    const doc::Sizing primary = vertical ? n.child_layout->sizing_v : n.child_layout->sizing_h;
    const doc::Sizing other = vertical ? n.child_layout->sizing_h : n.child_layout->sizing_v;
    std::string p;
    if (primary == doc::Sizing::Fill) p += "flex: 1 1 0;\n";
    if (other == doc::Sizing::Fill) p += "align-self: stretch;\n";
    return p;
  }
  std::string p = fmt::format("position: absolute;\nleft: {}px;\ntop: {}px;\n", code_number(n.transform.e),
                              code_number(n.transform.f));
  // Angles up to 0.01 degrees count as none. The origin at 0 0 makes the box turn about the very
  // point that left and top place.
  if (const double r = rotation_degrees(n.transform); std::fabs(r) > 0.01)
    p += fmt::format("transform: rotate({}deg);\ntransform-origin: 0 0;\n", code_number(-r));
  return p;
}

void write_markup(MarkupWriter& w, const doc::Node& n, const doc::Node* parent, unsigned depth, std::string_view path);

// The class name before numbering: lower-cased ASCII letters and digits,
// other runs one "-", at most 40 characters, "layer-" before an empty or
// digit-first result.
std::string class_name_base(std::string_view name) {
  // "Button / Primary!" gives "button-primary" and "3D" gives "layer-3d". By the time of the cut
  // the text is plain ASCII, so cutting bytes cannot split a character. The "layer-" prefix is
  // added afterwards and may take the name past 40.
  std::string out;
  each_char(base::utf8::to_lower(name), kAllChars, [&](char32_t c) {
    if (is_ascii_alnum(c)) {
      out += static_cast<char>(c);
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  });
  while (!out.empty() && out.back() == '-') out.pop_back();
  if (out.size() > kClassChars) out.resize(kClassChars);
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out = "layer-" + out;
  return out;
}

// `class_name` on the writer's list, found through its index: the numbers
// below the one remembered for a name were all taken when tried, and taken
// names stay taken.
std::string take_class_name(MarkupWriter& w, std::string_view name) {
  const std::string base = class_name_base(name);
  // A reference into the index, so the steps below also store the next number to try. It starts at
  // 0 for a new base. Three layers named "Card" get card, card-2 and card-3; if card-2 is already
  // taken by a layer named "Card 2", the second "Card" moves on to card-3.
  std::size_t& k = w.class_index.next[base];
  std::string candidate = k < 2 ? base : fmt::format("{}-{}", base, k);
  while (w.class_index.taken.contains(candidate)) {
    k = k < 2 ? 2 : k + 1;
    candidate = fmt::format("{}-{}", base, k);
  }
  k = k < 2 ? 2 : k + 1;
  // The set and the list must grow together: the set answers the lookup above, the list keeps the
  // order.
  w.class_index.taken.insert(candidate);
  w.used_class_names.push_back(candidate);
  return candidate;
}

void write_children(MarkupWriter& w, const doc::Node& n, const std::vector<const doc::Node*>& kept, unsigned depth,
                    std::string_view path) {
  std::vector<std::string_view> names;
  names.reserve(kept.size());
  for (const doc::Node* child : kept) {
    // Counts earlier siblings of the same name, which keeps their paths apart: two layers named
    // "Icon" end in "Icon#0" and "Icon#1". Children that were not kept take no number.
    const auto k = std::ranges::count(names, std::string_view(child->name));
    names.push_back(child->name);
    write_element(w, child->id, &n, depth, fmt::format("{}/{}#{}", path, child->name, k));
  }
}

// Completes the div whose opening tag is passed in without a line break, so that an empty element
// can close on the same line.
void write_container(MarkupWriter& w, const doc::Node& n, unsigned depth, std::string_view path,
                     const std::string& open) {
  const doc::Document& document = *w.context.document;
  std::vector<const doc::Node*> kept;
  for (const NodeId id : n.children) {
    // The limit applies to the children kept, so missing and hidden layers do not use it up.
    if (kept.size() == kCodeMaxChildren) break;
    const doc::Node* child = document.node(id);
    if (!child) continue;
    // Html writes no conditions, so a hidden layer stays out there.
    if (child->visible || (w.language != CodeLanguage::Html && bound_param(w.context, *child, "visible")))
      kept.push_back(child);
  }
  const std::string i0 = indent(w.language, depth);
  // depth also counts the levels added by conditions and slots, so a tree with many of them
  // reaches the limit after fewer layers.
  const bool too_deep = depth > w.context.base_depth + kCodeMaxLevels;
  const auto slot = w.language == CodeLanguage::Html ? std::nullopt : bound_param(w.context, n, "slot");
  if (!slot) {
    if (kept.empty() || too_deep) {
      w.markup += open + "</div>\n";
      return;
    }
    w.markup += open + "\n";
    write_children(w, n, kept, depth + 1, path);
    w.markup += i0 + "</div>\n";
    return;
  }
  const bool react = w.language == CodeLanguage::React;
  const std::string name = react ? *slot : snake_case_ident(*slot);
  // A slot without layers of its own has no fallback to show, so the prop is written alone.
  // as_ref() borrows the Option, which leaves it in place for another run of the view.
  if (kept.empty()) {
    w.markup += open + (react ? fmt::format("{{{}}}</div>\n", name)
                              : fmt::format("{{{}.as_ref().map(|c| c.run())}}</div>\n", name));
    return;
  }
  if (too_deep) {
    w.markup += open + "</div>\n";
    return;
  }
  w.markup += open + "\n";
  const std::string i1 = indent(w.language, depth + 1);
  // The layers in the slot become its fallback, used when the prop is null or undefined. The
  // fragment is needed because several children must form one expression. It takes a level of its
  // own, hence depth + 3 for the children.
  if (react) {
    const std::string i2 = indent(w.language, depth + 2);
    w.markup += i1 + "{" + name + " ?? (\n" + i2 + "<>\n";
    write_children(w, n, kept, depth + 3, path);
    w.markup += i2 + "</>\n" + i1 + ")}\n";
  } else {
    // Both match arms must have one type, so the fallback view is turned into the general view
    // type by into_any().
    w.markup += i1 + "{match &" + name + " { Some(c) => c.run(), None => view! {\n";
    write_children(w, n, kept, depth + 2, path);
    w.markup += i1 + "}.into_any() }}\n";
  }
  w.markup += i0 + "</div>\n";
}

// Writes one element without its visibility condition. The class is taken before the children are
// visited, so a parent gets the lower number when the names are equal.
void write_markup(MarkupWriter& w, const doc::Node& n, const doc::Node* parent, unsigned depth, std::string_view path) {
  const doc::Document& document = *w.context.document;
  const bool root = is_root(w, n);
  std::string c;
  // A preset class is used up by the first element written and applied just when that is the root.
  // It is registered like any other, so a descendant with the same name gets a number.
  if (w.root_class) {
    std::string taken = std::move(*w.root_class);
    w.root_class.reset();
    if (root) {
      c = std::move(taken);
      w.used_class_names.push_back(c);
      w.class_index.taken.insert(c);
    } else {
      c = take_class_name(w, n.name);
    }
  } else {
    c = take_class_name(w, n.name);
  }
  const std::string i0 = indent(w.language, depth);
  const std::string_view attr = w.language == CodeLanguage::React ? "className" : "class";
  const std::string p = position_css(w, n, parent);

  if (w.language != CodeLanguage::Html && !root && n.is(doc::NodeType::Instance)) {
    // A nested instance is a use of its component (or of the swapped-in
    // one); one that no component describes is an ordinary container.
    const unsigned d2 = p.empty() ? depth : depth + 1;
    std::optional<std::string> use;
    if (const auto swap = bound_param(w.context, n, "mainComponent")) {
      use = w.language == CodeLanguage::React
                ? fmt::format("{}{{{}}}\n", indent(w.language, d2), *swap)
                : fmt::format("{}{{{}.run()}}\n", indent(w.language, d2), snake_case_ident(*swap));
    } else {
      use = component_usage(document, n.id, w.language, d2, w.context.base_depth);
    }
    if (use) {
      // With no positioning to carry, the usage needs no wrapper. The class taken above stays
      // reserved, so the next layer of that name gets the following number.
      if (p.empty()) {
        w.markup += *use;
        return;
      }
      w.markup += fmt::format("{}<div {}=\"{}\">\n{}{}</div>\n", i0, attr, c, *use, i0);
      // The wrapper receives the positioning alone; the instance's size and look are not written
      // here.
      write_css_rule(w, path, c, p);
      return;
    }
  }

  const auto* text = n.as<doc::NodeKind::Text>();
  const bool sizes = text || n.layout;
  // A hugging axis leaves out its width or height, so that the content decides it. This holds for
  // text and layers with a layout; for others the stored size is written.
  const bool hug_x = sizes && n.child_layout->sizing_h == doc::Sizing::Hug;
  const bool hug_y = sizes && n.child_layout->sizing_v == doc::Sizing::Hug;
  std::string css = codegen_css(document, n, w.variables, hug_x, hug_y,
                                w.language == CodeLanguage::Html ? CssMode::Html : CssMode::Css);
  // Without a layout the children are placed by left and top and need a positioned ancestor. The
  // root and absolute layers already are one, but a layer in its parent's flow is not.
  if (!n.layout && !root && !n.children.empty() && in_flow(n, parent)) css += "position: relative;\n";
  // The positioning comes first, so where both parts set the same property the declaration from
  // codegen_css takes effect.
  write_css_rule(w, path, c, p + css);
  const std::string extra = root ? w.root_attributes : std::string();

  if (text) {
    std::string t;
    // Text bound to a prop shows the prop instead of the layer's characters. Leptos gets a clone,
    // so the view does not use up the String.
    const auto chars = w.language == CodeLanguage::Html ? std::nullopt : bound_param(w.context, n, "characters");
    if (chars) {
      t = w.language == CodeLanguage::React ? "{" + *chars + "}" : "{" + snake_case_ident(*chars) + ".clone()}";
    } else if (w.language == CodeLanguage::Html) {
      t = html_text(text->characters);
    } else if (w.language == CodeLanguage::React) {
      t = react_text(text->characters);
    } else {
      t = leptos_text(text->characters);
    }
    w.markup += fmt::format("{}<p {}=\"{}\"{}>{}</p>\n", i0, attr, c, extra, t);
    return;
  }
  write_container(w, n, depth, path, fmt::format("{}<div {}=\"{}\"{}>", i0, attr, c, extra));
}

}  // namespace

// Goes from the layer's key to a property name and from there to the param of that name, returning
// its identifier in code. No model, no reference and no matching param all give nullopt, which
// callers treat as not bound.
std::optional<std::string> bound_param(const MarkupContext& context, const doc::Node& layer, std::string_view key) {
  if (!context.model) return std::nullopt;
  const auto& refs = layer.rare().prop_refs;
  const auto it = refs.find(key);
  if (it == refs.end()) return std::nullopt;
  for (const CodeParam& p : context.model->params)
    if (p.name == it->second) return p.param;
  return std::nullopt;
}

// Puts a layer bound to a visibility prop inside a condition and its markup one level deeper. The
// root is written without one, and an id that is not in the document writes nothing.
void write_element(MarkupWriter& w, NodeId id, const doc::Node* parent, unsigned depth, std::string_view path) {
  const doc::Node* n = w.context.document->node(id);
  if (!n) return;
  const auto visible = bound_param(w.context, *n, "visible");
  if (w.language == CodeLanguage::Html || is_root(w, *n) || !visible) {
    write_markup(w, *n, parent, depth, path);
    return;
  }
  const std::string i0 = indent(w.language, depth);
  if (w.language == CodeLanguage::React) {
    w.markup += i0 + "{" + *visible + " && (\n";
    write_markup(w, *n, parent, depth + 1, path);
    w.markup += i0 + ")}\n";
    return;
  }
  w.markup += i0 + "{" + snake_case_ident(*visible) + ".then(|| view! {\n";
  write_markup(w, *n, parent, depth + 1, path);
  w.markup += i0 + "})}\n";
}

// Indents the declarations into a rule and records the same text unindented with the layer's path.
// A final line break adds no blank line, because the loop stops once start reaches the end. Empty
// css still gives a rule with an empty body.
void write_css_rule(MarkupWriter& w, std::string_view path, std::string_view class_name, std::string_view css) {
  w.css += ".";
  w.css += class_name;
  w.css += " {\n";
  for (std::size_t start = 0; start < css.size();) {
    std::size_t end = css.find('\n', start);
    if (end == std::string_view::npos) end = css.size();
    std::string_view line = css.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    w.css += "  ";
    w.css += line;
    w.css += "\n";
    start = end + 1;
  }
  w.css += "}\n";
  w.element_records.push_back({.path = std::string(path), .class_name = std::string(class_name), .css = std::string(css)});
}

// Tries numbers from 2 upwards against the whole list, so a list holding "card" gives "card-2".
// The result is added to used, which makes the next call with the same name move on.
std::string class_name(std::string_view name, std::vector<std::string>& used) {
  const std::string out = class_name_base(name);
  std::string candidate = out;
  for (std::size_t k = 2; std::ranges::find(used, candidate) != used.end(); ++k) candidate = fmt::format("{}-{}", out, k);
  used.push_back(candidate);
  return candidate;
}

// "iconLeft" becomes "icon_left", "URL" becomes "u_r_l" and "type" becomes "type_". Only ASCII
// capitals change; other bytes are copied.
std::string snake_case_ident(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      if (i) out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  if (std::ranges::find(kRustReserved, out) != kRustReserved.end()) out += '_';
  return out;
}

std::string data_attribute_name(std::string_view name) {
  // The list is new for each call, so the attribute never gets a number: "Size" always gives
  // "data-size".
  std::vector<std::string> used;
  return "data-" + class_name(name, used);
}

std::string html_code(const doc::Document& document, NodeId id) {
  MarkupWriter w;
  // Without a model every bound_param lookup comes back empty, and base_depth 0 matches the depth
  // the walk starts from.
  w.context = MarkupContext{.document = &document, .root = id, .model = nullptr, .base_depth = 0};
  w.language = CodeLanguage::Html;
  write_element(w, id, nullptr, 0, "");
  // The walk must be finished here, since it fills the variables that go ahead of the rules. An
  // unknown id gives empty markup and an empty style element.
  return w.markup + "\n<style>\n" + write_css_root(w.variables) + w.css + "</style>\n";
}

}  // namespace sketvane::engine
