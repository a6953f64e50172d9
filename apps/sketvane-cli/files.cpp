#include "files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "base/quote_input.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/tree/search.hpp"
#include "engine/core/dispatch.hpp"
#include "program/engine_services.hpp"

namespace sketvane::cli::files {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The first page (in page-list order, pages without a record passed over)
// whose name passes the test.
template <class Test>
std::optional<NodeId> first_page_where(const doc::Document& document, Test test) {
  for (NodeId id : document.pages) {
    const doc::Node* page = document.node(id);
    if (page && test(page->name)) return id;
  }
  return std::nullopt;
}

std::string page_names(const doc::Document& document) {
  std::string names;
  for (NodeId id : document.pages) {
    const doc::Node* page = document.node(id);
    if (!page) continue;
    if (!names.empty()) names += ", ";
    // Page names come from the file: quoted, so they cannot reach the terminal raw.
    names += base::quote_input(page->name);
  }
  return names;
}

std::optional<NodeId> first_named_exactly(const doc::Document& document, const std::vector<NodeId>& candidates,
                                          std::string_view name) {
  for (NodeId id : candidates) {
    const doc::Node* node = document.node(id);
    if (node && node->name == name) return id;
  }
  return std::nullopt;
}

}  // namespace

Failed cant_open(std::string_view path, const engine::CommandError& error) {
  return Failed{fmt::format("can't open {}: {}", path, error.to_string())};
}

std::expected<doc::Document, Failed> open_input(const std::string& path) {
  auto loaded = load_file(path);
  if (!loaded) return std::unexpected(cant_open(path, loaded.error()));
  return std::move(loaded->document);
}

std::expected<NodeId, Failed> resolve_page(const doc::Document& document, const std::optional<std::string>& name) {
  if (!name) {
    if (document.pages.empty()) return std::unexpected(Failed{"the document has no pages"});
    return document.pages.front();
  }
  if (auto exact = first_page_where(document, [&](const std::string& n) { return n == *name; })) return *exact;
  if (auto folded =
          first_page_where(document, [&](const std::string& n) { return equal_ignoring_ascii_case(n, *name); }))
    return *folded;
  return std::unexpected(Failed{fmt::format("no page named `{}` (pages: {})", base::quote_input(*name), page_names(document))});
}

std::vector<NodeId> page_children(const doc::Document& document, NodeId page) {
  const doc::Node* node = document.node(page);
  if (!node) return {};
  return node->children;
}

std::expected<NodeId, Failed> find_layer(const doc::Document& document, NodeId page, std::string_view text) {
  if (auto id = doc::parse_node_id(text); id && document.node(*id)) return *id;
  const auto on_page = doc::find_nodes_by_name(document, text, page);
  if (auto exact = first_named_exactly(document, on_page, text)) return *exact;
  if (auto anywhere = first_named_exactly(document, doc::find_nodes_by_name(document, text, std::nullopt), text))
    return *anywhere;
  if (!on_page.empty()) return on_page.front();
  return std::unexpected(Failed{fmt::format("no layer with id or name `{}`", base::quote_input(text))});
}

namespace {

// Scripts and agent sessions may pin the engine clock, so that the times
// they print (comment messages, versions) are the same on every run.
constexpr const char* kClockVariable = "SKETVANE_CLOCK";

// The pinned time; none when the variable is not set.
std::expected<std::optional<std::uint64_t>, Failed> clock_pin() {
  const char* pinned = std::getenv(kClockVariable);
  if (!pinned) return std::nullopt;
  const std::string_view text(pinned);
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::unexpected(Failed{fmt::format("{} must be whole seconds since 1970, not `{}`", kClockVariable,
                                              base::quote_input(text))});
  return seconds;
}

engine::EngineServices services_at(std::optional<std::uint64_t> pin) {
  engine::EngineServices services = program::engine_services();
  // The pin is whole seconds; the clock stands at the first millisecond of
  // that second (of the last whole second there is, for a larger pin).
  constexpr std::uint64_t kLastSecond = UINT64_MAX / 1000;
  if (pin) services.unix_now_ms = [ms = std::min(*pin, kLastSecond) * 1000] { return ms; };
  return services;
}

}  // namespace

engine::Engine untitled_engine() {
  // A pin that does not read as seconds is left out here; `run` reports it.
  const auto pin = clock_pin();
  return engine::Engine::from_document(doc::Document("Untitled"), services_at(pin.value_or(std::nullopt)));
}

std::expected<engine::Engine, Failed> start_session(const std::optional<std::string>& input,
                                                    std::vector<std::string>* notes) {
  auto pin = clock_pin();
  if (!pin) return std::unexpected(std::move(pin.error()));
  if (!input) return engine::Engine::from_document(doc::Document("Untitled"), services_at(*pin));
  engine::Engine session(services_at(*pin));
  base::json::Object args{{"path", base::json::Value(*input)}};
  auto opened = engine::execute_command(session, "file.open", base::json::Value(std::move(args)));
  // A headless session has no user interface to act on what commands ask of it.
  session.ui_requests.clear();
  if (!opened) return std::unexpected(cant_open(*input, opened.error()));
  // What the open repaired or left out: "repairs" of an own file, the
  // "warnings" of an import.
  if (notes != nullptr) {
    for (std::string_view key : {"repairs", "warnings"}) {
      const base::json::Value* said = opened->find(key);
      if (said == nullptr || !said->is_array()) continue;
      for (const base::json::Value& note : said->as_array()) {
        if (note.is_string()) notes->emplace_back(note.as_string());
      }
    }
  }
  return session;
}

}  // namespace sketvane::cli::files
