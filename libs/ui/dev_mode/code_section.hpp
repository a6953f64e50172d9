#pragma once

// The Inspect tab's Code section: the inspected layer's code in one of six
// languages, lengths in px or rem, copied with a click. The code is
// generated once per tab, change counter, layer and language and kept in
// the application's one-entry cache; the rem rewrite and the preview of a
// code connect template being edited run on top of it every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

inline constexpr std::array<std::string_view, 6> kCodeLanguageTexts = {"CSS",    "HTML + CSS", "React",
                                                                        "Leptos", "SwiftUI",    "Compose"};
inline constexpr double kRemRoot = 16.0;

// Where the code connect form keeps a template being edited for a
// connection's owner and a language ("react", …).
WidgetId code_connect_template_id(doc::NodeId owner, std::string_view language_name);

// The stored language index ("inspect_lang"); 0 when none is stored or it
// is out of range.
std::uint8_t code_language(const WidgetMemory& memory);
// The stored unit ("inspect_rem") as it applies to the language: px for
// SwiftUI and Compose whatever is stored.
bool code_in_rem(const WidgetMemory& memory, std::uint8_t language);

// The code of the layer in the language: the snippet of a code connect
// template being edited for it, else the cached or newly generated code.
std::string inspect_code_text(EditorApp& app, doc::NodeId id, std::uint8_t language);

// The text shown and copied: the playground's code when it gave some, else
// `inspect_code_text`, rewritten in rem when that unit is chosen.
std::string shown_code_text(EditorApp& app, doc::NodeId id, std::uint8_t language,
                            const std::optional<std::string>& playground_code);

void code_section(EditorApp& app, doc::NodeId id, std::uint8_t language,
                  const std::optional<std::string>& playground_code);

}  // namespace sketvane::ui::dev_mode
