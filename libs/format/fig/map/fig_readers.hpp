#pragma once

// Reading one field at a time out of a decoded ".fig" message. The rules
// every mapper shares: in one object the first entry of a name decides,
// whatever its kind; in a field stack the innermost object holding the name
// decides and the search never goes further out; a number is a bool, int,
// uint or float widened to a double and used only when finite; a text is a
// string or an enum name. Nothing here fails: a missing or ill-typed field
// gives nothing or the stated default.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// The objects that supply one layer's fields, innermost last.
using FigStack = std::span<const FigValue* const>;

// The six numbers a, b, c, d, e, f of x' = a·x + c·y + e, y' = b·x + d·y + f.
using FigTransform = std::array<double, 6>;
inline constexpr FigTransform kFigIdentity{1, 0, 0, 1, 0, 0};
// The product outer × inner.
FigTransform fig_multiply(const FigTransform& outer, const FigTransform& inner);

// The first entry of that name of an object value; none for other kinds.
const FigValue* first_entry(const FigValue& value, std::string_view name);
const FigValue* first_entry(const FigValue* value, std::string_view name);
// The deciding value of the stack lookup.
const FigValue* stack_entry(FigStack stack, std::string_view name);

std::optional<double> fig_number(const FigValue& value);
std::optional<double> fig_finite_number(const FigValue* value);
std::optional<std::string_view> fig_text(const FigValue* value);
// A boolean true, and nothing else.
bool fig_is_true(const FigValue* value);

std::optional<std::string_view> find_message_field(FigStack stack, std::string_view name);
void copy_number_field(base::json::Object& object, FigStack stack, std::string_view name, std::string_view key);
void copy_text_field(base::json::Object& object, FigStack stack, std::string_view name, std::string_view key);

// "sessionID:localID" in decimal, each truncated to an unsigned 64-bit
// integer (negatives 0, too large the largest).
std::optional<std::string> guid_from_fields(const FigValue& value);
// guid_from_fields of the first "guid" entry; the null id of two
// 4294967295 counts as none.
std::optional<std::string> nested_guid_from_fields(const FigValue& value);
std::optional<std::string> variable_alias_id(const FigValue* value);
// {"type": "VARIABLE_ALIAS", "id": id}.
base::json::Value alias_object(std::string_view id);
base::json::Value alias_map_from_fields(std::span<const std::pair<std::string_view, std::string_view>> pairs,
                                        const FigValue& value);
// {"r", "g", "b", "a"}, missing components 0, 0, 0 and 1, never clamped.
base::json::Value color_from_fields(const FigValue& value);
std::optional<FigTransform> transform_from_fields(const FigValue& value);
// The ids of the "entries" array of the deciding value, by position text
// and then id text, byte-wise.
std::vector<std::string> ordered_entry_ids(FigStack stack, std::string_view name);

// Byte-wise order, a shorter text before a longer one it begins.
inline bool fig_text_less(std::string_view a, std::string_view b) { return a < b; }

// An enum name as loss warnings quote it: ASCII capitals lowered and "_"
// as a space ("OVERRIDDEN_SYMBOL_ID" is "overridden symbol id").
std::string fig_spoken_name(std::string_view name);

// A JSON number for a finite double.
base::json::Value fig_json_number(double v);

}  // namespace sketvane::format
