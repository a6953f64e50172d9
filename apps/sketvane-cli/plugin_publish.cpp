/*
 * Publishes a plugin folder to a team server and prints one line about the result. The address is
 * settled first: a key already in it stays, otherwise one from the environment is added. An engine
 * command then does the work through a HeadlessBackend, and its JSON answer becomes the line,
 * which names the address without its query so that the key isn't printed with it.
 */
#include "plugin_publish.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "files.hpp"
#include "mcp/headless.hpp"

namespace sketvane::cli {

namespace json = base::json;

namespace {

constexpr std::string_view kKeyVariable = "SKETVANE_SERVER_KEY";

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A member read as text: a missing one, or one of another kind, is empty.
std::string text_member(const json::Value* entry, std::string_view name) {
  if (!entry || !entry->is_object()) return {};
  const json::Value* v = entry->as_object().find(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

// Without a `?`, find returns npos and substr keeps the whole address.
std::string_view publish_base_address(std::string_view server) { return server.substr(0, server.find('?')); }

// A key in the address wins over the environment's; otherwise anything from the `?` on is
// replaced, so `s/?a=1` with key `k` gives `s/?key=k`.
std::string publish_address(std::string_view server, const std::optional<std::string>& env_key) {
  if (server.find("key=") != std::string_view::npos || !env_key) return std::string(server);
  return std::string(publish_base_address(server)) + "?key=" + *env_key;
}

std::optional<std::string> server_key_from(const char* value) {
  // An unset, blank or invalid UTF-8 variable counts as no key.
  if (!value || !base::utf8::is_valid(value)) return std::nullopt;
  const std::string_view key = trimmed(value);
  if (key.empty()) return std::nullopt;
  return std::string(key);
}

std::string published_line(const json::Value& result, std::string_view base) {
  // Each level is checked before it is read, so an unexpected answer still gives a line, with
  // empty texts and `null` for the bytes.
  const json::Value* entry = result.is_object() ? result.as_object().find("published") : nullptr;
  const json::Value* bytes = entry && entry->is_object() ? entry->as_object().find("bytes") : nullptr;
  return fmt::format("Published {} {} ({}) to {}: {} bytes, SHA-256 {}\n", text_member(entry, "name"),
                     text_member(entry, "version"), text_member(entry, "id"), base,
                     bytes ? json::to_string(*bytes) : std::string("null"), text_member(entry, "sha256"));
}

CliOutcome plugin_publish(const std::string& folder, const std::string& server, std::FILE* out) {
  const std::string address =
      publish_address(server, server_key_from(std::getenv(std::string(kKeyVariable).c_str())));
  mcp::HeadlessBackend backend(files::untitled_engine());
  auto result = backend.call(
      "engine.execute",
      json::Value(json::Object{{"command", "plugin.directory.publish"},
                               {"params", json::Value(json::Object{{"path", folder}, {"server", address}})}}));
  // A failed command returns here, before anything is written to `out`.
  if (!result) return Failed{std::move(result.error())};
  const std::string line = published_line(*result, publish_base_address(server));
  (void)std::fwrite(line.data(), 1, line.size(), out);
  return Done{0};
}

}  // namespace sketvane::cli
