// The prototype player over documents read from files: whatever frames,
// interactions, variables, instances and scroll settings a document holds,
// playing it at each of its top-level frames, firing every interaction of
// the shown frame and matching a few pointer and key frames, and building
// smart-animate in-betweens between its frames, laying out the stage at
// every zoom mode and feeding it wheel, drag and key input, must not crash,
// must keep the zoom within 0.01 … 16 and the pan within its range, must never
// change the document it was given, must keep the generation growing, must
// derive the same shown document as a derivation from scratch, and must
// always report its 27 keys.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document_json.hpp"
#include "doc/tree/tree.hpp"
#include "fuzz_check.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_input.hpp"
#include "ui/present/present_layout.hpp"
#include "ui/present/present_matching.hpp"
#include "ui/present/present_report.hpp"
#include "ui/present/present_state.hpp"
#include "ui/present/smart_animate.hpp"

namespace doc = sketvane::doc;
namespace ui = sketvane::ui;

namespace {

constexpr std::size_t kMaxFrames = 4;
constexpr std::size_t kMaxFired = 64;

void check_same_derivation(const ui::PresentState& s) {
  if (!s.shown_document) return;
  ui::PresentState full = s;
  ui::rebuild_shown_document_fully(full);
  SKETVANE_FUZZ_CHECK(full.shown_document->nodes().size() == s.shown_document->nodes().size());
  full.shown_document->nodes().for_each([&](doc::NodeId id, const doc::NodeRef& r) {
    const doc::Node* n = s.shown_document->node(id);
    SKETVANE_FUZZ_CHECK(n && *n == r.get());
  });
}

// The stage at each zoom mode, in a window and in the pane, with a wheel
// turn, a drag and a key press through it.
void stage(ui::PresentState& s, std::uint8_t seed, double& now) {
  const ui::Rect rect{0, 40, 200.0f + seed * 4.0f, 300.0f + seed * 3.0f};
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    s.zoom_mode = mode;
    const std::optional<ui::PlayerLayout> l = ui::present_layout(s, rect, 32, seed % 2 == 0);
    if (!l) continue;
    SKETVANE_FUZZ_CHECK(s.zoom >= 0.01 && s.zoom <= 16);
    SKETVANE_FUZZ_CHECK(s.pan_range.x >= 0 && s.pan_range.y >= 0);
    if (s.pan && !s.drag_scroll && !s.fling) SKETVANE_FUZZ_CHECK(s.pan->x <= s.pan_range.x && s.pan->y <= s.pan_range.y);
    ui::StageInput in;
    in.pointer = std::pair{float(seed % 97) + 20, float(seed % 89) + 60};
    in.stage_contains = true;
    in.wheel = {0, -float(seed)};
    in.dt = 1.0 / 60;
    in.pane = seed % 2 == 0;
    in.keys = {{ui::KeyPressed{.name = seed % 3 ? "ArrowRight" : "Z"}, seed % 5 == 0}};
    (void)ui::present_frame_input(s, *l, in, now += 0.02);
    in.wheel = {0, 0};
    in.keys.clear();
    in.pressed = in.button_down = true;
    (void)ui::present_frame_input(s, *l, in, now += 0.02);
    in.pressed = false;
    in.pointer = std::pair{in.pointer->first + 40, in.pointer->second + 300};
    (void)ui::present_frame_input(s, *l, in, now += 0.02);
    in.button_down = false;
    in.released = true;
    in.pointer_velocity = {0, -3000};
    (void)ui::present_frame_input(s, *l, in, now += 0.02);
    for (int i = 0; i < 8 && ui::present_animation_step(s, now += 0.1); ++i) {}
  }
}

void play(const std::shared_ptr<const doc::Document>& document, doc::NodeId start, std::uint8_t seed) {
  ui::PresentState s = ui::present_new(start);
  ui::present_set_document(s, document, 0);
  std::uint64_t generation = s.generation;
  double now = 0;
  std::size_t fired = 0;
  for (int round = 0; round < 2 && s.shown_document; ++round) {
    const auto ids = doc::subtree_ids(*s.shown_document, ui::interactive_root(s));
    for (doc::NodeId id : ids) {
      if (!s.shown_document) break;
      const doc::Node* n = s.shown_document->node(id);
      if (!n) continue;
      const std::size_t count = n->rare().interactions.size();
      for (std::size_t i = 0; i < count && fired < kMaxFired; ++i, ++fired) {
        now += 0.25;
        (void)ui::schedule_interaction(s, id, i, {true, {0, 0, 10, 10}}, now, ui::interactive_root(s));
        SKETVANE_FUZZ_CHECK(s.generation >= generation);
        generation = s.generation;
      }
    }
    ui::FrameInput in;
    in.pointer = std::pair{float(seed % 50), float(seed / 5)};
    in.pressed = in.button_down = true;
    in.keys = {ui::KeyPressed{.name = seed % 2 ? "Escape" : "A", .shift = seed % 3 == 0}};
    s.key_queue = {"Gamepad A"};
    std::vector<ui::Hotspot> spots;
    if (s.shown_document) {
      for (const auto& [id, b] : ui::frame_hotspots(*s.shown_document, ui::interactive_root(s))) {
        spots.push_back({id, {float(b.x0), float(b.y0), float(b.x1), float(b.y1)}});
      }
    }
    (void)ui::match_frame(s, spots, in, now += 1);
    in.pressed = false;
    in.button_down = false;
    in.released = true;
    (void)ui::match_frame(s, spots, in, now += 601);
    check_same_derivation(s);
    (void)ui::present_scroll_to(s, seed * 37.0, -1.0);
    (void)ui::render_document(s);
    stage(s, seed, now);
  }
  SKETVANE_FUZZ_CHECK(ui::present_state_json(s).as_object().size() == 27);
  ui::restart_at(s, start, now + 1);
  SKETVANE_FUZZ_CHECK(s.player_document == s.initial_document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  auto read = doc::deserialize_document(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!read) return 0;
  read->normalize();
  const auto document = std::make_shared<const doc::Document>(std::move(*read));
  const std::string before = doc::serialize_document(*document).value_or(std::string());
  std::vector<doc::NodeId> frames;
  for (doc::NodeId page : document->pages) {
    const doc::Node* p = document->node(page);
    if (!p) continue;
    for (doc::NodeId child : p->children) {
      if (frames.size() < kMaxFrames) frames.push_back(child);
    }
  }
  for (doc::NodeId frame : frames) play(document, frame, seed);
  if (frames.size() >= 2) {
    const double t = (seed % 13) / 10.0 - 0.1;
    (void)ui::smart_animate_document(*document, frames[0], *document, frames[1], t);
  }
  SKETVANE_FUZZ_CHECK(doc::serialize_document(*document).value_or(std::string()) == before);
  return 0;
}
