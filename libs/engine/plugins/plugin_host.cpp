// The host a running plugin reaches the engine through, and the fence that
// both a whole run and each of its command calls stand inside.

#include "engine/plugins/plugin_host.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "base/control_chars.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/core/undo.hpp"
#include "engine/plugins/plugin_host_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Value;

// ---- the fence ---------------------------------------------------------------

EngineFence raise_fence(Engine& engine) {
  EngineFence fence;
  // The snapshot must come before the limits are lifted below: it carries each tab's own undo
  // limit, which restore_undo later puts back.
  fence.tabs = snapshot_tabs(engine.tabs);
  fence.active = engine.active;
  if (const OpenDoc* tab = engine.active_tab()) fence.active_id = tab->id;
  fence.command_log = engine.command_log.size();
  // With a limit in force, a full stack of 50 would lose its 3 oldest steps to 3 new ones and stay
  // 50 long, and cutting back to 50 would then drop nothing.
  for (OpenDoc& t : engine.tabs) t.undo_limit = std::numeric_limits<std::size_t>::max();
  // Held as command batches hold them, so that the counts nest.
  std::vector<TabId> ids;
  for (const TabSnapshot& t : fence.tabs) ids.push_back(t.id);
  fence.held = hold_live_sends(engine, ids);
  return fence;
}

// Only the holds end here. Undo stacks and limits stay as the work left them until roll_back_fence
// or commit_fence runs, so one of the two must follow.
void release_fence_holds(Engine& engine, const EngineFence& fence) { release_live_sends(engine, fence.held); }

void close_tabs_not_in(Engine& engine, const std::vector<TabSnapshot>& tabs) {
  std::erase_if(engine.tabs, [&](const OpenDoc& t) {
    return std::none_of(tabs.begin(), tabs.end(), [&](const TabSnapshot& s) { return s.id == t.id; });
  });
}

namespace {

// The undo stack as it was: steps the fenced work pushed are dropped.
void restore_undo(OpenDoc& tab, const TabSnapshot& snap) {
  cut_back(tab.undo, snap.undo_len);
  // Inside a run's fence, the limit a command call recorded is the already lifted one, so ending
  // the call leaves the run's own lifting in place.
  tab.undo_limit = snap.undo_limit;
}

}  // namespace

void roll_back_fence(Engine& engine, const EngineFence& fence) {
  close_tabs_not_in(engine, fence.tabs);
  for (const TabSnapshot& snap : fence.tabs) {
    OpenDoc* tab = engine.tab_by_id(snap.id);
    if (!tab) continue;
    tab->document = snap.document;
    tab->selection = snap.selection;
    tab->page = snap.page;
    restore_undo(*tab, snap);
    ++tab->change_counter;
  }
  // The active tab is found again by its id: closing the tabs the work
  // opened may have moved it.
  engine.active = fence.active;
  if (fence.active_id) {
    for (std::size_t i = 0; i < engine.tabs.size(); ++i)
      if (engine.tabs[i].id == *fence.active_id) engine.active = i;
  }
  cut_back(engine.command_log, fence.command_log);
}

// Must run before a rollback, since it compares the tabs as they stand with the snapshots. Two
// layers changed in an old tab and a new tab of five layers give 7.
std::uint64_t fence_layers_changed(const Engine& engine, const EngineFence& fence) {
  std::uint64_t layers = 0;
  for (const OpenDoc& tab : engine.tabs) {
    const auto snap = std::find_if(fence.tabs.begin(), fence.tabs.end(),
                                   [&](const TabSnapshot& s) { return s.id == tab.id; });
    if (snap == fence.tabs.end()) {
      layers += tab.document->nodes().size();
      continue;
    }
    if (tab.document.same_record(snap->document)) continue;
    snap->document->nodes().diff(tab.document->nodes(), [&](const NodeId&, const auto*, const auto*) {
      ++layers;
      return true;
    });
  }
  return layers;
}

void commit_fence(Engine& engine, const EngineFence& fence, const std::string& label) {
  std::vector<const TabSnapshot*> changed;
  for (const TabSnapshot& snap : fence.tabs) {
    OpenDoc* tab = engine.tab_by_id(snap.id);
    if (!tab) continue;
    if (!tab->document.same_record(snap.document) && !tab->gesture) changed.push_back(&snap);
    restore_undo(*tab, snap);
  }
  // Recorded only after restore_undo has cut the stacks back, which would otherwise drop these
  // steps too. Each step holds the document, selection and page from before the work, so three
  // steps pushed by a command become one that undoes them all.
  for (const TabSnapshot* snap : changed)
    record_undo_step(engine, snap->id, label, snap->document, snap->selection, snap->page);
}

// ---- the call filter -----------------------------------------------------------

namespace {

// Ids that would let a plugin reach files, the application, other plugins,
// widgets' own records, the undo history or whole batches.
constexpr std::array<std::string_view, 16> kReservedPrefixes = {
    "widget.", "file.",      "doc.",        "version.",  "app.",      "pref.",       "help.",          "plugin.",
    "plugins.", "libraries.", "library.add", "edit.undo", "edit.redo", "edit.repeat", "command.batch", "view.theme"};
// Exceptions to the doc. and version. prefixes above. An id listed here passes the first check in
// plugin_call_refusal, even with the outside flag, but still meets the later ones.
constexpr std::array<std::string_view, 2> kAllowedIds = {"doc.list", "version.list"};

constexpr std::size_t kWidgetDepthMax = 64;

// Looks into arrays and objects alike, so a pluginData object counts in a list of layers inside
// the params as well as at the top. Its other keys are let through, and the search goes on into
// their values.
bool touches_at(const Value& value, std::size_t depth) {
  if (depth >= kWidgetDepthMax) return false;
  if (auto a = value.if_array()) {
    return std::any_of(a->begin(), a->end(), [&](const Value& v) { return touches_at(v, depth + 1); });
  }
  auto o = value.if_object();
  if (!o) return false;
  for (const auto& m : *o) {
    if (m.key == "pluginData") {
      if (auto data = m.value.if_object()) {
        for (const auto& d : *data)
          if (d.key.view().starts_with(kWidgetDataKey)) return true;
      }
    }
    if (touches_at(m.value, depth + 1)) return true;
  }
  return false;
}

// Only a star at the end is special: node.* fits node.set but not node, and a lone * fits every
// id. Without it the whole id must be equal.
bool pattern_matches(std::string_view pattern, std::string_view id) {
  if (pattern.ends_with('*')) return id.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == id;
}

const CommandEntry* lookup(const Engine& engine, std::string_view id) {
  return engine.commands ? engine.commands->find(id) : find_command(id);
}

std::pair<std::uint64_t, std::string> refuse(std::string text) { return {1, std::move(text)}; }

}  // namespace

bool touches_widget_data(const Value& value) { return touches_at(value, 0); }

std::optional<std::string> plugin_call_refusal(const Engine& engine, const Manifest& manifest,
                                               std::string_view command, const Value& params) {
  const bool allowed = std::find(kAllowedIds.begin(), kAllowedIds.end(), command) != kAllowedIds.end();
  const bool reserved = std::any_of(kReservedPrefixes.begin(), kReservedPrefixes.end(),
                                    [&](std::string_view p) { return command.starts_with(p); });
  const CommandEntry* entry = lookup(engine, command);
  // Comes before the manifest is consulted, so no permission a plugin asks for can open a reserved
  // id or a command flagged as reaching outside.
  if (!allowed && (reserved || (entry && entry->reaches_outside)))
    return fmt::format("`{}` isn't available to plugins", base::quote_input(command));
  if (touches_widget_data(params)) return "plugins can't write `sketvane.widget…` layer data";
  if (entry) {
    for (std::string_view name : entry->outside_args) {
      if (name.empty()) continue;
      // An outside argument given as null counts as left out; with a value it refuses a command
      // that is otherwise allowed.
      if (const Value* v = params.find(name); v && !v->is_null()) return std::string(entry->outside_arg_refusal);
    }
  }
  const auto& patterns = manifest.permissions.commands;
  // An empty list sets no limit: an id that passed the checks above goes on.
  if (!patterns.empty() &&
      std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return pattern_matches(p, command); }))
    return fmt::format("`{}` isn't in the commands {} asked permission for", base::quote_input(command), manifest.name);
  // Catches only commands flagged as editing; for the rest, host_call compares the documents after
  // the run.
  if (manifest.permissions.access == PluginAccess::Read && entry && entry->edits_document)
    return fmt::format("`{}` edits the document, and {} may only read it", base::quote_input(command), manifest.name);
  return std::nullopt;
}

// ---- the host ------------------------------------------------------------------

std::pair<std::uint64_t, std::string> EnginePluginHost::host_call(std::string_view command, std::string_view text) {
  // Reset first, so a call refused before it runs reports no layers instead of the previous call's
  // count.
  last_call_layers_ = 0;
  auto params = json::parse(text);
  if (!params) return refuse(fmt::format("params for `{}` aren't JSON: {}", base::quote_input(command), params.error().to_string()));
  if (auto refusal = plugin_call_refusal(engine_, manifest_, command, *params)) return refuse(std::move(*refusal));
  if (!engine_.active_tab()) return refuse(CommandError::no_open_document().to_string());

  const std::size_t requests = engine_.ui_requests.size();
  const DocHandle document = engine_.active_tab()->document;
  EngineFence fence = raise_fence(engine_);
  CommandResult result = execute_command(engine_, command, *params);
  // Released before the outcome is looked at, so the refusals and the success below share one
  // release.
  release_fence_holds(engine_, fence);
  // Counted before a refusal below rolls the work back: it was done all
  // the same.
  last_call_layers_ = fence_layers_changed(engine_, fence);

  if (result) {
    const std::string id(command);
    // The command has already succeeded here, so the requests it queued are removed and the result
    // is turned into an error, which sends the call through the rollback below. The fence doesn't
    // cover ui_requests, hence the separate cut.
    if (engine_.ui_requests.size() > requests) {
      cut_back(engine_.ui_requests, requests);
      result = std::unexpected(CommandError::not_available(id, "it opens a dialog or panel, which plugins can't"));
    } else if (manifest_.permissions.access == PluginAccess::Read) {
      const OpenDoc* tab = engine_.active_tab();
      if (!tab)
        result = std::unexpected(CommandError::no_open_document());
      else if (!tab->document.same_record(document))
        result = std::unexpected(
            CommandError::not_available(id, "it changed the document, and this plugin may only read it"));
    }
  }
  if (!result) {
    roll_back_fence(engine_, fence);
    return refuse(result.error().to_string());
  }
  commit_fence(engine_, fence, std::string(command));
  return {0, json::to_string(*result)};
}

Value plugin_host_detail::selection_json(const Engine& engine) {
  json::Array ids;
  if (const OpenDoc* tab = engine.active_tab())
    for (NodeId id : tab->selection) ids.emplace_back(id);
  return Value(std::move(ids));
}

std::string EnginePluginHost::host_selection() { return json::to_string(plugin_host_detail::selection_json(engine_)); }

void EnginePluginHost::host_notify(std::string_view text) { engine_.notice = std::string(text); }

void EnginePluginHost::host_log(std::string_view text) {
  auto log = base::logger("sketvane_engine::plugins");
  if (log->should_log(spdlog::level::info)) log->info("plugin {}: {}", manifest_.id, base::quote_input(text));
}

// Answers JSON text: a stored string comes back with its quotes, and a stored null as the text
// null, which differs from none for a key that isn't stored.
std::optional<std::string> EnginePluginHost::host_setting_get(std::string_view key) {
  auto plugin = engine_.prefs.plugin_settings.find(manifest_.id);
  if (plugin == engine_.prefs.plugin_settings.end()) return std::nullopt;
  auto it = plugin->second.find(std::string(key));
  if (it == plugin->second.end()) return std::nullopt;
  return json::to_string(it->second);
}

namespace {

bool valid_setting_key(std::string_view key) {
  // The key is checked as valid UTF-8 before its characters are counted. The limit is in
  // characters, so 128 two-byte letters pass at 256 bytes.
  return !key.empty() && base::utf8::is_valid(key) && base::utf8::char_count(key) <= 128 && !base::has_control(key);
}

}  // namespace

std::optional<std::string> EnginePluginHost::host_setting_set(std::string_view key,
                                                              std::optional<std::string_view> value) {
  auto& all = engine_.prefs.plugin_settings;
  if (!value) {
    auto plugin = all.find(manifest_.id);
    if (plugin == all.end()) return std::nullopt;
    plugin->second.erase(std::string(key));
    // A plugin's last setting takes the plugin's entry with it, so removal leaves no empty entry
    // in the preferences.
    if (plugin->second.empty()) all.erase(plugin);
    return std::nullopt;
  }
  constexpr std::string_view kTooLarge = "a plugin's settings are limited to 64 KB";
  if (!valid_setting_key(key)) return "a setting's key must be 1–128 characters without control characters";
  // Measures the text as given before parsing it, so an oversized one costs no parse. Its blanks
  // count here, but not in the total below.
  if (key.size() + value->size() > kPluginSettingsMaxBytes) return std::string(kTooLarge);
  auto parsed = json::parse(*value);
  if (!parsed) return fmt::format("a setting must be JSON: {}", parsed.error().to_string());
  const std::string compact = json::to_string(*parsed);
  std::size_t total = key.size() + compact.size();
  if (auto plugin = all.find(manifest_.id); plugin != all.end()) {
    // The value being replaced is left out of the sum. With 40,000 bytes stored under a, a new
    // 50,000 for a makes 50,001 with its key and fits, while the same under b makes 90,002 and is
    // refused.
    for (const auto& [k, v] : plugin->second)
      if (k != key) total += k.size() + json::to_string(v).size();
  }
  if (total > kPluginSettingsMaxBytes) return std::string(kTooLarge);
  // An equal value leaves the preferences as they are, so nothing is saved.
  all[manifest_.id][std::string(key)] = std::move(*parsed);
  return std::nullopt;
}

}  // namespace sketvane::engine
