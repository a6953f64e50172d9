/*
 * Checks and names developer links, and gathers the links a layer shows. check_link and
 * default_link_name work on text alone, while dev_resources_of reads the document and takes one of
 * two paths. A layer below an instance gets just its own links, credited to its source layer; a
 * layer elsewhere gets its own links and, if it is an instance, those of its component and set.
 */
#include "engine/devmode/dev_resources.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/values/char_scan.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/library/variable_edits.hpp"

namespace sketvane::engine {

namespace {

void inherited(const doc::Node& from, std::vector<DevResourceEntry>& out) {
  for (const auto& r : from.rare().dev_resources) out.push_back({r.name, r.url, std::nullopt, from.id});
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The prefix must already be lower case, since only the text is folded before the comparison.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && doc::ascii_lower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::expected<std::string, std::string> check_link(std::string_view text) {
  const std::string_view link = base::utf8::trim_white_space(text);
  if (link.size() > kDevResourceMaxLinkBytes)
    return std::unexpected(fmt::format("a link is at most {} characters", kDevResourceMaxLinkBytes));
  for (std::size_t i = 0; i < link.size();) {
    const auto d = base::utf8::decode(link, i);
    if (base::utf8::is_white_space(d.code_point) || is_control(d.code_point))
      return std::unexpected(std::string("a link has no spaces"));
    // A decoded length of zero still advances one byte, so the loop cannot stall.
    i += d.length == 0 ? 1 : d.length;
  }
  std::string_view scheme;
  if (starts_with_ascii_nocase(link, "https://")) {
    scheme = "https://";
  } else if (starts_with_ascii_nocase(link, "http://")) {
    scheme = "http://";
  } else {
    return std::unexpected(std::string("a link starts with https:// or http://"));
  }
  std::string_view authority = link.substr(scheme.size());
  // With none of the three marks present find_first_of gives npos, which the min turns into the
  // full length. "a:80/x" gives "a:80".
  authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
  // The site follows the last "@": "user@:80" leaves ":80", a port without a host, which is
  // refused.
  const std::size_t at = authority.rfind('@');
  const std::string_view site = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (site.empty() || site.front() == ':')
    return std::unexpected(fmt::format("a link needs a site after {}", doc::ascii_lower(scheme)));
  return std::string(link);
}

std::string default_link_name(std::string_view link) {
  std::string_view name = link;
  if (const std::size_t scheme = name.find("://"); scheme != std::string_view::npos) name.remove_prefix(scheme + 3);
  if (name.starts_with("www.")) name.remove_prefix(4);
  if (name.ends_with('/')) name.remove_suffix(1);
  return first_chars(name, kDevResourceMaxNameChars);
}

std::vector<DevResourceEntry> dev_resources_of(const doc::Document& document, NodeId id) {
  std::vector<DevResourceEntry> out;
  const doc::Node* node = document.node(id);
  if (node == nullptr) return out;
  const std::vector<NodeId> chain = instance_scope_chain(document, id);
  // Index 0 is passed over, so only later entries of the chain can place the layer inside an
  // instance. The first instance met ends the search, before any component links are added.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const doc::Node* above = document.node(chain[i]);
    if (above == nullptr || !above->is(doc::NodeType::Instance)) continue;
    // A layer with no recorded source is named as the origin itself.
    const NodeId from = node->cold().source.value_or(node->id);
    for (const auto& r : node->rare().dev_resources) out.push_back({r.name, r.url, std::nullopt, from});
    return out;
  }
  const auto& own = node->rare().dev_resources;
  for (std::size_t i = 0; i < own.size(); ++i) out.push_back({own[i].name, own[i].url, i, std::nullopt});
  const auto* instance = node->as<doc::NodeKind::Instance>();
  if (instance == nullptr) return out;
  const doc::Node* main = document.node(instance->component);
  if (main == nullptr) return out;
  inherited(*main, out);
  const doc::Node* set = main->parent ? document.node(*main->parent) : nullptr;
  if (set != nullptr && set->is(doc::NodeType::ComponentSet)) inherited(*set, out);
  return out;
}

}  // namespace sketvane::engine
