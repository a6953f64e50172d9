#include "engine/canvas/bound_keys.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

namespace sketvane::engine {
namespace {

std::string long_key(ListKind list, std::uint64_t index, std::string_view rest) {
  return fmt::format("{}/{}/{}", list_kind_word(list), index, rest);
}

KeyRewrite moved_to(const PaintPath& path, std::uint64_t index) {
  if (index == path.index) return KeyRewrite::untouched();
  return KeyRewrite::rekeyed(long_key(path.list, index, path.field));
}

}  // namespace

KeyRewrite rekey_after_removal(std::string_view key, ListKind list, std::uint64_t removed) {
  const auto path = parse_paint_path(key);
  if (!path || path->list != list || path->index < removed) return KeyRewrite::untouched();
  if (path->index == removed) return KeyRewrite::dropped();
  return moved_to(*path, path->index - 1);
}

KeyRewrite rekey_after_move(std::string_view key, ListKind list, std::uint64_t from, std::uint64_t to) {
  const auto path = parse_paint_path(key);
  if (!path || path->list != list) return KeyRewrite::untouched();
  if (path->index == from) return moved_to(*path, to);
  std::uint64_t index = path->index;
  if (index > from) --index;
  if (index >= to) ++index;
  return moved_to(*path, index);
}

KeyRewrite rekey_after_stop_removal(std::string_view key, ListKind list, std::uint64_t paint,
                                    std::optional<std::uint64_t> removed_stop) {
  const auto path = parse_paint_path(key);
  if (!path || path->list != list || path->index != paint) return KeyRewrite::untouched();
  const auto stop = parse_stop_path(path->field);
  if (!stop) return KeyRewrite::untouched();
  if (!removed_stop || *stop == *removed_stop) return KeyRewrite::dropped();
  if (*stop < *removed_stop) return KeyRewrite::untouched();
  return KeyRewrite::rekeyed(long_key(list, paint, fmt::format("stops/{}/color", *stop - 1)));
}

bool rewrite_bound_keys(BoundMap& bound, const KeyRule& rule) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changes;
  for (const auto& [key, variable] : bound) {
    KeyRewrite r = rule(key);
    if (r.outcome == KeyRewrite::Outcome::Untouched) continue;
    std::optional<std::string> to;
    if (r.outcome == KeyRewrite::Outcome::Rekeyed) to = std::move(r.new_key);
    changes.emplace_back(key, std::move(to));
  }
  std::vector<std::pair<std::string, std::string>> inserts;
  for (auto& [key, to] : changes) {
    auto node = bound.extract(key);
    if (to) inserts.emplace_back(std::move(*to), std::move(node.mapped()));
  }
  for (auto& [key, variable] : inserts) bound.insert_or_assign(std::move(key), std::move(variable));
  return !changes.empty();
}

}  // namespace sketvane::engine
