// The Colour profile dialog's body: the document's profile, the other one
// to choose, and the two ways to switch.

#include <imgui.h>

#include "ui/dialogs/dialog_bodies.hpp"
#include "ui/dialogs/dialog_widgets_p.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"

namespace sketvane::ui {

using namespace dialog;

namespace {

// Every value other than DisplayP3 reads as sRGB.
std::string_view profile_name(doc::ColorProfile profile) {
  return profile == doc::ColorProfile::DisplayP3 ? "Display P3" : "sRGB";
}

// The row of the current profile says so, translated; the other keeps its
// English name.
std::string row_text(doc::ColorProfile row, doc::ColorProfile current) {
  if (row != current) return std::string(profile_name(row));
  return fill_placeholders(tr("{profile} (current)"), {{"profile", std::string(tr(profile_name(row)))}});
}

}  // namespace

// Drawn anew each frame. `choice` carries the selected row between frames, so the caller must keep
// it. `result` is written only in a frame where a button is clicked and is otherwise left as it
// came, so the caller must pass it in empty to recognise a decision.
void colour_profile_body(const UiTokens& tokens, doc::ColorProfile current, doc::ColorProfile& choice,
                         std::optional<ProfileDecision>& result) {
  body_width(340.0f);
  wrapped_label(tr("Color values in this file are in this color space."), tokens.text_secondary);
  space(8.0f);
  for (doc::ColorProfile row : {doc::ColorProfile::Srgb, doc::ColorProfile::DisplayP3}) {
    if (selectable_label(row_text(row, current), choice == row)) choice = row;
  }
  space(8.0f);
  // Compared after the rows were drawn, so a click on one counts at once. While the choice equals
  // the current profile the buttons are not drawn, and no decision can be made for a switch that
  // changes nothing.
  if (choice == current) {
    wrapped_label(tr("Choose another profile to change it."), tokens.text_secondary);
    return;
  }
  wrapped_label(fill_placeholders(tr("Keep appearance converts every color value to {profile} so colors look the "
                                     "same. Keep values leaves the numbers as they are, so colors shift."),
                                  {{"profile", std::string(profile_name(choice))}}),
                tokens.text);
  if (choice == doc::ColorProfile::DisplayP3) {
    space(4.0f);
    wrapped_label(tr("The canvas previews colors in sRGB; exported PNG, JPG and WebP files are tagged Display P3."),
                  tokens.text_secondary);
  }
  space(12.0f);
  // Both buttons write the same result; if both reported a click in one frame, the later one, Keep
  // values, would stand.
  if (button(tr("Keep appearance"), true).clicked) result = ProfileDecision::KeepAppearance;
  ImGui::SameLine();
  if (button(tr("Keep values"), false).clicked) result = ProfileDecision::KeepValues;
}

}  // namespace sketvane::ui
