#pragma once

// Random valid documents, deterministic from a seed: for round trips of the
// document's forms, the document diff and its property tests, and
// benchmarks. Every value is one the model accepts and its forms round-trip:
// finite numbers, colours and fractions in 0..1, sound trees (every child
// listed once by its parent, pages without parents, every layer under a
// page), ids that name existing records (instances their components, flows
// and navigations frames, styles and variables of the document), nesting well
// within the readers' limits, and valid UTF-8 text with quotes, escapes,
// control characters and characters beyond the BMP.
//
// The same seed and options give the same document on every platform: the
// generator uses its own 64-bit stream, never std:: distributions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {

struct GeneratorOptions {
  std::uint64_t seed = 1;
  // Layers below the pages (pages not counted).
  std::size_t layers = 200;
  std::size_t pages = 2;
  // Deepest nesting of containers below a page.
  std::size_t max_depth = 6;
  // The chance that a field leaves its default, 0..1: near 0 gives plain
  // layers (as in large real files), 1 sets every optional part.
  double richness = 0.5;

  // What the document holds besides plain layers.
  bool paints = true;  // fills and strokes beyond solid colours (gradients, images, patterns)
  bool effects = true;
  bool strokes = true;  // stroke settings, dashes, width profiles, brushes
  bool layout = true;   // auto layout, child layout, constraints, grids, guides
  bool text = true;     // text layers (otherwise none is made)
  bool vectors = true;  // vector layers with networks
  bool components = true;  // components, sets, instances, property definitions and references
  bool prototyping = true;  // interactions, flows, prototype settings
  bool styles = true;
  bool variables = true;  // collections, modes, variables, bindings, expressions
  bool comments = true;
  bool dev = true;        // dev status, notes, annotations, code links, resources, snapshots
  bool libraries = true;  // linked libraries, imported records, the library page
  // The image store and image paints; the stored bytes are placeholders,
  // not decodable pictures.
  bool images = true;
  bool exports = true;
};

class DocumentGenerator {
 public:
  explicit DocumentGenerator(GeneratorOptions options = {});
  ~DocumentGenerator();
  DocumentGenerator(const DocumentGenerator&) = delete;
  DocumentGenerator& operator=(const DocumentGenerator&) = delete;

  // A new document; each call continues the stream, so two calls differ.
  Document document();

  // One layer of the given kind with the id given, every field random (as
  // far as the options allow); ids it names (parent, children, instance
  // component, sources) are random too and need not exist. A page never has
  // a parent or layer-level guides.
  Node node(NodeId id, NodeType type);

  // The next number of the generator's stream.
  std::uint64_t next_u64();

  const GeneratorOptions& options() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One document from `options` (a shortcut for DocumentGenerator).
Document generate_document(const GeneratorOptions& options);

}  // namespace sketvane::doc
