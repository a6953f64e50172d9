/*
 * Maps the library records of a document to and from JSON. Each json_describe overload returns a
 * constexpr description that ties JSON keys to data members and says which keys may be absent or
 * left out. The overloads hold no state and do no parsing themselves; the codecs instantiated at
 * the end work from them. Since the Tag argument names a type of this namespace,
 * argument-dependent lookup can find an overload from base::json.
 */
#include "doc/tree/library_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

// Every key written; every key may be absent (empty texts, version 0).
constexpr auto json_describe(base::json::Tag<LibraryLink>) {
  namespace j = base::json;
  // The quoted texts are the JSON keys and are independent of the member names: a member can be
  // renamed freely, but after changing a text, values already written under the old key no longer
  // reach the member.
  return j::record<LibraryLink>("LibraryLink", j::field("id", &LibraryLink::id),
                                j::field("name", &LibraryLink::name), j::field("path", &LibraryLink::path),
                                j::field("version", &LibraryLink::version))
      .with_defaults();
}

// with_defaults() covers the whole record, so {} reads as a record with all four members at their
// defaults, and a field added to the list may be absent too.
constexpr auto json_describe(base::json::Tag<ImportedRecord>) {
  namespace j = base::json;
  return j::record<ImportedRecord>("ImportedRecord", j::field("library", &ImportedRecord::library),
                                   j::field("key", &ImportedRecord::key),
                                   j::field("local", &ImportedRecord::local),
                                   j::field("version", &ImportedRecord::version))
      .with_defaults();
}

// "library", "key" and "root" required, reported missing in that order.
constexpr auto json_describe(base::json::Tag<ImportedComponent>) {
  namespace j = base::json;
  // Defaults are given field by field here, because with_defaults() would make the first three
  // optional as well. The field order matters: for an object holding only "root", the missing
  // "library" is reported before the missing "key".
  return j::record<ImportedComponent>("ImportedComponent", j::field("library", &ImportedComponent::library),
                                      j::field("key", &ImportedComponent::key),
                                      j::field("root", &ImportedComponent::root),
                                      j::field("version", &ImportedComponent::version).defaulted(),
                                      j::field("ids", &ImportedComponent::ids).defaulted());
}

// An empty record reads from {} or []; the empty collection and variable
// lists are left out, the other lists and the store are always written.
constexpr auto json_describe(base::json::Tag<Libraries>) {
  namespace j = base::json;
  // Leaving out empty lists relies on with_defaults(): with no collections and no variables only
  // four keys are written, and reading them back must accept the two absent ones.
  return j::record<Libraries>(
             "Libraries", j::field("enabled", &Libraries::enabled), j::field("store", &Libraries::store),
             j::field("components", &Libraries::components), j::field("styles", &Libraries::styles),
             j::field("collections", &Libraries::collections).omit_if_empty(),
             j::field("variables", &Libraries::variables).omit_if_empty())
      .with_defaults();
}

// Only the asset's node id is required; component ids are numbers while
// style, collection and variable ids are texts.
constexpr auto json_describe(base::json::Tag<LibraryAsset>) {
  namespace j = base::json;
  // A field added here without defaulted() becomes required, and texts written before it existed
  // would be refused. As it stands, an object with just "id" reads, with the other four members at
  // their defaults.
  return j::record<LibraryAsset>("LibraryAsset", j::field("id", &LibraryAsset::id),
                                 j::field("name", &LibraryAsset::name).defaulted(),
                                 j::field("set", &LibraryAsset::set).defaulted(),
                                 j::field("version", &LibraryAsset::version).defaulted(),
                                 j::field("published", &LibraryAsset::published).defaulted());
}

// Unlike an asset, a style may lack even its "id" and still read, so code that needs one has to
// check for it after reading.
constexpr auto json_describe(base::json::Tag<LibraryStyle>) {
  namespace j = base::json;
  return j::record<LibraryStyle>("LibraryStyle", j::field("id", &LibraryStyle::id),
                                 j::field("name", &LibraryStyle::name), j::field("type", &LibraryStyle::type),
                                 j::field("version", &LibraryStyle::version),
                                 j::field("published", &LibraryStyle::published))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<LibraryCollection>) {
  namespace j = base::json;
  return j::record<LibraryCollection>("LibraryCollection", j::field("id", &LibraryCollection::id),
                                      j::field("name", &LibraryCollection::name),
                                      j::field("version", &LibraryCollection::version),
                                      j::field("published", &LibraryCollection::published))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<LibraryVariable>) {
  namespace j = base::json;
  // "collection" is read like the other fields; nothing in this description matches it against the
  // collections listed beside the variable.
  return j::record<LibraryVariable>(
             "LibraryVariable", j::field("id", &LibraryVariable::id),
             j::field("name", &LibraryVariable::name), j::field("collection", &LibraryVariable::collection),
             j::field("type", &LibraryVariable::type), j::field("version", &LibraryVariable::version),
             j::field("published", &LibraryVariable::published))
      .with_defaults();
}

// No list is marked omit_if_empty(), so unlike Libraries a manifest writes its collections and
// variables even when they are empty.
constexpr auto json_describe(base::json::Tag<LibraryManifest>) {
  namespace j = base::json;
  return j::record<LibraryManifest>(
             "LibraryManifest", j::field("id", &LibraryManifest::id),
             j::field("name", &LibraryManifest::name), j::field("version", &LibraryManifest::version),
             j::field("description", &LibraryManifest::description), j::field("time", &LibraryManifest::time),
             j::field("components", &LibraryManifest::components),
             j::field("styles", &LibraryManifest::styles),
             j::field("collections", &LibraryManifest::collections),
             j::field("variables", &LibraryManifest::variables))
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// Explicit instantiation has to stand in a namespace enclosing the template, hence the reopened
// base::json, and it comes after the descriptions because a constexpr function must be defined
// before a constant expression can use it.
template struct RecordCodec<doc::LibraryLink>;
template struct RecordCodec<doc::ImportedRecord>;
template struct RecordCodec<doc::ImportedComponent>;
template struct RecordCodec<doc::Libraries>;
template struct RecordCodec<doc::LibraryAsset>;
template struct RecordCodec<doc::LibraryStyle>;
template struct RecordCodec<doc::LibraryCollection>;
template struct RecordCodec<doc::LibraryVariable>;
template struct RecordCodec<doc::LibraryManifest>;

}  // namespace sketvane::base::json
