#include "engine/props/text_style_refs.hpp"

namespace sketvane::engine::props {
namespace {

// Runs `rule` on the base style and every run style that has a reference,
// then normalises the runs.
template <class Rule>
void each_reference(doc::TextData& text, Rule&& rule) {
  auto visit = [&](doc::TextStyle& s) {
    if (s.style_id) rule(s, *s.style_id);
  };
  visit(text.style);
  for (doc::StyleRun& run : text.runs) visit(run.style);
  text.normalize_runs();
}

// Whether two styles have the same typography (fills, link and reference aside).
bool same_typography(const doc::TextStyle& a, const doc::TextStyle& b) {
  doc::TextData holder;
  holder.style = a;
  return doc::base_style_eq(holder, b);
}

}  // namespace

void clear_text_style_id(doc::TextData& text, std::string_view id) {
  each_reference(text, [&](doc::TextStyle& s, const std::string& ref) {
    if (ref == id) s.style_id.reset();
  });
}

void swap_text_style_ids(doc::TextData& text, const StyleIdTable& table) {
  each_reference(text, [&](doc::TextStyle& s, const std::string& ref) {
    if (const auto it = table.find(ref); it != table.end()) s.style_id = it->second;
  });
}

void rebind_text_style_ids(doc::TextData& text, const StyleIdTable& table) {
  each_reference(text, [&](doc::TextStyle& s, const std::string& ref) {
    const auto it = table.find(ref);
    if (it == table.end()) {
      s.style_id.reset();
    } else {
      s.style_id = it->second;
    }
  });
}

void drop_stale_text_style_ids(doc::TextData& text, const TextStyleTable& styles) {
  each_reference(text, [&](doc::TextStyle& s, const std::string& ref) {
    const auto it = styles.find(ref);
    if (it == styles.end() || !same_typography(s, it->second)) s.style_id.reset();
  });
}

}  // namespace sketvane::engine::props
