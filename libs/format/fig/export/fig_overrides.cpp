/*
 * Compares the field list of a layer inside an instance with a reference list and names the layer
 * by a path of ids. The path functions climb the ancestors and follow each copied layer's source
 * link, recursing where one instance sits inside another. The diff lists what changed and adds
 * reset values for fields that went away. The remaining functions judge whether such differences
 * are explained by geometry, colour variables or a uniform scale, and they share one tolerant
 * comparison, scaled_equal.
 */
#include "format/fig/export/fig_overrides.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "format/fig/export/fig_export_state.hpp"

namespace sketvane::format {

namespace {

// Returns the first entry of that name, or null. The pointer refers into the list, so it must not
// outlive it or be held across a change to it.
const FigValue* find_field(const FigObject& fields, std::string_view name) {
  for (const FigEntry& e : fields)
    if (e.name == name) return &e.value;
  return nullptr;
}

FigValue empty_entries() {
  FigValue v = FigValue::object();
  v.add("entries", FigValue::array());
  return v;
}

FigValue zero_vector() {
  FigValue xy = FigValue::object();
  xy.add("x", FigValue::number(0));
  xy.add("y", FigValue::number(0));
  FigValue v = FigValue::object();
  v.add("value", std::move(xy));
  return v;
}

// A style reference is reset with a guid object whose two numbers are both 4294967295, not with an
// empty value.
FigValue no_style() {
  FigValue v = FigValue::object();
  v.add("guid", fig_guid({0xFFFFFFFFu, 0xFFFFFFFFu}));
  return v;
}

// The value a field takes back when the reference has it and the layer
// does not; none for fields without one.
std::optional<FigValue> reset_value(std::string_view name) {
  static constexpr std::string_view kFalse[] = {"mask", "borderStrokeWeightsIndependent",
                                                "rectangleCornerRadiiIndependent"};
  static constexpr std::string_view kEmpty[] = {"effects",        "dashPattern",         "layoutGrids",
                                                "fillGeometry",   "exportSettings",      "variableWidthPoints",
                                                "prototypeInteractions"};
  static constexpr std::string_view kStyles[] = {"styleIdForFill", "styleIdForStrokeFill", "styleIdForEffect",
                                                 "styleIdForGrid", "styleIdForText"};
  static constexpr std::string_view kMaps[] = {"variableModeBySetMap", "variableConsumptionMap",
                                               "parameterConsumptionMap"};
  const auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
  if (in(kFalse)) return FigValue::boolean(false);
  if (in(kEmpty)) return FigValue::array();
  if (name == "minSize" || name == "maxSize") return zero_vector();
  // These reset to an integer zero and the next group to a floating-point zero; the two are
  // different kinds of FigValue, so a field must stay in the group that matches its kind.
  if (name == "maxLines" || name == "gridRowSpan" || name == "gridColumnSpan") return FigValue::integer(0);
  if (name == "cornerSmoothing" || name == "stackChildPrimaryGrow") return FigValue::number(0);
  if (name == "stackMode" || name == "scrollDirection") return FigValue::enumeration("NONE");
  if (name == "stackPositioning" || name == "stackChildAlignSelf") return FigValue::enumeration("AUTO");
  if (name == "scrollBehavior") return FigValue::enumeration("SCROLLS");
  if (name == "textTruncation") return FigValue::enumeration("DISABLED");
  if (name == "hyperlink") {
    FigValue v = FigValue::object();
    v.add("url", FigValue::text(""));
    return v;
  }
  if (in(kStyles)) return no_style();
  if (in(kMaps)) return empty_entries();
  // A field without a reset value is silently left out by override_diff when the layer lacks it.
  return std::nullopt;
}

bool is_instance(const doc::Node& node) { return node.is(doc::NodeType::Instance); }

}  // namespace

std::optional<std::vector<doc::NodeId>> component_path(const doc::Document& document, doc::NodeId n, doc::NodeId c,
                                                       std::size_t depth) {
  // The depth grows by one for each nested instance passed through, so this bounds the recursion
  // even if source links or components form a loop.
  if (depth > kFigMaxComponentPathDepth) return std::nullopt;
  const std::vector<doc::NodeId> ancestors = doc::ancestor_ids(document, n);
  if (ancestors.empty()) return std::nullopt;
  // The ancestors run from the parent outward, so the first one being c means n is a direct child
  // and its own id is the whole path.
  if (ancestors.front() == c) return std::vector<doc::NodeId>{n};
  const auto at = std::find(ancestors.begin(), ancestors.end(), c);
  if (at == ancestors.end()) return std::nullopt;
  // From the one just below c downward, the first instance on the way.
  for (auto it = std::make_reverse_iterator(at); it != ancestors.rend(); ++it) {
    // Take a rectangle R2 in instance J inside c, copied from R in J's component. J is the first
    // instance met, the search goes on for R in that component and gives {R}, and J is put in
    // front: {J, R}.
    const doc::Node* layer = document.node(*it);
    if (!layer || !is_instance(*layer)) continue;
    const doc::Node* node = document.node(n);
    const std::optional<doc::NodeId> source = node ? node->cold().source : std::nullopt;
    // A layer inside an instance that copies nothing has no counterpart in the instance's
    // component, so it cannot be named.
    if (!source) return std::nullopt;
    auto rest = component_path(document, *source, layer->as<doc::kinds::Instance>()->component, depth + 1);
    if (!rest) return std::nullopt;
    rest->insert(rest->begin(), *it);
    return rest;
  }
  // Only plain containers lie between c and n. If n is itself an instance it is still named by its
  // own id, as the loop looks at ancestors alone.
  return std::vector<doc::NodeId>{n};
}

std::optional<std::vector<doc::NodeId>> override_source_path(const doc::Document& document, doc::NodeId p,
                                                             doc::NodeId i, doc::NodeId m, std::size_t depth) {
  const doc::Node* node = document.node(p);
  const std::optional<doc::NodeId> source = node ? node->cold().source : std::nullopt;
  if (!source) return std::nullopt;
  // The usual case: the source lies inside m, directly or through instances nested there, and its
  // path there is the answer.
  if (auto path = component_path(document, *source, m, 0)) return path;
  if (depth > kFigMaxComponentPathDepth) return std::nullopt;
  // Otherwise the source lies elsewhere, for instance directly in the component of a nested
  // instance. The nearest instance above p, still inside i, is traced to give the prefix, and the
  // source's path within that instance's component gives the suffix. If the nested instance traces
  // to {J} and the source is R, the result is {J, R}.
  for (doc::NodeId up : doc::ancestor_ids(document, p)) {
    // Instance i is the frame of reference and not part of the path, so the climb ends there with
    // no result.
    if (up == i) break;
    const doc::Node* layer = document.node(up);
    if (!layer || !is_instance(*layer)) continue;
    auto prefix = override_source_path(document, up, i, m, depth + 1);
    auto suffix = component_path(document, *source, layer->as<doc::kinds::Instance>()->component, 0);
    if (!prefix || !suffix) return std::nullopt;
    prefix->insert(prefix->end(), suffix->begin(), suffix->end());
    return prefix;
  }
  return std::nullopt;
}

bool scaled_equal(const FigValue& v, const FigValue& w, double s, double t) {
  if (const float* a = std::get_if<float>(&v.kind)) {
    const float* b = std::get_if<float>(&w.kind);
    if (!b) return false;
    // An unchanged float passes whatever the scale. Testing this first also accepts equal
    // infinities, whose scaled difference need not be a number.
    if (*a == *b) return true;
    const double x = *a, y = *b;
    // With s = 2, t = 0 and a reference of 4, the value 8.008 passes, being 0.008 off with about
    // 0.008008 allowed; 8.5 is 0.5 off and fails.
    return std::abs(x - s * y) <= t + 0.001 * std::max(std::abs(x), 1.0);
  }
  if (const FigArray* a = v.as_array()) {
    const FigArray* b = w.as_array();
    if (!b || a->size() != b->size()) return false;
    for (std::size_t k = 0; k < a->size(); ++k)
      if (!scaled_equal((*a)[k], (*b)[k], s, t)) return false;
    return true;
  }
  if (const FigObject* a = v.as_object()) {
    const FigObject* b = w.as_object();
    if (!b || a->size() != b->size()) return false;
    // Fields are matched by position, so two objects with the same fields in a different order are
    // not equal.
    for (std::size_t k = 0; k < a->size(); ++k)
      if ((*a)[k].name != (*b)[k].name || !scaled_equal((*a)[k].value, (*b)[k].value, s, t)) return false;
    return true;
  }
  return v == w;
}

FigObject override_diff(const FigObject& a, const FigObject& b) {
  FigObject out;
  for (const FigEntry& e : a) {
    // The value must match exactly here; tolerance for scaling is applied separately by
    // is_derived_field.
    const bool same = std::any_of(b.begin(), b.end(), [&](const FigEntry& r) { return r.name == e.name && r.value == e.value; });
    if (!same) out.push_back(e);
  }
  for (const FigEntry& r : b) {
    if (find_field(a, r.name)) continue;
    if (auto reset = reset_value(r.name)) out.push_back({r.name, std::move(*reset)});
  }
  return out;
}

bool is_derived_field(const FigScale& scale, std::string_view name, const FigValue& value,
                      const FigObject& reference) {
  // These names count as derived even when the reference lacks them, which is why they are tested
  // before the lookup.
  if (name == "size" || name == "transform" || name == "vectorData" || name == "fillGeometry" ||
      name == "strokeGeometry")
    return true;
  const FigValue* ref = find_field(reference, name);
  if (!ref) return false;
  // The paints are compared with their bound colours taken out, so a colour that differs only
  // because a variable resolved differently is derived. An unbound colour that differs is not.
  if ((name == "fillPaints" || name == "strokePaints") &&
      fig_paints_without_bound_colours(value) == fig_paints_without_bound_colours(*ref))
    return true;
  return scale.uniform && scaled_equal(value, *ref, scale.s, 0);
}

bool scale_consistent(double s, const FigObject& d, const FigObject& r) {
  if (const FigValue* weight = find_field(r, "strokeWeight")) {
    std::optional<double> number;
    if (const bool* b = std::get_if<bool>(&weight->kind)) number = *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&weight->kind)) number = static_cast<double>(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&weight->kind)) number = static_cast<double>(*u);
    if (const float* f = std::get_if<float>(&weight->kind)) number = *f;
    // A zero weight stays zero at every scale and says nothing, so it is skipped, as is a weight
    // that is not a finite number.
    if (number && std::isfinite(*number) && *number != 0) {
      const FigValue* mine = find_field(d, "strokeWeight");
      // The list d holds differences, so a weight missing from it stayed as it was, which
      // contradicts the scale.
      if (!mine || !scaled_equal(*mine, *weight, s, 0)) return false;
    }
  }
  const FigValue* size = find_field(d, "size");
  const FigValue* ref_size = find_field(r, "size");
  // A size is required, unlike the transform below, which is checked only when both lists have
  // one. Both get a slack of 1 on top of the relative tolerance: 20.5 passes for 10 scaled by 2.
  if (!size || !ref_size || !scaled_equal(*size, *ref_size, s, 1)) return false;
  const FigValue* transform = find_field(d, "transform");
  const FigValue* ref_transform = find_field(r, "transform");
  return !transform || !ref_transform || scaled_equal(*transform, *ref_transform, s, 1);
}

}  // namespace sketvane::format
