#pragma once

// The content of the Typography section's "Type settings" popup: the tabs
// "Basics" (decoration and its look, letter case, lists, paragraph
// options, vertical trim, truncation), "Details" (OpenType features) and,
// for a variable font, "Variable" (named instances and axes). Every row
// shows the value all targeted text shares and writes a change through the
// text target's property setter or a command. Axis drags only preview and
// commit once, on release.

#include <span>

#include "doc/tree/document.hpp"
#include "ui/typography/text_targets.hpp"

namespace sketvane::ui {

class EditorApp;

// The popup's width, and the width its rows take inside it.
inline constexpr float kTypeSettingsWidth = 264.0f;
inline constexpr float kTypeSettingsRowWidth = 240.0f;

// `styles` are the distinct styles under the target.
void type_settings(EditorApp& app, const doc::Document& document, const TextTarget& target,
                   std::span<const doc::TextStyle> styles);

}  // namespace sketvane::ui
