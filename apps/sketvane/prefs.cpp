#include "sketvane/prefs.hpp"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "platform/protect.hpp"
#include "sketvane/manifest_json.hpp"
#include "sketvane/record_reader.hpp"

namespace sketvane::app {

namespace fs = std::filesystem;
using base::json::Array;
using base::json::Object;
using base::json::Value;
using engine::InstalledPlugin;
using engine::Prefs;

namespace {

std::string wrong(const Value& v, std::string_view expected) {
  return "invalid type: " + std::string(json_kind_name(v)) + ", expected " + std::string(expected);
}

std::expected<std::vector<InstalledPlugin>, std::string> read_plugins(const Value& v) {
  auto items = v.if_array();
  if (!items) return std::unexpected(wrong(v, "an array"));
  std::vector<InstalledPlugin> out;
  out.reserve(items->size());
  for (const auto& item : *items) {
    auto p = installed_plugin_from_value(item);
    if (!p) return std::unexpected(p.error());
    out.push_back(std::move(*p));
  }
  return out;
}

using PluginSettings = std::map<std::string, std::map<std::string, Value>>;

std::expected<PluginSettings, std::string> read_plugin_settings(const Value& v) {
  auto members = v.if_object();
  if (!members) return std::unexpected(wrong(v, "an object"));
  PluginSettings out;
  for (const auto& m : *members) {
    auto inner = m.value.if_object();
    if (!inner) return std::unexpected("plugin_settings." + m.key.str() + ": " + wrong(m.value, "an object"));
    auto& settings = out[m.key.str()];
    for (const auto& s : *inner) settings[s.key.str()] = s.value;
  }
  return out;
}

std::expected<std::array<float, 2>, std::string> read_panel_widths(const Value& v) {
  auto items = v.if_array();
  if (!items) return std::unexpected(wrong(v, "an array of two numbers"));
  if (items->size() != 2) return std::unexpected("invalid length " + std::to_string(items->size()) + ", expected 2");
  std::array<float, 2> out{};
  for (std::size_t i = 0; i < 2; ++i) {
    auto d = read_f64((*items)[i]);
    if (!d) return std::unexpected(d.error());
    // Past the float range the width is infinite (converting would be
    // undefined); the writer then stores null.
    constexpr double kMax = std::numeric_limits<float>::max();
    out[i] = *d > kMax    ? std::numeric_limits<float>::infinity()
             : *d < -kMax ? -std::numeric_limits<float>::infinity()
                          : static_cast<float>(*d);
  }
  return out;
}

Value texts_value(const std::vector<std::string>& texts) {
  Array a;
  a.reserve(texts.size());
  for (const auto& t : texts) a.emplace_back(t);
  return Value(std::move(a));
}

}  // namespace

std::expected<InstalledPlugin, std::string> installed_plugin_from_value(const Value& v) {
  InstalledPlugin p;
  const FieldReader fields[] = {
      {"manifest",
       [&](const Value& x) -> ReadResult {
         auto m = manifest_from_value(x);
         if (!m) return std::unexpected(m.error());
         p.manifest = manifest_to_value(*m);
         return {};
       },
       true},
      {"path", [&](const Value& x) { return read_optional(x, p.path, read_text); }},
      {"source", [&](const Value& x) { return read_optional(x, p.source, read_text); }},
  };
  if (auto r = read_record(v, "InstalledPlugin", fields); !r) return std::unexpected(r.error());
  return p;
}

std::expected<Prefs, std::string> prefs_from_value(const Value& v, const SecretCodec& codec,
                                                   std::vector<SkippedField>* skipped) {
  Prefs p = Prefs::defaults();
  const FieldReader fields[] = {
      {"nudge_small", [&](const Value& x) { return store(read_f64(x), p.nudge_small); }},
      {"nudge_big", [&](const Value& x) { return store(read_f64(x), p.nudge_big); }},
      {"keep_tool", [&](const Value& x) { return store(read_bool(x), p.keep_tool); }},
      {"rename_duplicates", [&](const Value& x) { return store(read_bool(x), p.rename_duplicates); }},
      {"highlight_on_hover", [&](const Value& x) { return store(read_bool(x), p.highlight_on_hover); }},
      {"number_keys_opacity", [&](const Value& x) { return store(read_bool(x), p.number_keys_opacity); }},
      {"show_dimensions", [&](const Value& x) { return store(read_bool(x), p.show_dimensions); }},
      {"theme", [&](const Value& x) { return store(read_text(x), p.theme); }},
      {"panel_widths", [&](const Value& x) { return store(read_panel_widths(x), p.panel_widths); }},
      {"language", [&](const Value& x) { return store(read_text(x), p.language); }},
      {"user_name", [&](const Value& x) { return store(read_text(x), p.user_name); }},
      {"reduce_motion", [&](const Value& x) { return store(read_bool(x), p.reduce_motion); }},
      {"invite_links", [&](const Value& x) { return read_optional(x, p.invite_links, read_bool); }},
      {"plugins", [&](const Value& x) { return store(read_plugins(x), p.plugins); }},
      {"plugin_settings", [&](const Value& x) { return store(read_plugin_settings(x), p.plugin_settings); }},
      {"plugin_directory", [&](const Value& x) { return read_optional(x, p.plugin_directory, read_text); }},
      {"publish_server", [&](const Value& x) { return store(read_text(x), p.publish_server); }},
      {"recent_files", [&](const Value& x) { return store(read_texts(x), p.recent_files); }},
      {"online_files",
       [&](const Value& x) -> ReadResult {
         p.online_files = read_online_files(x, codec);
         return {};
       }},
      {"getting_started_dismissed", [&](const Value& x) { return store(read_bool(x), p.getting_started_dismissed); }},
      {"home_views", [&](const Value& x) { return store(read_text_map(x), p.home_views); }},
      {"home_sort", [&](const Value& x) { return store(read_text(x), p.home_sort); }},
      {"home_order", [&](const Value& x) { return store(read_text(x), p.home_order); }},
  };
  if (auto r = read_record(v, "Prefs", fields, skipped); !r) return std::unexpected(r.error());
  return p;
}

std::expected<Value, std::string> prefs_to_value(const Prefs& p, const SecretCodec& codec) {
  Object o;
  o.insert("nudge_small", Value::f64_or_null(p.nudge_small));
  o.insert("nudge_big", Value::f64_or_null(p.nudge_big));
  o.insert("keep_tool", p.keep_tool);
  o.insert("rename_duplicates", p.rename_duplicates);
  o.insert("highlight_on_hover", p.highlight_on_hover);
  o.insert("number_keys_opacity", p.number_keys_opacity);
  o.insert("show_dimensions", p.show_dimensions);
  o.insert("theme", p.theme);
  o.insert("panel_widths", Value(Array{Value::f64_or_null(static_cast<double>(p.panel_widths[0])),
                                       Value::f64_or_null(static_cast<double>(p.panel_widths[1]))}));
  o.insert("language", p.language);
  o.insert("user_name", p.user_name);
  o.insert("reduce_motion", p.reduce_motion);
  o.insert("invite_links", p.invite_links ? Value(*p.invite_links) : Value());
  Array plugins;
  for (const auto& plugin : p.plugins) {
    // A plugin without a folder kept its module in memory only: it stays
    // listed after a restart, not loaded until it is imported again.
    Object e;
    e.insert("manifest", plugin.manifest);
    if (plugin.path) e.insert("path", *plugin.path);
    if (plugin.source) e.insert("source", *plugin.source);
    plugins.emplace_back(std::move(e));
  }
  o.insert("plugins", Value(std::move(plugins)));
  if (!p.plugin_settings.empty()) {
    Object settings;
    for (const auto& [id, values] : p.plugin_settings) {
      Object inner;
      for (const auto& [k, val] : values) inner.insert(k, val);
      settings.insert(id, Value(std::move(inner)));
    }
    o.insert("plugin_settings", Value(std::move(settings)));
  }
  if (p.plugin_directory) o.insert("plugin_directory", *p.plugin_directory);
  o.insert("publish_server", p.publish_server);
  o.insert("recent_files", texts_value(p.recent_files));
  if (!p.online_files.empty()) {
    Array files;
    for (const auto& f : p.online_files) {
      auto v = online_file_to_value(f, codec);
      if (!v) return std::unexpected(v.error());
      files.push_back(std::move(*v));
    }
    o.insert("online_files", Value(std::move(files)));
  }
  o.insert("getting_started_dismissed", p.getting_started_dismissed);
  if (!p.home_views.empty()) {
    Object views;
    for (const auto& [k, val] : p.home_views) views.insert(k, val);
    o.insert("home_views", Value(std::move(views)));
  }
  o.insert("home_sort", p.home_sort);
  o.insert("home_order", p.home_order);
  return Value(std::move(o));
}

std::optional<Prefs> prefs_from_file_text(std::string_view text, const SecretCodec& codec,
                                          std::vector<SkippedField>* unread) {
  std::vector<SkippedField> skipped;
  auto whole = [&](std::string error) -> std::optional<Prefs> {
    if (unread) unread->push_back({"", std::move(error)});
    return std::nullopt;
  };
  auto parsed = base::json::parse(text);
  if (!parsed) return whole("not JSON: " + parsed.error().to_string());
  if (!parsed->is_object()) return whole("not a JSON object");
  const Value* inner = parsed->find("prefs");
  if (!inner) return whole("no \"prefs\"");
  auto prefs = prefs_from_value(*inner, codec, &skipped);
  if (!prefs) return whole(prefs.error());
  if (unread) unread->insert(unread->end(), skipped.begin(), skipped.end());
  if (prefs->recent_files.empty()) {
    if (const Value* recents = parsed->find("recents"); recents && recents->is_array()) {
      for (const auto& r : recents->as_array()) {
        if (r.is_string()) prefs->recent_files.emplace_back(r.as_string());
      }
    }
  }
  if (prefs->recent_files.size() > kRecentFilesKept) prefs->recent_files.resize(kRecentFilesKept);
  return std::move(*prefs);
}

std::expected<std::string, std::string> prefs_file_text(const Prefs& prefs, const SecretCodec& codec) {
  auto v = prefs_to_value(prefs, codec);
  if (!v) return std::unexpected(v.error());
  return base::json::to_string(Value(Object{{"prefs", std::move(*v)}}));
}

std::optional<fs::path> app_data_dir(const platform::Environment& env) {
  auto base = platform::app_data_folder(env);
  if (!base) return std::nullopt;
  return *base / kAppFolderName;
}

SecretCodec user_secret_codec(const platform::Environment& env) {
  auto protector = platform::DataProtector::for_user(env);
  if (!protector) return {};
  return secret_codec_of(std::move(*protector));
}

std::optional<Prefs> load_prefs_from(const fs::path& folder, const SecretCodec& codec,
                                     std::vector<SkippedField>* unread) {
  const fs::path file = folder / kPrefsFileName;
  auto text = base::read_bounded_text_file(file, {.limit = kMaxPrefsFileSize, .what = "a settings file"});
  if (!text) {
    const bool missing = text.error().kind == base::BoundedReadError::Kind::System && text.error().system == ENOENT;
    if (unread && !missing) unread->push_back({"", text.error().text});
    return std::nullopt;
  }
  return prefs_from_file_text(*text, codec, unread);
}

std::expected<void, std::string> keep_unread_prefs_file(const fs::path& folder) {
  const fs::path file = folder / kPrefsFileName;
  const fs::path kept = folder / kUnreadPrefsFileName;
  // A second name for the same file costs nothing whatever its size, and
  // every save replaces "state.json" by a rename, which leaves this one
  // holding the old text. Made beside and renamed over an older one.
  const fs::path link = folder / (std::string(kUnreadPrefsFileName) + ".tmp");
  std::error_code ec;
  fs::remove(link, ec);
  if (::link(file.c_str(), link.c_str()) == 0) {
    fs::rename(link, kept, ec);
    if (!ec) return {};
    fs::remove(link, ec);
  }
  // A file system without links: a copy, read whatever its size, since it
  // is the user's only copy of what did not read.
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(file.string() + ": " + std::strerror(errno));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(file.string() + ": can't be read");
  }
  return base::write_owner_only_file_atomic(kept, bytes);
}

std::string unread_prefs_notice(const std::vector<SkippedField>& unread, const fs::path& kept) {
  std::string fields;
  for (const auto& u : unread) {
    if (u.key.empty()) continue;
    if (!fields.empty()) fields += ", ";
    fields += u.key;
  }
  if (fields.empty()) {
    return fmt::format("Your settings could not be read and are back to their defaults; the old file is kept as {}",
                       kept.string());
  }
  return fmt::format("Some settings could not be read and are back to their defaults ({}); the old file is kept as {}",
                     fields, kept.string());
}

std::expected<void, std::string> save_prefs(const fs::path& folder, const Prefs& prefs, const SecretCodec& codec) {
  auto fail = [&](const std::string& error) -> std::expected<void, std::string> {
    base::logger("sketvane::services")->warn("preferences: couldn't save them in {}: {}", folder.string(), error);
    return std::unexpected(error);
  };
  if (auto made = platform::create_owner_only_folders(folder); !made) return fail(made.error());
  auto text = prefs_file_text(prefs, codec);
  if (!text) return fail(text.error());
  if (text->size() > kMaxPrefsFileSize) {
    return fail(fmt::format("they would take {} bytes, more than the {} a preferences file may have", text->size(),
                            kMaxPrefsFileSize));
  }
  if (auto w = base::write_owner_only_file_atomic(folder / kPrefsFileName, *text); !w) return fail(w.error());
  return {};
}

}  // namespace sketvane::app
