#include "format/rest/rest_context.hpp"

#include <fmt/format.h>

namespace sketvane::format {

void ImportWarnings::bump(std::string_view text, std::uint64_t times) {
  if (auto held = index_.find(std::string(text)); held != index_.end()) {
    entries_[held->second].second += times;
    return;
  }
  if (entries_.size() >= limit_) return;
  index_.emplace(std::string(text), entries_.size());
  entries_.emplace_back(std::string(text), times);
}

void ImportWarnings::add_to(ImportWarnings& into) const {
  for (const auto& [text, count] : entries_) into.bump(text, count);
}

std::vector<std::string> ImportWarnings::texts() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [text, count] : entries_)
    out.push_back(count == 1 ? text : fmt::format("{} (\u00d7{})", text, count));
  return out;
}

std::uint64_t ImportWarnings::count(std::string_view text) const {
  const auto held = index_.find(std::string(text));
  return held == index_.end() ? 0 : entries_[held->second].second;
}

}  // namespace sketvane::format
