#include "engine/core/compare.hpp"

#include <algorithm>

namespace sketvane::engine {

namespace {

bool images_eq(const doc::Document& a, const doc::Document& b) {
  if (a.images.shares_root_with(b.images)) return true;
  if (a.images.size() != b.images.size()) return false;
  return std::equal(a.images.begin(), a.images.end(), b.images.begin(), [](const auto& x, const auto& y) {
    if (x.first != y.first || x.second.width != y.second.width || x.second.height != y.second.height) return false;
    const auto& bx = x.second.bytes;
    const auto& by = y.second.bytes;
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
                      return std::equal(nx.begin(), nx.end(), ny.begin(), ny.end(), [](const auto& p, const auto& q) {
                        if (p == q) return true;
                        return p && q && *p == *q;
                      });
                    });
}

}  // namespace

bool document_meta_eq(const doc::Document& a, const doc::Document& b) {
  using D = doc::Document;
  // Every field of the document record, in declaration order. A field added
  // to the record changes its size and stops the build here until it is
  // listed, compared or left out on purpose.
  static_assert(
      sizeof(D) == 872,
      "doc::Document changed: list the new field below (compared or ignored), then update this size");
  // Left out: `changed` (the commit's working set), `next_id` and
  // `id_client` (where new ids come from), the mask cache, the records last
  // written and the ids last removed (a lookup memo of the layer map), the
  // count of record writes and what quiet instance rebuilds read (a memo of
  // the rebuilds).
  const auto same = [&](auto member) { return a.*member == b.*member; };
  return same(&D::name) && same(&D::pages) && a.nodes() == b.nodes() && same(&D::styles) &&
         same(&D::variables) && images_eq(a, b) && same(&D::current_page) && same(&D::document_colors) &&
         same(&D::comments) && same(&D::libraries) && published_eq(a, b) && same(&D::color_profile) &&
         same(&D::image_presets) && same(&D::annotation_categories) && snapshots_eq(a, b);
}

bool style_list_contains(std::span<const doc::Style> list, const doc::Style& style) {
  return std::find(list.begin(), list.end(), style) != list.end();
}

}  // namespace sketvane::engine
