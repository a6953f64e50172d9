/*
 * Decides whether two documents, layers or styles hold the same content. document_meta_eq joins
 * the plain == of most fields with three helpers for data held through pointers, where == alone
 * would compare addresses. Each helper takes an equal pointer as a quick yes and looks at the
 * contents only when the pointers differ.
 */
#include "engine/compare.hpp"

#include <algorithm>

namespace sketvane::engine {

namespace {

bool images_eq(const doc::Document& a, const doc::Document& b) {
  // The three-iterator std::equal below reads as many entries from `b` as `a` has, so the sizes
  // must match first.
  if (a.images.size() != b.images.size()) return false;
  return std::equal(a.images.begin(), a.images.end(), b.images.begin(), [](const auto& x, const auto& y) {
    if (x.first != y.first || x.second.width != y.second.width || x.second.height != y.second.height) return false;
    const auto& bx = x.second.bytes;
    const auto& by = y.second.bytes;
    // Also true when both are null; the next line then handles one null side, so the dereference
    // has two real buffers.
    if (bx == by) return true;
    if (!bx || !by) return false;
    return *bx == *by;
  });
}

bool published_eq(const doc::Document& a, const doc::Document& b) {
  const auto& x = a.published_library;
  const auto& y = b.published_library;
  if (x == y) return true;
  if (!x || !y) return false;
  return doc::values_eq(*x, *y);
}

bool snapshots_eq(const doc::Document& a, const doc::Document& b) {
  if (a.dev_snapshots.size() != b.dev_snapshots.size()) return false;
  return std::equal(a.dev_snapshots.begin(), a.dev_snapshots.end(), b.dev_snapshots.begin(),
                    [](const auto& x, const auto& y) {
                      if (x.first != y.first) return false;
                      if (x.second == y.second) return true;
                      if (!x.second || !y.second) return false;
                      const auto& nx = x.second->nodes;
                      const auto& ny = y.second->nodes;
                      // Both ends are passed, so node lists of different length compare unequal
                      // without a size check.
                      return std::equal(nx.begin(), nx.end(), ny.begin(), ny.end(), [](const auto& p, const auto& q) {
                        if (p == q) return true;
                        return p && q && node_props_eq(*p, *q);
                      });
                    });
}

}  // namespace

bool node_props_eq(const doc::Node& a, const doc::Node& b) { return a == b; }

bool document_meta_eq(const doc::Document& a, const doc::Document& b) {
  // The && chain stops at the first difference. `current_page` takes part, so switching the page
  // alone makes two documents unequal, while the `changed` list is not compared.
  return a.name == b.name && a.pages == b.pages && a.nodes() == b.nodes() && a.styles == b.styles &&
         a.variables == b.variables && images_eq(a, b) && a.current_page == b.current_page &&
         a.document_colors == b.document_colors && a.comments == b.comments && a.libraries == b.libraries &&
         published_eq(a, b) && a.color_profile == b.color_profile && a.image_presets == b.image_presets &&
         a.annotation_categories == b.annotation_categories && snapshots_eq(a, b);
}

bool style_list_contains(std::span<const doc::Style> list, const doc::Style& style) {
  // Compares whole styles with ==, in a linear search, rather than looking up an id.
  return std::find(list.begin(), list.end(), style) != list.end();
}

}  // namespace sketvane::engine
