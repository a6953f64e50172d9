#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/paint/effect.hpp"
#include "doc/layout/layout.hpp"
#include "doc/paint/paint.hpp"
#include "doc/text/text.hpp"

namespace sketvane::doc {

// What a shared style holds.
struct StyleKind {
  struct Paint {
    std::vector<doc::Paint> paints;
    friend bool operator==(const Paint&, const Paint&) = default;
  };
  struct Text {
    TextStyle style;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Effect {
    std::vector<doc::Effect> effects;
    friend bool operator==(const Effect&, const Effect&) = default;
  };
  struct Grid {
    std::vector<LayoutGrid> grids;
    friend bool operator==(const Grid&, const Grid&) = default;
  };

  std::variant<Paint, Text, Effect, Grid> value;

  friend bool operator==(const StyleKind&, const StyleKind&) = default;
};

// A shared style: paints, a text style, effects or layout grids kept once in
// the document and referred to by id.
struct Style {
  // "S:" and a number when made here; lookups accept any text.
  std::string id;
  std::string name;
  std::string description;
  StyleKind kind;
  // Field of the style's value -> id of the variable bound to it.
  std::map<std::string, std::string, std::less<>> bound;

  friend bool operator==(const Style&, const Style&) = default;
};

// The first style, in list order, whose id or name is the key (both tested on
// each style before the next, exact and case-sensitive). Null when none.
const Style* style_by_name(std::span<const Style> styles, std::string_view key);

}  // namespace sketvane::doc
