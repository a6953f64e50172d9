#pragma once

// The name a batch rename gives one layer, for callers outside the command
// that must show exactly what it will do (the rename dialog's preview).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/support/rename_rule.hpp"

namespace sketvane::engine {

// The new name of the layer at `position` (0 for the first) of `count`
// layers renamed together: "$n" counts up from the rule's start, "$N" down
// to it.
std::string apply_rename_rule(const RenameRule& rule, std::string_view name, std::uint64_t position,
                              std::uint64_t count);

}  // namespace sketvane::engine
