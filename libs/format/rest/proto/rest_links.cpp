/*
 * Finishes an import by working off what reading the layers left in the context. Queued layers get
 * their interactions, queued starting points become flows on their pages, and counters become
 * closing notes. The links and flows resolve references through layer_ids, so they have to run
 * after all layers were read, and both empty their queue.
 */
#include <fmt/format.h>

#include "doc/tree/tree.hpp"
#include "format/rest/proto/rest_prototype.hpp"
#include "format/rest/rest_names.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

namespace {

using base::json::Value;

constexpr double kDurationLimit = 60'000;

// The single-link form: a click that navigates to "transitionNodeID".
std::vector<doc::Interaction> single_link(const RestImportContext& state, const Value& layer) {
  const auto ref = rest_string(layer, "transitionNodeID");
  const auto dest = ref ? state.layer_ids.find(*ref) : std::nullopt;
  // An unknown destination gives no interaction and no note.
  if (!dest) return {};
  doc::Interaction out;
  out.trigger = doc::Trigger{doc::Trigger::OnClick{}};
  out.actions.push_back(doc::Action{doc::Action::Navigate{*dest, false}});
  const auto duration = rest_number(layer, "transitionDuration");
  // The cast drops the fraction, so 0.7 counts as no duration and gives an instant transition with
  // 300 ms. 90000 gives 60000, and a duration that isn't a number gives 0.
  const auto ms = static_cast<std::uint32_t>(duration ? std::clamp(*duration, 0.0, kDurationLimit) : 0.0);
  if (ms > 0) {
    out.transition = doc::Transition{doc::Transition::Dissolve{}};
    out.duration_ms = ms;
  } else {
    out.transition = doc::Transition{doc::Transition::Instant{}};
    out.duration_ms = 300;
  }
  out.easing = rest_easing(rest_string(layer, "transitionEasing"), nullptr);
  out.delay_ms = 0;
  return {std::move(out)};
}

}  // namespace

void map_rest_prototype_links(RestImportContext& state) {
  // The queue is moved out before the loop, since rest_interaction gets the whole context to
  // change. The clear leaves the member surely empty after the move.
  const auto pending = std::move(state.pending_interactions);
  state.pending_interactions.clear();
  for (const auto& [id, layer] : pending) {
    std::vector<doc::Interaction> list;
    const Value& interactions = rest_member(*layer, "interactions");
    // A filled array rules out the single link, even when none of its elements can be read. An
    // empty one doesn't.
    if (interactions.is_array() && !interactions.as_array().empty()) {
      for (const Value& element : rest_array(*layer, "interactions")) {
        if (auto read = rest_interaction(state, element)) list.push_back(std::move(*read));
      }
    } else {
      list = single_link(state, *layer);
    }
    doc::Node* node = state.document.get_node_mut(id);
    if (!node) continue;
    // Skips the write when there is nothing to store and nothing to replace. An empty list still
    // overwrites existing interactions.
    if (list.empty() && node->rare().interactions.empty()) continue;
    node->rare_mut().interactions = std::move(list);
  }
}

void add_rest_flows(RestImportContext& state) {
  for (const RestImportContext::PendingFlow& flow : state.pending_flows) {
    const auto start = state.layer_ids.find(flow.node_ref);
    // A flow has to start on the page that lists it; others are dropped without a note.
    if (!start || doc::page_of(state.document, *start) != flow.page) continue;
    doc::Node* page = state.document.get_node_mut(flow.page);
    if (auto* settings = page ? page->as<doc::NodeKind::Page>() : nullptr)
      settings->flows.push_back(doc::Flow{.name = flow.name, .start = *start});
  }
  state.pending_flows.clear();
}

void add_closing_notes(RestImportContext& state) {
  if (const std::uint64_t n = state.missing_images; n > 0) {
    bump_name_use(
        state.warnings,
        fmt::format("{} image{} without image data {} a grey placeholder named by its imageRef (put the "
                    "downloaded images, named by imageRef, in an `images` folder next to the JSON)",
                    n, n == 1 ? "" : "s", n == 1 ? "shows" : "show"));
  }
  std::uint64_t unused = 0;
  // Counts the described styles whose id never got into style_ids: three described and two used
  // give 1.
  for (const auto& [id, entry] : state.style_meta) unused += state.style_ids.contains(id) ? 0 : 1;
  if (unused > 0) {
    bump_name_use(state.warnings,
                  fmt::format("{} style{} that no layer uses {} skipped (the file JSON carries style "
                              "values only on layers)",
                              unused, unused == 1 ? "" : "s", unused == 1 ? "was" : "were"));
  }
}

}  // namespace sketvane::format
