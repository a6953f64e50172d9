#pragma once

// Small builders for the tests of version histories, branches and published
// libraries: documents that paint with images, and archives read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "format/archive.hpp"
#include "format/versions.hpp"

namespace sketvane::format::testing {

// A hash-shaped key made of one repeated digit.
inline std::string hash_of(char digit) { return std::string(64, digit); }

// An image entry whose bytes are the text.
inline doc::ImageValue image_of(std::string_view bytes) {
  return doc::ImageValue{1, 1, std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end())};
}

// A document named `name` with one rectangle per hash that paints with that
// image; the store holds each image.
inline std::shared_ptr<const doc::Document> document_with_images(std::string name,
                                                                 const std::vector<std::string>& hashes) {
  auto document = std::make_shared<doc::Document>(std::move(name));
  for (const std::string& hash : hashes) {
    auto id = doc::insert_new_node(*document, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "image", 0,
                                   0, 10, 10);
    EXPECT_TRUE(id.has_value());
    if (!id) continue;
    auto node = document->node_mut(*id);
    EXPECT_TRUE(node.has_value());
    if (!node) continue;
    (*node)->fills = {doc::Paint{doc::ImagePaint{hash}}};
    document->images.insert_or_assign(hash, image_of("bytes of " + hash.substr(0, 1)));
  }
  document->take_changed();
  return document;
}

// The loaded images of a file holding every image of the documents.
inline ImageMap loaded_from(const std::vector<std::shared_ptr<const doc::Document>>& documents) {
  ImageMap loaded;
  for (const auto& d : documents) loaded.insert(d->images.begin(), d->images.end());
  return loaded;
}

// The finished archive's bytes, kept alive beside the reader that uses them.
struct WrittenArchive {
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<ArchiveReader> reader;
};

inline WrittenArchive finish_and_open(ArchiveWriter& writer) {
  WrittenArchive out;
  auto bytes = writer.finish();
  EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().text());
  if (!bytes) return out;
  out.bytes = std::move(*bytes);
  auto reader = ArchiveReader::open(out.bytes);
  EXPECT_TRUE(reader.has_value()) << (reader ? "" : reader.error().text());
  if (reader) out.reader = std::make_unique<ArchiveReader>(std::move(*reader));
  return out;
}

// An archive of the given entries, all deflated.
inline WrittenArchive archive_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  ArchiveWriter writer;
  for (const auto& [name, text] : entries) {
    auto added = writer.add_entry(name, text, Compression::Deflate);
    EXPECT_TRUE(added.has_value()) << name;
  }
  return finish_and_open(writer);
}

}  // namespace sketvane::format::testing
