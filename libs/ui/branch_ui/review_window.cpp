/*
 * Draws the window that compares a branch with its main file, lists changes and conflicts, and
 * merges or updates on request. Each frame, branch_review_window takes the state out of the app,
 * refreshes the cached review and pictures, draws from that cache, and puts the state back only if
 * the window stays open. Drawing code does not run commands: it leaves one ReviewAction, which is
 * carried out after the ImGui window has ended. Hovering a row in the list marks that layer's
 * outlines in the pictures of the next frame, because the pictures are drawn before the list.
 */
#include "ui/branch_ui/review_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/overloaded.hpp"

#include "engine/cmd/branch_review.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/branch_ui/review_pictures.hpp"
#include "ui/editor_app.hpp"
#include "ui/layout_panel/compare_view.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;
namespace act = review_action;

namespace {

using Picks = std::map<std::string, ConflictSide, std::less<>>;

// The width of the list column. The window's layout subtracts 331 from its own width, which is
// this plus a dividing line of 1 point, so the two numbers have to change together.
constexpr float kListWidth = 330.0f;
constexpr float kStripHeight = 49.0f;

UiTokens current_tokens() { return ui_tokens(widget_memory(ImGui::GetCurrentContext())); }

// Picks the face exactly as paint_text does, so that a measured size fits the painted text. A wrap
// of 0 means no wrapping, and the end pointer is passed because a string_view need not end in a
// null character.
ImVec2 text_extent(std::string_view text, float size, ImFont* font, float wrap = 0.0f) {
  ImFont* face = face_for_size(font ? font : ImGui::GetFont(), size);
  return face->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

// Rounds the position to whole units, as 10.6 to 11 and 10.4 to 10, which keeps centred text from
// landing between pixels and looking blurred.
void paint_text(ImDrawList* dl, ImVec2 at, Rgba colour, std::string_view text, float size,
                ImFont* font = nullptr, float wrap = 0.0f) {
  ImFont* face = face_for_size(font ? font : ImGui::GetFont(), size);
  dl->AddText(face, size, ImVec2(IM_FLOOR(at.x + 0.5f), IM_FLOOR(at.y + 0.5f)), colour, text.data(),
              text.data() + text.size(), wrap);
}

// A wrapped 11-point label in a frame of 16 points left and right and 6
// above and below.
void framed_label(std::string_view text, Rgba colour) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // At a width of 330 the text wraps at 298. The lower limit of 40 keeps a very narrow column from
  // giving a zero or negative wrap, which would turn wrapping off.
  const float wrap = std::max(width - 32.0f, 40.0f);
  const ImVec2 size = text_extent(text, 11.0f, nullptr, wrap);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  paint_text(ImGui::GetWindowDrawList(), ImVec2(at.x + 16.0f, at.y + 6.0f), colour, text, 11.0f, nullptr,
             wrap);
  // Text painted through the draw list takes no room in the layout, so the block's height is
  // reserved here; without it the next item would be drawn over the label.
  ImGui::Dummy(ImVec2(width, size.y + 12.0f));
}

void review_section_header(Rgba colour, std::string_view title, std::size_t n) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::string text = fmt::format("{} · {}", title, n);
  const KitFont font = semibold_font(11.0f);
  const ImVec2 size = text_extent(text, 11.0f, font);
  // The text is centred on the middle of the 32 points reserved below, at 16.
  paint_text(ImGui::GetWindowDrawList(), ImVec2(at.x + 16.0f, at.y + 16.0f - size.y * 0.5f), colour, text,
             11.0f, font);
  ImGui::Dummy(ImVec2(width, 32.0f));
}

// One outcome under a conflict: "Branch: " and that side's text, marked while picked.
void conflict_choice_row(std::string_view label, std::string_view value, bool picked, ConflictSide side,
                         const BranchConflict& conflict, std::optional<ReviewAction>& action) {
  const UiTokens tokens = current_tokens();
  // Shortened once, before use, so the description given to accessibility and the painted text are
  // the same string.
  const std::string text = fit_label(fmt::format("{}: {}", label, value), 200.0f, KitFont{nullptr, 11.0f});
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Inset by 28 points at the left and 8 at the right: in a column of 330 the area that can be
  // clicked is 294 wide, though the layout reserves the full width.
  const Rect row{at.x + 28.0f, at.y, at.x + width - 8.0f, at.y + 24.0f};
  ImGui::Dummy(ImVec2(width, 24.0f));
  // The suffix tells the two outcomes of one conflict apart; with the key alone both rows would
  // share an id and so their hover and click state.
  const ItemResponse r = sense_area(
      row, widget_id("conflict_choice", conflict.key + (side == ConflictSide::Branch ? "/b" : "/m")));
  describe_toggle(widget_memory(ImGui::GetCurrentContext()), r, text, picked);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered)
    dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), token_colour(tokens, 10),
                      5.0f);
  const float cy = (row.min_y + row.max_y) * 0.5f;
  if (picked) {
    paint_icon(dl, {row.min_x + 4.0f, cy - 6.0f, row.min_x + 16.0f, cy + 6.0f}, Icon::Check,
               token_colour(tokens, 5), ImGui::GetIO().DisplayFramebufferScale.x);
  }
  const ImVec2 size = text_extent(text, 11.0f, nullptr);
  paint_text(dl, ImVec2(row.min_x + 20.0f, cy - size.y * 0.5f), token_colour(tokens, picked ? 5 : 6), text,
             11.0f);
  // Clicking the side already picked asks for the same choice again, so a click can switch a pick
  // but never remove it.
  if (r.clicked) action = act::Choose{conflict.key, side};
}

// A deletion concerns the whole layer, so its title names the side that deleted it; any other
// conflict is titled by the layer and the property in dispute.
std::string conflict_title(const BranchConflict& c) {
  if (c.deleted_by == ConflictSide::Branch)
    return tr_fill("{name} · deleted on the branch", {{"name", c.name}});
  if (c.deleted_by == ConflictSide::Main) return tr_fill("{name} · deleted on main", {{"name", c.name}});
  return c.name + " · " + c.property;
}

void detail_lines(const ReviewLayerChange& change) {
  const UiTokens tokens = current_tokens();
  // Depths 0 and 1 both start at 16 points, depth 3 at 36, and from depth 7 on it stays at 76.
  // Without the test for 0, the subtraction would wrap to a huge number and give a top-level row
  // the largest indent.
  const float indent =
      16.0f + 10.0f * static_cast<float>(std::min<std::uint64_t>(change.depth > 0 ? change.depth - 1 : 0, 6));
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // The 28 points are the 12 that the text is moved in from the indent and a right margin of 16.
  const float wrap = std::max(40.0f, width - indent - 28.0f);
  for (const std::string& line : change.details) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = text_extent(line, 10.0f, nullptr, wrap);
    paint_text(ImGui::GetWindowDrawList(), ImVec2(at.x + indent + 12.0f, at.y + 2.0f),
               token_colour(tokens, 6), line, 10.0f, nullptr, wrap);
    ImGui::Dummy(ImVec2(width, size.y + 4.0f));
  }
  if (!change.details.empty()) ImGui::Dummy(ImVec2(width, 4.0f));
}

// Lists one side's layer changes and then its document changes. `hovered` and `action` are written
// only by the row concerned, so they keep what an earlier section put there. `salt` must differ
// between sections drawn in the same list, because the row numbers start from 0 in each.
void change_section(std::string_view title, const SideChanges& side, std::optional<doc::NodeId> selected,
                    std::optional<doc::NodeId>& hovered, std::optional<ReviewAction>& action, int salt) {
  const UiTokens tokens = current_tokens();
  review_section_header(token_colour(tokens, 5), title, side.layers.size() + side.document.size());
  if (side.layers.empty() && side.document.empty()) framed_label(tr("None."), token_colour(tokens, 6));
  ImGui::PushID(salt);
  int i = 0;
  for (const ReviewLayerChange& c : side.layers) {
    ImGui::PushID(i++);
    // The depth is lowered by one in the same way as in detail_lines, which keeps a row and its
    // details in step.
    const ItemResponse r = change_row(c.kind, c.name, c.depth > 0 ? c.depth - 1 : 0, c.layers,
                                      selected == c.node, tr("Show this layer"));
    if (r.hovered) hovered = c.node;
    if (r.clicked) action = act::SelectLayer{c.node};
    detail_lines(c);
    ImGui::PopID();
  }
  for (const ReviewDocumentChange& d : side.document) {
    // The counter runs on from the layers, so a document row never takes the id of a layer row.
    // These rows stand for no layer, hence the result is ignored and nothing can be selected.
    ImGui::PushID(i++);
    (void)change_row(d.kind, d.what, 0, 1, false, d.what);
    ImGui::PopID();
  }
  ImGui::PopID();
  if (side.truncated) framed_label(tr("Only the first changed layers are listed."), token_colour(tokens, 6));
  ImGui::Dummy(ImVec2(1.0f, 8.0f));
}

void merge_conflicts(const BranchReview& review, const Picks& picks, std::optional<doc::NodeId> selected,
                     std::optional<doc::NodeId>& hovered, std::optional<ReviewAction>& action) {
  const UiTokens tokens = current_tokens();
  if (!review.conflicts.empty()) {
    review_section_header(token_colour(tokens, 5), tr("Conflicts"), review.conflicts.size());
    int i = 0;
    for (const BranchConflict& c : review.conflicts) {
      ImGui::PushID(i++);
      // The test of `c.id` is needed because two empty optionals compare equal: with nothing
      // selected, each conflict without a layer would otherwise be shown as selected.
      const ItemResponse r = change_row(ChangeKind::Changed, conflict_title(c), 0, 1,
                                        c.id && selected == c.id, tr("Changed on both sides: keep one"));
      // For a conflict without a layer this assigns an empty value, so no outline is emphasised.
      if (r.hovered) hovered = c.id;
      if (r.clicked && c.id) action = act::SelectLayer{*c.id};
      const auto pick = picks.find(c.key);
      // A conflict without a pick stays empty here, and neither of its two rows is marked.
      const std::optional<ConflictSide> picked =
          pick == picks.end() ? std::nullopt : std::optional<ConflictSide>(pick->second);
      // Both rows come after the conflict's own row, so a click on an outcome takes precedence
      // over a selection made in the same frame.
      conflict_choice_row(tr("Branch"), tr(review_word_label(c.branch)), picked == ConflictSide::Branch,
                          ConflictSide::Branch, c, action);
      conflict_choice_row(tr("Main"), tr(review_word_label(c.main)), picked == ConflictSide::Main,
                          ConflictSide::Main, c, action);
      ImGui::Dummy(ImVec2(1.0f, 6.0f));
      ImGui::PopID();
    }
    separator();
  }
  // The salts 1 and 2 keep the rows of the two sections apart for ImGui, as both may list the same
  // layer.
  change_section(tr("Changes on the branch"), review.branch, selected, hovered, action, 1);
  change_section(tr("Changes on main"), review.main, selected, hovered, action, 2);
}

// The outlines of the changed layers over one drawn picture.
void paint_markers(ImDrawList* dl, const ReviewPicture& picture, const CompareFit& fit,
                   std::optional<doc::NodeId> hovered) {
  const UiTokens tokens = current_tokens();
  for (const ChangeMarker& m : picture.markers) {
    // Maps document coordinates to the screen, relative to the picture's own corner, and widens
    // the outline by 1 point on each side. With an origin of 20, a picture starting at 100 and a
    // scale of 0.5, a layer from 150 to 250 is outlined from 44 to 96.
    const float x0 = fit.origin.x + static_cast<float>((m.bounds.x0 - picture.bounds.x0)) * fit.scale - 1.0f;
    const float y0 = fit.origin.y + static_cast<float>((m.bounds.y0 - picture.bounds.y0)) * fit.scale - 1.0f;
    const float x1 = fit.origin.x + static_cast<float>((m.bounds.x1 - picture.bounds.x0)) * fit.scale + 1.0f;
    const float y1 = fit.origin.y + static_cast<float>((m.bounds.y1 - picture.bounds.y0)) * fit.scale + 1.0f;
    // Bounds that are infinite or not a number cannot be drawn sensibly, so such a marker is left
    // out and the rest still appear.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    const Rgba colour = change_kind_colour(tokens, m.kind);
    const bool emphasised = hovered == m.node;
    if (emphasised) {
      // Keeps the low 24 bits of the colour and scales the alpha in the top byte to 18 percent: an
      // alpha of 255 becomes 46. The layer stays visible under the fill.
      const Rgba soft =
          (colour & 0x00FFFFFFu) | (static_cast<Rgba>(std::round(((colour >> 24) & 0xFF) * 0.18f)) << 24);
      dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), soft);
    }
    dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), colour, 0.0f, 0, emphasised ? 2.0f : 1.0f);
  }
}

// Goes through the cases from least to most available: no review or no frame to show, a pair that
// arrived with both sides empty, a pair still awaited, one side empty, and at last both pictures.
// The later code relies on this order when it dereferences the two sides.
void picture_area(BranchReviewState& state, const Rect& rect) {
  const UiTokens tokens = current_tokens();
  const ReviewCache* cache = state.cache ? &*state.cache : nullptr;
  const bool nothing = !cache || !cache->review || !cache->wanted_frame;
  if (nothing || (cache->frame && !cache->frame->main && !cache->frame->branch)) {
    message_panel(rect, tr("No layer changes to show."));
    return;
  }
  if (!cache->frame) {
    message_panel(rect, "");  // the first pair is on its way
    return;
  }
  const ReviewFrame& frame = *cache->frame;
  if (!frame.main) {
    message_panel(rect, tr("This frame is new on the branch."));
    return;
  }
  if (!frame.branch) {
    message_panel(rect, tr("This frame isn't on the branch."));
    return;
  }
  auto side = [](const ReviewPicture& p, std::string_view caption) {
    return CompareSide{.texture = p.texture,
                       .min_x = p.bounds.x0,
                       .min_y = p.bounds.y0,
                       .max_x = p.bounds.x1,
                       .max_y = p.bounds.y1,
                       .caption = std::string(caption)};
  };
  const CompareSide main = side(*frame.main, tr("Main"));
  const CompareSide branch = side(*frame.branch, tr("Branch"));
  compare_view(CompareStyle{.background = token_colour(tokens, 2), .caption = token_colour(tokens, 6)}, rect,
               main, branch, state.overlay, state.split);
  // Takes the same rectangle, sizes and mode as compare_view, so that the outlines land on the
  // pictures it has just drawn.
  const CompareLayout layout =
      compare_layout(rect, compare_side_size(main), compare_side_size(branch), state.overlay, state.split);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!state.overlay) {
    paint_markers(dl, *frame.main, layout.first, state.hovered);
    paint_markers(dl, *frame.branch, layout.second, state.hovered);
    return;
  }
  // In the overlay the main picture shows left of the split and the branch right of it. Each set
  // of outlines is clipped to its own part, or main's markers would appear over the branch's
  // picture. Every push needs its pop before the function returns.
  dl->PushClipRect(ImVec2(rect.min_x, rect.min_y), ImVec2(layout.split_x, rect.max_y), true);
  paint_markers(dl, *frame.main, layout.first, state.hovered);
  dl->PopClipRect();
  dl->PushClipRect(ImVec2(layout.split_x, rect.min_y), ImVec2(rect.max_x, rect.max_y), true);
  paint_markers(dl, *frame.branch, layout.second, state.hovered);
  dl->PopClipRect();
}

// The strip under the comparison: the status at the left, the buttons from
// the right.
void status_strip(const BranchReview& review, const Picks& picks, const Rect& strip,
                  std::optional<ReviewAction>& action) {
  const UiTokens tokens = current_tokens();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddLine(ImVec2(strip.min_x, strip.min_y + 0.5f), ImVec2(strip.max_x, strip.min_y + 0.5f),
              token_colour(tokens, 3));
  const ReviewStatus status = review_status(review, picks);
  const ImVec2 size = text_extent(status.text, 11.0f, nullptr);
  // The 1 point skips the line at the strip's top: a strip from 100 to 149 is centred at 125.
  const float cy = (strip.min_y + 1.0f + strip.max_y) * 0.5f;
  paint_text(dl, ImVec2(strip.min_x + 16.0f, cy - size.y * 0.5f),
             token_colour(tokens, status.danger ? 21 : 6), status.text, 11.0f);
  // A button together with the action it stands for, so that one loop can draw and handle them
  // all.
  struct Entry {
    std::string_view label;
    bool primary, enabled;
    std::string_view tooltip;
    ReviewAction asks;
  };
  // Listed from right to left: Merge sits at the right edge and Close is the leftmost.
  const Entry entries[] = {
      {tr("Merge into main"), true, status.merge_enabled,
       tr("Merge the branch into the main file (one undo step) and archive it"), act::Merge{}},
      {tr("Update from main"), false, status.update_enabled,
       tr("Bring the main file's changes into the branch"), act::UpdateFromMain{}},
      {tr("Close"), false, true, {}, act::Close{}},
  };
  float right = strip.max_x - 16.0f;
  for (const Entry& e : entries) {
    // The width is worked out before the button is drawn because its left edge is needed first.
    // With `right` at 984 and a label 40 wide, the button is 64 wide and starts at 920, and the
    // next one ends at 912.
    const float width = text_extent(e.label, 11.0f, semibold_font(11.0f)).x + 24.0f;
    ImGui::SetCursorScreenPos(ImVec2(right - width, cy - 12.0f));
    const ItemResponse r = button(e.label, e.primary, e.enabled);
    if (r.hovered && !e.tooltip.empty()) show_tooltip(e.tooltip);
    if (r.clicked) action = e.asks;
    right -= width + 8.0f;
  }
}

// The index holds only until the tabs change, so update_review_cache looks it up again each frame
// from the lasting id.
std::optional<std::size_t> tab_index(const engine::Engine& engine, std::uint64_t id) {
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (engine.tabs[i].id == id) return i;
  return std::nullopt;
}

std::optional<std::size_t> branch_index(const engine::OpenDoc& tab, std::string_view id) {
  for (std::size_t i = 0; i < tab.file.branches.size(); ++i)
    if (tab.file.branches[i].id == id) return i;
  return std::nullopt;
}

// Brings the cached review and pictures up to date. It works in two steps: recompute the review if
// its documents or the branch's state changed, then choose the frame to show and request or
// collect its pictures. `tab` and `branch` must be valid indices.
void refresh_cache(EditorApp& app, BranchReviewState& state, std::size_t tab, std::size_t branch) {
  const std::optional<engine::BranchReviewDocuments> docs =
      engine::branch_review_documents(app.engine, tab, branch);
  // Without the documents an existing cache is left as it is; if there was none,
  // update_review_cache reports failure.
  if (!docs) return;
  bool recomputed = false;
  // Archiving or merging changes no design but the branch's state, which
  // the status and the buttons follow.
  const bool active = app.engine.tabs[tab].file.branches[branch].state == format::BranchState::Active;
  // A review that failed holds no state to compare, so it is tried again only once one of the
  // documents changes.
  const bool stale_state = state.cache && state.cache->review && state.cache->review->active != active;
  // The main and branch snapshots are compared by pointer and not by content, which is cheap
  // enough for every frame. A new snapshot with equal content still leads to a new review.
  if (!state.cache || stale_state || state.cache->base != docs->base || state.cache->branch != docs->branch ||
      state.cache->main != docs->main) {
    // A command error and an answer that cannot be read both end up as a text in `review`, which
    // review_list_panel shows. The failure is cached too, so the work is not repeated each frame.
    auto answer = engine::review_branch(app.engine, tab, branch);
    std::expected<BranchReview, std::string> review =
        answer ? read_branch_review(*answer) : std::unexpected(answer.error().to_string());
    if (review) {
      // Choices the user has made are carried over to the new review; a review that failed has no
      // conflicts for them to belong to, so they are cleared.
      keep_picks_of(*review, state.picks);
    } else {
      state.picks.clear();
    }
    // The pictures shown stay until the new pair arrives.
    std::optional<ReviewFrame> shown = state.cache ? std::move(state.cache->frame) : std::nullopt;
    // The old frame is moved over rather than released, since its textures are still on screen.
    // The documents are stored along with the review so that the next frame can tell whether it is
    // still current.
    state.cache = ReviewCache{.frame = std::move(shown),
                              .wanted_frame = std::nullopt,
                              .review = std::move(review),
                              .base = docs->base,
                              .branch = docs->branch,
                              .main = docs->main};
    recomputed = true;
  }
  ReviewCache& cache = *state.cache;
  std::optional<doc::NodeId> frame;
  if (cache.review) {
    if (const auto candidate = review_candidate(*cache.review, state.selected)) {
      // Main is asked first; a layer that was added on the branch is not found there, and its
      // frame then comes from the branch's document.
      frame = top_level_frame(*cache.main, *candidate);
      if (!frame) frame = top_level_frame(*cache.branch, *candidate);
    }
  }
  // The worker is started on the first refresh and then moves along with the state, so it lasts as
  // long as the review.
  if (!state.pictures)
    state.pictures = std::make_shared<ReviewPictures>(app.host.wake, gl_thumbnail_textures());
  // There is nothing to compare, so the textures shown are given back before their handles are
  // dropped. A pair still on its way stays in the channel; the next request raises the generation,
  // and take() then discards it.
  if (!frame) {
    cache.wanted_frame.reset();
    if (cache.frame) state.pictures->release(*cache.frame);
    cache.frame.reset();
    return;
  }
  // A recomputed review asks for new pictures even if the frame is the same, because its content
  // or its markers may differ.
  if (recomputed || cache.wanted_frame != frame) {
    cache.wanted_frame = frame;
    (void)state.pictures->request(review_pictures_job(*cache.review, cache.main, cache.branch, *frame));
  }
  if (std::optional<ReviewFrame> arrived = state.pictures->take()) {
    // The old pair goes only now that the new one is here, so the window does not flash empty
    // between them.
    if (cache.frame) state.pictures->release(*cache.frame);
    cache.frame = std::move(arrived);
  }
  // A picture on its way needs a frame to be shown in once it is here; the
  // worker's wake asks for it.
}

}  // namespace

// False means that the main file's tab or the branch's record is gone, or that no review could be
// made; the window then closes. A review that failed with an error still counts as true, so its
// message can be shown.
bool update_review_cache(EditorApp& app, BranchReviewState& state) {
  const std::optional<std::size_t> tab = tab_index(app.engine, state.main_tab);
  const std::optional<std::size_t> branch =
      tab ? branch_index(app.engine.tabs[*tab], state.branch_id) : std::nullopt;
  if (!branch) return false;
  refresh_cache(app, state, *tab, *branch);
  return state.cache.has_value();
}

// A screen of 1920 by 1080 gives 1120 by 700, and one of 1000 by 600 gives 936 by 504. The lower
// limits are applied last and so win on a very small screen.
Point review_window_size(Point screen) {
  return {std::max(std::min(screen.x - 64.0f, 1120.0f), 560.0f),
          std::max(std::min(screen.y - 96.0f, 700.0f), 320.0f)};
}

// The one place that decides the strip's text and which buttons work. An inactive branch is
// reported before its conflicts, since they can no longer be resolved.
ReviewStatus review_status(const BranchReview& review, const Picks& picks) {
  const std::size_t open = open_conflicts(review, picks);
  ReviewStatus out;
  out.danger = open > 0;
  if (!review.active) {
    out.text = std::string(tr("This branch was merged or archived."));
  } else if (open > 0) {
    out.text =
        tr_plural("{n} conflicts to resolve", "{n} conflict to resolve", static_cast<std::int64_t>(open));
  } else if (!review.conflicts.empty()) {
    out.text = std::string(tr("Every conflict has a choice."));
  } else {
    out.text = std::string(tr("No conflicts."));
  }
  out.merge_enabled = review.active && open == 0;
  // An update needs all that a merge needs, and also at least one change on main to bring over.
  out.update_enabled = out.merge_enabled && (!review.main.layers.empty() || !review.main.document.empty());
  return out;
}

void review_list_panel(const std::expected<BranchReview, std::string>& review, const Picks& picks,
                       std::optional<doc::NodeId> selected, std::optional<doc::NodeId>& hovered,
                       std::optional<ReviewAction>& action) {
  if (!review) {
    framed_label(tr_fill("This branch can't be reviewed: {e}", {{"e", review.error()}}),
                 token_colour(current_tokens(), 21));
    return;
  }
  // Collected in locals first: `hovered` is then replaced each frame, and so cleared once the
  // pointer leaves the rows, while `action` is replaced only if a row was clicked.
  std::optional<doc::NodeId> found;
  std::optional<ReviewAction> asked;
  // The rows reserve their exact heights with Dummy, so ImGui's own spacing would add gaps between
  // them.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  if (ImGui::BeginChild("branch_review_list", ImVec2(0.0f, 0.0f), false))
    merge_conflicts(*review, picks, selected, found, asked);
  // ImGui requires EndChild even when BeginChild returns false, so it stands outside the
  // condition.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  hovered = found;
  if (asked) action = std::move(asked);
}

// Returns whether the window stays open: only Close and a successful merge end it. Choices and
// selection change just the state passed in, while the other two run engine commands with the
// branch's id and the picks.
bool carry_out_review_action(EditorApp& app, BranchReviewState& state, const ReviewAction& action) {
  return std::visit(
      base::Overloaded{
          [&](const act::SelectLayer& a) {
            state.selected = a.id;
            return true;
          },
          [&](const act::Choose& a) {
            // Replaces an earlier choice for the same conflict, so each key has at most one side.
            state.picks.insert_or_assign(a.key, a.side);
            return true;
          },
          [&](const act::UpdateFromMain&) {
            const json::Value args(json::Object{{"id", json::Value(state.branch_id)},
                                                {"resolutions", resolutions_json(state.picks)}});
            // The picks are cleared only after success, when the conflicts they settled are
            // behind. After a failure they stay, and the user can try again without choosing anew.
            if (app.run_command("branch.updateFromMain", args)) {
              app.set_toast(tr("Branch updated from main"));
              state.picks.clear();
            }
            return true;
          },
          [&](const act::Merge&) {
            const json::Value args(json::Object{{"id", json::Value(state.branch_id)},
                                                {"resolutions", resolutions_json(state.picks)}});
            // A merge that fails keeps the window open with its picks.
            if (!app.run_command("branch.merge", args)) return true;
            app.set_toast(tr("Branch merged"));
            return false;
          },
          [&](const act::Close&) { return false; },
      },
      action);
}

void branch_review_window(EditorApp& app) {
  if (!app.branch_review) return;
  // Drawn where the main file is shown; its textures belong to that window.
  if (window_of_tab(app.extra_windows, app.branch_review->main_tab) != app.current_window) return;
  // The state is moved out so that `app.branch_review` is empty while this frame runs. Anything
  // found there at the end was put there by a command, and can be told apart from this review.
  BranchReviewState state = std::move(*app.branch_review);
  app.branch_review.reset();
  // Returning without putting the state back closes the review; its pictures are destroyed with
  // their last owner.
  if (!update_review_cache(app, state)) return;

  const UiTokens tokens = current_tokens();
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const Point size = review_window_size({screen.x, screen.y});
  // The pivot of 0.5 places the window's middle, not its corner, at the middle of the screen, and
  // ImGuiCond_Always keeps it there when the screen is resized.
  ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(size.x, size.y), ImGuiCond_Always);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, token_colour(tokens, 1));
  ImGui::PushStyleColor(ImGuiCol_Border, token_colour(tokens, 3));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoScrollWithMouse;
  bool open = true;
  std::optional<ReviewAction> action;
  if (ImGui::Begin("##branch_review_window", nullptr, flags)) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Safe to dereference because update_review_cache returned true only with a cache present.
    const ReviewCache& cache = *state.cache;
    compare_mode_bar(tr("Review and merge"),
                     cache.review ? std::string_view(cache.review->name) : std::string_view(), state.overlay,
                     open);
    const float band_top = origin.y + kCompareBarHeight;
    // Of the 98 points, 49 are kStripHeight and the other 49 are left for the bar above, so a
    // change to either height needs a change here.
    const float band_height = size.y - 98.0f;
    const Rect pictures{origin.x, band_top, origin.x + size.x - 331.0f, band_top + band_height};
    // Uses the hovered layer found by the list in the previous frame, since the list is drawn
    // further down.
    picture_area(state, pictures);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(pictures.max_x, band_top),
                                              ImVec2(pictures.max_x + 1.0f, band_top + band_height),
                                              token_colour(tokens, 3));
    ImGui::SetCursorScreenPos(ImVec2(pictures.max_x + 1.0f, band_top));
    if (ImGui::BeginChild("branch_review_column", ImVec2(kListWidth, band_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
      review_list_panel(cache.review, state.picks, state.selected, state.hovered, action);
    }
    ImGui::EndChild();
    // A review that failed has no status and no merge to offer, so the strip is left out.
    if (cache.review) {
      const Rect strip{origin.x, band_top + band_height, origin.x + size.x,
                       band_top + band_height + kStripHeight};
      status_strip(*cache.review, state.picks, strip, action);
    }
  }
  // End is called whatever Begin returned, as ImGui requires, and the pops below match the two
  // style variables and two colours pushed above.
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);

  // Carried out after drawing because a command may change the tabs and documents that the window
  // was reading. The state is handed back last, so that picks and selection changed here are there
  // in the next frame.
  if (action && !carry_out_review_action(app, state, *action)) open = false;
  // A review opened meanwhile (by a command's request) replaces this one.
  if (open && !app.branch_review) app.branch_review = std::move(state);
}

}  // namespace sketvane::ui
