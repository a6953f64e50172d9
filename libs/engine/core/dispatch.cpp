#include "engine/core/dispatch.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <limits>

#include <fmt/format.h>

#include "base/log.hpp"
#include "collab/history.hpp"
#include "engine/core/args.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/undo.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

namespace {

using json::Value;

const CommandEntry* lookup(const Engine& engine, std::string_view id) {
  return engine.commands ? engine.commands->find(id) : find_command(id);
}

std::optional<BeforeState> take_before_state(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::nullopt;
  return BeforeState{tab->id, tab->document, tab->selection, tab->page};
}

// Puts the tab's document, selection and page back as they were before the
// command. A gesture in progress does not stop this: gestures only hold back
// the undo step, never a failed command's change.
void restore(Engine& engine, const std::optional<BeforeState>& before) {
  if (!before) return;
  OpenDoc* tab = engine.tab_by_id(before->id);
  if (!tab) return;
  tab->document = before->document;
  tab->selection = before->selection;
  tab->page = before->page;
}

void remember(Engine& engine, std::string_view id, const CommandEntry& entry, const Value& args) {
  // A repeat may hand us the remembered id and arguments themselves: copy
  // both before the remembered command is replaced.
  std::string owned_id(id);
  Value logged = log_arguments(args);
  if (entry.edits_document && !entry.repeats_last_command) {
    std::pair<std::string, Value> next(owned_id, args);
    engine.last_command = std::move(next);
  }
  engine.command_log.emplace_back(std::move(owned_id), std::move(logged));
  if (engine.command_log.size() > kCommandLogMax)
    engine.command_log.erase(engine.command_log.begin(),
                             engine.command_log.begin() + static_cast<std::ptrdiff_t>(kCommandLogTrim));
}

// ---- command log redaction ----

constexpr std::size_t kLogTextMax = 256;
constexpr std::size_t kLogListMax = 64;
constexpr std::size_t kLogDepthMax = 16;
constexpr std::size_t kLogValuesMax = 1024;
constexpr std::string_view kRedacted = "[redacted]";

bool secret_key(std::string_view key) {
  std::string k;
  k.reserve(key.size());
  for (char ch : key) k.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  static constexpr std::array<std::string_view, 7> parts{"key",   "token",  "secret", "password",
                                                         "passphrase", "invite", "owner"};
  for (auto p : parts)
    if (k.find(p) != std::string::npos) return true;
  return k == "link" || k == "code" || k == "viewcode" || k == "editcode";
}

// Cuts at a character boundary at or below the byte count.
std::string cut_text(std::string_view s, std::size_t max) {
  std::size_t n = std::min(max, s.size());
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return fmt::format("{}… ({} bytes)", s.substr(0, n), s.size());
}

std::string log_text(std::string_view s) {
  // A URL keeps its scheme, host and path; user info, query and fragment may
  // carry keys or tokens.
  if (auto scheme = s.find("://"); scheme != std::string_view::npos) {
    const std::size_t rest = scheme + 3;
    const std::size_t q = std::min(s.find_first_of("?#", rest), s.size());
    std::string_view location = s.substr(rest, q - rest);
    std::string out(s.substr(0, rest));
    const std::size_t slash = location.find('/');
    if (auto at = location.substr(0, slash).rfind('@'); at != std::string_view::npos) {
      out += fmt::format("{}@", kRedacted);
      location.remove_prefix(at + 1);
    }
    out += location;
    if (q < s.size()) out += fmt::format("?{}", kRedacted);
    return out.size() > kLogTextMax ? cut_text(out, kLogTextMax) : out;
  }
  return s.size() > kLogTextMax ? cut_text(s, kLogTextMax) : std::string(s);
}

Value log_value(const Value& v, std::size_t depth, std::size_t& budget) {
  if (budget == 0 || depth > kLogDepthMax) return Value("…");
  --budget;
  switch (v.kind()) {
    case json::Kind::String: return Value(log_text(v.as_string()));
    case json::Kind::Array: {
      json::Array out;
      const auto& a = v.as_array();
      for (std::size_t i = 0; i < a.size() && i < kLogListMax; ++i) out.push_back(log_value(a[i], depth + 1, budget));
      if (a.size() > kLogListMax) out.emplace_back(fmt::format("… ({} items)", a.size()));
      return Value(std::move(out));
    }
    case json::Kind::Object: {
      json::Object out;
      std::size_t n = 0;
      for (const auto& m : v.as_object()) {
        if (n++ == kLogListMax) {
          out.insert("…", Value(fmt::format("{} members", v.as_object().size())));
          break;
        }
        out.insert(m.key, secret_key(m.key) && !m.value.is_null() ? Value(kRedacted)
                                                                   : log_value(m.value, depth + 1, budget));
      }
      return Value(std::move(out));
    }
    default: return v;
  }
}

}  // namespace

Value ok_result() { return Value(json::Object{{"ok", true}}); }

Value log_arguments(const Value& args) {
  std::size_t budget = kLogValuesMax;
  return log_value(args, 0, budget);
}

CommandResult call_handler_guarded(std::string_view id, const std::function<CommandResult()>& call) {
  std::string message;
  try {
    return call();
  } catch (const std::exception& e) {
    message = e.what();
  } catch (const char* s) {
    message = s ? s : "panic";
  } catch (const std::string& s) {
    message = s;
  } catch (...) {
    message = "panic";
  }
  try {
    auto log = base::logger("sketvane_engine::guard");
    if (log->should_log(spdlog::level::err)) log->error("command `{}` panicked: {}", id, message);
  } catch (...) {
    // Logging must not turn a reported failure into an escaping one.
  }
  return std::unexpected(CommandError::internal(std::string(id), std::move(message)));
}

namespace {

// Why the live session of the tab refused the change just handed to it (a
// change larger than one batch carries), once; none when it took it.
std::optional<std::string> take_live_refusal(Engine& engine, TabId tab) {
  const LiveSession* s = first_editing_session(engine.live, tab);
  if (!s || !s->history) return std::nullopt;
  return std::exchange(s->history->refused, std::nullopt);
}

}  // namespace

std::expected<void, CommandError> check_edit_rules(const Engine& engine, std::string_view id,
                                                   std::string_view rule_id,
                                                   const std::optional<BeforeState>& before) {
  if (!before) return {};
  const OpenDoc* tab = engine.tab_by_id(before->id);
  if (!tab || tab->document.same_record(before->document)) return {};
  const DispatchSteps& steps = engine.services().dispatch;
  for (const EditRule* rule : {&steps.library_rule, &steps.instance_structure_rule, &steps.instance_property_rule}) {
    if (!*rule) continue;
    // Only the library rule looks at which command ran.
    std::string_view passed = rule == &steps.library_rule ? rule_id : std::string_view{};
    if (auto message = (*rule)(*before->document, *tab->document, passed))
      return std::unexpected(CommandError::not_available(std::string(id), std::move(*message)));
  }
  return {};
}

CommandResult execute_command(Engine& engine, std::string_view id, const Value& args) {
  const CommandEntry* entry = lookup(engine, id);
  if (!entry || !entry->handler) return std::unexpected(CommandError::unknown_command(std::string(id)));
  if (auto shape = check_args_object(id, args); !shape) return std::unexpected(std::move(shape.error()));

  if (engine.batch_depth > 0 && writes_files_with(*entry, args))
    return std::unexpected(CommandError::not_available(std::string(id), std::string(kFileWriteInBatch)));
  if (!entry->refused_while_live.empty()) {
    const OpenDoc* tab = engine.active_tab();
    const LiveSession& s =
        live_session_or_local(engine.live, tab ? std::optional<TabId>(tab->id) : std::nullopt);
    if (s.edit_tab)
      return std::unexpected(
          CommandError::not_available(std::string(id), std::string(entry->refused_while_live)));
  }
  if (const auto& sync = engine.services().dispatch.sync_branch_heads) sync(engine);

  const CommandHandler handler = entry->handler;
  auto run = [&] { return call_handler_guarded(id, [&] { return handler(engine, args); }); };

  if (entry->text_preview) {
    CommandResult r = run();
    if (!r) end_preview(engine);
    return r;
  }

  end_preview(engine);
  if (entry->leaves_version_preview) {
    if (OpenDoc* tab = engine.active_tab()) exit_version_preview(*tab);
  }

  const std::optional<BeforeState> before = take_before_state(engine);
  const OpenDoc* before_tab = engine.active_tab();
  const bool was_previewing = before_tab && before_tab->preview.version_preview;
  const bool had_gesture = before_tab && before_tab->gesture;
  // A canvas drag that has changed nothing yet: the press that opened it
  // was in this very frame or the pointer has not moved since.
  const bool drag_untouched = had_gesture && pointer_drag_active(engine) &&
                              before_tab->gesture->document.same_record(before_tab->document);
  CommandResult result = run();
  if (result) {
    std::string_view rule_id = id;
    std::string remembered;
    if (entry->repeats_last_command && engine.last_command) {
      remembered = engine.last_command->first;
      rule_id = remembered;
    }
    if (auto rules = check_edit_rules(engine, id, rule_id, before); !rules)
      result = std::unexpected(std::move(rules.error()));
  }
  if (!result) {
    restore(engine, before);
    return result;
  }

  if (!before) {
    if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
  } else if (OpenDoc* tab = engine.tab_by_id(before->id)) {
    // Entering, switching or leaving a version preview swaps whole documents
    // without editing one: nothing to commit, and the document brought back
    // stays the very instance it was (so a clean tab stays clean).
    const bool swapped_preview =
        entry->switches_version_preview || was_previewing != tab->preview.version_preview.has_value();
    const bool from_history = entry->restores_history && !tab_is_live(engine, tab->id);
    const bool changed = !tab->document.same_record(before->document) && !swapped_preview && !from_history;
    if (changed && tab->preview.version_preview && !entry->switches_version_preview) {
      restore(engine, before);
      return std::unexpected(CommandError::not_available(std::string(id), std::string(kVersionPreviewReason)));
    }
    if (changed) {
      if (const LiveSession* s = first_editing_session(engine.live, tab->id)) {
        if (auto reason = live_edit_block_reason(*s)) {
          restore(engine, before);
          return std::unexpected(CommandError::not_available(std::string(id), std::string(*reason)));
        }
      }
      // The commit writes the document: a pruning kept for it would hold
      // it shared and make the write copy it.
      tab->pruned.reset();
      doc::Document& now = tab->document.make_mut();
      (void)pathops::commit_document(now, *before->document, engine.services().commit);
      prune_selection(*tab);
      if (entry->unchanged_is_no_step && document_meta_eq(now, *before->document)) {
        tab->document = before->document;
        ++tab->change_counter;
        remember(engine, id, *entry, args);
        return result;
      }
      ++tab->change_counter;
      // A handler that ends the pending gesture has recorded its step (or
      // dropped it) itself; a second step would undo only half of it.
      if (!tab->gesture && !had_gesture) {
        std::optional<std::string> title;
        if (entry->edits_document) title = std::string(entry->label);
        record_undo_step(engine, before->id, std::move(title), before->document, before->selection, before->page);
        if (auto refused = take_live_refusal(engine, before->id)) {
          restore(engine, before);
          return std::unexpected(CommandError::not_available(std::string(id), std::move(*refused)));
        }
      } else if (drag_untouched && tab->gesture) {
        // The press that opened the drag also closed a popup, which wrote
        // what was typed in it. The drag redraws from its start and a
        // release without a move puts the start back: from the old start
        // either would take the edit back. The edit keeps a step of its
        // own, and the drag starts from the document it left.
        std::optional<std::string> title;
        if (entry->edits_document) title = std::string(entry->label);
        record_undo_step(engine, before->id, std::move(title), before->document, before->selection, before->page);
        if (auto refused = take_live_refusal(engine, before->id)) {
          restore(engine, before);
          return std::unexpected(CommandError::not_available(std::string(id), std::move(*refused)));
        }
        tab->gesture->document = tab->document;
        tab->gesture->selection = tab->selection;
      }
    } else {
      prune_selection(*tab);
      ++tab->change_counter;
    }
  }

  remember(engine, id, *entry, args);
  return result;
}

std::vector<TabSnapshot> snapshot_tabs(const std::vector<OpenDoc>& tabs) {
  std::vector<TabSnapshot> out;
  out.reserve(tabs.size());
  for (const OpenDoc& t : tabs) out.push_back({t.id, t.document, t.selection, t.page, t.undo.size(), t.undo_limit});
  return out;
}

std::vector<SessionId> hold_live_sends(Engine& engine, const std::vector<TabId>& tabs) {
  std::vector<SessionId> held;
  for (TabId id : tabs) {
    if (LiveSession* s = first_editing_session(engine.live, id); s && session_syncs(*s)) {
      if (s->batch_depth < std::numeric_limits<std::uint32_t>::max()) ++s->batch_depth;
      held.push_back(s->id);
    }
  }
  return held;
}

void release_live_sends(Engine& engine, const std::vector<SessionId>& held) {
  for (SessionId id : held) {
    auto it = engine.live.sessions.find(id);
    if (it != engine.live.sessions.end() && it->second.batch_depth > 0) --it->second.batch_depth;
  }
}

std::expected<std::vector<Value>, CommandError> run_batch(
    Engine& engine, std::string_view label, const std::vector<std::pair<std::string, Value>>& steps) {
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());

  // The whole state of every tab: the steps may pop undo entries, move redo
  // entries or close tabs, and a failed batch must give all of that back.
  const std::vector<OpenDoc> saved_tabs = engine.tabs;
  const std::size_t saved_active = engine.active;
  const std::size_t saved_log = engine.command_log.size();
  const auto saved_last = engine.last_command;

  for (OpenDoc& t : engine.tabs) t.undo_limit = std::numeric_limits<std::size_t>::max();
  std::vector<TabId> ids;
  for (const OpenDoc& t : saved_tabs) ids.push_back(t.id);
  const std::vector<SessionId> raised = hold_live_sends(engine, ids);

  std::vector<Value> results;
  std::optional<CommandError> failure;
  for (const auto& [id, args] : steps) {
    auto r = execute_command(engine, id, args);
    if (!r) {
      failure = std::move(r.error());
      break;
    }
    results.push_back(std::move(*r));
  }

  release_live_sends(engine, raised);

  const auto give_back = [&] {
    // Tabs the steps closed come back, tabs they opened go. What the steps
    // wrote to disk cannot be taken back, so a tab still open keeps its file
    // state: a tab saved by a step shows as unsaved against its restored
    // document instead of claiming the file holds it.
    std::vector<OpenDoc> after = std::exchange(engine.tabs, saved_tabs);
    for (OpenDoc& t : engine.tabs) {
      ++t.change_counter;
      auto now = std::find_if(after.begin(), after.end(), [&](const OpenDoc& o) { return o.id == t.id; });
      if (now == after.end()) continue;
      t.saved = std::move(now->saved);
      t.path = std::move(now->path);
      t.file.versions = std::move(now->file.versions);
      t.file.branches = std::move(now->file.branches);
      t.file.carried_branches = std::move(now->file.carried_branches);
      t.file.file_records_changed = now->file.file_records_changed;
    }
    engine.active = saved_active;
    if (engine.command_log.size() > saved_log)
      engine.command_log.resize(saved_log);
    engine.last_command = saved_last;
  };
  if (failure) {
    give_back();
    return std::unexpected(std::move(*failure));
  }

  std::vector<const OpenDoc*> changed;
  for (const OpenDoc& before : saved_tabs) {
    OpenDoc* tab = engine.tab_by_id(before.id);
    if (!tab) continue;
    tab->undo_limit = before.undo_limit;
    // The batch is one step: whatever the steps recorded or popped is
    // replaced by the lists as they were, plus that one step.
    tab->undo = before.undo;
    tab->redo = before.redo;
    if (!tab->document.same_record(before.document) && !tab->gesture) changed.push_back(&before);
  }
  for (const OpenDoc* before : changed) {
    record_undo_step(engine, before->id, std::string(label), before->document, before->selection, before->page);
    if (auto refused = take_live_refusal(engine, before->id)) {
      give_back();
      return std::unexpected(CommandError::not_available("batch", std::move(*refused)));
    }
  }
  return results;
}

}  // namespace sketvane::engine
