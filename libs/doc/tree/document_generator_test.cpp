/*
 * Generates documents from fixed seeds, so a failure repeats on every run, and checks them in
 * three ways. Two documents of one seed are compared, the layers through their written JSON and
 * the other records directly. Documents of high richness are walked node by node, and the ids
 * found there are looked up in the same document. Last, a document made with features switched off
 * is searched for traces of them.
 */
#include "doc/tree/document_generator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "base/json/writer.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/tree/normalize.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;

// The layers of a document as one text, in id order.
std::string layers_text(const Document& doc) {
  j::TextWriter w;
  w.begin_array();
  for (const auto& [id, rec] : doc.nodes()) serialize_node(*rec, w);
  w.end_array();
  // finish() gives the text or an error; the error's message goes into the result, so a failed
  // comparison shows it.
  auto text = std::move(w).finish();
  return text ? *text : "error: " + text.error().message;
}

TEST(DocumentGenerator, SameSeedSameDocument) {
  const GeneratorOptions o{.seed = 7, .layers = 150};
  const Document a = generate_document(o);
  const Document b = generate_document(o);
  EXPECT_EQ(layers_text(a), layers_text(b));
  EXPECT_EQ(a.pages, b.pages);
  EXPECT_EQ(a.styles, b.styles);
  EXPECT_EQ(a.variables, b.variables);
  EXPECT_EQ(a.comments, b.comments);
  // The snapshots are held through shared pointers, whose == compares addresses, so two equal
  // documents would differ here; only the counts are compared.
  EXPECT_EQ(a.dev_snapshots.size(), b.dev_snapshots.size());
  DocumentGenerator gen(o);
  // Both calls draw from one generator, and the second goes on where the first stopped. Which
  // argument is evaluated first doesn't matter for an inequality.
  EXPECT_NE(layers_text(gen.document()), layers_text(gen.document()));
  EXPECT_NE(layers_text(generate_document({.seed = 8, .layers = 150})), layers_text(a));
}

// Sound trees whose records name only what exists, with every kind of layer
// among a few documents.
TEST(DocumentGenerator, DocumentsAreValid) {
  std::array<int, kNodeTypeCount> kinds{};
  DocumentGenerator gen({.seed = 99, .layers = 300, .pages = 3, .richness = 0.9});
  for (int round = 0; round < 8; ++round) {
    const Document doc = gen.document();
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems found.
    EXPECT_EQ(validate_tree(doc), std::vector<std::string>{});
    // 303 nodes without a library store, 306 with one: the store's nodes come on top of the layers
    // and pages asked for.
    EXPECT_EQ(doc.nodes().size(), 300u + 3u + (doc.libraries->store ? 3u : 0u));
    ASSERT_TRUE(doc.current_page.has_value());
    std::set<std::string, std::less<>> styles, variables;
    // insert() reports false for an id already in the set, so filling the sets also proves the ids
    // unique. Both must be full before the walk below looks names up in them.
    for (const Style& s : doc.styles) EXPECT_TRUE(styles.insert(s.id).second);
    for (const Variable& v : doc.variables.variables) EXPECT_TRUE(variables.insert(v.id).second);
    for (const auto& [id, rec] : doc.nodes()) {
      const Node& n = *rec;
      ++kinds[static_cast<std::size_t>(n.type())];
      // Strictly less: next_id itself must still be free.
      EXPECT_LT(id, doc.next_id);
      EXPECT_FALSE(std::isnan(n.width) || std::isinf(n.width));
      if (const auto* inst = n.as<kinds::Instance>()) {
        const Node* main = doc.node(inst->component);
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->is(NodeType::Component));
      }
      if (const auto* page = n.as<kinds::Page>()) {
        for (const Flow& f : page->flows) EXPECT_NE(doc.node(f.start), nullptr);
        EXPECT_TRUE(n.rare().guides.empty());
      }
      const StyleRefs& refs = n.rare().styles;
      for (const auto* ref : {&refs.fill, &refs.stroke, &refs.effect, &refs.grid, &refs.text}) {
        if (*ref) {
          EXPECT_TRUE(styles.contains(**ref)) << **ref;
        }
      }
      for (const auto& [field, var] : n.rare().bound) EXPECT_TRUE(variables.contains(var)) << var;
      if (n.cold().source) {
        EXPECT_NE(doc.node(*n.cold().source), nullptr);
      }
    }
    for (const Comment& c : doc.comments) EXPECT_NE(doc.node(c.page), nullptr);
    for (const auto& [id, snap] : doc.dev_snapshots) {
      ASSERT_NE(doc.node(id), nullptr);
      // Must stop the test on an empty list, since front() on one is undefined.
      ASSERT_FALSE(snap->nodes.empty());
      EXPECT_EQ(snap->nodes.front()->id, id);
    }
    if (doc.libraries->store) {
      const Node* store = doc.node(*doc.libraries->store);
      ASSERT_NE(store, nullptr);
      EXPECT_TRUE(store->is(NodeType::Page));
    }
  }
  // Tallied over all eight rounds, so a kind may be absent from single documents.
  for (int k = 0; k < kNodeTypeCount; ++k) EXPECT_GT(kinds[k], 0) << node_type_name(static_cast<NodeType>(k));
}

TEST(DocumentGenerator, OptionsLeaveFeaturesOut) {
  // Options not named keep their defaults, so effects, strokes, layout and prototyping stay on;
  // the check of rare() below therefore rests on richness 0 as well as on the switches.
  const Document plain = generate_document({.seed = 3,
                                            .layers = 200,
                                            .richness = 0,
                                            .text = false,
                                            .vectors = false,
                                            .components = false,
                                            .styles = false,
                                            .variables = false,
                                            .comments = false,
                                            .dev = false,
                                            .libraries = false,
                                            .images = false});
  EXPECT_TRUE(plain.styles.empty());
  EXPECT_TRUE(plain.variables.variables.empty());
  EXPECT_TRUE(plain.comments.empty());
  EXPECT_TRUE(plain.dev_snapshots.empty());
  EXPECT_TRUE(plain.images.empty());
  for (const auto& [id, rec] : plain.nodes()) {
    EXPECT_FALSE(rec->is(NodeType::Text) || rec->is(NodeType::Vector) || rec->is(NodeType::Instance) ||
                 rec->is(NodeType::Component));
    EXPECT_EQ(rec->rare(), NodeRare{});
  }
}

}  // namespace
}  // namespace sketvane::doc
