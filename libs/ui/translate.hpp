#pragma once

// The interface's texts are written in English and translated where they
// are drawn. Every visible text goes through `tr` (or one of its fill and
// plural forms); command labels are translated by command id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::ui {

using Placeholders = std::vector<std::pair<std::string_view, std::string>>;

// The text in the current language, or the English text itself when the
// language has no entry for it. The view stays valid for the process.
std::string_view tr(std::string_view english);

// `text` with every "{name}" replaced by the value of the pair with that
// name; text without braces comes back unchanged.
std::string fill_placeholders(std::string_view text, const Placeholders& values);

// `tr` followed by `fill_placeholders`.
std::string tr_fill(std::string_view english, const Placeholders& values);

// The plural form for `n` of an English text (its "other" form) with its
// one form, translated and filled; "{n}" is filled with n unless `values`
// names it.
std::string tr_plural(std::string_view english_other, std::string_view english_one, std::int64_t n,
                      const Placeholders& values = {});

// The translated label of a command in the current language (the short one
// when asked and present), or none: callers then show the registered
// English label.
std::optional<std::string_view> command_label(std::string_view command_id, bool short_label);

}  // namespace sketvane::ui
