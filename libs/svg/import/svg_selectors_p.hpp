#pragma once
// Style sheet rules matched against the elements of the XML tree, with the
// cascade order of CSS: rules sorted by specificity, then by their order in
// the sheets.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "svg/import/svg_css_p.hpp"

namespace sketvane::svg::detail {

// The element's name without its namespace prefix ("svg:rect" is "rect").
std::string_view svg_local_name(const pugi::xml_node& n);

// The most steps one selector may take to match one element: combinators
// over deep trees try ancestors and siblings, and a selector that needs more
// counts as not matching.
inline constexpr std::size_t kSelectorMatchBudget = 20'000;

bool selector_matches(const Selector& selector, const pugi::xml_node& n);

class StyleIndex {
 public:
  void add(std::vector<CssRule> rules);
  bool empty() const { return rules_.empty(); }
  // The rules that match the element, in cascade order (lowest first).
  std::vector<const CssRule*> matching(const pugi::xml_node& n) const;

 private:
  std::vector<CssRule> rules_;
  // Rules by what their rightmost compound needs most narrowly.
  std::unordered_map<std::string, std::vector<std::size_t>> by_id_, by_class_, by_type_;
  std::vector<std::size_t> any_;
};

}  // namespace sketvane::svg::detail
