// The prototype commands driven by scripts from agents, plugins and peers: a
// JSON array of [command, arguments] steps run through the dispatcher on a
// document with interactions, a conditional action and variables, with
// layer deletion, variable edits, batches and undo mixed in, and the page's
// settings, flows, presentation requests, sections and hand-off commands
// beside them. After every step: a failed step changed nothing and queued
// no request, evaluation, the requests and the comparison changed nothing
// and a request queued exactly one, every
// interaction keeps an action, delays, durations and overlay offsets are
// within their bounds, and every layer's interactions can still be written
// as JSON (so the document can be saved and its history recorded).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "command_script.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "engine/cmd/proto_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

constexpr std::size_t kMaxSteps = 48;

bool is_request_step(std::string_view id);

bool is_proto_step(std::string_view id) {
  return id.starts_with("proto.interaction.") || id.starts_with("proto.action.") ||
         id.starts_with("proto.conditional.") || id.starts_with("proto.flow.") || id.starts_with("dev.") ||
         id == "proto.evaluate" || id == "proto.settings" || id == "section.toggleContents" || id == "node.set" ||
         id == "node.create" || is_request_step(id) || id == "edit.undo" || id == "edit.redo" ||
         id == "edit.delete" || id == "variable.update" || id == "variable.delete" || id == "command.batch";
}

// The steps that only ask the window for something: one request each.
bool is_request_step(std::string_view id) {
  return id == "proto.present" || id == "proto.preview" || id == "proto.closePreview" ||
         id == "proto.presentOptions";
}

// The steps that leave the document as it is.
bool leaves_document(std::string_view id) {
  return is_request_step(id) || id == "proto.evaluate" || id == "dev.compare" || id == "dev.focus" ||
         id == "dev.unfocus";
}

bool delays(const doc::Trigger& t) {
  using T = doc::Trigger;
  return std::holds_alternative<T::MouseEnter>(t.value) || std::holds_alternative<T::MouseLeave>(t.value) ||
         std::holds_alternative<T::MouseDown>(t.value) || std::holds_alternative<T::MouseUp>(t.value);
}

void check_offset(const doc::Action& a) {
  const auto* overlay = std::get_if<doc::Action::OpenOverlay>(&a.value);
  if (!overlay || !overlay->offset) return;
  SKETVANE_FUZZ_CHECK(overlay->position == doc::OverlayPosition::Manual);
  SKETVANE_FUZZ_CHECK(std::abs(overlay->offset->x) <= 100000 && std::abs(overlay->offset->y) <= 100000);
}

void check_interactions(const doc::Document& d) {
  for (const auto& [id, ref] : d.nodes()) {
    const auto& interactions = ref->rare().interactions;
    if (interactions.empty()) continue;
    for (const doc::Interaction& i : interactions) {
      SKETVANE_FUZZ_CHECK(!i.actions.empty());
      SKETVANE_FUZZ_CHECK(i.duration_ms <= 60000);
      SKETVANE_FUZZ_CHECK(i.delay_ms <= 600000);
      if (!delays(i.trigger)) SKETVANE_FUZZ_CHECK(i.delay_ms == 0);
      doc::visit_entries(i.actions, check_offset);
    }
    SKETVANE_FUZZ_CHECK(json::to_value(interactions).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(engine::testing::proto_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    if (!is_proto_step(id)) return;
    const engine::DocHandle before = e.active_tab()->document;
    const std::size_t requests = e.ui_requests.size();
    auto r = engine::execute_command(e, id, args);
    const engine::DocHandle& now = e.active_tab()->document;
    if (!r || leaves_document(id)) SKETVANE_FUZZ_CHECK(now.same_record(before));
    if (!r) SKETVANE_FUZZ_CHECK(e.ui_requests.size() == requests);
    if (r && is_request_step(id)) SKETVANE_FUZZ_CHECK(e.ui_requests.size() == requests + 1);
    e.ui_requests.clear();
    fuzz_script::check_layers(*now);
    check_interactions(*now);
  });
  return 0;
}
