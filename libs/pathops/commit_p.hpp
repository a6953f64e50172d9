#pragma once

// The commit's choice of groups and frames and their order, private to the
// commit and its tests.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/commit.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops::detail {

// The ids sorted by the number of ids `ancestor_ids` gives for each, largest
// first; equal depths keep their ascending order.
std::vector<doc::NodeId> deepest_first(const doc::Document& d, const std::set<doc::NodeId>& ids);

// Each live id and each parent of a removed layer that is a group or a
// boolean operation, with its ancestors nearest first as long as they are.
std::set<doc::NodeId> groups_to_refit(const doc::Document& d, const std::vector<doc::NodeId>& live,
                                      const std::vector<doc::NodeId>& removed_parents);

// The frames with auto layout that are, or contain, a live layer whose
// layout inputs changed or a parent of a removed layer.
std::set<doc::NodeId> frames_to_lay_out(const doc::Document& d, const doc::Document& old,
                                        const std::vector<doc::NodeId>& live,
                                        const std::vector<doc::NodeId>& removed_parents);

// Lays out the frames that `frames_to_lay_out` gives, deepest first, and
// adds what could not be done to `problems`. A frame that its parent's pass
// lays out again from scratch is left to that pass; the number of frames so
// left is returned. With `memos`, a large stack that only gained layers at
// its end lays out just those, and the memos are brought up to date.
std::size_t lay_out_frames(doc::Document& d, const doc::Document& old, const std::vector<doc::NodeId>& live,
                           const std::vector<doc::NodeId>& removed_parents, const TextMeasure& measure,
                           std::vector<std::string>& problems, LayoutMemos* memos = nullptr);
// The same, every frame laid out on its own: the plain reference for the
// one above.
void lay_out_frames_plain(doc::Document& d, const doc::Document& old, const std::vector<doc::NodeId>& live,
                          const std::vector<doc::NodeId>& removed_parents, const TextMeasure& measure,
                          std::vector<std::string>& problems);

// The layers whose dev-mode change mark the changed ids `c` set: for each
// changed id, itself and its ancestors that are ready for dev in both
// documents.
std::set<doc::NodeId> dev_layers_to_mark(const doc::Document& d, const doc::Document& old,
                                         const std::set<doc::NodeId>& c);

}  // namespace sketvane::pathops::detail
