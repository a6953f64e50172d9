/*
 * Copies the engine's versions and branches into the rows one frame shows, and turns that frame's
 * action into commands and changes of the panel's state. version_panel_copies takes the copies,
 * timeline_entries folds them for drawing, and carry_out_version_action visits the action with a
 * Carrier holding the application, the panel and the same copies. The inline form and the delete
 * question exclude each other: a step here that opens one clears the other. Form texts are trimmed
 * only on their way into a command, so a failed command can give the form back as typed.
 */
#include "ui/versions/version_panel_state.hpp"

#include <algorithm>
#include <utility>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/save_file.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;
namespace act = version_action;

namespace {

json::Value text(std::string_view s) { return json::Value(std::string(s)); }

std::string trimmed(std::string_view s) { return std::string(base::utf8::trim_white_space(s)); }

// The name of the version with that id in this frame's copy, empty when
// the copy has none.
std::string name_of(const VersionPanelCopies& copies, std::string_view id) {
  for (const VersionRow& v : copies.versions)
    if (v.id == id) return v.name;
  return {};
}

// Has one overload for each alternative of VersionPanelAction, so an action added to the variant
// without a handler here stops std::visit from compiling. It holds references only and must not
// outlive the call.
struct Carrier {
  EditorApp& app;
  VersionHistoryPanel& panel;
  const VersionPanelCopies& copies;

  // Only success counts here: the command's value is dropped, and handlers use the bool to decide
  // on a toast or on keeping the form.
  bool run(std::string_view id, json::Object args) {
    return app.run_command(id, json::Value(std::move(args))).has_value();
  }

  void operator()(const act::Close&) {
    close_version_history(panel);
    // It reports whether a preview ended and never fails for lack of one.
    (void)run("version.exitPreview", {});
  }
  void operator()(const act::Preview& a) { (void)run("version.preview", {{"id", text(a.id)}}); }
  void operator()(const act::ExitPreview&) { (void)run("version.exitPreview", {}); }
  void operator()(const act::ToggleAutosaves& a) {
    // erase returns how many keys it removed, so 0 means the run was folded and its key is
    // inserted. The first click on "k" adds it, the second removes it.
    if (!panel.unfolded_autosaves.erase(a.key)) panel.unfolded_autosaves.insert(a.key);
  }
  void operator()(const act::NewVersion&) {
    panel.confirm_delete.reset();
    // Only an open save form is toggled shut. A rename or branch form is replaced by an empty save
    // form, and the text typed into it is lost.
    if (panel.form && panel.form->is_save()) {
      panel.form.reset();
    } else {
      panel.form = VersionForm{.focus = true};
    }
  }
  void operator()(const act::Confirm&) {
    if (!panel.form) return;
    VersionForm form = std::move(*panel.form);
    // A moved-from optional still holds a value, so without the reset an emptied form would stay
    // open after a successful command.
    panel.form.reset();
    bool ok = false;
    // Tested before `version_id`, so a form with both set would create a branch. The description
    // is not sent for a branch.
    if (form.branch) {
      ok = run("branch.create", {{"name", text(trimmed(form.name))}});
    } else if (form.version_id) {
      // The button and Enter refuse a blank new name; a call that gets here
      // anyway keeps the form rather than send what the engine refuses.
      ok = version_form_valid(form) &&
           run("version.rename", {{"id", text(*form.version_id)},
                                  {"name", text(trimmed(form.name))},
                                  {"description", text(trimmed(form.description))}});
    } else {
      ok = run("file.saveVersion",
               {{"name", text(trimmed(form.name))}, {"description", text(trimmed(form.description))}});
    }
    // The whole form comes back, untrimmed and with its `focus` flag as it was, because the
    // commands were given trimmed copies.
    if (!ok) panel.form = std::move(form);
  }
  void operator()(const act::Cancel&) { panel.form.reset(); }
  void operator()(const act::Restore& a) {
    const std::string name = name_of(copies, a.id);
    if (run("version.restore", {{"id", text(a.id)}})) app.set_toast(tr_fill("Restored “{name}”", {{"name", name}}));
  }
  void operator()(const act::Rename& a) {
    panel.confirm_delete.reset();
    const auto found = std::find_if(copies.versions.begin(), copies.versions.end(),
                                    [&](const VersionRow& v) { return v.id == a.id; });
    // An id that this frame's copies lack closes whatever form was open instead of starting a
    // rename with empty texts.
    if (found == copies.versions.end()) {
      panel.form.reset();
    } else {
      panel.form = rename_form(found->name, found->description, found->id);
    }
  }
  void operator()(const act::Duplicate& a) {
    const std::string name = name_of(copies, a.id);
    if (run("version.duplicate", {{"id", text(a.id)}}))
      app.set_toast(tr_fill("Opened “{name}” in a new tab", {{"name", name}}));
  }
  void operator()(const act::AskDelete& a) {
    panel.form.reset();
    panel.confirm_delete = a.id;
  }
  void operator()(const act::Delete& a) {
    // Cleared first: a failed delete does not bring the question back.
    panel.confirm_delete.reset();
    (void)run("version.delete", {{"id", text(a.id)}});
  }
  void operator()(const act::CancelDelete&) { panel.confirm_delete.reset(); }
  void operator()(const act::NewBranch&) {
    panel.confirm_delete.reset();
    if (panel.form && panel.form->branch) {
      panel.form.reset();
    } else {
      panel.form = VersionForm{.branch = true, .focus = true};
    }
  }
  void operator()(const act::OpenBranch& a) { (void)run("branch.open", {{"id", text(a.id)}}); }
  void operator()(const act::ReviewBranch& a) { open_branch_review(app, a.id); }
  void operator()(const act::ArchiveBranch& a) {
    if (run("branch.archive", {{"id", text(a.id)}})) app.set_toast(tr("Branch archived"));
  }
};

}  // namespace

VersionPanelCopies version_panel_copies(const engine::Engine& engine) {
  VersionPanelCopies out;
  const engine::OpenDoc* tab = engine.active_tab();
  // Without an active tab everything is empty, the branches included.
  if (!tab) return out;
  out.versions.reserve(tab->file.versions.size());
  // The file stores its versions oldest first, so v1, v2, v3 become the rows v3, v2, v1.
  // timeline_entries depends on this order for its keys.
  for (auto it = tab->file.versions.rbegin(); it != tab->file.versions.rend(); ++it) {
    out.versions.push_back(
        {.id = it->id, .name = it->name, .description = it->description, .time = it->time, .autosave = it->is_auto});
  }
  // The branches can come from another tab than the versions: on a branch's tab the versions are
  // that tab's own, while the branches are the main file's. The index is checked before it is used
  // on `tabs`.
  if (const std::optional<std::size_t> file = engine::file_tab_index(engine); file && *file < engine.tabs.size()) {
    for (const engine::BranchRecord& b : engine.tabs[*file].file.branches)
      out.branches.push_back({.id = b.id, .name = b.name, .time = b.time, .state = b.state});
  }
  if (tab->preview.version_preview) out.previewed = tab->preview.version_preview->id;
  return out;
}

VersionForm rename_form(std::string name, std::string description, std::string version_id) {
  return VersionForm{.name = std::move(name),
                     .description = std::move(description),
                     .version_id = std::move(version_id),
                     .branch = false,
                     .focus = true};
}

bool version_form_valid(const VersionForm& form) {
  return !form.version_id || !base::utf8::trim_white_space(form.name).empty();
}

void open_version_history(UiState& ui, bool branch) {
  VersionHistoryPanel& panel = ui.version_history;
  panel.open = true;
  panel.confirm_delete.reset();
  // Replaces an open form without asking and never toggles it. Runs already unfolded stay so,
  // because `unfolded_autosaves` is left alone.
  panel.form = VersionForm{.branch = branch, .focus = true};
  ui.left_collapsed = false;
  ui.left_tab = 0;
}

void close_version_history(VersionHistoryPanel& panel) {
  // Together these steps bring the panel back to a default VersionHistoryPanel; a field added to
  // the struct has to be reset here as well.
  panel.form.reset();
  panel.confirm_delete.reset();
  panel.unfolded_autosaves.clear();
  panel.open = false;
}

std::vector<TimelineEntry> timeline_entries(const std::vector<VersionRow>& versions,
                                            const std::set<std::string, std::less<>>& unfolded,
                                            const std::optional<std::string>& previewed) {
  std::vector<TimelineEntry> out;
  std::size_t i = 0;
  while (i < versions.size()) {
    std::size_t n = 0;
    while (i + n < versions.size() && versions[i + n].autosave) ++n;
    // `n` is 0 at a named version and 1 at a lone autosave, and both give a plain entry. For
    // named, auto, auto, auto, named the loop sees n = 0, then 3, then 0: a plain entry, a run
    // with first 1 and count 3, and a plain entry with first 4.
    if (n < 2) {
      out.push_back({.kind = TimelineEntry::Kind::Version, .first = i, .count = 1});
      ++i;
      continue;
    }
    // When a newer autosave joins the run, its id becomes the key, and a key stored for the former
    // newest version no longer matches.
    bool open = unfolded.contains(versions[i].id);
    // A preview opens the run for this call only and stores no key, so the run folds again once
    // the preview ends unless its own key is in the set.
    for (std::size_t k = i; k < i + n && !open; ++k) open = previewed && versions[k].id == *previewed;
    out.push_back({.kind = TimelineEntry::Kind::Run, .first = i, .count = n, .unfolded = open});
    if (open) {
      for (std::size_t k = i; k < i + n; ++k) out.push_back({.kind = TimelineEntry::Kind::Version, .first = k});
    }
    // Skips the whole run, unfolded or not. Stepping by one would find the rest of a run of three
    // again as a run of two.
    i += n;
  }
  return out;
}

void carry_out_version_action(EditorApp& app, VersionHistoryPanel& panel, const VersionPanelAction& action,
                              const VersionPanelCopies& copies) {
  std::visit(Carrier{app, panel, copies}, action);
}

}  // namespace sketvane::ui
