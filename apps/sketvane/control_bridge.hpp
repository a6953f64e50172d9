#pragma once

// Hands control requests from the connection threads' queue to the user
// interface, which answers them inside the frame of the window they name.

#include "sketvane/control_server.hpp"
#include "ui/control/control_state.hpp"

namespace sketvane::app {

// The request as the UI sees it; answering it replies to its connection,
// and dropping it unanswered tells the connection that the UI gave up.
ui::control::ControlCall to_control_call(ControlRequestPtr request);

// Each frame, before the update: drops the requests whose connection gave
// up (held or still queued), then moves the oldest queued ones into the
// UI's held list while it holds fewer than 8.
void take_control_requests(ControlQueue& queue, std::vector<ui::control::ControlCall>& held);

}  // namespace sketvane::app
