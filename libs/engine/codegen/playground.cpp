/*
 * Tries a component with chosen property values on a scratch engine, and renders a layer to PNG
 * bytes. playground_preview turns the id into a component, loads a clone of the document into its
 * own Engine and runs the ordinary commands there, instance.create and then
 * instance.setProperties, before cloning the result out. write_playground_png needs no engine: it
 * takes a document and a layer id, such as the pair a preview returns. Both hand failures back as
 * a CommandError.
 */
#include "engine/codegen/playground.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "doc/tree/geometry.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/export/layer_picture.hpp"
#include "engine/files/deep_copy.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

constexpr std::string_view kPlayground = "component.playground";
// Far from any layer a person makes, so the instance overlaps nothing.
constexpr double kFarAway = 1000000;

// An unknown id and a layer of another type both give nullopt, so the caller has one message for
// the two. An instance gives the id it stores, without a look at whether that node is in the
// document.
std::optional<NodeId> playground_component(const doc::Document& document, NodeId id) {
  const doc::Node* node = document.node(id);
  if (!node) return std::nullopt;
  if (node->is(doc::NodeType::Component) || node->is(doc::NodeType::ComponentSet)) return id;
  if (const auto* instance = node->as<doc::NodeKind::Instance>()) return instance->component;
  return std::nullopt;
}

}  // namespace

std::expected<PlaygroundPreview, CommandError> playground_preview(const doc::Document& document, NodeId id,
                                                                  const json::Value& properties) {
  const std::optional<NodeId> component = playground_component(document, id);
  if (!component)
    return std::unexpected(
        CommandError::invalid_params(kPlayground, "select an instance, a component or a component set"));
  Engine scratch = Engine::from_document(clone_document(document));
  auto created = execute_command(scratch, "instance.create",
                                 json::Value(json::Object{{"component", json::Value(static_cast<std::uint64_t>(*component))},
                                                          {"x", json::Value::f64_or_null(kFarAway)},
                                                          {"y", json::Value::f64_or_null(kFarAway)}}));
  if (!created) return std::unexpected(std::move(created.error()));
  // The new layer's id is known only from the command's reply, and everything below depends on it.
  const json::Value* made = created->find("id");
  const std::optional<NodeId> instance = made ? value_as_node_id(*made) : std::nullopt;
  if (!instance) return std::unexpected(CommandError::failed("the playground instance wasn't made"));

  // The instance's starting values go in first and the caller's after them, so the caller's value
  // counts where both have a name. Properties that aren't a JSON object add nothing.
  json::Object values;
  if (const doc::Node* placed = scratch.active_tab() ? scratch.active_tab()->document->node(*instance) : nullptr)
    if (const auto* kind = placed->as<doc::NodeKind::Instance>())
      for (const auto& [name, value] : kind->props) values.insert(name, value);
  if (const auto given = properties.if_object())
    for (const auto& member : *given) values.insert(member.key, member.value);
  // A component without properties, tried with none given, skips the second command.
  if (!values.empty()) {
    auto set = execute_command(scratch, "instance.setProperties",
                               json::Value(json::Object{{"ids", json::Value(json::Array{json::Value(
                                                                    static_cast<std::uint64_t>(*instance))})},
                                                        {"properties", json::Value(std::move(values))}}));
    // A refused value is the playground's, with the whole text of what
    // refused it, so the caller sees which command did.
    if (!set) return std::unexpected(CommandError::invalid_params_with(kPlayground, set.error().to_string()));
  }
  const OpenDoc* tab = scratch.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The scratch engine ends with this function, so the caller gets a clone of its document, in
  // which the instance id is valid.
  return PlaygroundPreview{clone_document(*tab->document), *instance};
}

std::expected<std::vector<std::uint8_t>, CommandError> write_playground_png(const doc::Document& document, NodeId id,
                                                                            double scale) {
  // A scale of 0 becomes 0.01 and 50 becomes 16. The size check and the rendering both use the
  // clamped value, so they judge the same picture.
  const double clamped = std::clamp(scale, kPlaygroundMinScale, kPlaygroundMaxScale);
  // A component too large for the renderer at this scale is said to be so,
  // with the scale that fits, not passed off as having nothing to draw.
  if (const std::optional<geom::Bounds> bounds = doc::render_bounds(document, id))
    if (auto fits = check_picture_size(*bounds, clamped); !fits) return std::unexpected(std::move(fits.error()));
  PixelBudget budget;
  auto picture = layer_png(document, id, clamped, budget, kPlayground);
  if (!picture) return std::unexpected(std::move(picture.error()));
  // Rendering has two ways to give no picture: an error, passed on above, and an empty result,
  // which is turned into an error here.
  if (!*picture) return std::unexpected(CommandError::failed("the playground instance has nothing to draw"));
  return std::move((*picture)->png);
}

}  // namespace sketvane::engine
