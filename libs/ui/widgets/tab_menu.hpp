#pragma once

// Two popup bodies that write their choice into a slot their host owns and
// reads after the popup is drawn: the context menu of a document tab, and
// the option list of a variant property in the component playground.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

// A tab that is to move into a window of its own.
struct TabWindowRequest {
  std::uint64_t index = 0;  // position in the list of open documents
  std::int32_t origin = 0;  // 0 chosen from the tab menu, 1 dragged out of the bar
  float drop_x = 0, drop_y = 0;  // origin 1 only
  friend bool operator==(const TabWindowRequest&, const TabWindowRequest&) = default;
};

inline constexpr float kTabMenuWidth = 200.0f;

void tab_context_menu(const UiTokens& tokens, std::optional<TabWindowRequest>& request, std::uint64_t tab);

// (property name, chosen option)
using VariantChoice = std::pair<std::string, std::string>;

// The string elements of the definition's "options" array, in order; empty
// when it has none or it is not an array.
std::vector<std::string_view> variant_options(const base::json::Value& definition);

void variant_options_menu(const base::json::Value& definition, std::optional<VariantChoice>& pending,
                          std::string_view name);

}  // namespace sketvane::ui
