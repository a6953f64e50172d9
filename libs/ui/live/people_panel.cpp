/*
 * Turns the live session into a strip of avatars, two popups and a canvas banner. Small functions
 * without drawing work out places, rows, texts and command arguments, and the two drawing
 * functions at the end use them. The strip copies what it needs from the session, notes clicks in
 * local variables while it draws, and runs the commands only when everything is painted. Positions
 * run from left to right: each avatar or badge moves the point from which the next item is placed.
 */
#include "ui/live/people_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/live/live.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/comments/person_avatar.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/live/live_paint_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/banner.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

namespace json = base::json;
using Kind = engine::SessionStatus::Kind;

namespace {

// An avatar is 24 points across but the next one starts 20 further on, so neighbours overlap by 4.
constexpr float kAvatarRadius = 12.0f;
constexpr float kListAvatarRadius = 8.0f;
constexpr float kStep = 20.0f;
constexpr Rgba kWhite = hex(0xFFFFFF);

// A framebuffer scale of 0, as before a display is known, counts as 1, so icons are never painted
// at scale 0.
float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

ImFont* face_or_default(ImFont* face) { return face ? face : ImGui::GetFont(); }

// A label, a text at the right and the person's avatar, as one menu row.
bool person_menu_row(std::string_view label, std::string_view right, Rgba colour, std::string_view name,
                     const UiTokens& tokens) {
  ImFont* small = face_or_default(ui_font(11.0f).font);
  const float right_w = live_paint::text_size(small, 11.0f, right).x;
  // The width kept free at the right holds the avatar and the text beside it. A text 40 points
  // wide gives 48 + 24 = 72; one of 14 or less gives 22 + 24 = 46, the same as no text, so short
  // texts do not shift the row's layout.
  const float room = right.empty() ? 46.0f : std::max(right_w + 8.0f, 22.0f) + 24.0f;
  // The painter learns whether the row is lit only from the text colour it is handed: any colour
  // but the theme's normal one means lit. In a theme whose normal text is white the two cannot be
  // told apart, and the right text then simply takes the row's colour.
  return preview_menu_item(label, room, [&](ImDrawList& list, const Rect& row, Rgba text_colour) {
    const float mid = (row.min_y + row.max_y) / 2;
    user_avatar(&list, row.max_x - 15.0f, mid, kListAvatarRadius, name, colour);
    if (right.empty()) return;
    // The row's texts turn white while it is lit; the right one is grey otherwise.
    const Rgba ink = text_colour == tokens.text && tokens.text != kWhite ? token_colour(tokens, 6) : text_colour;
    // The text ends 27 points from the row's edge: the avatar's centre is 15 in and its radius 8,
    // which makes 23, and 4 more are the gap. It starts 5.5 above the middle, half of its size of
    // 11.
    live_paint::text(&list, small, 11.0f, row.max_x - 23.0f - 4.0f - right_w, mid - 5.5f, ink, right);
  });
}

}  // namespace

std::size_t people_slots(float width) {
  // More places than any session has people; an endless width gives these.
  constexpr float kMostSlots = 1'000'000.0f;
  // The 42 points taken off are those not available to the others. A width of 102 leaves 60 and
  // gives 3 places; 101.9 leaves 59.9 and is rounded down to 2.
  const float k = std::floor((width - 24.0f - 18.0f) / kStep);
  if (!(k >= 1.0f)) return 1;  // NaN and negatives too
  // The cap comes before the conversion because turning an infinite or too large float into an
  // integer is undefined.
  return static_cast<std::size_t>(std::min(k, kMostSlots));
}

// When not everybody fits, the badge takes the last place itself. With 9 people and 4 places, 3
// avatars show and the badge says +6. It is used only from slots + 1 people on, so it stands for
// at least two.
StripCount strip_count(std::size_t peers, std::size_t slots) {
  // Zero places count as one; otherwise slots − 1 below would wrap round to a huge number.
  if (slots == 0) slots = 1;
  if (peers <= slots) return {peers, 0};
  return {slots - 1, peers - (slots - 1)};
}

// Rows keep the order of the session's peers, which is also the order of the strip and the list,
// and own copies of the names, so they outlive a change to the session.
std::vector<PeerRow> peer_rows(const engine::LiveSession& session) {
  std::vector<PeerRow> rows;
  rows.reserve(session.peers.size());
  for (const auto& [client, peer] : session.peers) rows.push_back({peer.name, client, person_color(peer.color)});
  return rows;
}

// An empty name in the connection counts as none and falls through to the preference.
std::string own_person_name(const engine::LiveSession& session, const engine::Prefs& prefs) {
  if (session.connection && !session.connection->name.empty()) return session.connection->name;
  return prefs.user_name;
}

// The connection alone decides here, whatever its name: its colour text is parsed even when the
// name came from the preference. Outside a session the colour is from the light theme's tokens,
// whichever theme is in use.
Rgba own_person_colour(const engine::LiveSession& session) {
  if (session.connection) return person_color(session.connection->color);
  return token_colour(light_tokens(), 22);
}

json::Value follow_arguments(std::uint32_t clicked, std::optional<std::uint32_t> following) {
  // An empty optional equals no client, so a click while nobody is followed sends the client's
  // number. An object without "client" asks to stop.
  if (following == clicked) return json::Value(json::Object{});
  return json::Value(json::Object{{"client", json::Value(clicked)}});
}

std::optional<SpotlightBanner> spotlight_banner_model(const engine::LiveSession& session) {
  // The user's own spotlight comes first and hides any other. The empty last member is what makes
  // the banner's button stop it instead of following somebody.
  if (session.spotlighting)
    return SpotlightBanner{std::string(tr("You're spotlighting: everyone follows your view")),
                           std::string(tr("Stop")), std::nullopt};
  // Past the first test the spotlight is set, so equality means that its client is already
  // followed and there is nothing left to offer.
  if (!session.spotlight || session.following == session.spotlight) return std::nullopt;
  // The message needs a name, so a spotlight from a client who is not among the peers shows no
  // banner.
  const auto peer = session.peers.find(*session.spotlight);
  if (peer == session.peers.end()) return std::nullopt;
  return SpotlightBanner{tr_fill("{name} is spotlighting", {{"name", peer->second.name}}),
                         std::string(tr("Follow")), *session.spotlight};
}

std::string_view people_list_note(Kind state) {
  return tr(state == Kind::Off || state == Kind::Failed ? "Not in a live session" : "Nobody else is here yet");
}

void people_panel(EditorApp& app, const Rect& rect) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Copies: the commands run at the end may change the session.
  const engine::LiveSession& session = engine::live_session(app.engine);
  const Kind state = session.status.kind;
  const std::string own_name = own_person_name(session, app.engine.prefs);
  const Rgba own_colour = own_person_colour(session);
  const std::vector<PeerRow> peers = peer_rows(session);
  const std::optional<std::uint32_t> following = session.following;
  const bool spotlighting = session.spotlighting;

  // Filled in while drawing and acted on at the very end. The avatars and the list share the one
  // variable, so both follow by the same path.
  std::optional<std::uint32_t> clicked;
  bool toggle_spotlight = false;
  const float cy = (rect.min_y + rect.max_y) / 2;
  const float own_x = rect.min_x + 14.0f;
  // Keeps the ids made below apart from those of other widgets in the window. Every push here
  // needs its pop, the last of them just before the commands run.
  ImGui::PushID("live_people_strip");

  // The user.
  user_avatar(dl, own_x, cy, kAvatarRadius, own_name, own_colour);
  // Outside a live session the own avatar is only a picture: no ring, no click and no popup.
  if (state == Kind::Live) {
    const Rect square{own_x - 12.0f, cy - 12.0f, own_x + 12.0f, cy + 12.0f};
    const ItemResponse me = sense_area(square, ImGui::GetID("live_me"));
    describe_toggle(memory, me, tr("You"), is_popup_open(me));
    // The ring is 2 thick at radius 14.5, so it begins 1.5 points outside the avatar. It stays on
    // while the user spotlights, not just under the pointer.
    if (spotlighting || me.hovered) dl->AddCircle({own_x, cy}, 14.5f, own_colour, 0, 2.0f);
    PopupSettings settings = popup_below(me);
    settings.min_width = 200.0f;
    show_popup(settings, [&] {
      // The label and the command at the end both go by the copied flag, so what runs is what the
      // label said.
      if (menu_item(tr(spotlighting ? "Stop spotlighting" : "Spotlight me"))) {
        toggle_spotlight = true;
        ImGui::CloseCurrentPopup();
      }
    });
  }

  // The others, each drawn over the one before.
  const StripCount count = strip_count(peers.size(), people_slots(rect.max_x - rect.min_x));
  // The centre of the rightmost circle so far. The badge and the list button are placed from it,
  // so with no others the button follows the user's own avatar directly.
  float last_x = own_x;
  ImGui::PushID("live_avatar");
  for (std::size_t i = 0; i < count.shown; ++i) {
    const PeerRow& peer = peers[i];
    const float x = rect.min_x + 14.0f + kStep * static_cast<float>(i + 1);
    // A ring from radius 12 to 14 that covers part of the avatar before, so overlapping pictures
    // stay apart.
    dl->AddCircle({x, cy}, 13.0f, token_colour(tokens, 1), 0, 2.0f);
    user_avatar(dl, x, cy, kAvatarRadius, peer.name, peer.colour);
    // The id comes from the client and not from the index, so a hover or press stays with the
    // person when somebody else joins or leaves.
    ImGui::PushID(static_cast<int>(peer.client));
    const ItemResponse r = sense_area({x - 12.0f, cy - 12.0f, x + 12.0f, cy + 12.0f}, ImGui::GetID("person"));
    ImGui::PopID();
    const bool followed = following == peer.client;
    if (followed || r.hovered) dl->AddCircle({x, cy}, 14.5f, peer.colour, 0, 2.0f);
    hover_text_with_shortcut(
        memory, r, tr_fill(followed ? "Stop following {name}" : "Follow {name}", {{"name", peer.name}}));
    if (r.clicked) clicked = peer.client;
    last_x = x;
  }
  ImGui::PopID();
  // The badge takes no clicks; the people behind it are reached through the list, which holds
  // everyone.
  if (count.hidden > 0) {
    const float x = last_x + kStep;
    dl->AddCircle({x, cy}, 13.0f, token_colour(tokens, 1), 0, 2.0f);
    dl->AddCircleFilled({x, cy}, kAvatarRadius, token_colour(tokens, 11));
    const std::string text = "+" + std::to_string(count.hidden);
    ImFont* face = face_or_default(semibold_font(10.0f).font);
    const ImVec2 s = live_paint::text_size(face, 10.0f, text);
    live_paint::text(dl, face, 10.0f, x - s.x / 2, cy - s.y / 2, token_colour(tokens, 5), text);
    last_x = x;
  }

  // The list of everyone.
  const Rect button{last_x + 14.0f, cy - 12.0f, last_x + 30.0f, cy + 12.0f};
  // The button begins 14 points right of the last centre, 2 past the edge of that circle, and is
  // 16 wide.
  const ItemResponse list = sense_area(button, ImGui::GetID("live_people"));
  describe_combo(memory, list, tr("People in this file"), "", is_popup_open(list));
  if (list.hovered) dl->AddRectFilled({button.min_x, button.min_y}, {button.max_x, button.max_y}, token_colour(tokens, 10), 4.0f);
  const float bx = (button.min_x + button.max_x) / 2;
  paint_icon(dl, {bx - 5.0f, cy - 5.0f, bx + 5.0f, cy + 5.0f}, Icon::Chevron, token_colour(tokens, 9),
             pixels_per_point());
  PopupSettings settings = popup_below(list);
  settings.min_width = 220.0f;
  show_popup(settings, [&] {
    (void)person_menu_row(tr_fill("{name} (you)", {{"name", own_name}}), "", own_colour, own_name, tokens);
    // These rows go over all peers, not just those shown in the strip. The user's own row above
    // ignores its click; a click on the followed person's row stops following, as on the avatar.
    for (const PeerRow& peer : peers) {
      if (person_menu_row(peer.name, following == peer.client ? tr("Following") : "", peer.colour, peer.name,
                          tokens)) {
        clicked = peer.client;
        ImGui::CloseCurrentPopup();
      }
    }
    if (peers.empty()) {
      const std::string_view note = people_list_note(state);
      ImFont* face = face_or_default(ui_font(11.0f).font);
      // The place is read before the dummy item moves the cursor on. Text painted straight into
      // the draw list takes no room in the layout, so the dummy reserves it, with 8 points at each
      // side and 4 above and below.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const ImVec2 s = live_paint::text_size(face, 11.0f, note);
      ImGui::Dummy({s.x + 16.0f, s.y + 8.0f});
      live_paint::text(ImGui::GetWindowDrawList(), face, 11.0f, at.x + 8.0f, at.y + 4.0f, token_colour(tokens, 6),
                       note);
    }
  });
  ImGui::PopID();

  // Runs after all popups and ids are closed, since a command may change the session. The results
  // are dropped; the next frame shows whatever the session then holds.
  if (clicked) (void)app.run_command("collab.follow", follow_arguments(*clicked, following));
  if (toggle_spotlight)
    (void)app.run_command("collab.spotlight", json::Value(json::Object{{"on", json::Value(!spotlighting)}}));
}

void spotlight_banner(EditorApp& app, const Rect& canvas) {
  // The model is a value with its own strings, so it stays valid while the command below changes
  // the session it was made from.
  const std::optional<SpotlightBanner> model = spotlight_banner_model(engine::live_session(app.engine));
  if (!model) return;
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const bool pressed = banner_area("live_spotlight", canvas, [&] {
    banner_text(model->message, 11.0f, token_colour(tokens, 5), false);
    return button(model->action, true).clicked;
  });
  if (!pressed) return;
  // The model's client decides between the two commands: set, it is the one to follow; empty, the
  // banner was about the user's own spotlight, which is switched off.
  if (model->follow)
    (void)app.run_command("collab.follow", json::Value(json::Object{{"client", json::Value(*model->follow)}}));
  else
    (void)app.run_command("collab.spotlight", json::Value(json::Object{{"on", json::Value(false)}}));
}

}  // namespace sketvane::ui
