#pragma once

// The five font controls of the Typography section in three rows: family,
// style and size, line height and letter spacing. Each shows the value all
// the text under the target shares, or "Mixed", and turns an edit into a
// command through the text-property setter: whole layers, or only the
// selected characters while a text is being edited.

#include <span>
#include <vector>

#include "doc/text/text.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/typography/font_picker.hpp"
#include "ui/typography/text_targets.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

class EditorApp;

// A dropdown with a popup of its own below it, described under `caption`;
// the response (clicked on the frame it opened or closed the popup). The
// style editor's font fields use it too.
ItemResponse popup_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                            float popup_width, PopupClose close,
                            const std::function<void(bool just_opened)>& body);

void text_metrics_fields(EditorApp& app, const std::vector<doc::NodeId>& text_layers,
                         std::span<const doc::TextStyle> styles, bool text_editing, const TextTarget& target,
                         const FamilyPreview& preview);

}  // namespace sketvane::ui
