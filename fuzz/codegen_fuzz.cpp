// The code writers over any document a file may hold: each of the first
// layers is written as CSS, HTML, React and Leptos markup (with its
// component's code model where it has one), SwiftUI and Compose, and
// through `generate_code` in all six languages, in px and in rem; the code
// links a file stores are parsed, validated and filled as templates. No
// input may crash, abort or recurse without bound, and the output stays
// bounded by the writers' limits: 200 children, 12 levels, 10,000
// characters. Documents are read as a file is opened, a tree that breaks
// the rules mended first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "engine/codegen/codegen.hpp"
#include "format/envelope.hpp"
#include "fuzz_check.hpp"

namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = sketvane::format::prepare_document(text);
  if (!read) return 0;
  const doc::Document& d = read->document;
  std::vector<doc::NodeId> ids;
  d.nodes().for_each([&](const doc::NodeId& id, const doc::NodeRef&) {
    if (ids.size() < 32) ids.push_back(id);
  });
  for (const doc::NodeId id : ids) {
    const doc::Node* n = d.node(id);
    if (!n) continue;
    engine::UsedCssVariables used;
    (void)engine::codegen_css(d, *n, used, false, false, engine::CssMode::Html);
    (void)engine::html_code(d, id);
    std::optional<engine::ComponentCodeModel> model;
    if (const auto component = engine::component_of(d, id)) model = engine::component_params(d, *component);
    if (model) {
      (void)engine::instance_values(d, id, *model);
      for (const engine::CodeParam& p : model->params)
        for (const auto language : {engine::CodeLanguage::React, engine::CodeLanguage::Leptos,
                                    engine::CodeLanguage::Swiftui, engine::CodeLanguage::Compose})
          SKETVANE_FUZZ_CHECK(!engine::code_value(d, *model, p, p.default_value, language).empty());
    }
    const engine::MarkupContext context{.document = &d, .root = id, .model = model ? &*model : nullptr,
                                        .base_depth = 0};
    for (const auto language : {engine::CodeLanguage::React, engine::CodeLanguage::Leptos}) {
      engine::MarkupWriter w;
      w.context = context;
      w.language = language;
      engine::write_element(w, id, nullptr, 0, "");
    }
    std::string swift;
    engine::swiftui_layer(context, id, 0, swift);
    std::string kotlin;
    engine::compose_layer(context, id, 0, kotlin);
    for (const auto language : {engine::CodeLanguage::Css, engine::CodeLanguage::Html, engine::CodeLanguage::React,
                                engine::CodeLanguage::Leptos, engine::CodeLanguage::Swiftui,
                                engine::CodeLanguage::Compose}) {
      const std::string code = engine::generate_code(d, id, language);
      SKETVANE_FUZZ_CHECK(sketvane::base::utf8::valid_up_to(code) == code.size());
      const std::string rem = engine::code_options(code, 16);
      SKETVANE_FUZZ_CHECK(sketvane::base::utf8::valid_up_to(rem) == rem.size());
    }
    if (!model) continue;
    for (const doc::CodeLink& link : n->rare().code_links) {
      (void)engine::parse_code_template(link.template_text);
      for (const auto language : {engine::CodeLanguage::React, engine::CodeLanguage::Leptos,
                                  engine::CodeLanguage::Swiftui, engine::CodeLanguage::Compose}) {
        (void)engine::validate_code_link(*model, link, language);
        (void)engine::code_connect_snippet(d, id, language, link);
      }
    }
  }
  return 0;
}
