#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::engine {

// One installed plugin. The manifest stays the JSON it was installed with
// until the plugin layer reads it.
struct InstalledPlugin {
  base::json::Value manifest;
  std::optional<std::string> path;
  std::optional<std::string> source;
  friend bool operator==(const InstalledPlugin&, const InstalledPlugin&) = default;
};

// A sharing link of an online file and its join code.
struct SharedLink {
  std::string id;
  std::string link;
  std::optional<std::string> code;
  friend bool operator==(const SharedLink&, const SharedLink&) = default;
};

struct Shared {
  SharedLink edit;
  std::optional<SharedLink> view;
  friend bool operator==(const Shared&, const Shared&) = default;
};

// Where an online file stands on its server; known only at run time.
enum class OnlineState : std::uint8_t { Unknown, Online, Gone };

// A file the user keeps on a team server.
struct OnlineFile {
  std::string server;
  std::string file;
  std::string name;
  std::string owner;
  std::string edit;
  std::string view;
  std::uint64_t created = 0;
  std::uint64_t opened = 0;
  std::optional<Shared> shared;
  OnlineState state = OnlineState::Unknown;
  std::optional<std::uint64_t> expires;
  friend bool operator==(const OnlineFile&, const OnlineFile&) = default;
};

// The most bytes a preferences file may have: the editor reads no larger
// one, so no writer of it may write more.
inline constexpr std::uint64_t kMaxPrefsFileBytes = 64u << 20;

// The team server used for online sharing when the user sets none.
inline constexpr const char* kDefaultPublishServer = "wss://share.sketvane.app/";

// The user's preferences, in the order of their keys in "state.json".
struct Prefs {
  double nudge_small = 1.0;
  double nudge_big = 10.0;
  bool keep_tool = false;
  bool rename_duplicates = false;
  bool highlight_on_hover = true;
  bool number_keys_opacity = true;
  bool show_dimensions = true;
  std::string theme = "light";
  std::array<float, 2> panel_widths{240.0f, 240.0f};
  std::string language = "system";
  std::string user_name = "You";
  bool reduce_motion = false;
  // Absent until the user decides.
  std::optional<bool> invite_links;
  std::vector<InstalledPlugin> plugins;
  // Plugin id -> setting name -> value.
  std::map<std::string, std::map<std::string, base::json::Value>> plugin_settings;
  std::optional<std::string> plugin_directory;
  std::string publish_server = kDefaultPublishServer;
  std::vector<std::string> recent_files;
  std::vector<OnlineFile> online_files;
  bool getting_started_dismissed = false;
  std::map<std::string, std::string> home_views;
  std::string home_sort = "modified";
  std::string home_order = "desc";

  Prefs() = default;
  // Out of line: copying, moving or destroying the preferences walks every
  // plugin, setting and file list, which is costly to compile into each
  // file that holds an engine.
  Prefs(const Prefs&);
  Prefs(Prefs&&) noexcept;
  Prefs& operator=(const Prefs&);
  Prefs& operator=(Prefs&&) noexcept;
  ~Prefs();

  // A fresh record of the defaults.
  static Prefs defaults() { return Prefs{}; }
  friend bool operator==(const Prefs&, const Prefs&) = default;
};

}  // namespace sketvane::engine
