#pragma once

// A row of flat tabs, one per option of a small enumeration: the tab of
// the caller's selected option is filled and its label in the primary text
// colour, the others in the muted colour; a click selects a tab. The strip
// draws no frame and holds no state.

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/theme.hpp"

namespace sketvane::ui {

struct TabOption {
  std::uint8_t value = 0;
  // The English label: translated when drawn, and the tab's identity, so
  // a change of language keeps the tab's widget state.
  std::string_view english;
};

// The strip at the layout cursor; a clicked option is written into
// `selected` in the same frame.
void segmented_tabs(const UiTokens& tokens, std::span<const TabOption> options, std::uint8_t& selected);

// The same for an enumeration whose values are one byte.
template <class E>
void segmented_tabs(const UiTokens& tokens, std::span<const TabOption> options, E& selected) {
  auto raw = static_cast<std::uint8_t>(selected);
  segmented_tabs(tokens, options, raw);
  selected = static_cast<E>(raw);
}

}  // namespace sketvane::ui
