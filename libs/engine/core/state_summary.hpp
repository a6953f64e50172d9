#pragma once

#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

// A short summary of what is open and in what state; {"documents": 0}
// when nothing is.
base::json::Value engine_state_json(const Engine& engine);

// Titles of the active tab's newest undo steps, newest first, at most `limit`.
std::vector<std::string> undo_titles(const Engine& engine, std::size_t limit);

}  // namespace sketvane::engine
