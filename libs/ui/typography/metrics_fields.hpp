#pragma once

// The five font controls of the Typography section in three rows: family,
// style and size, line height and letter spacing. Each shows the value all
// the text under the target shares, or "Mixed", and turns an edit into a
// command through the text-property setter: whole layers, or only the
// selected characters while a text is being edited.

#include <span>
#include <vector>

#include "doc/text/text.hpp"
#include "ui/typography/font_picker.hpp"
#include "ui/typography/text_targets.hpp"

namespace sketvane::ui {

class EditorApp;

void text_metrics_fields(EditorApp& app, const std::vector<doc::NodeId>& text_layers,
                         std::span<const doc::TextStyle> styles, bool text_editing, const TextTarget& target,
                         const FamilyPreview& preview);

}  // namespace sketvane::ui
