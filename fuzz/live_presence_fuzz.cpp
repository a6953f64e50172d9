// What the other people of a live session send, as the canvas and the top
// bar's strip read it: names and colour texts, pointers and viewports with
// any numbers, selections of any ids, chat texts, and the frame clock of
// the overlay, which may jump or step back. None may crash; the overlay
// outlines at most its bound per person, draws only people who are in the
// session, keeps its opacities within 0 … 1, and the chat field's text and
// width stay within their limits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/utf8.hpp"
#include "doc/tree/document.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "ui/live/cursor_chat.hpp"
#include "ui/live/live_inspect.hpp"
#include "ui/live/peer_cursors.hpp"
#include "ui/live/people_panel.hpp"

namespace ui = sketvane::ui;
namespace engine = sketvane::engine;
namespace collab = sketvane::collab;

namespace {

double number(FuzzBytes& in) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | in.byte();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  // Small numbers most of the time, any bits now and then.
  return (bits & 3) ? static_cast<double>(static_cast<std::int16_t>(bits >> 16)) : d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const sketvane::doc::Document document("Fuzz");
  const sketvane::doc::NodeId page = document.pages.empty() ? 0 : document.pages.front();

  engine::LiveSession s;
  s.id = 1;
  const std::size_t people = in.byte() % 6;
  for (std::size_t i = 0; i < people; ++i) {
    const std::uint32_t client = in.byte() % 8;
    s.peers[client] = collab::Peer{.client_id = client, .name = in.text(), .color = in.text()};
  }
  const std::size_t presences = in.byte() % 8;
  for (std::size_t i = 0; i < presences; ++i) {
    collab::Presence p;
    const std::uint8_t parts = in.byte();
    const sketvane::doc::NodeId on = (parts & 8) ? page : in.byte();
    if (parts & 1) p.cursor = collab::Presence::Cursor{.page = on, .x = number(in), .y = number(in)};
    if (parts & 2)
      p.viewport = collab::Presence::Viewport{
          .page = on, .x = number(in), .y = number(in), .width = number(in), .height = number(in)};
    if (parts & 4) {
      std::vector<sketvane::doc::NodeId> ids(static_cast<std::size_t>(in.byte()) * 4 + in.byte() % 4);
      for (auto& id : ids) id = (in.byte() & 1) ? page : in.byte();
      p.selection = std::move(ids);
    }
    s.presence[in.byte() % 8] = std::move(p);
  }
  for (std::size_t i = in.byte() % 4; i > 0; --i) s.peer_chats[in.byte() % 8] = in.text();
  if (in.byte() & 1) s.following = in.byte() % 8;

  engine::ViewState view;
  view.zoom = number(in);
  view.multiplayer_cursors = in.byte() & 1;
  ui::LiveOverlayState state;
  double now = 0;
  for (int frame = in.byte() % 6; frame >= 0; --frame) {
    now += number(in);
    const ui::OverlayPlan plan = ui::plan_live_overlay(
        state, ui::OverlayInputs{.session = &s,
                                 .syncing = (in.byte() & 1) != 0,
                                 .document = &document,
                                 .page = page,
                                 .view = &view,
                                 .now = now,
                                 .reduce_motion = (in.byte() & 1) != 0});
    SKETVANE_FUZZ_CHECK(plan.outlines.size() <= ui::kMaxOutlinedLayers * s.presence.size());
    for (const ui::OverlayPointer& p : plan.pointers) {
      SKETVANE_FUZZ_CHECK(s.peers.contains(p.client));
      SKETVANE_FUZZ_CHECK(p.opacity >= 0.0f && p.opacity <= 1.0f);
    }
    for (const auto& [client, at] : state.cursor_positions) SKETVANE_FUZZ_CHECK(s.peers.contains(client));
    if (plan.follow) SKETVANE_FUZZ_CHECK(s.following && s.peers.contains(*s.following));
    if (plan.repaint_in) SKETVANE_FUZZ_CHECK(!(*plan.repaint_in < 0));
  }

  const sketvane::base::json::Value chats = ui::peer_chats_json(s.peer_chats);
  SKETVANE_FUZZ_CHECK(chats.is_object());
  const ui::StripCount count = ui::strip_count(s.peers.size(), ui::people_slots(static_cast<float>(number(in))));
  SKETVANE_FUZZ_CHECK(count.shown + count.hidden == s.peers.size());
  SKETVANE_FUZZ_CHECK(count.hidden != 1);
  (void)ui::spotlight_banner_model(s);

  const std::string typed(in.in);
  const std::string clipped = ui::clip_chat_text(typed);
  SKETVANE_FUZZ_CHECK(typed.starts_with(clipped));
  SKETVANE_FUZZ_CHECK(!sketvane::base::utf8::is_valid(typed) ||
                      sketvane::base::utf8::char_count(clipped) <= ui::kMaxChatCharacters);
  const float width = ui::chat_field_width(static_cast<float>(number(in)));
  SKETVANE_FUZZ_CHECK(width >= 110.0f && width <= 220.0f);
  return 0;
}
