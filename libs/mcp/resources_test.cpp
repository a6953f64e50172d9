/*
 * Runs read_resource against a fake backend and compares both its answer and the backend calls it
 * made. The helper read() puts outcome and calls into one string, so a URI that should be refused
 * early also proves that no call went out. The lists are compared as complete JSON.
 */
#include "mcp/resources.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "mcp/mcp_test_support.hpp"

namespace sketvane::mcp::resources {
namespace {

using json::Value;
using mcp::testing::FakeBackend;

// Plays the backend, with the node id choosing the outcome: 404 answers null, 405 fails as a
// missing node, 406 fails for another reason, and other ids succeed.
CallResult answer(std::string_view method, const Value& params) {
  if (method == "engine.commands") {
    // The number 7 and the numeric id stand before the wanted command, so the scan has to step
    // over both to reach it.
    return *json::parse(R"~([7,{"id":3},{"id":"layout.add","shortcut":"Shift+A"},{"id":"view.fit"}])~");
  }
  if (method == "node.get") {
    // Reads the id as a number, so the parameter has to arrive as the parsed id and not as text.
    const std::uint64_t id = params.find("id")->as_u64();
    if (id == 404) return Value();
    if (id == 405) return std::unexpected("invalid parameters: no such node 405");
    if (id == 406) return std::unexpected("engine unreachable");
    return *json::parse(R"~({"id":12})~");
  }
  // Reached by document.inspect, the one other method that read_resource calls.
  return *json::parse(R"~({"doc":true})~");
}

// "ok <compact JSON> <calls>", "not found <uri>" or "backend <text>".
std::string read(std::string_view uri) {
  // A new backend for each read, so the recorded calls belong to this URI alone.
  FakeBackend backend(answer);
  auto got = read_resource(backend, uri);
  std::string calls;
  // Each call adds a space, the method and its parameters, in the order made. With no calls the
  // string stays empty and the result ends at the outcome.
  for (const auto& [method, params] : backend.calls) calls += " " + method + json::to_string(params);
  if (got) return "ok " + json::to_string(*got) + calls;
  if (const auto* missing = std::get_if<NotFound>(&got.error())) return "not found " + missing->uri + calls;
  return "backend " + std::get<Backend>(got.error()).text + calls;
}

TEST(McpResources, Reads) {
  // Where the URI alone settles the matter, as with "node/abc" or "node/-5", the expected text
  // shows no call. For 404 and 405 the call is shown, because only the backend could tell.
  // "node/3:12" and "node/ 12 " both send the id 12.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"sketvane://document", R"~(ok {"doc":true} document.inspect{"depth":8})~"},
      {"sketvane://commands", R"~(ok [7,{"id":3},{"id":"layout.add","shortcut":"Shift+A"},{"id":"view.fit"}] engine.commands{})~"},
      {"sketvane://node/12", R"~(ok {"id":12} node.get{"depth":2,"id":12})~"},
      {"sketvane://node/ 12 ", R"~(ok {"id":12} node.get{"depth":2,"id":12})~"},
      {"sketvane://node/3:12", R"~(ok {"id":12} node.get{"depth":2,"id":12})~"},
      {"sketvane://node/", "not found sketvane://node/"},
      {"sketvane://node/abc", "not found sketvane://node/abc"},
      {"sketvane://node/-5", "not found sketvane://node/-5"},
      {"sketvane://node/404", R"~(not found sketvane://node/404 node.get{"depth":2,"id":404})~"},
      {"sketvane://node/405", R"~(not found sketvane://node/405 node.get{"depth":2,"id":405})~"},
      {"sketvane://node/406", R"~(backend engine unreachable node.get{"depth":2,"id":406})~"},
      {"sketvane://command/layout.add", R"~(ok {"id":"layout.add","shortcut":"Shift+A"} engine.commands{})~"},
      {"sketvane://command/", "not found sketvane://command/ engine.commands{}"},
      {"sketvane://command/LAYOUT.ADD", "not found sketvane://command/LAYOUT.ADD engine.commands{}"},
      {"sketvane://document/", "not found sketvane://document/"},
      {"sketvane://documents", "not found sketvane://documents"},
      {"sketvane://Document", "not found sketvane://Document"},
      {"file:///etc/passwd", "not found file:///etc/passwd"},
      {"", "not found "},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(read(uri), expected) << uri;

  // This backend fails every call. The three URIs cover both whole reads and the command lookup;
  // the same outcome for a layer is id 406 above.
  FakeBackend down([](std::string_view, const Value&) -> CallResult { return std::unexpected("can't reach the app"); });
  for (std::string_view uri : {"sketvane://document", "sketvane://commands", "sketvane://command/x"}) {
    auto got = read_resource(down, uri);
    // Fatal, because error() may be used only when there is no value.
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(std::get<Backend>(got.error()).text, "can't reach the app") << uri;
  }
}

TEST(McpResources, Lists) {
  // The whole text is compared, so key order and descriptions count too: rewording a description
  // in resources.cpp means changing it here.
  EXPECT_EQ(json::to_string(list_resources()),
            R"~({"resources":[{"description":"The active document as JSON (current page's layer tree, pages, styles, selection, history), like inspect_document.","mimeType":"application/json","name":"document","title":"Active document","uri":"sketvane://document"},{"description":"Every tallowbay UI command with label, menu, shortcut and parameter docs.","mimeType":"application/json","name":"commands","title":"Command catalog","uri":"sketvane://commands"}]})~");
  // The "{id}" stays in the URI literally, for the client to fill in.
  EXPECT_EQ(json::to_string(list_resource_templates()),
            R"~({"resourceTemplates":[{"description":"One layer and its children (depth 2) as JSON.","mimeType":"application/json","name":"node","title":"Layer","uriTemplate":"sketvane://node/{id}"},{"description":"One command's label, menu path, shortcut and parameter docs, e.g. sketvane://command/layout.add.","mimeType":"application/json","name":"command","title":"Command","uriTemplate":"sketvane://command/{id}"}]})~");
}

}  // namespace
}  // namespace sketvane::mcp::resources
