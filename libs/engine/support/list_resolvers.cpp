/*
 * Turns lists given as command arguments into libraries, collections, publish selections, merge
 * choices and width points. The readers walk their input in order, append to a local result and
 * leave at the first element they cannot use, so a partial result never reaches the caller. Those
 * that return `std::expected` put the element or its key in the error, while `read_width_points`
 * just returns nothing. Repeated references are kept as repeated entries. The library and
 * collection readers return copies, so their results do not depend on the document's lifetime.
 */
#include "engine/support/list_resolvers.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/variables/style.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace json = base::json;
namespace {

// Linear search by `==`; the second parameter is a template too, so strings and node ids share it.
template <class T>
bool contains(const std::vector<T>& list, const auto& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// A side of a width given as left and right: not finite or below 0 is 0.
double side(double v) { return std::isfinite(v) && v >= 0 ? v : 0; }

// Stores two side widths as half their sum plus a bias from -1 (all left) to 1 (all right). Left 2
// and right 6 give sum 8, scale 4 and bias (6 - 2) / 8 = 0.5.
doc::WidthPoint from_sides(double t, double left, double right) {
  left = side(left);
  right = side(right);
  const double sum = left + right;
  // A sum of nearly zero has no meaningful balance and would make the division blow up, so the
  // bias is 0 there.
  const double bias = sum <= 1e-12 ? 0 : std::clamp((right - left) / sum, -1.0, 1.0);
  return doc::WidthPoint{.t = t, .scale = sum / 2, .bias = bias};
}

// `t` is required. A readable left and right pair comes first; when either is absent or
// unreadable, the point falls back to a symmetric "scale" or "width".
std::optional<doc::WidthPoint> width_point_from_object(const json::Value& v) {
  const json::Value* t_value = arg_value(v, "t");
  const auto t = t_value ? value_as_number(*t_value) : std::nullopt;
  if (!t) return std::nullopt;
  const auto left = arg_value(v, "left");
  const auto right = arg_value(v, "right");
  if (left && right) {
    const auto l = value_as_number(*left);
    const auto r = value_as_number(*right);
    if (l && r) return from_sides(*t, *l, *r);
  }
  // "scale" is tried before "width", and the first one present decides: an unreadable "scale"
  // fails the point even if "width" is a good number.
  for (std::string_view key : {"scale", "width"}) {
    const json::Value* s = arg_value(v, key);
    if (s == nullptr) continue;
    const auto scale = value_as_number(*s);
    if (!scale) return std::nullopt;
    return doc::WidthPoint{.t = *t, .scale = *scale, .bias = 0};
  }
  return std::nullopt;
}

std::optional<doc::WidthPoint> width_point_from_array(json::ArrayView a) {
  if (a.size() < 2) return std::nullopt;
  const auto t = value_as_number(a[0]);
  const auto v = value_as_number(a[1]);
  if (!t || !v) return std::nullopt;
  // A third element makes the second one the left side: [0, 1, 3] gives scale 2 and bias 0.5. If
  // the third is unreadable, the second is taken as the scale; elements after the third are
  // ignored.
  if (a.size() >= 3) {
    if (const auto right = value_as_number(a[2])) return from_sides(*t, *v, *right);
  }
  return doc::WidthPoint{.t = *t, .scale = *v, .bias = 0};
}

}  // namespace

const doc::LibraryLink* find_enabled_library(std::span<const doc::LibraryLink> enabled, std::string_view text) {
  // An id always wins over a name or path, wherever it stands in the list:
  // ids are what copies and other commands name libraries by.
  for (const doc::LibraryLink& l : enabled)
    if (l.id == text) return &l;
  // Reached only when no id matched. Name and path are tested together, so the earlier library
  // wins whichever of the two it matches by.
  for (const doc::LibraryLink& l : enabled)
    if (l.name == text || l.path == text) return &l;
  return nullptr;
}

std::expected<std::vector<doc::LibraryLink>, CommandError> resolve_library_refs(std::string_view command,
                                                                                std::span<const std::string> references,
                                                                                const Engine& engine) {
  std::vector<doc::LibraryLink> out;
  for (const std::string& ref : references) {
    // The tab is looked up per reference, so an empty list succeeds with an empty result even when
    // no document is open.
    const OpenDoc* tab = engine.active_tab();
    if (tab == nullptr) return std::unexpected(CommandError::no_open_document());
    const doc::LibraryLink* found = find_enabled_library(tab->document->libraries->enabled, ref);
    if (found == nullptr)
      return std::unexpected(CommandError::invalid_params_with(
          command, fmt::format("no enabled library `{}`", base::quote_input(ref))));
    out.push_back(*found);
  }
  return out;
}

std::expected<std::vector<doc::Collection>, CommandError> select_export_collections(
    std::string_view command, json::ArrayView values, std::span<const doc::Collection> collections) {
  std::vector<doc::Collection> out;
  for (const json::Value& v : values) {
    const doc::Collection* found = nullptr;
    if (v.is_string()) {
      // One pass tests id and name together, so an earlier collection's name beats a later one's
      // id, unlike in `find_enabled_library`.
      for (const doc::Collection& c : collections) {
        if (c.id == v.as_string() || c.name == v.as_string()) {
          found = &c;
          break;
        }
      }
    }
    // Also reached for elements that are not strings, since `found` stays null for them.
    if (found == nullptr)
      return std::unexpected(CommandError::invalid_params_with(
          command, "no collection " + base::quote_input(json::to_string(v))));
    out.push_back(*found);
  }
  return out;
}

// Reads the argument `member` of `args` into ids from `candidates`; the document serves only to
// look up names. An absent argument gives an empty selection, not an error.
std::expected<PublishSelection, CommandError> read_publish_selection(std::string_view command, const json::Value& args,
                                                                     std::string_view member,
                                                                     const PublishCandidates& candidates,
                                                                     const doc::Document& document) {
  PublishSelection out;
  const json::Value* list = arg_value(args, member);
  if (list == nullptr) return out;
  if (!list->is_array())
    return std::unexpected(CommandError::invalid_params_with(
        command,
        fmt::format("`{}` must be an array of component ids and style or variable collection ids or names", member)));
  for (const json::Value& element : list->as_array()) {
    // The total before this element; if it has not grown by the end, the element named nothing.
    const std::size_t before = out.components.size() + out.styles.size() + out.collections.size();
    if (element.is_string()) {
      const std::string text(base::utf8::trim_white_space(element.as_string()));
      const auto id = doc::parse_node_id(text);
      // Ids are tried first, in the order style, collection, component, and a hit skips the name
      // search. A text equal to a style's id therefore never picks something else that has that
      // text as its name.
      if (contains(candidates.styles, text)) {
        out.styles.push_back(text);
      } else if (contains(candidates.collections, text)) {
        out.collections.push_back(text);
      } else if (id && contains(candidates.components, *id)) {
        out.components.push_back(*id);
      } else {
        // With no id match, the name is compared across all three kinds and each match is added,
        // so one text can select two components and a style. Candidates no longer found in the
        // document are passed over.
        for (NodeId c : candidates.components) {
          const doc::Node* n = document.node(c);
          if (n != nullptr && n->name == text) out.components.push_back(c);
        }
        for (const std::string& s : candidates.styles) {
          const auto it = std::find_if(document.styles.begin(), document.styles.end(),
                                       [&](const doc::Style& st) { return st.id == s; });
          if (it != document.styles.end() && it->name == text) out.styles.push_back(s);
        }
        for (const std::string& c : candidates.collections) {
          const auto& cols = document.variables.collections;
          const auto it = std::find_if(cols.begin(), cols.end(), [&](const doc::Collection& col) { return col.id == c; });
          if (it != cols.end() && it->name == text) out.collections.push_back(c);
        }
      }
    } else if (element.kind() == json::Kind::U64 && contains(candidates.components, element.as_u64())) {
      // A bare number counts only when it was read as an unsigned integer and is a candidate
      // component; 3.0 is refused.
      out.components.push_back(element.as_u64());
    }
    if (out.components.size() + out.styles.size() + out.collections.size() == before)
      return std::unexpected(CommandError::invalid_params_with(
          command,
          base::quote_input(json::to_string(element)) +
              " is not a local component, component set, style or variable collection of this file"));
  }
  return out;
}

std::expected<std::vector<std::pair<std::string, bool>>, CommandError> read_merge_resolutions(
    std::string_view command, const json::Value& resolutions) {
  std::vector<std::pair<std::string, bool>> out;
  // Anything but an object means no resolutions and yields an empty list.
  if (!resolutions.is_object()) return out;
  for (const json::Member& m : resolutions.as_object()) {
    const auto text = m.value.if_string();
    // The comparison is exact, so "Branch" fails. A value that is not a string leaves `text`
    // empty, equals neither word and takes the error below.
    if (text == "main" || text == "branch") {
      out.emplace_back(std::string(m.key.view()), *text == "main");
      continue;
    }
    return std::unexpected(CommandError::invalid_params_with(
        command,
        fmt::format("the resolution of `{}` is \"branch\" or \"main\"", base::quote_input(m.key.view()))));
  }
  return out;
}

std::optional<std::vector<doc::WidthPoint>> read_width_points(json::ArrayView elements) {
  std::vector<doc::WidthPoint> out;
  out.reserve(elements.size());
  for (const json::Value& e : elements) {
    // Stays empty for an element that is neither object nor array, which then fails the whole
    // list. An empty input list gives an empty vector, which is distinct from no result.
    std::optional<doc::WidthPoint> p;
    if (e.is_object()) p = width_point_from_object(e);
    if (e.is_array()) p = width_point_from_array(e.as_array());
    if (!p) return std::nullopt;
    out.push_back(*p);
  }
  return out;
}

}  // namespace sketvane::engine
