/*
 * Turns fields of a decoded node into keys of the layer's JSON object. A field the stack does not
 * have leaves its key out, so a bare node adds nothing. Enumeration names are compared exactly,
 * case included. Interactions and bound variables have mappers of their own that write to the same
 * object, the variables once the other keys are in.
 */
#include "format/fig/map/fig_node_end.hpp"

#include "format/fig/map/fig_interactions.hpp"
#include "format/fig/map/fig_variables.hpp"

namespace sketvane::format {

namespace json = base::json;

json::Value map_fig_export_setting(const FigValue& setting) {
  // The defaults apply only when a field gives no text: an imageType of "" is kept as the format
  // "" and does not become PNG.
  const std::string_view format = fig_text(first_entry(setting, "imageType")).value_or(std::string_view("PNG"));
  const std::string_view suffix = fig_text(first_entry(setting, "suffix")).value_or(std::string_view());
  const FigValue* constraint = first_entry(setting, "constraint");
  // Any other type, CONTENT_SCALE included, stays SCALE.
  std::string_view type = "SCALE";
  if (auto t = fig_text(first_entry(constraint, "type"))) {
    if (*t == "CONTENT_WIDTH") type = "WIDTH";
    if (*t == "CONTENT_HEIGHT") type = "HEIGHT";
  }
  // The constraint is dereferenced here, hence the null check. One without a finite value also
  // gives 1, so CONTENT_HEIGHT alone becomes HEIGHT with 1.
  const double value = constraint ? fig_finite_number(first_entry(*constraint, "value")).value_or(1) : 1;
  return json::Value(json::Object{
      {"constraint", json::Value(json::Object{{"type", json::Value(type)}, {"value", fig_json_number(value)}})},
      {"format", json::Value(format)},
      {"suffix", json::Value(suffix)}});
}

void map_fig_node_end(FigContext& context, json::Object& layer, FigStack stack) {
  if (const FigValue* list = stack_entry(stack, "exportSettings")) {
    if (const FigArray* items = list->as_array(); items && !items->empty()) {
      json::Array out;
      // Every item gives an entry, so the output keeps the list's length and order.
      for (const FigValue& item : *items) out.push_back(map_fig_export_setting(item));
      layer.insert("exportSettings", json::Value(std::move(out)));
    }
  }
  // Only a real boolean counts: false is written as false, while the number 1 writes nothing.
  if (const FigValue* hidden = stack_entry(stack, "sectionContentsHidden"))
    if (const bool* b = std::get_if<bool>(&hidden->kind)) layer.insert("sectionContentsHidden", json::Value(*b));
  map_fig_interactions(context, layer, stack);
  if (auto direction = fig_text(stack_entry(stack, "scrollDirection"))) {
    if (*direction == "HORIZONTAL") layer.insert("overflowDirection", json::Value("HORIZONTAL_SCROLLING"));
    if (*direction == "VERTICAL") layer.insert("overflowDirection", json::Value("VERTICAL_SCROLLING"));
    if (*direction == "BOTH") layer.insert("overflowDirection", json::Value("HORIZONTAL_AND_VERTICAL_SCROLLING"));
  }
  if (auto behavior = fig_text(stack_entry(stack, "scrollBehavior"))) {
    if (*behavior == "STICKY_SCROLLS") layer.insert("scrollBehavior", json::Value("STICKY_SCROLLS"));
    if (*behavior == "FIXED_WHEN_CHILD_OF_SCROLLING_FRAME") layer.insert("scrollBehavior", json::Value("FIXED"));
  }
  copy_text_field(layer, stack, "overlayPositionType", "overlayPositionType");
  copy_text_field(layer, stack, "overlayBackgroundInteraction", "overlayBackgroundInteraction");
  // Here presence is enough: an empty object, or a value that is no object, still writes a null
  // color with type NONE.
  if (const FigValue* appearance = stack_entry(stack, "overlayBackgroundAppearance")) {
    const bool usable = appearance->as_object() && !appearance->as_object()->empty();
    const FigValue* color = usable ? first_entry(*appearance, "backgroundColor") : nullptr;
    const std::string_view type =
        usable ? fig_text(first_entry(*appearance, "backgroundType")).value_or(std::string_view("NONE")) : "NONE";
    layer.insert("overlayBackground", json::Value(json::Object{{"color", color ? color_from_fields(*color) : json::Value()},
                                                               {"type", json::Value(type)}}));
  }
  map_fig_bound_variables(context, layer, stack);
}

}  // namespace sketvane::format
