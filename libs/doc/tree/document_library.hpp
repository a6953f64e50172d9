#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::doc {

class Document;

// A library linked to a file.
struct LibraryLink {
  std::string id;
  std::string name;
  std::string path;
  std::uint64_t version = 0;
  friend bool operator==(const LibraryLink&, const LibraryLink&) = default;
};

// A style, collection or variable brought in from a library.
struct ImportedRecord {
  // The library's id.
  std::string library;
  // The record's id in the library.
  std::string key;
  // The id of the local linked copy.
  std::string local;
  std::uint64_t version = 0;
  friend bool operator==(const ImportedRecord&, const ImportedRecord&) = default;
};

// A main component brought in from a library.
struct ImportedComponent {
  std::string library;
  // The component's node id in the library.
  std::uint64_t key = 0;
  // The local copy's root layer.
  NodeId root = 0;
  std::uint64_t version = 0;
  // Library node id -> local node id.
  std::map<std::uint64_t, std::uint64_t> ids;
  friend bool operator==(const ImportedComponent&, const ImportedComponent&) = default;
};

// A document's use of team libraries.
struct Libraries {
  std::vector<LibraryLink> enabled;
  // The hidden page that holds the local copies of library components.
  std::optional<NodeId> store;
  std::vector<ImportedComponent> components;
  std::vector<ImportedRecord> styles;
  std::vector<ImportedRecord> collections;
  std::vector<ImportedRecord> variables;

  // No list holds anything and no store page is named; such a record is
  // left out of the document file.
  bool is_empty() const {
    return enabled.empty() && !store && components.empty() && styles.empty() && collections.empty() &&
           variables.empty();
  }
  friend bool operator==(const Libraries&, const Libraries&) = default;
};

// The entries of a published library's manifest.
struct LibraryAsset {
  // The main component's node id in the library's document.
  std::uint64_t id = 0;
  std::string name;
  // A component set rather than a component.
  bool set = false;
  std::uint64_t version = 0;
  bool published = false;
  friend bool operator==(const LibraryAsset&, const LibraryAsset&) = default;
};
struct LibraryStyle {
  std::string id;
  std::string name;
  std::string type;
  std::uint64_t version = 0;
  bool published = false;
  friend bool operator==(const LibraryStyle&, const LibraryStyle&) = default;
};
struct LibraryCollection {
  std::string id;
  std::string name;
  std::uint64_t version = 0;
  bool published = false;
  friend bool operator==(const LibraryCollection&, const LibraryCollection&) = default;
};
struct LibraryVariable {
  std::string id;
  std::string name;
  std::string collection;
  std::string type;
  std::uint64_t version = 0;
  bool published = false;
  friend bool operator==(const LibraryVariable&, const LibraryVariable&) = default;
};

// What a published library offers, and at which version.
struct LibraryManifest {
  std::string id;
  std::string name;
  std::uint64_t version = 0;
  std::string description;
  // Seconds since 1970-01-01 UTC.
  std::uint64_t time = 0;
  std::vector<LibraryAsset> components;
  std::vector<LibraryStyle> styles;
  std::vector<LibraryCollection> collections;
  std::vector<LibraryVariable> variables;
  friend bool operator==(const LibraryManifest&, const LibraryManifest&) = default;
};

// The library that a file last published: its manifest and the published
// document.
struct PublishedLibrary {
  LibraryManifest manifest;
  std::shared_ptr<const Document> document;
};

// Equal when both hold the same shared published document, otherwise when
// the manifests are equal; two different published documents are never
// compared.
bool values_eq(const PublishedLibrary& a, const PublishedLibrary& b);

// A dev-mode annotation category.
struct AnnotationCategory {
  std::string id;
  std::string name;
  Color color;
  friend bool operator==(const AnnotationCategory&, const AnnotationCategory&) = default;
};

// The first record whose `local` is the id; null when none.
const ImportedRecord* imported_record_by_local(std::span<const ImportedRecord> records, std::string_view id);

}  // namespace sketvane::doc
