#pragma once

// JSON forms of a document's library use (Libraries with its LibraryLink,
// ImportedComponent and ImportedRecord elements) and of a published library's
// manifest (LibraryManifest with LibraryAsset, LibraryStyle,
// LibraryCollection and LibraryVariable). One table per type serves both the
// change history's values and the document file's text
// (base::json::to_value / to_text / from_value / from_content / from_text).
//
// Libraries: "enabled", "store" (null when none), "components" and "styles"
// are always written; "collections" and "variables" only when not empty.
// Every key may be absent; also read as an array of the six values.
//
// An imported component's "ids" is an object keyed by the library-side node
// ids as decimal text. The document text lists them in ascending numeric
// order ("3" before "12"); a history value, whose keys are kept in byte order,
// in the order of their texts ("12" before "3"). A key that is not wholly a
// decimal number is refused; a repeated id keeps its last value.
//
// The manifest writes every key always; only a component asset's "id" is
// required.

#include "base/json/typed_codec.hpp"
#include "doc/tree/document_library.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::LibraryLink> : RecordCodec<doc::LibraryLink> {};
template <>
struct Codec<doc::ImportedRecord> : RecordCodec<doc::ImportedRecord> {};
template <>
struct Codec<doc::ImportedComponent> : RecordCodec<doc::ImportedComponent> {};
template <>
struct Codec<doc::Libraries> : RecordCodec<doc::Libraries> {};
template <>
struct Codec<doc::LibraryAsset> : RecordCodec<doc::LibraryAsset> {};
template <>
struct Codec<doc::LibraryStyle> : RecordCodec<doc::LibraryStyle> {};
template <>
struct Codec<doc::LibraryCollection> : RecordCodec<doc::LibraryCollection> {};
template <>
struct Codec<doc::LibraryVariable> : RecordCodec<doc::LibraryVariable> {};
template <>
struct Codec<doc::LibraryManifest> : RecordCodec<doc::LibraryManifest> {};

extern template struct RecordCodec<doc::LibraryLink>;
extern template struct RecordCodec<doc::ImportedRecord>;
extern template struct RecordCodec<doc::ImportedComponent>;
extern template struct RecordCodec<doc::Libraries>;
extern template struct RecordCodec<doc::LibraryAsset>;
extern template struct RecordCodec<doc::LibraryStyle>;
extern template struct RecordCodec<doc::LibraryCollection>;
extern template struct RecordCodec<doc::LibraryVariable>;
extern template struct RecordCodec<doc::LibraryManifest>;

}  // namespace sketvane::base::json
