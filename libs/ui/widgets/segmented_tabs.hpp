#pragma once

// A row of pills, one per option of a small enumeration: the pill of the
// caller's selected option is filled and its label in the primary text
// colour, the others in the muted colour; a click selects a pill. The row
// draws no frame and holds no state.

#include <cstdint>
#include <functional>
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

// The row at the layout cursor, a pill per option byte in the order given,
// each (label width + 16) x 24 points and 2 apart, labelled by `label_of`;
// a clicked option is written into `selected` in the same frame. A pill's
// widget identity is its option, so a change of language keeps it.
void pill_row(const UiTokens& tokens, std::uint8_t& selected, std::span<const std::uint8_t> options,
              const std::function<std::string_view(std::uint8_t)>& label_of);

// The pill row over options that carry their English labels, translated.
void segmented_tabs(const UiTokens& tokens, std::span<const TabOption> options, std::uint8_t& selected);

// The same for an enumeration whose values are one byte.
template <class E>
void segmented_tabs(const UiTokens& tokens, std::span<const TabOption> options, E& selected) {
  auto raw = static_cast<std::uint8_t>(selected);
  segmented_tabs(tokens, options, raw);
  selected = static_cast<E>(raw);
}

}  // namespace sketvane::ui
