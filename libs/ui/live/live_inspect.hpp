#pragma once

// The live session of the active document and the collaboration panels'
// state, as control clients read it under "ui.inspect" "live". Computed
// afresh on each request; it only reads.

#include <cstdint>
#include <map>
#include <string>

#include "base/json/value.hpp"

namespace sketvane::ui {

class EditorApp;

base::json::Value live_state_json(const EditorApp& app);

// One member per client with a chat text, named by the client number in
// decimal, in ascending client order.
base::json::Value peer_chats_json(const std::map<std::uint32_t, std::string>& chats);

}  // namespace sketvane::ui
