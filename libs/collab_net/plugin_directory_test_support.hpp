#pragma once

// The plugin directory of the stand-in team server: plugins offered by the
// test (under any entry it likes, so a test can list a wrong digest or send
// another plugin than asked for) or published over the wire with the
// server's key, listed, downloaded and withdrawn as a team server would.

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "collab/wire_records.hpp"
#include "engine/plugins/plugins.hpp"
#include "plugin/sandbox.hpp"

namespace sketvane::collab_net::testing {

class FakePluginDirectory {
 public:
  // The entry a well-formed directory lists for a bundle: its size and
  // digest, and the manifest's id, name and version.
  static collab::PluginEntry entry_for(std::string_view id, std::string_view version,
                                       const std::vector<std::uint8_t>& bundle) {
    collab::PluginEntry entry;
    entry.id = std::string(id);
    entry.name = std::string(id);
    entry.version = std::string(version);
    entry.access = "read";
    entry.bytes = bundle.size();
    auto digest = base::sha256(std::as_bytes(std::span(bundle)));
    if (digest) entry.sha256 = base::to_hex(*digest);
    return entry;
  }

  // Offers the bytes under the entry exactly as given.
  void offer(collab::PluginEntry entry, std::vector<std::uint8_t> bundle) {
    std::lock_guard lock(mutex_);
    add(std::move(entry), std::move(bundle));
  }
  // The bundle kept for this id and version.
  std::optional<std::vector<std::uint8_t>> bundle(std::string_view id, std::string_view version) const {
    std::lock_guard lock(mutex_);
    for (const Offer& o : offers_)
      if (o.entry.id == id && o.entry.version == version) return o.bundle;
    return std::nullopt;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return offers_.size();
  }

  // The answer to one request; uploads and removals need the server's key.
  collab::PluginAnswer answer(const collab::PluginRequest& request, bool publisher) {
    using PA = collab::PluginAnswer;
    using PR = collab::PluginRequest;
    std::lock_guard lock(mutex_);
    if (const auto* list = std::get_if<PR::List>(&request.value)) return PA{PA::List{.entries = listing(list->query)}};
    if (const auto* install = std::get_if<PR::Install>(&request.value)) {
      const Offer* found = nullptr;
      for (const Offer& o : offers_)
        if (o.entry.id == install->id && (!install->version || same_version(o.entry.version, *install->version)))
          found = &o;
      if (!found) return failed("no such plugin in this directory");
      return PA{PA::Bundle{.entry = with_versions(found->entry), .bundle = found->bundle}};
    }
    if (!publisher) return failed("only the server's key may change this directory");
    if (const auto* publish = std::get_if<PR::Publish>(&request.value)) return published(publish->bundle);
    const auto& unpublish = std::get<PR::Unpublish>(request.value);
    PA::Removed removed;
    std::erase_if(offers_, [&](const Offer& o) {
      if (o.entry.id != unpublish.id || (unpublish.version && o.entry.version != *unpublish.version)) return false;
      removed.versions.push_back(o.entry.version);
      return true;
    });
    return PA{std::move(removed)};
  }

 private:
  struct Offer {
    collab::PluginEntry entry;
    std::vector<std::uint8_t> bundle;
  };

  static collab::PluginAnswer failed(std::string reason) {
    return collab::PluginAnswer{collab::PluginAnswer::Failed{.reason = std::move(reason)}};
  }
  // Versions that differ only by trailing ".0" parts are one version.
  static bool same_version(std::string_view a, std::string_view b) {
    const auto trim = [](std::string_view v) {
      while (v.ends_with(".0")) v.remove_suffix(2);
      return v;
    };
    return trim(a) == trim(b);
  }

  void add(collab::PluginEntry entry, std::vector<std::uint8_t> bundle) {
    entry.published = ++clock_;
    offers_.push_back({std::move(entry), std::move(bundle)});
  }
  // The entry with every version of its id, newest first.
  collab::PluginEntry with_versions(collab::PluginEntry entry) const {
    entry.versions.clear();
    for (auto it = offers_.rbegin(); it != offers_.rend(); ++it)
      if (it->entry.id == entry.id) entry.versions.push_back(it->entry.version);
    return entry;
  }
  // The newest offer of each id whose id or name holds the query, in the
  // order the ids were first offered.
  std::vector<collab::PluginEntry> listing(std::string_view query) const {
    std::vector<collab::PluginEntry> out;
    for (const Offer& o : offers_) {
      if (std::ranges::any_of(out, [&](const collab::PluginEntry& e) { return e.id == o.entry.id; })) continue;
      if (o.entry.id.find(query) == std::string::npos && o.entry.name.find(query) == std::string::npos) continue;
      const Offer* newest = &o;
      for (const Offer& later : offers_)
        if (later.entry.id == o.entry.id) newest = &later;
      out.push_back(with_versions(newest->entry));
    }
    return out;
  }
  collab::PluginAnswer published(const std::vector<std::uint8_t>& bytes) {
    auto bundle = engine::read_bundle(bytes, engine::kBundleMaxBytes);
    if (!bundle) return failed(bundle.error());
    auto manifest = engine::check_directory_bundle(*bundle, *plugin::plugin_sandbox());
    if (!manifest) return failed(manifest.error());
    for (const Offer& o : offers_)
      if (o.entry.id == manifest->id && o.entry.version == manifest->version)
        return failed("version " + manifest->version + " of " + manifest->id + " is already published");
    collab::PluginEntry entry = entry_for(manifest->id, manifest->version, bytes);
    entry.name = manifest->name;
    entry.description = manifest->description;
    entry.author = manifest->author;
    entry.api = manifest->api;
    entry.access = manifest->permissions.access == engine::PluginAccess::Write ? "write" : "read";
    entry.commands = manifest->permissions.commands;
    entry.widget = manifest->widget;
    add(entry, bytes);
    return collab::PluginAnswer{collab::PluginAnswer::Published{.entry = with_versions(offers_.back().entry)}};
  }

  mutable std::mutex mutex_;
  std::uint64_t clock_ = 1767225600;
  std::vector<Offer> offers_;
};

}  // namespace sketvane::collab_net::testing
