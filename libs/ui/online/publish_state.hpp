#pragma once

// The records the publish dialog and the start-sharing section keep in the
// editor application between frames. None is saved; a dialog is absent
// while it is closed.

#include <string>
#include <optional>

#include "base/json/value.hpp"

namespace sketvane::ui {

// A server's answer to "collab.serverInfo" with the trimmed address it
// answers for.
struct ServerInfoAnswer {
  std::string address;
  base::json::Value answer;
};

// The "Publish to server" dialog: the address as typed (possibly with
// "?key=…"), the file's name on the server, and the answer about the
// address it was asked for.
struct PublishDialog {
  std::string address;
  std::string name;
  std::optional<ServerInfoAnswer> server_info;
};

}  // namespace sketvane::ui
