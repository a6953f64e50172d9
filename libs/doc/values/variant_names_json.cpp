/*
 * Turns a JSON string into its position in a fixed list of names. Each public reader hands its own
 * table to the shared read template, which passes it to variant_name_from_value and returns the
 * index or the error as it comes. The boolean operation reader alone goes on to cast the index to
 * an enumeration, so the order of a table decides what a result means.
 */
#include "doc/values/variant_names_json.hpp"

#include <array>
#include <string_view>

#include "base/json/typed.hpp"

namespace sketvane::doc {
namespace {

// Names in variant order, one table per enumeration.
constexpr std::array<std::string_view, 2> kLetterSpacingUnits{"pixels", "percent"};
constexpr std::array<std::string_view, 3> kLineHeightUnits{"auto", "pixels", "percent"};
constexpr std::array<std::string_view, 3> kExportSizeBy{"scale", "width", "height"};
constexpr std::array<std::string_view, 8> kTransitionTypes{"instant", "dissolve", "smartAnimate", "moveIn",
                                                           "moveOut", "push",     "slideIn",      "slideOut"};
// The size is written by hand. One larger than the list would leave empty names at the end that
// read still passes on; one smaller does not compile.
constexpr std::array<std::string_view, 11> kActionTypes{
    "navigate",    "back",    "scrollTo",    "openOverlay", "swapOverlay", "closeOverlay",
    "openUrl",     "changeTo", "setVariable", "setVariableMode", "conditional"};
constexpr std::array<std::string_view, 10> kTriggerTypes{"onClick",    "onHover",   "onPress", "onDrag",
                                                         "mouseEnter", "mouseLeave", "mouseDown", "mouseUp",
                                                         "afterDelay", "keyPress"};
constexpr std::array<std::string_view, 5> kVariableValueTypes{"color", "number", "string", "boolean", "alias"};
// The index is cast straight to BoolOp, so these names have to follow the values of its
// enumerators, counted from zero.
constexpr std::array<std::string_view, 4> kBoolOps{"union", "subtract", "intersect", "exclude"};

// N is deduced from the table, so the count passed on cannot differ from the array's size.
template <std::size_t N>
std::expected<std::size_t, base::json::Error> read(const base::json::Value& v,
                                                   const std::array<std::string_view, N>& names) {
  return base::json::variant_name_from_value(v, names.data(), names.size());
}

}  // namespace

std::expected<std::size_t, base::json::Error> letter_spacing_unit_from_value(const base::json::Value& v) {
  return read(v, kLetterSpacingUnits);
}

std::expected<std::size_t, base::json::Error> line_height_unit_from_value(const base::json::Value& v) {
  return read(v, kLineHeightUnits);
}

std::expected<std::size_t, base::json::Error> export_size_by_from_value(const base::json::Value& v) {
  return read(v, kExportSizeBy);
}

std::expected<std::size_t, base::json::Error> transition_type_from_value(const base::json::Value& v) {
  return read(v, kTransitionTypes);
}

std::expected<std::size_t, base::json::Error> action_type_from_value(const base::json::Value& v) {
  return read(v, kActionTypes);
}

std::expected<std::size_t, base::json::Error> trigger_type_from_value(const base::json::Value& v) {
  return read(v, kTriggerTypes);
}

std::expected<std::size_t, base::json::Error> variable_value_type_from_value(const base::json::Value& v) {
  return read(v, kVariableValueTypes);
}

std::expected<BoolOp, base::json::Error> bool_op_variant_from_value(const base::json::Value& v) {
  auto index = read(v, kBoolOps);
  // The two results hold different value types, so the error is moved into a new one.
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<BoolOp>(*index);
}

}  // namespace sketvane::doc
