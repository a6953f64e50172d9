#pragma once

// What a file can offer as a team library, and what a publication offers
// by default: everything but what a leading "." or "_" hides, and what the
// last publication carried without offering it.

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/support/list_resolvers.hpp"  // PublishCandidates, PublishSelection

namespace sketvane::engine {

// The file's own main components and component sets that lie in no other
// component (pages in order, each walked depth first; the hidden page of
// library copies is no page), its style ids and its collection ids, each in
// the document's order.
PublishCandidates library_contents(const doc::Document& document);

// The candidates that still exist, whose names do not start with "." or
// "_", and that `last` does not list as carried without being offered under
// a name that did not hide them. Order is kept.
PublishSelection default_publish_selection(const doc::Document& document, const doc::PublishedLibrary* last);

}  // namespace sketvane::engine
