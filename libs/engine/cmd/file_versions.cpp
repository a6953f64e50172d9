// The version history of a tab: saving, listing, renaming, deleting,
// previewing, duplicating and restoring versions, and the autosave.

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/file_versions_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/live_state.hpp"
#include "engine/files/deep_copy.hpp"
#include "engine/files/open_file.hpp"
#include "format/branches.hpp"
#include "format/envelope.hpp"
#include "format/versions.hpp"

namespace sketvane::engine::file_cmd {

namespace {

using base::json::Array;
using base::json::Object;

// A label for readers of the list: the autosave limit goes by `is_auto`, so a version that a user
// names "Autosave" doesn't count toward it.
constexpr std::string_view kAutosaveName = "Autosave";

constexpr std::string_view kVersionsBudgetName = "the versions of this file";

std::string history_full_text() {
  return fmt::format("the version history is full ({} versions): delete old versions first", kMaxHistory);
}

std::string trimmed(std::string_view text) { return std::string(base::utf8::trim_white_space(text)); }

bool has_version_id(const std::vector<FileVersion>& versions, std::string_view id) {
  return std::ranges::any_of(versions, [&](const FileVersion& v) { return v.id == id; });
}

// The version's design, or `Failed` naming the version.
std::expected<DocHandle, CommandError> version_design(const FileVersion& version) {
  auto design = format::load_version_design(version);
  if (!design)
    return std::unexpected(
        CommandError::failed(fmt::format("version “{}” can't be read: {}", version.name, design.error().text())));
  // Preparing takes a document it may change, so it gets a copy and leaves what the loader gave
  // back as it was.
  doc::Document read = **design;
  prepare_document_after_read(read);
  return DocHandle(std::move(read));
}

Value versions_list(const OpenDoc& tab) {
  Array out;
  out.reserve(tab.file.versions.size());
  const VersionPreview* shown = tab.preview.version_preview ? &*tab.preview.version_preview : nullptr;
  for (std::size_t i = 0; i < tab.file.versions.size(); ++i) {
    Value v = version_json(i, tab.file.versions[i]);
    // Matched by id, because positions shift when an earlier version goes. Entries not being
    // previewed lack the key instead of having it false.
    if (shown && shown->id == tab.file.versions[i].id) v.mut_object().insert("previewing", Value(true));
    out.push_back(std::move(v));
  }
  return Value(std::move(out));
}

// The tab and the index of the version the arguments name.
std::expected<std::pair<OpenDoc*, std::size_t>, CommandError> tab_and_version(Engine& engine,
                                                                               std::string_view command,
                                                                               const Value& args) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto index = find_version(command, tab->file.versions, args);
  if (!index) return std::unexpected(std::move(index.error()));
  return std::pair{tab, *index};
}

// The page to show of a design that replaces the tab's: the tab's own when
// the design has it, else the design's current page, else its first page.
std::optional<NodeId> page_in(const doc::Document& design, std::optional<NodeId> page) {
  // A page kept in the tab or in `current_page` may be missing from the design's page list. With
  // pages 3 and 5, current page 5 and a tab on page 7, the answer is 5.
  auto is_page = [&](NodeId id) { return std::ranges::find(design.pages, id) != design.pages.end(); };
  if (page && is_page(*page)) return page;
  if (design.current_page && is_page(*design.current_page)) return design.current_page;
  if (design.pages.empty()) return std::nullopt;
  return design.pages.front();
}

}  // namespace

std::string unique_millis_id(std::uint64_t now_ms, const std::function<bool(std::string_view)>& taken) {
  // With `now_ms` 1000 and the ids 1000 and 1001 in use, the loop stops at 1002. Nothing here
  // remembers ids given out before, so the id of a deleted version can come back.
  std::uint64_t n = now_ms;
  std::string id = std::to_string(n);
  while (taken(id)) id = std::to_string(++n);
  return id;
}

// The index is the place in the history at the time of the call and goes stale when an earlier
// version is removed; the id stays. A missing `auto` means false.
Value version_json(std::size_t index, const FileVersion& version) {
  Object out{{"id", version.id},
             {"index", static_cast<std::uint64_t>(index)},
             {"name", version.name},
             {"description", version.description},
             {"time", version.time}};
  if (version.is_auto) out.insert("auto", Value(true));
  return Value(std::move(out));
}

// Works in two stages: the limits, the snapshot and the sizes are checked without touching the
// tab, then the oldest autosave goes and the new version is appended. A new reason to refuse
// belongs in the first stage, or a failed save would already have cost an autosave.
std::expected<Value, std::string> save_version(OpenDoc& tab, std::uint64_t now_ms, std::string_view name,
                                               std::string_view description, bool is_auto) {
  std::vector<FileVersion>& versions = tab.file.versions;
  const auto autosaves = static_cast<std::size_t>(std::ranges::count_if(versions, &FileVersion::is_auto));
  // Reaching both limits still drops one autosave: 100 versions with 20 autosaves go to 99 and
  // back to 100. The second condition holds for a named version too, so a direct caller can lose
  // an autosave to it.
  const bool drops_oldest_autosave = (is_auto && autosaves >= kMaxAutosaves) || versions.size() >= kMaxHistory;
  // New versions go to the end, so the first autosave found is the oldest.
  const auto oldest_autosave = std::ranges::find_if(versions, &FileVersion::is_auto);
  const bool has_room =
      versions.size() < kMaxHistory || (drops_oldest_autosave && oldest_autosave != versions.end());
  if (!has_room) return std::unexpected(history_full_text());

  const DocHandle& current = tab.effective_document();
  std::shared_ptr<const doc::Document> snapshot = current.shared();
  // When the page already matches, the snapshot shares the tab's document and costs no copy.
  // Otherwise the page is set on a clone, since the shared document is const and other holders
  // must not see it change.
  if (current->current_page != tab.page) {
    doc::Document on_page = current->clone_parts();
    on_page.current_page = tab.page;
    snapshot = std::make_shared<const doc::Document>(std::move(on_page));
  }
  // A read of the file takes in its versions' documents up to a budget:
  // a version past it is refused now, not found missing when the file is
  // opened again.
  auto size = format::document_text_size(*snapshot);
  if (!size) return std::unexpected(size.error().text());
  std::vector<std::uint64_t> sizes;
  for (auto it = versions.begin(); it != versions.end(); ++it) {
    // The autosave about to go is not counted, so its bytes are free for the new version.
    if (drops_oldest_autosave && it == oldest_autosave) continue;
    auto counted = format::version_text_size(*it);
    if (!counted) return std::unexpected(counted.error().text());
    if (*counted != 0) sizes.push_back(*counted);
  }
  sizes.push_back(*size);
  const bool on_branch = tab.file.branch_link.has_value();
  if (auto fits = format::check_text_budget(sizes, on_branch ? format::kBranchBudget : format::kVersionBudget,
                                            on_branch ? format::kBranchBudgetName : kVersionsBudgetName);
      !fits)
    return std::unexpected(fmt::format("{}: delete old versions first", fits.error().text()));
  // From here on nothing refuses. The erase has to follow the size loop, which still uses the
  // iterator, and it comes before the id is made, so the dropped version's id counts as free
  // again.
  if (drops_oldest_autosave && oldest_autosave != versions.end()) {
    versions.erase(oldest_autosave);
    tab.file.file_records_changed = true;
  }

  FileVersion version;
  version.id = unique_millis_id(now_ms, [&](std::string_view id) { return has_version_id(versions, id); });
  version.time = now_ms / 1000;
  version.name = format::cut_to_chars(name, format::kMaxNameChars);
  version.description = format::cut_to_chars(description, format::kMaxDescriptionChars);
  version.is_auto = is_auto;
  version.design.value = format::VersionContent::Design{std::move(snapshot), *size};
  versions.push_back(std::move(version));
  tab.file.file_records_changed = true;
  // The tab's own handle is remembered, not the snapshot: one cloned for its page is another
  // record, and the quick identity test in is_last_version_design would miss.
  tab.file.last_version_doc = current;
  return version_json(versions.size() - 1, versions.back());
}

std::expected<std::size_t, CommandError> find_version(std::string_view command,
                                                      const std::vector<FileVersion>& versions,
                                                      const Value& args) {
  // An `id` decides alone: an unknown one is an error even when a good `index` is passed with it.
  if (auto id = arg_str(args, "id")) {
    auto found = std::ranges::find(versions, *id, &FileVersion::id);
    if (found == versions.end())
      return std::unexpected(
          CommandError::invalid_params_with(command, fmt::format("no version `{}`", base::quote_input(*id))));
    return static_cast<std::size_t>(found - versions.begin());
  }
  if (!arg_value(args, "index"))
    return std::unexpected(CommandError::invalid_params(command, "pass the version's `id` or `index`"));
  auto index = arg_count(command, args, "index");
  if (!index) return std::unexpected(std::move(index.error()));
  if (*index >= versions.size())
    return std::unexpected(CommandError::invalid_params_with(command, fmt::format("no version at index {}", *index)));
  return static_cast<std::size_t>(*index);
}

bool is_last_version_design(const OpenDoc& tab) {
  if (!tab.file.last_version_doc) return false;
  const DocHandle& last = *tab.file.last_version_doc;
  const DocHandle& current = tab.effective_document();
  // Identity is the cheap test and comes first; the fields are compared when the record differs.
  return last.same_record(current) || document_meta_eq(*last, *current);
}

bool autosave_checkpoint(OpenDoc& tab, std::uint64_t now_ms) {
  // A save refused for lack of room or budget gives false just as the two skips do, so the caller
  // goes on to replace the design without a checkpoint.
  if (tab.file.branch_link || is_last_version_design(tab)) return false;
  return save_version(tab, now_ms, kAutosaveName, "", true).has_value();
}

CommandResult file_save_version(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "file.saveVersion";
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const auto refused = [&](std::string reason) {
    return CommandError::not_available(std::string(kCommand), std::move(reason));
  };
  // save_version would make room in a full history by dropping the oldest autosave. This check
  // refuses first, so a save the user asks for never pushes one out.
  if (tab->file.versions.size() >= kMaxHistory) return std::unexpected(refused(history_full_text()));
  std::string name = trimmed(arg_str(args, "name").value_or(""));
  // A missing name and a blank one are treated alike. With 12 versions the name is "Version 13";
  // after deletions a number can repeat, as names needn't be unique.
  if (name.empty()) name = fmt::format("Version {}", tab->file.versions.size() + 1);
  const std::string description = trimmed(arg_str(args, "description").value_or(""));
  auto saved = save_version(*tab, unix_millis(engine.services()), name, description, false);
  if (!saved) return std::unexpected(refused(std::move(saved.error())));
  return std::move(*saved);
}

CommandResult version_list(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return versions_list(*tab);
}

// Opens the editor's version history panel and answers with the versions,
// so that a client without the panel sees what it would show.
CommandResult file_version_history(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  Value versions = versions_list(*tab);
  request_ui(engine, "panel.versionHistory", Value(Object{}));
  return versions;
}

CommandResult version_rename(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "version.rename";
  auto raw = arg_str_required(kCommand, args, "name");
  if (!raw) return std::unexpected(std::move(raw.error()));
  const std::string name = trimmed(*raw);
  if (name.empty()) return std::unexpected(CommandError::invalid_params(kCommand, "`name` can't be empty"));
  auto found = tab_and_version(engine, kCommand, args);
  if (!found) return std::unexpected(std::move(found.error()));
  auto [tab, index] = *found;
  tab->file.file_records_changed = true;
  FileVersion& version = tab->file.versions[index];
  version.name = format::cut_to_chars(name, format::kMaxNameChars);
  // A renamed autosave becomes a named version: it no longer counts toward the autosave limit and
  // isn't dropped to make room.
  version.is_auto = false;
  if (auto description = arg_str(args, "description"))
    version.description = format::cut_to_chars(trimmed(*description), format::kMaxDescriptionChars);
  return version_json(index, version);
}

CommandResult version_delete(Engine& engine, const Value& args) {
  auto found = tab_and_version(engine, "version.delete", args);
  if (!found) return std::unexpected(std::move(found.error()));
  auto [tab, index] = *found;
  tab->file.file_records_changed = true;
  // Taken out before the erase destroys the version, because the preview check after it needs the
  // id.
  const std::string id = std::move(tab->file.versions[index].id);
  tab->file.versions.erase(tab->file.versions.begin() + static_cast<std::ptrdiff_t>(index));
  if (tab->preview.version_preview && tab->preview.version_preview->id == id) exit_version_preview(*tab);
  return Value(Object{{"ok", true}});
}

CommandResult version_preview(Engine& engine, const Value& args) {
  auto found = tab_and_version(engine, "version.preview", args);
  if (!found) return std::unexpected(std::move(found.error()));
  auto [tab, index] = *found;
  const FileVersion& version = tab->file.versions[index];
  Value result = version_json(index, version);
  // The design is read before the preview starts, so an unreadable version leaves the tab showing
  // what it did.
  auto design = version_design(version);
  if (!design) return std::unexpected(std::move(design.error()));
  enter_version_preview(*tab, version.id, version.name, static_cast<std::int64_t>(version.time),
                        std::move(*design));
  return result;
}

CommandResult version_exit_preview(Engine& engine, const Value&) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return Value(Object{{"ended", exit_version_preview(*tab)}});
}

CommandResult version_duplicate(Engine& engine, const Value& args) {
  auto found = tab_and_version(engine, "version.duplicate", args);
  if (!found) return std::unexpected(std::move(found.error()));
  auto [tab, index] = *found;
  const FileVersion& version = tab->file.versions[index];
  auto design = version_design(version);
  if (!design) return std::unexpected(std::move(design.error()));
  doc::Document copy = clone_document(**design);
  // A file "Plan" and a version "Launch" give "Plan (Launch)". The name is built before add_tab
  // changes the engine's tabs.
  copy.name = fmt::format("{} ({})", tab->effective_document()->name, version.name);
  copy.changed.clear();
  return Value(Object{{"index", static_cast<std::uint64_t>(add_tab(engine, open_document(std::move(copy))))}});
}

CommandResult version_autosave(Engine& engine, const Value&) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // A preview, an unchanged file, an unchanged design and a refused save share this answer; having
  // no open tab is an error.
  const Value not_saved(Object{{"saved", false}});
  if (tab->preview.version_preview) return not_saved;
  // Clean means the design is the very record last saved and no version record changed either.
  // After a mere rename of a version the tab isn't clean, and the comparison with the last version
  // decides.
  const bool clean = tab->effective_document().same_record(tab->saved) && !tab->file.file_records_changed;
  if (clean || is_last_version_design(*tab)) return not_saved;
  auto saved = save_version(*tab, unix_millis(engine.services()), kAutosaveName, "", true);
  if (!saved) return not_saved;
  return Value(Object{{"saved", true}, {"version", std::move(*saved)}});
}

CommandResult version_restore(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "version.restore";
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Asked before the checkpoint, so a refused restore leaves no autosave behind.
  if (const LiveSession* s = first_editing_session(engine.live, tab->id)) {
    if (auto reason = live_edit_block_reason(*s))
      return std::unexpected(CommandError::not_available(std::string(kCommand), std::string(*reason)));
  }
  auto index = find_version(kCommand, tab->file.versions, args);
  if (!index) return std::unexpected(std::move(index.error()));
  // The id and the design are taken before the checkpoint, which may erase this very version and
  // shift the others, leaving the index wrong.
  const std::string id = tab->file.versions[*index].id;
  auto design = version_design(tab->file.versions[*index]);
  if (!design) return std::unexpected(std::move(design.error()));

  // The checkpoint may push the restored version out and, in the same
  // millisecond, take its id: only the versions before it are looked at.
  const bool checkpoint = autosave_checkpoint(*tab, unix_millis(engine.services()));
  // In a history of 20 autosaves, restoring index 0 makes the checkpoint drop that one and append
  // its own: `kept` is 19, nothing matches and the result stays null. Restoring index 5 instead
  // finds the version at index 4. The design is restored in both cases.
  const std::size_t kept = tab->file.versions.size() - (checkpoint ? 1 : 0);
  Value result;
  for (std::size_t i = 0; i < kept; ++i)
    if (tab->file.versions[i].id == id) result = version_json(i, tab->file.versions[i]);

  // A reference into the design being replaced: its last use has to come before `tab->document` is
  // assigned.
  const doc::Document& current = *tab->document;
  doc::Document restored = (*design)->clone_parts();
  // The name, `published_library` and the comments stay those of the current file; the rest comes
  // from the version.
  restored.name = current.name;
  restored.published_library = current.published_library;
  restored.comments = clone_comments(current.comments);
  if (const auto& reanchor = engine.services().commit.reanchor_comments) reanchor(restored, current);
  // Layers made after the restore keep coming from this tab's id range.
  restored.next_free_id(current.id_client);
  restored.changed.clear();

  tab->page = page_in(restored, tab->page);
  tab->document = DocHandle(std::move(restored));
  // The selection and the open edits were made on the replaced design, and the restored one may
  // lack their nodes.
  tab->selection.clear();
  tab->edit.text_edit.reset();
  tab->edit.vector_edit.reset();
  // The restored design counts as being in the history, so an autosave right after a restore does
  // nothing until something changes.
  tab->file.last_version_doc = tab->document;
  return result;
}

}  // namespace sketvane::engine::file_cmd
