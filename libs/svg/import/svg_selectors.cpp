/*
 * Turns selector text into a chain of compounds and finds the rules of a style sheet that match an
 * XML element. Parsing walks one index left to right through small helpers that advance it, and
 * gives up with nullopt on syntax it does not support. Matching runs the other way: it starts at
 * the rightmost compound and climbs to parents or earlier siblings, spending a shared step budget.
 * StyleIndex files a rule under one key of its rightmost compound, so an element is tested against
 * a few candidates, which are then sorted into cascade order. Rules have to be added before
 * matching is asked for them.
 */
#include "svg/import/svg_selectors_p.hpp"

#include <algorithm>

namespace sketvane::svg::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Bytes from 0x80 up count as name characters, so a UTF-8 name stays in one piece. The cast is
// needed because a plain char may be signed, and such bytes would then compare as negative.
bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Returns an empty view and leaves i in place when no name starts there; callers use that
// emptiness as their error test. The view points into s.
std::string_view ident(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && is_ident_char(s[i])) ++i;
  return s.substr(start, i - start);
}

void skip_space(std::string_view s, std::size_t& i) {
  while (i < s.size() && is_space(s[i])) ++i;
}

// "[name]", "[name=value]", "[name~='value']" ...; i is after the '['.
std::optional<AttributeTest> attribute_test(std::string_view s, std::size_t& i) {
  AttributeTest t;
  skip_space(s, i);
  t.name = std::string(ident(s, i));
  if (t.name.empty()) return std::nullopt;
  skip_space(s, i);
  // A bare "[name]" returns before op is set; attribute_matches treats op 0 as a test for presence
  // alone.
  if (i < s.size() && s[i] == ']') {
    ++i;
    return t;
  }
  if (i < s.size() && s[i] == '=') {
    t.op = '=';
    ++i;
  } else if (i + 1 < s.size() && s[i + 1] == '=' && std::string_view("~|^$*").find(s[i]) != std::string_view::npos) {
    // The first character stands for the two-character operator: "~=" is stored as '~'.
    t.op = s[i];
    i += 2;
  } else {
    return std::nullopt;
  }
  skip_space(s, i);
  if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
    const char quote = s[i++];
    const std::size_t end = s.find(quote, i);
    // A quoted value may be empty or hold spaces and ']', but without its closing quote the
    // selector is rejected. An unquoted value has to be a nonempty name.
    if (end == std::string_view::npos) return std::nullopt;
    t.value = std::string(s.substr(i, end - i));
    i = end + 1;
  } else {
    t.value = std::string(ident(s, i));
    if (t.value.empty()) return std::nullopt;
  }
  skip_space(s, i);
  if (i < s.size() && (s[i] == 'i' || s[i] == 's')) {  // a case flag; names here are case-sensitive anyway
    ++i;
    skip_space(s, i);
  }
  if (i >= s.size() || s[i] != ']') return std::nullopt;
  ++i;
  return t;
}

// Reads one run of simple selectors with no spaces between them, such as
// "rect.a[x=1]:first-child". It stops at the first character that cannot continue the run and
// leaves that for parse_selector to judge. An unknown pseudo-class fails the whole compound, so
// the rule is dropped instead of matching too much.
std::optional<CompoundSelector> compound(std::string_view s, std::size_t& i) {
  CompoundSelector c;
  const std::size_t start = i;
  if (i < s.size() && s[i] == '*') {
    c.type = "*";
    ++i;
  } else {
    c.type = std::string(ident(s, i));
  }
  while (i < s.size()) {
    const char k = s[i];
    if (k == '.' || k == '#') {
      ++i;
      const std::string_view name = ident(s, i);
      if (name.empty()) return std::nullopt;
      if (k == '.') c.classes.emplace_back(name);
      else c.id = std::string(name);
    } else if (k == '[') {
      ++i;
      auto t = attribute_test(s, i);
      if (!t) return std::nullopt;
      c.attributes.push_back(std::move(*t));
    } else if (k == ':') {
      ++i;
      const std::string_view name = ident(s, i);
      if (name == "first-child") c.pseudo.push_back(PseudoClass::FirstChild);
      else if (name == "last-child") c.pseudo.push_back(PseudoClass::LastChild);
      else if (name == "only-child") c.pseudo.push_back(PseudoClass::OnlyChild);
      else if (name == "root") c.pseudo.push_back(PseudoClass::Root);
      else return std::nullopt;
    } else {
      break;
    }
  }
  // Nothing was consumed, as at a ',' or ')'. Failing here also keeps parse_selector's loop from
  // standing still.
  if (i == start) return std::nullopt;
  return c;
}

// The root element's parent is the document node, which is not an element, so the result for it is
// a null node. Climbing loops and the Root test rely on that.
pugi::xml_node parent_element(const pugi::xml_node& n) {
  const pugi::xml_node p = n.parent();
  return p.type() == pugi::node_element ? p : pugi::xml_node{};
}

pugi::xml_node previous_element(const pugi::xml_node& n) {
  for (pugi::xml_node p = n.previous_sibling(); p; p = p.previous_sibling())
    if (p.type() == pugi::node_element) return p;
  return {};
}

pugi::xml_node next_element(const pugi::xml_node& n) {
  for (pugi::xml_node p = n.next_sibling(); p; p = p.next_sibling())
    if (p.type() == pugi::node_element) return p;
  return {};
}

// Compares whole words of a whitespace-separated list: "a" is found in "b a" but not in "ab". An
// empty word is not found, since empty runs are skipped by the test on i.
bool has_word(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    while (!list.empty() && is_space(list.front())) list.remove_prefix(1);
    std::size_t i = 0;
    while (i < list.size() && !is_space(list[i])) ++i;
    if (i && list.substr(0, i) == word) return true;
    list.remove_prefix(i);
  }
  return false;
}

bool attribute_matches(const AttributeTest& t, const pugi::xml_node& n) {
  const pugi::xml_attribute a = n.attribute(t.name.c_str());
  if (!a) return false;
  const std::string_view v = a.value(), want = t.value;
  switch (t.op) {
    case 0: return true;
    case '=': return v == want;
    case '~': return has_word(v, want);
    // For want "en" this accepts "en" and "en-US" but not "english". The size check comes before
    // the index so that v[want.size()] stays in range.
    case '|': return v == want || (v.starts_with(want) && v.size() > want.size() && v[want.size()] == '-');
    // An empty string is a prefix, suffix and part of everything, so the three substring operators
    // reject an empty value explicitly.
    case '^': return !want.empty() && v.starts_with(want);
    case '$': return !want.empty() && v.ends_with(want);
    case '*': return !want.empty() && v.find(want) != std::string_view::npos;
    default: return false;
  }
}

bool compound_matches(const CompoundSelector& c, const pugi::xml_node& n) {
  if (!c.type.empty() && c.type != "*" && c.type != svg_local_name(n)) return false;
  if (!c.id.empty() && c.id != n.attribute("id").value()) return false;
  if (!c.classes.empty()) {
    // A missing attribute reads as an empty string in pugixml, so an element without a class fails
    // here without a separate check.
    const std::string_view cls = n.attribute("class").value();
    for (const std::string& k : c.classes)
      if (!has_word(cls, k)) return false;
  }
  for (const AttributeTest& t : c.attributes)
    if (!attribute_matches(t, n)) return false;
  for (PseudoClass p : c.pseudo) {
    // Sibling tests look at elements alone; text and comments between them do not stop a node from
    // being first or last.
    const bool first = !previous_element(n), last = !next_element(n);
    if (p == PseudoClass::FirstChild && !first) return false;
    if (p == PseudoClass::LastChild && !last) return false;
    if (p == PseudoClass::OnlyChild && !(first && last)) return false;
    if (p == PseudoClass::Root && parent_element(n)) return false;
  }
  return true;
}

// Tests compound index against n, then looks for a node that fits the compounds to its left. A
// combinator is stored on the compound to its right. The budget is passed by reference, so the
// branches of the search share it, and running out reads as no match.
bool matches_from(const Selector& sel, std::size_t index, const pugi::xml_node& n, std::size_t& budget) {
  if (budget == 0) return false;
  --budget;
  const CompoundSelector& c = sel.compounds[index];
  if (!compound_matches(c, n)) return false;
  // The leftmost compound has nothing to its left, so its combinator is not looked at.
  if (index == 0) return true;
  switch (c.combinator) {
    case '>': {
      const pugi::xml_node p = parent_element(n);
      return p && matches_from(sel, index - 1, p, budget);
    }
    case '+': {
      const pugi::xml_node p = previous_element(n);
      return p && matches_from(sel, index - 1, p, budget);
    }
    case '~':
      for (pugi::xml_node p = previous_element(n); p && budget; p = previous_element(p))
        if (matches_from(sel, index - 1, p, budget)) return true;
      return false;
    default:
      // A matching ancestor may still fail further left, so the search goes on upwards. With "a >
      // b c", the nearest b may sit in another element while an outer b has a as its parent.
      for (pugi::xml_node p = parent_element(n); p && budget; p = parent_element(p))
        if (matches_from(sel, index - 1, p, budget)) return true;
      return false;
  }
}

}  // namespace

std::string_view svg_local_name(const pugi::xml_node& n) {
  std::string_view name = n.name();
  // Names that start with "xml" keep their prefix, so "xml:space" stays whole while "svg:rect"
  // becomes "rect".
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos && !name.starts_with("xml"))
    name.remove_prefix(colon + 1);
  return name;
}

int Selector::specificity() const {
  int ids = 0, classes = 0, types = 0;
  for (const CompoundSelector& c : compounds) {
    ids += c.id.empty() ? 0 : 1;
    classes += static_cast<int>(c.classes.size() + c.attributes.size() + c.pseudo.size());
    types += c.type.empty() || c.type == "*" ? 0 : 1;
  }
  // The caps keep one group from carrying into the next: 120 classes still rank below one id. "g#a
  // rect.b" has one id, one class and two types, which gives 10102.
  return std::min(ids, 99) * 10000 + std::min(classes, 99) * 100 + std::min(types, 99);
}

// The whole text has to be one selector; a comma list gives nullopt. pending holds the combinator
// seen since the last compound. For "a > b", the '>' is kept in pending, the space after it is
// skipped, and b is stored with combinator '>'.
std::optional<Selector> parse_selector(std::string_view s) {
  Selector sel;
  char pending = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t before = i;
    skip_space(s, i);
    const bool space = i > before;
    if (i >= s.size()) break;
    const char c = s[i];
    if (c == '>' || c == '+' || c == '~') {
      if (sel.compounds.empty() || (pending && pending != ' ')) return std::nullopt;
      pending = c;
      ++i;
      continue;
    }
    if (!sel.compounds.empty() && !pending) {
      // Two compounds that touch are an error, as in "*a", where the compound ends after the '*'.
      if (!space) return std::nullopt;
      pending = ' ';
    }
    auto comp = compound(s, i);
    if (!comp) return std::nullopt;
    comp->combinator = sel.compounds.empty() ? 0 : pending;
    pending = 0;
    sel.compounds.push_back(std::move(*comp));
    if (sel.compounds.size() > kMaxSelectorCompounds) return std::nullopt;
  }
  // Refuses a combinator with nothing after it, as in "a >", and blank text.
  if (pending || sel.compounds.empty()) return std::nullopt;
  return sel;
}

bool selector_matches(const Selector& selector, const pugi::xml_node& n) {
  if (selector.compounds.empty()) return false;
  std::size_t budget = kSelectorMatchBudget;
  return matches_from(selector, selector.compounds.size() - 1, n, budget);
}

// The selectors must have at least one compound, since back() is taken unchecked. Numbering
// continues over calls, so rules added later win ties of specificity.
void StyleIndex::add(std::vector<CssRule> rules) {
  for (CssRule& r : rules) {
    const std::size_t index = rules_.size();
    const CompoundSelector& last = r.selector.compounds.back();
    // A rule goes into exactly one bucket, which keeps matching() from meeting it twice. ".a.b" is
    // filed under a alone; the full selector is still tested later. last refers into r, so the
    // filing has to come before the move.
    if (!last.id.empty()) by_id_[last.id].push_back(index);
    else if (!last.classes.empty()) by_class_[last.classes.front()].push_back(index);
    else if (!last.type.empty() && last.type != "*") by_type_[last.type].push_back(index);
    else any_.push_back(index);
    r.order = index;
    rules_.push_back(std::move(r));
  }
}

// The pointers lead into rules_, so a later add() may leave them dangling.
std::vector<const CssRule*> StyleIndex::matching(const pugi::xml_node& n) const {
  std::vector<std::size_t> candidates = any_;
  auto take = [&](const std::unordered_map<std::string, std::vector<std::size_t>>& map, const std::string& key) {
    if (auto it = map.find(key); it != map.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  };
  if (const std::string_view id = n.attribute("id").value(); !id.empty()) take(by_id_, std::string(id));
  std::string_view cls = n.attribute("class").value();
  std::vector<std::string> seen;
  while (!cls.empty()) {
    while (!cls.empty() && is_space(cls.front())) cls.remove_prefix(1);
    std::size_t i = 0;
    while (i < cls.size() && !is_space(cls[i])) ++i;
    if (i) {
      std::string word(cls.substr(0, i));
      // Without this check class='a a' would take the same bucket twice and return its rules
      // twice.
      if (std::find(seen.begin(), seen.end(), word) == seen.end()) {
        take(by_class_, word);
        seen.push_back(std::move(word));
      }
    }
    cls.remove_prefix(i);
  }
  take(by_type_, std::string(svg_local_name(n)));
  std::vector<const CssRule*> out;
  for (std::size_t index : candidates)
    if (selector_matches(rules_[index].selector, n)) out.push_back(&rules_[index]);
  // The order values differ between rules, so the result does not depend on the order in which the
  // buckets were read.
  std::sort(out.begin(), out.end(), [](const CssRule* a, const CssRule* b) {
    const int sa = a->selector.specificity(), sb = b->selector.specificity();
    return sa != sb ? sa < sb : a->order < b->order;
  });
  return out;
}

}  // namespace sketvane::svg::detail
