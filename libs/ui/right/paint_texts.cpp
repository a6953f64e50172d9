/*
 * Turns a paint into words and into a clickable square, and wraps the shared text editor as a bare
 * field. The two texts differ on purpose: the label names a gradient's own kind, while the screen
 * reader value says "Gradient" for every kind. Both widgets first reserve their space in the
 * layout and then work on the rectangle they took there.
 */
#include "ui/right/paint_texts.hpp"

#include <imgui.h>

#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "ui/a11y/a11y_state.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

// Below this, alpha × opacity is read out as a percentage.
constexpr double kOpaqueEnough = 0.999;

}  // namespace

std::string paint_label(const doc::Paint& paint) {
  std::string kind = doc::paint_kind_text(paint);
  // A colour's hexadecimal digits are no words to translate.
  if (std::holds_alternative<doc::SolidPaint>(paint.kind)) return kind;
  return std::string(tr(kind));
}

std::string paint_a11y_value(const doc::Paint& paint) {
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    std::string out = solid->color.to_hex_rgb();
    // Alpha 0.5 with opacity 0.5 gives 0.25 and reads " 25%"; 0.9995 lies above the threshold and
    // adds no percentage.
    const double shown = static_cast<double>(solid->color.a) * static_cast<double>(paint.opacity);
    // A product that is not a number compares false and adds nothing.
    if (shown < kOpaqueEnough) out += fmt::format(" {}%", static_cast<long long>(std::round(shown * 100.0)));
    return out;
  }
  if (std::holds_alternative<doc::Gradient>(paint.kind)) return std::string(tr("Gradient"));
  if (std::holds_alternative<doc::ImagePaint>(paint.kind)) return std::string(tr("Image"));
  // Reached by whatever is not solid, gradient or image, so a further paint kind would be read as
  // a pattern until it has its own branch.
  return std::string(tr("Pattern"));
}

ItemResponse color_swatch(WidgetId id, const doc::Paint& paint, float size, bool screen_reader) {
  // Taken before Dummy moves the cursor on; read afterwards, it would give the place of the next
  // widget.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({size, size});
  const Rect rect{at.x, at.y, at.x + size, at.y + size};
  ItemResponse response = sense_area(rect, id);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // An empty string here leaves the node's value unset, so the text is not formatted while no
  // screen reader runs.
  const std::string value = screen_reader ? paint_a11y_value(paint) : std::string();
  const std::string_view label = tr("Color");
  if (!label.empty() && response.has_focus) a11y_set_label(memory, label);
  A11yNode node = a11y_node_for(response, A11yRole::ColorWell, label);
  if (!value.empty()) node.value = value;
  a11y_publish(memory, std::move(node));
  paint_swatch(ImGui::GetWindowDrawList(), rect, paint);
  return response;
}

std::optional<std::string> plain_text_field(WidgetId id, std::string_view text, float width,
                                            std::string_view label) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, kPlainTextFieldHeight});
  const Rect rect{at.x, at.y, at.x + width, at.y + kPlainTextFieldHeight};
  return text_edit(id, text, rect, "", label);
}

}  // namespace sketvane::ui
