// A team library's copies as users meet them in the shipped console
// program: a file publishes its component, another enables it, places it,
// pastes an instance copied in the library's file, and can't edit the copy;
// a file that doesn't use the library takes it up when such an instance is
// pasted,
// through `sketvane-cli run` and through an agent's `sketvane-cli mcp`.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "cli_test_program.hpp"
#include "engine/cmd/library/library_test_support.hpp"

namespace sketvane::cli {
namespace {

using base::json::Value;

constexpr std::string_view kRefusal =
    "library components, styles and variables can't be edited in this file: edit them in their library file and "
    "publish it";

class LibraryPasteProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view text) { std::ofstream(path(name), std::ios::binary) << text; }

  std::vector<Value> lines(const std::string& out) {
    std::vector<Value> parsed;
    for (const std::string& line : testing::lines_of(out)) {
      auto v = base::json::parse(line);
      EXPECT_TRUE(v.has_value()) << line;
      if (v) parsed.push_back(*v);
    }
    return parsed;
  }
  static std::string text(const Value* v) { return v ? base::json::to_string(*v) : "<absent>"; }
};

// The library's id comes from the clock, so the results are compared field
// by field.
TEST_F(LibraryPasteProgram, PublishAddPlacePasteAndTheCopyStaysReadOnly) {
  // Kit's file makes Button (2) and an instance of it (3), which it copies;
  // a new file enables Kit, places Button (its copy is 3) and pastes (5).
  const std::string steps =
      R"({"command":"file.rename","params":{"name":"Kit"}}
{"command":"node.create","params":{"type":"frame","name":"Button","width":80,"height":32}}
{"command":"component.create","params":{"ids":[2]}}
{"command":"library.publish","params":{}}
{"command":"file.saveAs","params":{"path":"kit.sketvane"}}
{"command":"instance.create","params":{"component":2,"parent":1,"x":0,"y":100}}
{"command":"edit.copy","params":{}}
{"command":"file.new","params":{}}
{"command":"library.add","params":{"path":"kit.sketvane"}}
{"command":"library.place","params":{"library":"Kit","component":"Button","x":0,"y":0}}
{"command":"edit.paste","params":{"x":200,"y":0}}
{"command":"node.get","params":{"id":5}}
{"command":"node.set","params":{"ids":[3],"props":{"name":"Mine"}}}
)";
  write("use.jsonl", steps);
  const testing::ProgramRun ran = run({"run", "use.jsonl"});
  EXPECT_EQ(ran.status, 1) << ran.err;
  const std::vector<Value> out = lines(ran.out);
  ASSERT_EQ(out.size(), 13u) << ran.out;
  const Value& published = *out[3].find("result");
  EXPECT_EQ(text(published.find("components")), "1");
  const std::string library_id(published.find("id")->as_string());
  EXPECT_EQ(out[8].find("result")->find("id")->as_string(), library_id);
  EXPECT_EQ(text(out[9].find("result")->find("component")), "3");
  EXPECT_EQ(text(out[10].find("result")), R"({"ids":[5]})");
  const Value& pasted = *out[11].find("result");
  EXPECT_EQ(text(pasted.find("type")), R"("INSTANCE")");
  EXPECT_EQ(text(pasted.find("mainComponent")), "3");
  EXPECT_EQ(text(pasted.find("mainComponentName")), R"("Button")");
  EXPECT_EQ(out[12].find("error")->as_string(),
            "command `node.set` is not available right now: " + std::string(kRefusal));

  // A file that doesn't use Kit imports Button for the same paste and
  // adds Kit at the path of the file copied from; saved and opened again,
  // the file still uses Kit there.
  write("adds.jsonl",
        R"({"command":"file.open","params":{"path":"kit.sketvane"}}
{"command":"instance.create","params":{"component":2,"parent":1,"x":0,"y":100}}
{"command":"edit.copy","params":{}}
{"command":"file.new","params":{}}
{"command":"edit.paste","params":{}}
{"command":"node.get","params":{"id":2}}
{"command":"file.saveAs","params":{"path":"uses.sketvane"}}
{"command":"file.open","params":{"path":"uses.sketvane"}}
{"command":"library.list","params":{}}
{"command":"node.set","params":{"ids":[4],"props":{"name":"Mine"}}}
)");
  const testing::ProgramRun adds = run({"run", "adds.jsonl"});
  EXPECT_EQ(adds.status, 1) << adds.err;
  const std::vector<Value> second = lines(adds.out);
  ASSERT_EQ(second.size(), 10u) << adds.out;
  EXPECT_EQ(text(second[4].find("result")), R"({"ids":[2]})");
  const Value& linked = *second[5].find("result");
  EXPECT_EQ(text(linked.find("type")), R"("INSTANCE")");
  EXPECT_EQ(text(linked.find("mainComponent")), "4");
  EXPECT_EQ(text(linked.find("mainComponentName")), R"("Button")");
  const std::string listed = text(second[8].find("result"));
  EXPECT_NE(listed.find(library_id), std::string::npos) << listed;
  EXPECT_NE(listed.find("kit.sketvane"), std::string::npos) << listed;
  EXPECT_EQ(second[9].find("error")->as_string(),
            "command `node.set` is not available right now: " + std::string(kRefusal));
}

// An agent's property edit of a copy gets the refusal as its tool error.
TEST_F(LibraryPasteProgram, AnAgentCantSetPropertiesOfACopy) {
  engine::testing::write_library_file(path("kit.sketvane"), engine::testing::kit_publication());
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"run_command", R"({"command":"library.add","params":{"path":"kit.sketvane"}})"},
      {"run_command", R"({"command":"library.place","params":{"library":"Kit","component":"Button"}})"},
      {"set_properties", R"({"ids":[3],"props":{"name":"Mine"}})"},
      {"get_node", R"({"id":3,"depth":0})"},
  };
  std::string input;
  for (std::size_t i = 0; i < calls.size(); ++i)
    input += R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 1) + R"(,"method":"tools/call","params":{"name":")" +
             calls[i].first + R"(","arguments":)" + calls[i].second + "}}\n";
  write(".stdin", input);
  const testing::ProgramRun served = testing::run_program(dir_, {"mcp"}, -1, path(".stdin"));
  ASSERT_EQ(served.status, 0) << served.err;
  const std::vector<Value> answers = lines(served.out);
  ASSERT_EQ(answers.size(), calls.size()) << served.out;
  const auto tool_text = [](const Value& answer) {
    const Value& result = *answer.find("result");
    return std::string(result.find("content")->as_array().back().find("text")->as_string());
  };
  const auto is_error = [](const Value& answer) { return answer.find("result")->find("isError")->as_bool(); };
  EXPECT_FALSE(is_error(answers[1])) << tool_text(answers[1]);
  EXPECT_NE(tool_text(answers[1]).find("\"component\": 3"), std::string::npos) << tool_text(answers[1]);
  EXPECT_TRUE(is_error(answers[2]));
  EXPECT_NE(tool_text(answers[2]).find(kRefusal), std::string::npos) << tool_text(answers[2]);
  EXPECT_NE(tool_text(answers[3]).find("\"name\": \"Button\""), std::string::npos) << tool_text(answers[3]);
}

}  // namespace
}  // namespace sketvane::cli
