#pragma once

// The backend with an engine of its own in this process: it answers the
// editor's control methods by calling the engine directly, with no window.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pointer_event.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "mcp/backend.hpp"

namespace sketvane::mcp {

inline constexpr std::string_view kHeadlessDescription = "headless (in-process engine session; no window)";

class HeadlessBackend final : public McpBackend {
 public:
  // The engine should carry the programs' network services (the console
  // program's `untitled_engine` does), so that team-server and live-session
  // commands work here as in the editor.
  explicit HeadlessBackend(engine::Engine engine) : engine_(std::move(engine)) {}

  CallResult call(std::string_view method, json::Value params) override;
  // `frame_step` of the engine.
  void step() override;
  bool has_window() const override { return false; }
  std::string describe() const override { return std::string(kHeadlessDescription); }
  PictureResult render_layers(std::span<const doc::NodeId> ids, double scale) override;
  double render_scale_used(std::span<const doc::NodeId> ids, double scale) override;
  PictureResult capture_window() override;

  engine::Engine& engine() { return engine_; }

 private:
  engine::Engine engine_;
};

// The editor's frame without its drawing: finished network results are
// applied, then every live session's step (received changes, the local
// edit, presence); the user-interface requests that leaves are dropped.
void frame_step(engine::Engine& engine);

// Runs one engine command as the editor's frame does: finished network
// results first, the command, then the user-interface requests it left are
// dropped (there is no window to act on them). A failure is the command
// error's text.
[[nodiscard]] CallResult run_engine_command(engine::Engine& engine, std::string_view id, const json::Value& params);


// Simulated input, as "ui.pointer", "ui.key" and "ui.type" answer it.
[[nodiscard]] CallResult headless_pointer(engine::Engine& engine, const json::Value& params);
[[nodiscard]] CallResult headless_key(engine::Engine& engine, const json::Value& params);
[[nodiscard]] CallResult headless_type(engine::Engine& engine, const json::Value& params);
// The events of one "ui.pointer" call in the order they are sent, or the
// failure of its parameters.
[[nodiscard]] std::expected<std::vector<engine::PointerEvent>, std::string> headless_pointer_events(
    const engine::Engine& engine, const json::Value& params);

}  // namespace sketvane::mcp
