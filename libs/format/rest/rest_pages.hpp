#pragma once

// Building the pages of a REST import side by side. Each step (a page's
// settings with a run of its top-level layers, a further run of a page's
// layers, or a note about a child of the document that is no page) is
// built by a task of the scheduler into a document and import state of its
// own, which start with the ids and lookups the whole import has when the
// pages begin. When every task is done, the steps are joined in file order:
// each step's ids are moved up past those of the steps before it, so that
// they are the ids a build of one step after another hands out; the
// warnings, the lists waiting for the closing pass, the styles a layer made
// and the image references are added as that build would have added them.
// The document and its warnings are the same as that build's. Where that
// can't be known (the layer limit is reached, a step meets too many
// distinct warnings) nothing is joined and the caller builds the pages one
// after another instead.
//
// A top-level layer whose tree holds far more than a step's share is split
// below itself: its children are built in runs apart, side by side, each a
// piece of its own below stand-ins for the layer and those above it, a
// child that large being a run of its own whose children are split in turn.
// A group split so is fitted to its children once the pieces are joined,
// the inner groups first.
// The piece that made the layer goes on after it; its walk is cut where the
// runs' layers go, and the join takes the parts of every piece in the order
// of the walk, so that ids, order and warnings are those of the build in
// turn.

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "format/rest/rest_context.hpp"

namespace sketvane::format {

// One step of building the pages, in file order.
struct RestPageStep {
  // The "CANVAS" node of the page; none for a step that only warns.
  const base::json::Value* canvas = nullptr;
  // Whether the step makes the page (the first step of each page).
  bool opens_page = false;
  // The run of the page's "children" the step builds.
  std::size_t first = 0;
  std::size_t end = 0;
  std::string_view warning;
  // The objects in the run's trees, no fewer than the layers it makes, and
  // the levels of its deepest tree.
  std::size_t layers = 0;
  std::size_t levels = 0;
};

// The layers whose children are built apart, each with its children's
// runs (first, end), which cover them all in order.
using RestLayerSplits =
    std::unordered_map<const base::json::Value*, std::vector<std::pair<std::size_t, std::size_t>>>;

// The steps of the page: its top-level layers in runs, each ending once
// the trees of its layers hold `layers` layers or more. A layer whose tree
// holds more than twice that goes into `splits` with
// its children in runs of about as many, down to 32 levels; it counts as
// one layer of its step.
void add_rest_page_steps(std::vector<RestPageStep>& steps, RestLayerSplits& splits,
                         const base::json::Value& canvas, std::size_t layers);

// Builds the steps into the context side by side, the layers in `splits`
// with their children apart; false (the context as it was) when they must
// be built one after another: also, without building anything, when their
// trees hold as many objects as the import may make layers, so that the
// limit may be met, or when a tree is deep.
[[nodiscard]] bool build_rest_pages_side_by_side(RestImportContext& context,
                                                 std::span<const RestPageStep> steps,
                                                 const RestLayerSplits& splits = {});

}  // namespace sketvane::format
