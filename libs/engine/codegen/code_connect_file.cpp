// The code connection file: every owner's links written by component name,
// and a file read back into a document by the same names. Reading checks
// every entry before anything is applied, so a caller can refuse a whole
// file or apply every kept link in one edit.

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/collab/filters.hpp"
#include "engine/support/support.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// The command name that the errors of check_code_connect_file are reported under.
constexpr std::string_view kImport = "codeConnect.import";

// Both members point into data owned elsewhere, the name into the list of owners and the link into
// the document, so an entry must not outlive either of them.
struct Entry {
  std::string_view component;
  const doc::CodeLink* link;
};

// The keys written here are the ones match_code_connect_file reads back; change them on both sides
// together.
json::Value entry_value(std::string_view component, const doc::CodeLink& link) {
  return json::Value(json::Object{{"component", json::Value(component)},
                                  {"importPath", json::Value(link.import_path)},
                                  {"language", json::Value(link.language)},
                                  {"name", json::Value(link.name)},
                                  {"template", json::Value(link.template_text)}});
}

// The number may arrive as an unsigned or a signed integer. A float such as 1.0 or the string "1"
// is refused.
bool is_version_one(const json::Value& v) {
  return (v.kind() == json::Kind::U64 && v.as_u64() == kCodeConnectFileVersion) ||
         (v.kind() == json::Kind::I64 && v.as_i64() == static_cast<std::int64_t>(kCodeConnectFileVersion));
}

// A missing member and one that is not a string look the same to the caller.
std::optional<std::string_view> text_member(const json::Value& entry, std::string_view key) {
  const json::Value* v = entry.find(key);
  if (!v) return std::nullopt;
  return v->if_string();
}

}  // namespace

// A list of pairs rather than a map, because several components may share a name and each of them
// has to stay reachable.
std::vector<std::pair<std::string, NodeId>> named_code_owners(const doc::Document& document) {
  std::vector<std::pair<std::string, NodeId>> out;
  for (const auto& [id, rec] : document.nodes()) {
    if (is_listed_component(document, *rec)) out.emplace_back(rec->name, id);
  }
  return out;
}

CodeConnectFileText code_connect_file_text(const doc::Document& document) {
  const auto owners = named_code_owners(document);
  std::vector<Entry> entries;
  for (const auto& [name, owner] : owners)
    if (const doc::Node* n = document.node(owner))
      for (const doc::CodeLink& link : n->rare().code_links) entries.push_back({name, &link});
  json::Array links;
  for (const Entry& e : entries) links.push_back(entry_value(e.component, *e.link));
  // Sorting makes the text independent of the order in which layers are stored, and the stable
  // sort leaves entries that compare equal in document order.
  std::stable_sort(links.begin(), links.end(), code_link_order);
  const json::Value file(json::Object{{"links", json::Value(std::move(links))},
                                      {"version", json::Value(kCodeConnectFileVersion)}});
  std::string text = json::to_pretty_string(file);
  text.push_back('\n');
  return {std::move(text), entries.size()};
}

// Checks the file as a whole; single entries are judged later, in match_code_connect_file. A file
// without a version is accepted, but one that is present must be the supported one.
std::expected<void, CommandError> check_code_connect_file(const json::Value& file) {
  if (const json::Value* version = file.find("version"); version && !is_version_one(*version))
    return std::unexpected(
        CommandError::invalid_params_with(kImport, fmt::format("version: only {} is supported", kCodeConnectFileVersion)));
  const json::Value* links = file.find("links");
  if (!links || !links->is_array())
    return std::unexpected(CommandError::invalid_params(kImport, "expected {version: 1, links: [...]}"));
  if (links->as_array().size() > kCodeConnectMaxLinks)
    return std::unexpected(
        CommandError::invalid_params_with(kImport, fmt::format("at most {} links", kCodeConnectMaxLinks)));
  return {};
}

// Changes nothing in the document: it returns the links to apply and the warnings for the entries
// it left out. It tests for the list again, so a file that was not checked first yields an empty
// result.
CodeConnectMatch match_code_connect_file(const doc::Document& document, const json::Value& file) {
  CodeConnectMatch out;
  const json::Value* links = file.find("links");
  if (!links || !links->is_array()) return out;
  const auto owners = named_code_owners(document);
  // Warnings past the limit are dropped without a trace, while links are still collected, so the
  // number of warnings does not tell how many entries failed.
  const auto warn = [&](std::string text) {
    if (out.warnings.size() < kCodeConnectMaxWarnings) out.warnings.push_back(std::move(text));
  };
  std::size_t n = 0;
  for (const json::Value& entry : links->as_array()) {
    // Counted before any entry is skipped, so the numbers in warnings are positions in the file,
    // starting at 1.
    ++n;
    const auto component = text_member(entry, "component");
    const auto language_text = text_member(entry, "language");
    const auto name = text_member(entry, "name");
    const auto template_text = text_member(entry, "template");
    std::optional<CodeLanguage> language;
    if (language_text) language = parse_code_language(base::utf8::trim_white_space(*language_text));
    if (!component || !name || !template_text || !language || !is_component_language(*language)) {
      warn(fmt::format("link {}: needs component, language (react|leptos|swiftui|compose), name and template strings",
                       n));
      continue;
    }
    const std::string_view wanted = base::utf8::trim_white_space(*component);
    // The language is stored as its canonical key, since code_link_for compares keys exactly.
    // Outer white space goes from the import path and the name but stays in the template, where it
    // may be part of the snippet.
    const doc::CodeLink link{.language = std::string(code_language_key(*language)),
                             .import_path = std::string(base::utf8::trim_white_space(
                                 text_member(entry, "importPath").value_or(std::string_view{}))),
                             .name = std::string(base::utf8::trim_white_space(*name)),
                             .template_text = std::string(*template_text)};
    bool any = false;
    for (const auto& [owner_name, owner] : owners) {
      if (owner_name != wanted) continue;
      // Set as soon as the name matches, before the link is validated, so a rejected link gets its
      // own warning and not also the one about a missing component.
      any = true;
      const auto component_id = component_of(document, owner);
      const auto model = component_id ? component_params(document, *component_id) : std::nullopt;
      if (!model) continue;
      // Validated for each owner, as each has its own parameters, so one entry can give several
      // links or several warnings. The unknown placeholder names in a successful result are
      // ignored here.
      if (auto valid = validate_code_link(*model, link, *language); !valid) {
        warn(fmt::format("link {} ({}): {}", n, wanted, valid.error()));
        continue;
      }
      out.links.emplace_back(owner, link);
    }
    // Written as a JSON string so that an empty name or one with quotes or line breaks stays
    // readable in the warning.
    if (!any) warn(fmt::format("link {}: no component named {}", n, json::to_string(json::Value(wanted))));
  }
  return out;
}

}  // namespace sketvane::engine
