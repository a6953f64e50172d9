/*
 * Brings the control server up in a fixed order: token, bound port, token file, then `run()`. Each
 * failure before `run()` goes through one helper that logs it, prints it to `err` and yields null,
 * so the caller has only a pointer to test.
 */
#include "sketvane/startup.hpp"

#include <fmt/core.h>

#include "base/log.hpp"
#include "platform/control_token.hpp"

namespace sketvane::app {

std::unique_ptr<ControlServer> start_control_listener(std::uint16_t port, std::shared_ptr<ControlQueue> queue,
                                                      std::shared_ptr<UiContextSlot> slot,
                                                      const platform::Environment& env, std::FILE* err) {
  auto fail = [&](const std::string& error) -> std::unique_ptr<ControlServer> {
    base::logger("sketvane::control_server")
        ->error("control server: can't bind 127.0.0.1:{}: {} (another app may own it; pick another port)", port,
                error);
    fmt::print(err, "tallowbay UI control server failed to bind port {}: {}\n", port, error);
    return nullptr;
  };
  auto token = platform::make_control_token();
  if (!token) return fail(token.error());
  // `queue` and `slot` are moved from here, so nothing below may use them. The token is not moved,
  // because writing its file still needs it.
  auto server = ControlServer::bind("127.0.0.1", port, std::move(queue), std::move(slot),
                                    ControlSettings{.timeout = kControlTimeout, .max_line = kMaxControlLine, .token = *token});
  if (!server) return fail(server.error());
  // Without the token file no client could ever connect: no server then.
  auto path = platform::control_token_path(port, env);
  if (!path) return fail("no folder for the control token");
  if (auto w = platform::write_control_token(*path, *token); !w) return fail(w.error());
  (*server)->own_token_file(std::move(*path));
  fmt::print(err, "tallowbay UI control server listening on 127.0.0.1:{}\n", port);
  if (auto r = (*server)->run(); !r) {
    // The listener and the token file go with the server.
    base::logger("sketvane::control_server")->error("control server thread: {}", r.error());
    return nullptr;
  }
  return std::move(*server);
}

}  // namespace sketvane::app
