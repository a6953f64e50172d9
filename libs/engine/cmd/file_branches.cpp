// Branches of a file: making, opening, listing and archiving them, writing
// branch tabs back before every command, and reviewing, updating and merging
// a branch against its main file.

#include "base/quote_input.hpp"
#include "engine/core/branch_sync.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "collab/branch_changes.hpp"
#include "collab/branch_merge.hpp"
#include "collab/field_value.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/branch_review.hpp"
#include "engine/cmd/file_versions_p.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"
#include "engine/devmode/change_descriptions.hpp"
#include "engine/files/deep_copy.hpp"
#include "engine/json/layer_changes.hpp"
#include "engine/json/review_json.hpp"
#include "engine/support/list_resolvers.hpp"
#include "engine/support/result_rows.hpp"
#include "engine/support/support.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using collab::BranchChanges;
using collab::ChangeConflict;
using collab::EntryKey;
using collab::MergeSide;
using collab::RecordKey;
using collab::RecordOp;

// Given by branch_create and branch_merge_into, the paths that refuse while the main file's tab is
// in a live session; listing, opening, reviewing and archiving don't check for one.
constexpr std::string_view kLiveReason = "branches aren't available in a live session";
// Characters of an entry's name shown in a review.
constexpr std::size_t kEntryNameChars = 60;

Value index_result(std::size_t index) { return Value(Object{{"index", static_cast<std::uint64_t>(index)}}); }

// An index holds only until a tab is added or closed, so code that does either keeps the TabId and
// looks the index up again here afterwards.
std::optional<std::size_t> tab_index_by_id(const Engine& engine, TabId id) {
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (engine.tabs[i].id == id) return i;
  return std::nullopt;
}

// Compares ids exactly and takes the first match, so ids must be unique within one file's list;
// branch_create sees to that with unique_branch_id.
std::optional<std::size_t> branch_index(const std::vector<BranchRecord>& branches, std::string_view id) {
  for (std::size_t i = 0; i < branches.size(); ++i)
    if (branches[i].id == id) return i;
  return std::nullopt;
}

// A live-session record is bound to the tab's document.
bool in_live_session(const Engine& engine, TabId tab) {
  // Both tabs a session can be bound to count, so a tab that is only the home or only the edit tab
  // is refused as well.
  return std::ranges::any_of(engine.live.sessions,
                             [&](const auto& s) { return s.second.home_tab == tab || s.second.edit_tab == tab; });
}

// The tab of the main file the command addresses: a branch tab's main file,
// else the active tab.
std::expected<std::size_t, CommandError> main_file_tab(const Engine& engine, std::string_view command) {
  const OpenDoc* active = engine.active_tab();
  if (!active) return std::unexpected(CommandError::no_open_document());
  // A tab without a branch link is itself a main file. With a link, the main file is looked up by
  // TabId, and the command fails if that tab has been closed.
  if (!active->file.branch_link) return engine.active;
  if (auto main = tab_index_by_id(engine, active->file.branch_link->main_tab)) return *main;
  return std::unexpected(CommandError::not_available(std::string(command), "the branch's main file isn't open"));
}

// Positions in engine.tabs and in that tab's file.branches. They go stale as soon as either list
// changes, so a BranchAt is used within one command and not stored.
struct BranchAt {
  std::size_t tab = 0;
  std::size_t branch = 0;
};

// The main file's tab and the branch that "id" names, or the active branch
// tab's branch without one.
std::expected<BranchAt, CommandError> find_branch(const Engine& engine, std::string_view command,
                                                  const Value& args) {
  auto main = main_file_tab(engine, command);
  if (!main) return std::unexpected(std::move(main.error()));
  const OpenDoc& tab = engine.tabs[*main];
  std::string id;
  // A given id wins even when a branch tab is active, so one branch's tab can address another
  // branch of the same main file.
  if (auto given = arg_str(args, "id")) {
    id = std::move(*given);
  } else if (const auto& link = engine.active_tab()->file.branch_link) {
    // main_file_tab has already failed when no tab is active, so active_tab() can be dereferenced
    // by this point.
    id = link->branch_id;
  } else {
    // Reached on a main file's tab, where no single branch is implied and the id can't be left
    // out.
    return std::unexpected(CommandError::invalid_params(command, "pass the branch `id`"));
  }
  auto at = branch_index(tab.file.branches, id);
  if (!at)
    return std::unexpected(
        CommandError::invalid_params_with(command, fmt::format("no branch `{}`", base::quote_input(id))));
  return BranchAt{*main, *at};
}

// Matches the main tab as well as the branch id, because branch ids are only made unique within
// one file and two open files could hold the same one.
std::optional<std::size_t> branch_tab_of(const Engine& engine, TabId main, std::string_view branch) {
  for (std::size_t i = 0; i < engine.tabs.size(); ++i) {
    const auto& link = engine.tabs[i].file.branch_link;
    if (link && link->main_tab == main && link->branch_id == branch) return i;
  }
  return std::nullopt;
}

// Closes the branch's tabs; the active tab stays active when it is still
// open, else the index is cut down to the last tab.
void close_branch_tab(Engine& engine, TabId main, std::string_view branch) {
  // Remembers the TabId, not the index, because erasing shifts the tabs behind. With tabs main,
  // branch, other and `other` active at 2, closing the branch leaves `other` at 1, and the lookup
  // below finds it there.
  const std::optional<TabId> active = engine.active_tab() ? std::optional(engine.active_tab()->id) : std::nullopt;
  std::erase_if(engine.tabs, [&](const OpenDoc& t) {
    return t.file.branch_link && t.file.branch_link->main_tab == main && t.file.branch_link->branch_id == branch;
  });
  if (auto still = active ? tab_index_by_id(engine, *active) : std::nullopt) {
    engine.active = *still;
  } else {
    // The active tab was the one closed. With three tabs and index 2 active, two remain and min(2,
    // 1) gives 1. With no tab left the index is 0, which avoids the wrap of size() - 1 at zero.
    engine.active = engine.tabs.empty() ? 0 : std::min(engine.active, engine.tabs.size() - 1);
  }
}

// A copy of a branch design that hands out ids from the branch's range.
doc::Document branch_copy(const doc::Document& design, std::uint32_t client) {
  doc::Document copy = clone_document(design);
  // Called for its effect on the copy, so the returned id is dropped. The client number must be
  // the branch's own, or layers made on the branch could get the same ids as layers made on the
  // main file.
  copy.next_free_id(client);
  // The copy starts with no layers marked as changed, so marks left in the source design don't
  // count as edits of the branch.
  copy.changed.clear();
  return copy;
}

// The tab showing the branch, opened when none does.
std::expected<std::size_t, CommandError> open_branch(Engine& engine, TabId main, std::string_view id) {
  // A branch is shown in one tab at a time: an open one is only made active, and its unsaved edits
  // and undo history stay as they are.
  if (auto shown = branch_tab_of(engine, main, id)) {
    engine.active = *shown;
    return *shown;
  }
  auto main_index = tab_index_by_id(engine, main);
  if (!main_index) return std::unexpected(CommandError::no_open_document());
  auto at = branch_index(engine.tabs[*main_index].file.branches, id);
  if (!at)
    return std::unexpected(CommandError::invalid_params_with(
        "branch.open", fmt::format("no branch `{}`", base::quote_input(id))));
  const BranchRecord& branch = engine.tabs[*main_index].file.branches[*at];
  // The tab gets its own copies of the head design and the version list, so editing it leaves the
  // record alone until sync_branch_tabs writes both back.
  OpenDoc tab = with_versions(open_document(branch_copy(*branch.head, branch.client)), clone_versions(branch.versions));
  // The link names the main file by TabId, which is why a branch command needs the main file's tab
  // to be open.
  tab.file.branch_link = BranchLink{main, std::string(id)};
  // Makes the record point at the very document the tab holds. sync_branch_tabs compares these
  // pointers, so without this step merely opening a branch would look like an edit and mark the
  // main file as changed.
  std::shared_ptr<const doc::Document> head = tab.document.shared();
  engine.tabs[*main_index].file.branches[*at].head = std::move(head);
  return add_tab(engine, std::move(tab));
}

// Whether a read of the file would take in every branch with `added`
// among them: the documents of all branches share one budget, held when a
// branch is made rather than found short when the file is opened again.
// The reason, naming the budget, when not.
std::expected<void, std::string> branch_fits_budget(std::vector<BranchRecord>& branches, BranchRecord& added) {
  // One flat list over all branches, as the budget applies to their sum: a new branch can be
  // refused because of the size of the older ones, even if it is small itself.
  std::vector<std::uint64_t> sizes;
  const auto count = [&](BranchRecord& branch) -> std::expected<void, std::string> {
    auto counted = format::branch_text_sizes(branch);
    if (!counted) return std::unexpected(counted.error().text());
    sizes.insert(sizes.end(), counted->begin(), counted->end());
    return {};
  };
  // The first branch whose sizes can't be counted ends the check with its error, so a branch is
  // added only when every size is known.
  for (BranchRecord& branch : branches) {
    if (auto counted = count(branch); !counted) return counted;
  }
  if (auto counted = count(added); !counted) return counted;
  if (auto fits = format::check_text_budget(sizes, format::kBranchBudget, format::kBranchBudgetName); !fits)
    return std::unexpected(fmt::format("{}: delete branches first", fits.error().text()));
  return {};
}

// ---- create, list, open, archive

CommandResult branch_create(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "branch.create";
  // Uses the active tab itself and not main_file_tab, because a branch can't be made from a
  // branch; from a branch tab the command is refused.
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (tab->file.branch_link)
    return std::unexpected(
        CommandError::not_available(std::string(kCommand), "this tab is a branch: make branches from the main file"));
  if (in_live_session(engine, tab->id))
    return std::unexpected(CommandError::not_available(std::string(kCommand), std::string(kLiveReason)));
  std::vector<BranchRecord>& branches = tab->file.branches;
  const std::vector<format::CarriedBranch>& carried = tab->file.carried_branches;
  // Carried branches take up places in the file too, so they count towards the limit although
  // branch_list doesn't show them.
  if (branches.size() + carried.size() >= format::kMaxBranches)
    return std::unexpected(CommandError::not_available(
        std::string(kCommand), fmt::format("the file has the most branches it can keep ({})", format::kMaxBranches)));

  std::string name(base::utf8::trim_white_space(arg_str(args, "name").value_or("")));
  // A name of only white space is trimmed to nothing and gets a default. With two branches in the
  // list the new one becomes “Branch 3”; carried branches aren't counted here.
  if (name.empty()) name = fmt::format("Branch {}", branches.size() + 1);
  name = format::cut_to_chars(name, format::kMaxNameChars);

  const DocHandle& base = tab->effective_document();
  // Past every client number the file's ids were made under: its own, any
  // id of the design (mode ids included) and the branches made before.
  std::uint32_t largest = std::max(base->id_client, doc::max_client_number(*base));
  // For example, with 1 as the largest number in the design and branches made under 2 and 3, the
  // new branch gets 4. Merged and archived branches count as well, since layers with their ids may
  // still be in use.
  for (const BranchRecord& b : branches) largest = std::max(largest, b.client);
  // Adding 1 to the largest 32-bit value would wrap to 0 and give the branch a number that isn't
  // past the others, so creation stops here.
  if (largest == std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(CommandError::not_available(std::string(kCommand), "no id space left for a new branch"));

  BranchRecord branch;
  branch.client = largest + 1;
  doc::Document head = branch_copy(*base, branch.client);
  head.name = name;
  // The base shares the main file's present design, while the head is a separate copy. They differ
  // at first only in the name and the id range, and reviews measure both sides from this base.
  branch.base = base.shared();
  branch.head = std::make_shared<const doc::Document>(std::move(head));
  // Checked before the record joins the list, so a refusal leaves the file and its branches as
  // they were.
  if (auto fits = branch_fits_budget(branches, branch); !fits)
    return std::unexpected(CommandError::not_available(std::string(kCommand), std::move(fits.error())));
  const std::uint64_t now_ms = unix_millis(engine.services());
  std::vector<std::string> carried_ids;
  // The new id must also differ from those of carried branches, which aren't in `branches` and so
  // have to be passed separately.
  for (const format::CarriedBranch& c : carried) carried_ids.push_back(c.id);
  branch.id = unique_branch_id(branches, now_ms, carried_ids);
  // The record keeps whole seconds while the id is made from milliseconds: 1700000000500 ms is
  // stored as 1700000000.
  branch.time = now_ms / 1000;
  branch.name = name;
  branch.state = format::BranchState::Active;
  // The id and the main tab's TabId are copied out first: the record is moved into the list below,
  // and open_branch adds a tab, after which `tab` may no longer point at the main file.
  const std::string id = branch.id;
  const TabId main = tab->id;
  branches.push_back(std::move(branch));
  tab->file.file_records_changed = true;

  auto index = open_branch(engine, main, id);
  if (!index) return std::unexpected(std::move(index.error()));
  return Value(Object{{"id", id}, {"name", name}, {"index", static_cast<std::uint64_t>(*index)}});
}

// Lists branches in every state, from the main file's records even when a branch tab is active. An
// entry has an "index" only while a tab shows that branch.
CommandResult branch_list(Engine& engine, const Value&) {
  auto main = main_file_tab(engine, "branch.list");
  if (!main) return std::unexpected(std::move(main.error()));
  const OpenDoc& tab = engine.tabs[*main];
  Array out;
  for (const BranchRecord& b : tab.file.branches) {
    Object entry{{"id", b.id}, {"name", b.name}, {"time", b.time}, {"state", branch_status_to_value(b.state)}};
    if (auto shown = branch_tab_of(engine, tab.id, b.id)) entry.insert("index", static_cast<std::uint64_t>(*shown));
    out.push_back(Value(std::move(entry)));
  }
  return Value(std::move(out));
}

// Doesn't look at the state, so merged and archived branches can be opened too. Called from a
// branch's own tab without an id, it simply stays on that tab.
CommandResult branch_open(Engine& engine, const Value& args) {
  auto at = find_branch(engine, "branch.open", args);
  if (!at) return std::unexpected(std::move(at.error()));
  const OpenDoc& main = engine.tabs[at->tab];
  // A copy, because open_branch adds a tab to engine.tabs while it still uses the id.
  const std::string id = main.file.branches[at->branch].id;
  auto index = open_branch(engine, main.id, id);
  if (!index) return std::unexpected(std::move(index.error()));
  return index_result(*index);
}

CommandResult branch_archive(Engine& engine, const Value& args) {
  auto at = find_branch(engine, "branch.archive", args);
  if (!at) return std::unexpected(std::move(at.error()));
  OpenDoc& main = engine.tabs[at->tab];
  BranchRecord& branch = main.file.branches[at->branch];
  // Merged and archived are both final for this command, so a merged branch can't be relabelled as
  // archived.
  if (branch.state != format::BranchState::Active)
    return std::unexpected(
        CommandError::not_available("branch.archive", "the branch was already merged or archived"));
  main.file.file_records_changed = true;
  branch.state = format::BranchState::Archived;
  // The tab can be dropped without asking, because sync_branch_tabs has written its design to the
  // record before the command ran. The id is passed as a copy so that it doesn't depend on a
  // record whose tab may move during the erase.
  close_branch_tab(engine, main.id, std::string(branch.id));
  return Value(Object{{"archived", true}});
}

// ---- review

// The three designs a branch is compared in.
struct BranchSides {
  // Shared pointers keep each design alive and unchanged while a merge replaces the tab's
  // document; an update still needs `main` afterwards to store it as the new base.
  std::shared_ptr<const doc::Document> base;
  std::shared_ptr<const doc::Document> branch;
  std::shared_ptr<const doc::Document> main;
};

// Takes the branch from its open tab when there is one, else from the stored head. The base always
// comes from the record.
BranchSides branch_sides(const Engine& engine, BranchAt at) {
  const OpenDoc& main = engine.tabs[at.tab];
  const BranchRecord& branch = main.file.branches[at.branch];
  BranchSides out{branch.base, branch.head, main.effective_document().shared()};
  if (auto shown = branch_tab_of(engine, main.id, branch.id))
    out.branch = engine.tabs[*shown].effective_document().shared();
  return out;
}

// The branch's base keyed once per base instance.
const collab::KeyedDocument& keyed_base(OpenDoc& main, const BranchRecord& branch) {
  auto& cache = main.file.keyed_bases;
  auto found = cache.find(branch.id);
  // An update from main gives the branch a new base pointer, which makes the cached entry stale
  // and rebuilds it. The cache holds the old base too, so its address can't be reused by another
  // design and mistaken for a match.
  if (found == cache.end() || found->second.base != branch.base) {
    auto keyed = std::make_shared<const collab::KeyedDocument>(collab::keyed_document(*branch.base));
    found = cache.insert_or_assign(branch.id, TabFileRecords::KeyedBase{branch.base, std::move(keyed)}).first;
  }
  // The reference points into the cache on the main tab. It must not be kept past an update of the
  // branch or the closing of that tab.
  return *found->second.keyed;
}

// Works out both sides' operations since the base, and their conflicts. Reviews and merges both go
// through here, so the conflict keys a review reports are the ones a merge asks for.
std::expected<BranchChanges, CommandError> analyse(Engine& engine, BranchAt at, const BranchSides& sides) {
  OpenDoc& main = engine.tabs[at.tab];
  auto changes = collab::branch_changes(keyed_base(main, main.file.branches[at.branch]), *sides.branch, *sides.main);
  if (!changes) return std::unexpected(CommandError::failed(changes.error().to_string()));
  return std::move(*changes);
}

std::string capitalised(std::string text) {
  // Changes the first byte only: "background" becomes "Background". The cast to unsigned char is
  // needed because std::toupper is undefined for negative values, which bytes of non-ASCII text
  // can be.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string field_words(doc::NodeField field) {
  // A change of parent means the layer was moved in the tree, so it is worded that way and not
  // with a property label.
  if (field == doc::NodeField::Parent) return "place in layers";
  return doc_field_label(collab::node_field_name(field));
}

// "style", "comment", "variable collection" or "variable"; empty for the
// entries a review does not name.
std::string_view entry_kind_word(const EntryKey& entry) {
  return std::visit(base::Overloaded{
                        [](const EntryKey::Style&) -> std::string_view { return "style"; },
                        [](const EntryKey::Comment&) -> std::string_view { return "comment"; },
                        [](const EntryKey::Collection&) -> std::string_view { return "variable collection"; },
                        [](const EntryKey::Variable&) -> std::string_view { return "variable"; },
                        [](const auto&) -> std::string_view { return {}; },
                    },
                    entry.value);
}

// An entry's "name" (a comment's "text" when it has none), cut short.
std::string entry_name_in(const Value& value) {
  // A "name" that is present but isn't a string is passed over for "text". An empty "name" is
  // still a string and is returned as it is.
  for (std::string_view key : {"name", "text"}) {
    if (const Value* v = value.find(key); v && v->is_string())
      return format::cut_to_chars(v->as_string(), kEntryNameChars);
  }
  return {};
}

bool base_has_entry(const doc::Document& base, const EntryKey& entry) {
  // A lookup that fails counts the same as an entry that isn't there.
  auto v = collab::entry_value(base, entry);
  return v && v->has_value();
}

// The entry's name on the side that stores it, else in the base.
std::string entry_name(const BranchSides& sides, const EntryKey& entry) {
  // The main file is asked first, so an entry that both sides store appears under the main file's
  // name, even in the branch's own report. The base is reached only for entries gone from both
  // sides.
  for (const auto* d : {sides.main.get(), sides.branch.get(), sides.base.get()}) {
    auto v = collab::entry_value(*d, entry);
    if (v && v->has_value()) return entry_name_in(**v);
  }
  return {};
}

ChangeKind entry_change(const doc::Document& base, const RecordOp& op) {
  if (std::holds_alternative<RecordOp::Remove>(op.value)) return ChangeKind::Removed;
  // A Put both adds and overwrites, so the base decides the word: “added” if it lacks the entry,
  // “changed” if it has it.
  if (const auto* put = std::get_if<RecordOp::Put>(&op.value))
    return base_has_entry(base, put->entry) ? ChangeKind::Changed : ChangeKind::Added;
  return ChangeKind::Changed;
}

std::string layer_name(const BranchSides& sides, NodeId id) {
  return branch_layer_label(*sides.main, *sides.branch, *sides.base, id);
}

// One side against the base: its layers as the layer comparison of the two
// designs lists them, its document-level changes in the order of the side's
// operations.
ReviewSide side_report(const doc::Document& base, const doc::Document& side, std::span<const RecordOp> ops,
                       const BranchSides& sides) {
  ReviewSide out;
  // Layer changes come from comparing the two trees, not from the operations, so a layer with
  // several operations isn't listed once for each of them.
  LayerChangeList layers = compare_layer_trees(base, side, comparison_describer());
  out.layers = std::move(layers.changes);
  out.truncated = layers.truncated;
  // Create, Set and Delete concern layers, which the comparison above has already listed. They are
  // skipped so that they don't turn up a second time as document changes.
  for (const RecordOp& op : ops) {
    std::visit(base::Overloaded{
                   [](const RecordOp::Create&) {},
                   [](const RecordOp::Set&) {},
                   [](const RecordOp::Delete&) {},
                   [&](const RecordOp::SetDoc& s) {
                     out.document.push_back({capitalised(doc_field_label(s.prop)), ChangeKind::Changed});
                   },
                   [&](const auto& entry_op) {
                     const EntryKey& entry = entry_op.entry;
                     const std::string_view kind = entry_kind_word(entry);
                     // Entries without a word for their kind are left out of the report. If they
                     // are in conflict they still appear there, see conflict_record.
                     if (kind.empty()) return;
                     // A style named Brand that the base lacks gives style “Brand” with the kind
                     // Added.
                     out.document.push_back({fmt::format("{} “{}”", kind, entry_name(sides, entry)),
                                             entry_change(base, op)});
                   },
               },
               op.value);
  }
  return out;
}

// What one side did in a conflict over an entry: its last operation there.
std::string entry_side_word(const doc::Document& base, std::span<const RecordOp> ops,
                            std::span<const std::uint64_t> indices) {
  // `indices` are positions in `ops`. With {2, 5} the word comes from ops[5], so an entry that was
  // put and later removed reads as removed. No index means that this side left the entry alone.
  if (indices.empty()) return "unchanged";
  return std::string(review_change_word(entry_change(base, ops[indices.back()])));
}

BranchConflict conflict_record(const ChangeConflict& c, const BranchChanges& changes, const BranchSides& sides) {
  BranchConflict out;
  // The caller sends this exact text back as a key in `resolutions`; branch_merge_into compares it
  // with the same to_string().
  out.key = c.key.to_string();
  // These words stay for document fields, and for layer fields where no difference can be
  // described.
  out.branch = "changed";
  out.main = "changed";
  std::visit(base::Overloaded{
                 [&](const RecordKey::Field& f) {
                   out.id = f.id;
                   out.name = layer_name(sides, f.id);
                   out.property = field_words(f.field);
                   // What the branch's operations of this conflict make of
                   // the main side's layer: the main side's texts are the
                   // befores, and the branch's other edits stay out.
                   const doc::Document applied =
                       collab::apply_side_ops(changes, *sides.main, MergeSide::Branch, c.branch_ops);
                   // Compares the main file's layer with the same layer after the branch's
                   // conflicting operations. If main has a width of 120 and the branch 90,
                   // `before` holds the text for 120 and `after` the one for 90.
                   const std::vector<PropertyChange> differences = describe_changes(*sides.main, applied, f.id);
                   if (differences.empty()) return;
                   // The views point into `differences`, which has to outlive the two joins below.
                   std::vector<std::string_view> branch_texts;
                   std::vector<std::string_view> main_texts;
                   for (const PropertyChange& d : differences) {
                     branch_texts.push_back(d.after);
                     main_texts.push_back(d.before);
                   }
                   // One field can show up as several properties; their texts are joined in the
                   // same order on both sides, so they can be read in pairs.
                   out.branch = fmt::format("{}", fmt::join(branch_texts, ", "));
                   out.main = fmt::format("{}", fmt::join(main_texts, ", "));
                 },
                 [&](const RecordKey::Layer& l) {
                   out.id = l.id;
                   out.name = layer_name(sides, l.id);
                   out.property = "layer";
                   // In a layer conflict one side deleted the layer and the other edited it, so
                   // knowing who deleted it settles both words.
                   const bool by_branch = c.deleted_by == MergeSide::Branch;
                   out.branch = by_branch ? "deleted" : "edited";
                   out.main = by_branch ? "edited" : "deleted";
                   out.deleted_by = by_branch ? ConflictSide::Branch : ConflictSide::Main;
                 },
                 [&](const RecordKey::Doc& d) {
                   out.name = "File";
                   out.property = doc_field_label(d.field);
                 },
                 [&](const RecordKey::Entry& e) {
                   const std::string_view kind = entry_kind_word(e.entry);
                   // An entry of an unnamed kind is still reported, with an empty name and the
                   // property “entry”. Dropping it would hide a key that the merge insists on
                   // having resolved.
                   out.name = kind.empty() ? std::string() : entry_name(sides, e.entry);
                   out.property = kind.empty() ? "entry" : std::string(kind);
                   const doc::Document& base = changes.base.document;
                   out.branch = entry_side_word(base, changes.branch_ops, c.branch_ops);
                   out.main = entry_side_word(base, changes.main_ops, c.main_ops);
                 },
             },
             c.key.value);
  return out;
}

// Reads the designs without changing them, and works for a branch in any state. The one thing it
// may alter is the cache of keyed bases.
CommandResult review_at(Engine& engine, BranchAt at) {
  const BranchRecord& branch = engine.tabs[at.tab].file.branches[at.branch];
  const BranchSides sides = branch_sides(engine, at);
  auto changes = analyse(engine, at, sides);
  if (!changes) return std::unexpected(std::move(changes.error()));
  // The base that the operations were worked out from, so that the “added” and “changed” words
  // agree with them.
  const doc::Document& base = changes->base.document;
  Array conflicts;
  for (const ChangeConflict& c : changes->conflicts)
    conflicts.push_back(branch_conflict_to_value(conflict_record(c, *changes, sides)));
  return Value(Object{
      {"id", branch.id},
      {"name", branch.name},
      {"state", branch_status_to_value(branch.state)},
      {"branch", review_side_to_value(side_report(base, *sides.branch, changes->branch_ops, sides))},
      {"main", review_side_to_value(side_report(base, *sides.main, changes->main_ops, sides))},
      {"conflicts", Value(std::move(conflicts))},
  });
}

CommandResult branch_review(Engine& engine, const Value& args) {
  auto at = find_branch(engine, "branch.review", args);
  if (!at) return std::unexpected(std::move(at.error()));
  return review_at(engine, *at);
}

// ---- update and merge

using Resolutions = std::map<std::string, MergeSide, std::less<>>;

std::expected<Resolutions, CommandError> read_resolutions(std::string_view command, const Value& args) {
  const Value* given = arg_value(args, "resolutions");
  // Leaving `resolutions` out is fine when nothing conflicts; otherwise the empty map makes the
  // command list every conflict key.
  if (!given) return Resolutions{};
  if (!given->is_object())
    return std::unexpected(CommandError::invalid_params(
        command, R"(`resolutions` is an object: {<conflict key>: "branch" | "main"})"));
  auto read = read_merge_resolutions(command, *given);
  if (!read) return std::unexpected(std::move(read.error()));
  Resolutions out;
  // Keys that match no conflict do no harm, as the merge only looks up the conflicts it found.
  for (auto& [key, main_wins] : *read) out.insert_or_assign(std::move(key), main_wins ? MergeSide::Main : MergeSide::Branch);
  return out;
}

// The dropped-layer rule of the main tab's selection and page after its
// design is replaced.
void replace_tab_document(OpenDoc& tab, doc::Document design) {
  tab.document = DocHandle(std::move(design));
  // Text and vector editing in progress belongs to the old design, whose layers may be gone from
  // the new one, so both are ended.
  tab.edit.text_edit.reset();
  tab.edit.vector_edit.reset();
  const doc::Document& d = *tab.document;
  // Keeps the page shown if the new design still has it, else falls back to the first page, or to
  // none when there are no pages.
  if (!(tab.page && std::ranges::find(d.pages, *tab.page) != d.pages.end()))
    tab.page = d.pages.empty() ? std::nullopt : std::optional<NodeId>(d.pages.front());
  // Runs after the document is replaced, because the selection has to be checked against the new
  // design.
  prune_selection(tab);
  ++tab.change_counter;
}

// An update brings main's operations into the branch and a merge brings the branch's into main.
// Both share branch_merge_into up to the point where the result is stored.
enum class Direction : std::uint8_t { UpdateFromMain, Merge };

// Runs all checks and builds the merged design before it stores anything, so a refused or failed
// command leaves both designs as they were. The two directions then part: an update resets the
// branch's base and returns, while a merge becomes an undo step on the main file.
CommandResult branch_merge_into(Engine& engine, std::string_view command, const Value& args, Direction direction) {
  auto at = find_branch(engine, command, args);
  if (!at) return std::unexpected(std::move(at.error()));
  if (engine.tabs[at->tab].file.branches[at->branch].state != format::BranchState::Active)
    return std::unexpected(CommandError::not_available(std::string(command), "the branch was merged or archived"));
  // Must come before branch_sides, which reads the tab's effective document, because the merged
  // design later replaces main.document itself.
  exit_version_preview(engine.tabs[at->tab]);
  if (in_live_session(engine, engine.tabs[at->tab].id))
    return std::unexpected(CommandError::not_available(std::string(command), std::string(kLiveReason)));
  auto resolutions = read_resolutions(command, args);
  if (!resolutions) return std::unexpected(std::move(resolutions.error()));

  const BranchSides sides = branch_sides(engine, *at);
  auto changes = analyse(engine, *at, sides);
  if (!changes) return std::unexpected(std::move(changes.error()));
  // Collects every missing key and not just the first, so the caller can settle all conflicts in
  // one further call.
  std::vector<std::string> unresolved;
  for (const ChangeConflict& c : changes->conflicts) {
    std::string key = c.key.to_string();
    if (!resolutions->contains(key)) unresolved.push_back(std::move(key));
  }
  if (!unresolved.empty())
    return std::unexpected(CommandError::not_available(
        std::string(command), fmt::format(R"(resolve every conflict first ("branch" or "main" in `resolutions`): {})",
                                          fmt::join(unresolved, ", "))));

  const bool merge = direction == Direction::Merge;
  // The target is the design that receives changes, and `incoming` the side whose operations are
  // applied to it. For a merge these are main and Branch, for an update the branch and Main.
  const doc::Document& target = merge ? *sides.main : *sides.branch;
  const MergeSide incoming = merge ? MergeSide::Branch : MergeSide::Main;
  auto merged = collab::merge_branch_ops(*changes, target, incoming, [&](const ChangeConflict& c) {
    auto found = resolutions->find(c.key.to_string());
    return found == resolutions->end() ? std::nullopt : std::optional<MergeSide>(found->second);
  });
  if (!merged) return std::unexpected(CommandError::failed(fmt::format("can't merge: {}", merged.error().to_string())));
  doc::Document result = std::move(merged->document);
  // commit_document gets the merged design with its changed layers marked, and the target as the
  // design before. The marks are cleared afterwards so that they don't carry over into the next
  // edit.
  for (NodeId id : merged->changed) result.changed.insert(id);
  (void)pathops::commit_document(result, target, engine.services().commit);
  result.changed.clear();

  // Counts all operations of the incoming side, including any that lost a conflict: 12 branch
  // operations with 2 resolved for main are still reported as 12.
  const std::uint64_t applied = merge ? changes->branch_ops.size() : changes->main_ops.size();
  const auto conflicts = static_cast<std::uint64_t>(changes->conflicts.size());
  OpenDoc& main = engine.tabs[at->tab];
  BranchRecord& branch = main.file.branches[at->branch];

  if (!merge) {
    if (auto shown = branch_tab_of(engine, main.id, branch.id)) {
      OpenDoc& tab = engine.tabs[*shown];
      replace_tab_document(tab, std::move(result));
      // Older steps hold designs without main's changes. Since the base moves to the present main
      // below, going back to one would make a layer that main had added look like one the branch
      // deleted.
      tab.undo.clear();
      tab.redo.clear();
      // Points the record at the tab's new document, so that the next sync_branch_tabs finds
      // nothing to write back.
      branch.head = tab.document.shared();
    } else {
      branch.head = std::make_shared<const doc::Document>(std::move(result));
    }
    main.file.file_records_changed = true;
    // From here on both sides are measured from the main file as it was merged in, so these
    // changes aren't offered or in conflict again. The new pointer also makes keyed_base rebuild
    // its entry.
    branch.base = sides.main;
    return Value(Object{{"updated", true}, {"changes", applied}, {"conflicts", conflicts}});
  }

  // Selection, page and document are taken before replace_tab_document alters them; the undo step
  // needs them to restore the tab as it was.
  const std::vector<NodeId> selection = main.selection;
  const std::optional<NodeId> page = main.page;
  const DocHandle before = main.document;
  // One time serves both versions. The checkpoint call has to come before the design is replaced
  // and the “Merged” version after it, so that they see the file before and after the merge.
  const std::uint64_t now_ms = unix_millis(engine.services());
  (void)file_cmd::autosave_checkpoint(main, now_ms);
  replace_tab_document(main, std::move(result));
  (void)file_cmd::save_version(main, now_ms, fmt::format("Merged “{}”", branch.name), "", false);
  main.file.file_records_changed = true;
  branch.state = format::BranchState::Merged;
  // Copied because close_branch_tab erases from engine.tabs, after which the `main` and `branch`
  // references may no longer be valid.
  const TabId main_id = main.id;
  const std::string branch_id = branch.id;
  // Undoing the merge makes the branch active again with the main file as it
  // was, so that it can be merged anew; redoing it makes it merged again.
  record_undo_step(engine, main_id, "Merge branch", before, selection, page,
                   BranchStateStep{branch_id, format::BranchState::Active});
  close_branch_tab(engine, main_id, branch_id);
  // Looked up again since the closed tab may have stood before the main file: with the branch at 0
  // and main at 1, main is now at 0.
  const std::size_t index = tab_index_by_id(engine, main_id).value_or(0);
  engine.active = index;
  return Value(Object{{"merged", true},
                      {"changes", applied},
                      {"conflicts", conflicts},
                      {"index", static_cast<std::uint64_t>(index)}});
}

CommandResult branch_update_from_main(Engine& engine, const Value& args) {
  return branch_merge_into(engine, "branch.updateFromMain", args, Direction::UpdateFromMain);
}

CommandResult branch_merge(Engine& engine, const Value& args) {
  return branch_merge_into(engine, "branch.merge", args, Direction::Merge);
}

// Kept in one place so that both help texts describe the argument alike. It is passed to
// fmt::format as an argument, so its own braces are printed as they stand.
constexpr std::string_view kResolutionsHelp = R"(resolutions? ({<conflict key>: "branch" | "main"}))";

// The branch commands in listing order; none of them is an undoable edit
// (a merge records its own step).
const std::array<CommandEntry, 7>& branch_table() {
  // In the format text a doubled brace prints as one, and the single pair takes kResolutionsHelp.
  static const std::string update_help = fmt::format(
      "{{id?, {}}}  bring the main file's changes since the branch was made into the branch; refused while a "
      "conflict has no resolution. Not undoable (the branch tab's undo history starts over) → {{updated, changes, "
      "conflicts}}",
      kResolutionsHelp);
  static const std::string merge_help = fmt::format(
      "{{id?, {}}}  merge the branch into the main file as one undo step, then archive it and show the main file; "
      "refused while a conflict has no resolution → {{merged, changes, conflicts, index}}",
      kResolutionsHelp);
  // The array size is part of the type: with a new command it has to grow here and in the return
  // type, as too few entries would leave an empty one to be registered.
  static const std::array<CommandEntry, 7> table{{
      {.id = "branch.create",
       .label = "Create branch",
       .params_help = "{name?}  a copy of the file to work on separately, opened in a new tab; it remembers the "
                      "file as it is now (its base) → {id, name, index (its tab)}",
       .handler = branch_create},
      {.id = "branch.list",
       .label = "List branches",
       .params_help = "{}  the branches of the file shown (or of the file a branch tab belongs to), oldest first → "
                      "[{id, name, time (Unix seconds), state: active|merged|archived, index? (its open tab)}]",
       .handler = branch_list},
      {.id = "branch.open",
       .label = "Open branch",
       .params_help = "{id}  open the branch in a tab (or switch to its tab) → {index}",
       .handler = branch_open},
      {.id = "branch.review",
       .label = "Review branch",
       .params_help = "{id? (default: the branch tab shown)}  what changed on the branch and on the main file since "
                      "the branch was made or last updated from main, and where they conflict (the same property "
                      "changed on both sides, or a layer deleted on one side and edited on the other) → {id, name, "
                      "state, branch: {layers, document, truncated}, main: {…}, conflicts: [{key, id?, name, "
                      "property, branch, main, deletedBy?}]}",
       .handler = branch_review},
      {.id = "branch.updateFromMain", .label = "Update from main", .params_help = update_help, .handler = branch_update_from_main},
      {.id = "branch.merge", .label = "Merge branch", .params_help = merge_help, .handler = branch_merge},
      {.id = "branch.archive",
       .label = "Archive branch",
       .params_help = "{id?}  set the branch aside without merging (it stays in the file and can still be opened) "
                      "and close its tab",
       .handler = branch_archive},
  }};
  return table;
}

}  // namespace

std::optional<BranchReviewDocuments> branch_review_documents(const Engine& engine, std::size_t tab,
                                                             std::size_t branch) {
  // Callers pass plain indexes that may be out of date, so both are checked. The tab comes first,
  // since the branch check reads from it.
  if (tab >= engine.tabs.size() || branch >= engine.tabs[tab].file.branches.size()) return std::nullopt;
  BranchSides sides = branch_sides(engine, BranchAt{tab, branch});
  return BranchReviewDocuments{std::move(sides.base), std::move(sides.branch), std::move(sides.main)};
}

// The same review as branch.review, but for a branch given by position, without command arguments
// or an active tab.
std::expected<Value, CommandError> review_branch(Engine& engine, std::size_t tab, std::size_t branch) {
  if (tab >= engine.tabs.size() || branch >= engine.tabs[tab].file.branches.size())
    return std::unexpected(CommandError::no_open_document());
  return review_at(engine, BranchAt{tab, branch});
}

// Copies each branch tab's design, and its versions if they changed, into the record on the main
// file. Commands read branches from those records, so this has to run before them. Tabs of main
// files are passed over.
void sync_branch_tabs(Engine& engine) {
  for (OpenDoc& tab : engine.tabs) {
    if (!tab.file.branch_link) continue;
    // Empty means the version list didn't change, which is different from a list that changed and
    // is now empty.
    std::optional<std::vector<FileVersion>> history;
    if (tab.file.file_records_changed) {
      history = clone_versions(tab.file.versions);
      // The flag is taken off the branch tab and set on the main file instead, as that is where
      // the branch's versions are kept.
      tab.file.file_records_changed = false;
    }
    const std::shared_ptr<const doc::Document>& design = tab.effective_document().shared();
    OpenDoc* main = engine.tab_by_id(tab.file.branch_link->main_tab);
    if (!main) continue;
    auto at = branch_index(main->file.branches, tab.file.branch_link->branch_id);
    if (!at) continue;
    BranchRecord& branch = main->file.branches[*at];
    // Compares pointers, not contents, so an untouched tab costs almost nothing and doesn't mark
    // the main file as changed.
    if (!history && branch.head == design) continue;
    main->file.file_records_changed = true;
    branch.head = design;
    if (history) branch.versions = std::move(*history);
  }
}

// A branch tab never asks, since its design is kept in the main file's records; the question comes
// when the main file itself is closed unsaved.
bool close_asks_to_save(const OpenDoc& tab) { return !tab.file.branch_link && tab.unsaved(); }

void register_branch_commands(CommandRegistry& r) {
  for (const CommandEntry& entry : branch_table()) r.add(entry);
}

}  // namespace sketvane::engine
