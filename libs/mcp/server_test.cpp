/*
 * Checks the server at two levels: single lines handed to `handle_line` and compared with the
 * exact answer text, and whole inputs run through `serve_stdio` over real file descriptors. The
 * backend is a fake whose replies a test can script, so what is tested is the protocol around it.
 * Because most answers are compared as text, member order and spacing count as much as the values.
 * Tables of cases share one server, which also shows that no line spoils the next. `serve_text`
 * carries input to the read loop through a file and brings the written bytes back.
 */
#include "mcp/server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "mcp/mcp_test_support.hpp"

namespace sketvane::mcp {
namespace {

namespace fs = std::filesystem;
using testing::FakeBackend;

// The server owns the fake, so a test that wants to look into the backend afterwards has to build
// it itself and keep a reference, as the stepping test below does. Tests that do not depend on
// backend results leave the answer out.
McpServer fake_server(FakeBackend::Answer answer = {}) {
  return McpServer(std::make_unique<FakeBackend>(std::move(answer)));
}

std::string answer_of(McpServer& server, std::string_view line) {
  auto answer = server::handle_line(server, line);
  return answer ? *answer : "<none>";
}

// Covers what surrounds a method call: blank lines, batches, messages that are not objects, ids,
// params, notifications, client responses and refused requests.
TEST(McpFraming, EnvelopeCases) {
  // The order of the checks shows in the rows with two faults. `{"id":[3]}` reports the missing
  // method, not the bad id, and answers with a null id. A tools/call with neither name nor valid
  // arguments reports the name. Without an "id" nothing is answered, even when the params are
  // wrong or the method is unknown.
  const std::pair<std::string, std::string> cases[] = {
      {"", "<none>"},
      {"    ", "<none>"},
      {"\r", "<none>"},
      {"\t \xE3\x80\x80", "<none>"},  // U+3000 is white space too
      {"[]", R"~({"error":{"code":-32600,"message":"empty batch"},"id":null,"jsonrpc":"2.0"})~"},
      {R"~([{"id":1,"method":"ping"},{"method":"ping"},{"id":9,"result":{}}])~", R"~([{"id":1,"jsonrpc":"2.0","result":{}}])~"},
      {R"~([{"method":"ping"},{"method":"notifications/initialized"}])~", "<none>"},
      {"[42]", R"~([{"error":{"code":-32600,"message":"message must be a JSON object"},"id":null,"jsonrpc":"2.0"}])~"},
      {"[[1]]", R"~([{"error":{"code":-32600,"message":"message must be a JSON object"},"id":null,"jsonrpc":"2.0"}])~"},
      {"42", R"~({"error":{"code":-32600,"message":"message must be a JSON object"},"id":null,"jsonrpc":"2.0"})~"},
      {R"~({"jsonrpc":"2.0","method":"ping","id":7})~", R"~({"id":7,"jsonrpc":"2.0","result":{}})~"},
      {R"~({"method":"ping","id":7})~", R"~({"id":7,"jsonrpc":"2.0","result":{}})~"},
      {R"~({"method":"ping","id":null})~", R"~({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})~"},
      {R"~({"method":"ping","id":true})~", R"~({"error":{"code":-32600,"message":"`id` must be a string or number"},"id":null,"jsonrpc":"2.0"})~"},
      {R"~({"method":"ping","id":"a"})~", R"~({"id":"a","jsonrpc":"2.0","result":{}})~"},
      {R"~({"method":"ping","id":1.5})~", R"~({"id":1.5,"jsonrpc":"2.0","result":{}})~"},
      {R"~({"method":"ping","id":-4})~", R"~({"id":-4,"jsonrpc":"2.0","result":{}})~"},
      {R"~({"method":"ping","id":1,"params":[]})~", R"~({"error":{"code":-32602,"message":"`params` must be an object"},"id":1,"jsonrpc":"2.0"})~"},
      {R"~({"method":"ping","id":1,"params":null})~", R"~({"id":1,"jsonrpc":"2.0","result":{}})~"},
      {R"~({"id":3,"result":{}})~", "<none>"},
      {R"~({"id":3,"error":{}})~", "<none>"},
      {R"~({"id":3})~", R"~({"error":{"code":-32600,"message":"missing `method` (a string)"},"id":3,"jsonrpc":"2.0"})~"},
      {R"~({"id":[3]})~", R"~({"error":{"code":-32600,"message":"missing `method` (a string)"},"id":null,"jsonrpc":"2.0"})~"},
      {R"~({"id":3,"method":7})~", R"~({"error":{"code":-32600,"message":"missing `method` (a string)"},"id":3,"jsonrpc":"2.0"})~"},
      {R"~({"method":"ping"})~", "<none>"},
      {R"~({"method":"ping","params":5})~", "<none>"},
      {R"~({"method":"initialize","params":{}})~", "<none>"},
      {R"~({"method":"no/such"})~", "<none>"},
      {R"~({"id":2,"method":"logging/setLevel","params":{"level":"debug"}})~", R"~({"id":2,"jsonrpc":"2.0","result":{}})~"},
      {R"~({"id":2,"method":"Ping"})~", R"~({"error":{"code":-32601,"message":"method not found: Ping"},"id":2,"jsonrpc":"2.0"})~"},
      {R"~({"id":4,"method":"tools/call","params":{}})~", R"~({"error":{"code":-32602,"message":"missing tool `name` (a string)"},"id":4,"jsonrpc":"2.0"})~"},
      {R"~({"id":4,"method":"tools/call","params":{"name":"Undo"}})~", R"~({"error":{"code":-32602,"message":"unknown tool `Undo`"},"id":4,"jsonrpc":"2.0"})~"},
      {R"~({"id":4,"method":"tools/call","params":{"name":"undo","arguments":[1]}})~", R"~({"error":{"code":-32602,"message":"`arguments` must be an object"},"id":4,"jsonrpc":"2.0"})~"},
      {R"~({"id":4,"method":"tools/call","params":{"arguments":[1]}})~", R"~({"error":{"code":-32602,"message":"missing tool `name` (a string)"},"id":4,"jsonrpc":"2.0"})~"},
      {R"~({"id":5,"method":"prompts/get","params":{"name":7}})~", R"~({"error":{"code":-32602,"message":"missing prompt `name` (a string)"},"id":5,"jsonrpc":"2.0"})~"},
      {R"~({"id":6,"method":"resources/read"})~", R"~({"error":{"code":-32602,"message":"missing `uri` (a string)"},"id":6,"jsonrpc":"2.0"})~"},
  };
  McpServer server = fake_server();
  // The input line is the trace text, so a mismatch in this long table names its row.
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(answer_of(server, line), expected);
  }
}

// The surplus element is dropped in silence: 1001 pings give 1000 results and no error element for
// the last one.
TEST(McpFraming, ABatchAnswersItsFirstThousandElementsOnly) {
  std::string batch = "[";
  // The ids run from 1 to 1001 in order, so an answer's id tells which element it belongs to. The
  // std::string around the literal makes the first plus a string concatenation; two plain literals
  // could not be added.
  for (int i = 1; i <= 1001; ++i) batch += (i > 1 ? "," : "") + std::string(R"~({"method":"ping","id":)~") + std::to_string(i) + "}";
  batch += "]";
  McpServer server = fake_server();
  auto answer = json::parse(answer_of(server, batch));
  ASSERT_TRUE(answer && answer->is_array());
  ASSERT_EQ(answer->as_array().size(), 1000u);
  // The count alone would not show which element went unanswered; id 1000 at the end shows that it
  // was the last.
  EXPECT_EQ(answer->as_array().back().find("id")->as_u64(), 1000u);
}

// Every message of the JSON reader that a parse error can carry, each from a
// line that shows it.
TEST(McpFraming, ParseErrorsCarryTheReadersDescription) {
  const std::pair<std::string, std::string> cases[] = {
      {"[1", "EOF while parsing a list"},
      {R"~({"a":1)~", "EOF while parsing an object"},
      {"{", "EOF while parsing an object"},
      {R"~("abc)~", "EOF while parsing a string"},
      {R"~({"a":)~", "EOF while parsing a value"},
      {R"~({"a" 1})~", "expected `:`"},
      {"[1 2]", "expected `,` or `]`"},
      {R"~({"a":1 "b":2})~", "expected `,` or `}`"},
      {"trux", "expected ident"},
      {"@", "expected value"},
      {R"~("\x")~", "invalid escape"},
      {"-x", "invalid number"},
      {"1e999", "number out of range"},
      {R"~("\udc00")~", "invalid unicode code point"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"{1:2}", "key must be a string"},
      {R"~("\ud800\u0041")~", "lone leading surrogate in hex escape"},
      {"[1,]", "trailing comma"},
      {"1 2", "trailing characters"},
      {R"~("\ud800x")~", "unexpected end of hex escape"},
      {std::string(128, '['), "recursion limit exceeded"},
  };
  McpServer server = fake_server();
  // The messages are fixed texts that clients may see, so a change in the reader's wording has to
  // be made here as well.
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    auto answer = json::parse(answer_of(server, line));
    ASSERT_TRUE(answer.has_value());
    // The code JSON-RPC 2.0 reserves for text that is not valid JSON, as opposed to -32600 for
    // valid JSON that is no valid request.
    EXPECT_EQ(answer->find("error")->find("code")->as_i64(), -32700);
    // A line that cannot be parsed has no id to repeat, even if one stands in its readable part.
    EXPECT_TRUE(answer->find("id")->is_null());
    const std::string text(answer->find("error")->find("message")->as_string());
    // The check stops before the column number, so the table pins the wording and the line but not
    // the exact column.
    EXPECT_TRUE(text.starts_with("parse error: " + message + " at line 1 column ")) << text;
  }
  // 127 levels are read; the 128th is refused.
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  // The outer array is taken as a batch and its one element is again an array. Getting the
  // complaint about a non-object therefore proves that the text was parsed to its full depth.
  EXPECT_TRUE(answer_of(server, deep).find("message must be a JSON object") != std::string::npos);
}

// A version is echoed only when it is a string that matches a supported one exactly. An unknown
// date, a number and a text with a trailing space all fall back to the default instead of failing.
TEST(McpProtocol, InitializeChoosesTheVersionAndDescribesTheBackend) {
  // The first member is JSON text spliced into the request as it stands, which is how "null" and
  // "{}" come to be params of their own.
  const std::pair<std::string, std::string> cases[] = {
      {R"~({"protocolVersion":"2024-11-05"})~", "2024-11-05"},
      {R"~({"protocolVersion":"2025-03-26"})~", "2025-03-26"},
      {R"~({"protocolVersion":"2025-06-18"})~", "2025-06-18"},
      {R"~({"protocolVersion":"2026-01-01"})~", "2025-06-18"},
      {R"~({"protocolVersion":20241105})~", "2025-06-18"},
      {R"~({"protocolVersion":"2024-11-05 "})~", "2025-06-18"},
      {"{}", "2025-06-18"},
      {"null", "2025-06-18"},
  };
  McpServer server = fake_server();
  for (const auto& [params, version] : cases) {
    SCOPED_TRACE(params);
    // The raw text is kept beside the parsed value, since the order of the members can only be
    // seen in the text.
    const std::string text = answer_of(server, R"~({"id":1,"method":"initialize","params":)~" + params + "}");
    auto answer = json::parse(text);
    ASSERT_TRUE(answer.has_value()) << text;
    const json::Value& result = *answer->find("result");
    EXPECT_EQ(result.find("protocolVersion")->as_string(), version);
    // Written out again and compared whole, so an added or dropped capability fails here too.
    EXPECT_EQ(json::to_string(*result.find("capabilities")),
              R"~({"prompts":{"listChanged":false},"resources":{"listChanged":false,"subscribe":false},"tools":{"listChanged":false}})~");
    EXPECT_EQ(json::to_string(*result.find("serverInfo")), R"~({"name":"sketvane","title":"tallowbay UI","version":"0.6.3"})~");
    const std::string_view instructions = result.find("instructions")->as_string();
    EXPECT_TRUE(instructions.starts_with("tallowbay UI is an interface design tool: pages hold frames"));
    EXPECT_TRUE(instructions.ends_with(" prompts/list has workflows. Backend: fake."));
    // The instructions are one paragraph; a line break in them would show up as an escaped newline
    // inside the answer.
    EXPECT_EQ(instructions.find('\n'), std::string_view::npos);
    // Members in byte order at every depth.
    EXPECT_LT(text.find("\"capabilities\""), text.find("\"instructions\""));
    // Each check compares neighbours, and together they fix the order of all four members.
    EXPECT_LT(text.find("\"instructions\""), text.find("\"protocolVersion\""));
    EXPECT_LT(text.find("\"protocolVersion\""), text.find("\"serverInfo\""));
  }
  // Without a params member at all.
  EXPECT_NE(answer_of(server, R"~({"id":1,"method":"initialize"})~").find(R"~("protocolVersion":"2025-06-18")~"),
            std::string::npos);
}

// An exception in a handler costs only the request that caused it. The answer keeps the request's
// id, and the ping that follows on the same server shows that serving goes on.
TEST(McpProtocol, AThrowingHandlerAnswersInternalErrorAndTheNextLineIsServed) {
  // The return type is spelled out because a body that only throws would otherwise be deduced as
  // void.
  McpServer server = fake_server([](std::string_view, const json::Value&) -> CallResult {
    throw std::runtime_error("backend exploded");
  });
  EXPECT_EQ(answer_of(server, R"~({"id":8,"method":"tools/call","params":{"name":"inspect_ui"}})~"),
            R"~({"error":{"code":-32603,"message":"internal error in `tools/call`: backend exploded (please report this bug)"},"id":8,"jsonrpc":"2.0"})~");
  EXPECT_EQ(answer_of(server, R"~({"id":9,"method":"ping"})~"), R"~({"id":9,"jsonrpc":"2.0","result":{}})~");
  // An exception without any text still gives a readable message: "panic" takes the place of the
  // empty description.
  EXPECT_EQ(panic_error("ping", "").message, "internal error in `ping`: panic (please report this bug)");
}

// Resource contents, the errors of resources/read and prompts/get, and the sizes of two lists.
TEST(McpProtocol, PromptsAndResources) {
  // One failure, one null and one object for everything else, so the requested URI decides which
  // kind of reply the server has to turn into an answer.
  McpServer server = fake_server([](std::string_view method, const json::Value&) -> CallResult {
    if (method == "engine.commands") return std::unexpected("can't reach the app");
    if (method == "node.get") return json::Value();
    // "b" stands before "a" here on purpose of the first case below, where the text handed to the
    // client has "a" first.
    return *json::parse(R"~({"b":[],"a":{"c":1,"d":{}}})~");
  });
  // A resource's text is indented JSON carried inside a JSON string, hence the escaped quotes and
  // line breaks. Bad arguments give -32602 and an unknown resource -32002, with the URI repeated
  // including its spaces, while a backend failure gives -32603 with the backend's own words.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"~({"id":1,"method":"resources/read","params":{"uri":"sketvane://document"}})~",
       R"~({"id":1,"jsonrpc":"2.0","result":{"contents":[{"mimeType":"application/json","text":"{\n  \"a\": {\n    \"c\": 1,\n    \"d\": {}\n  },\n  \"b\": []\n}","uri":"sketvane://document"}]}})~"},
      {R"~({"id":2,"method":"resources/read","params":{"uri":"sketvane://node/ 12 "}})~",
       R"~({"error":{"code":-32002,"message":"resource not found: sketvane://node/ 12 "},"id":2,"jsonrpc":"2.0"})~"},
      {R"~({"id":3,"method":"resources/read","params":{"uri":"sketvane://commands"}})~",
       R"~({"error":{"code":-32603,"message":"can't reach the app"},"id":3,"jsonrpc":"2.0"})~"},
      {R"~({"id":4,"method":"resources/read","params":{"uri":5}})~",
       R"~({"error":{"code":-32602,"message":"missing `uri` (a string)"},"id":4,"jsonrpc":"2.0"})~"},
      {R"~({"id":5,"method":"prompts/get","params":{"name":"mobile_screen"}})~",
       R"~({"error":{"code":-32602,"message":"prompt `mobile_screen` needs argument `screen`"},"id":5,"jsonrpc":"2.0"})~"},
      {R"~({"id":6,"method":"prompts/get","params":{"name":"landing_page","arguments":{"product":"tea","width":true}}})~",
       R"~({"error":{"code":-32602,"message":"argument `width` must be a string"},"id":6,"jsonrpc":"2.0"})~"},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(answer_of(server, line), expected);
  auto listed = json::parse(answer_of(server, R"~({"id":7,"method":"prompts/list"})~"));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->find("result")->find("prompts")->as_array().size(), 4u);
  // The cursor does not shorten the list: both templates come back although one is given.
  auto templates = json::parse(answer_of(server, R"~({"id":8,"method":"resources/templates/list","params":{"cursor":"x"}})~"));
  ASSERT_TRUE(templates.has_value());
  EXPECT_EQ(templates->find("result")->find("resourceTemplates")->as_array().size(), 2u);
}

// Every tool call and resource read steps the backend before its first
// call, reads as well as edits, so that a read shows what came in over the
// network since; the requests that read nothing of the backend do not.
TEST(McpProtocol, ToolCallsAndResourceReadsStepTheBackendFirst) {
  auto owned = std::make_unique<FakeBackend>();
  // Taken before the pointer is moved. Moving the unique_ptr does not move the object, so the
  // reference stays valid for as long as the server lives.
  FakeBackend& backend = *owned;
  McpServer server(std::move(owned));
  const std::pair<std::string_view, bool> cases[] = {
      {R"~({"id":1,"method":"tools/call","params":{"name":"inspect_document","arguments":{}}})~", true},
      {R"~({"id":2,"method":"tools/call","params":{"name":"get_node","arguments":{"id":3}}})~", true},
      {R"~({"id":3,"method":"tools/call","params":{"name":"run_command","arguments":{"command":"node.create"}}})~", true},
      {R"~({"id":4,"method":"resources/read","params":{"uri":"sketvane://document"}})~", true},
      {R"~({"id":5,"method":"resources/read","params":{"uri":"sketvane://node/3"}})~", true},
      {R"~({"id":6,"method":"ping"})~", false},
      {R"~({"id":7,"method":"tools/list"})~", false},
      {R"~({"id":8,"method":"resources/list"})~", false},
      {R"~({"id":9,"method":"prompts/list"})~", false},
  };
  for (const auto& [line, steps] : cases) {
    SCOPED_TRACE(line);
    // Both logs keep growing over the whole table, so each case is judged by what it adds to these
    // counts.
    const std::size_t calls = backend.calls.size();
    const std::size_t stepped = backend.steps_at.size();
    (void)answer_of(server, line);
    if (!steps) {
      EXPECT_EQ(backend.steps_at.size(), stepped);
      continue;
    }
    ASSERT_EQ(backend.steps_at.size(), stepped + 1);
    // An entry of `steps_at` is compared with the number of calls logged before this line was
    // sent. Equality means the step came before the request's first call; a step after one call
    // would give `calls + 1`.
    EXPECT_EQ(backend.steps_at.back(), calls);
    // Without a call the order check above would hold for a request that never reached the
    // backend.
    EXPECT_GT(backend.calls.size(), calls);
  }
}

// Runs the read loop over a file holding `input`; gives what it wrote.
struct Served {
  std::expected<void, std::string> outcome;
  std::string output;
};

// The process id in the folder name keeps test processes running side by side apart. Calls within
// one process reuse the same two files, so they must not overlap.
Served serve_text(McpServer& server, const std::string& input) {
  const fs::path dir = fs::temp_directory_path() / ("mcp-serve-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "in", out = dir / "out";
  {
    // The inner scope closes the stream, and so flushes it, before the file is opened again for
    // reading.
    std::ofstream f(in, std::ios::binary);
    f.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const int in_fd = ::open(in.c_str(), O_RDONLY);
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Returns by itself, since a regular file reports its end after the last byte; no second thread
  // is needed.
  Served served{server::serve_stdio(server, in_fd, out_fd), {}};
  ::close(in_fd);
  ::close(out_fd);
  std::ifstream f(out, std::ios::binary);
  // Stream buffer iterators skip no white space, so the newline after each answer can be checked.
  served.output.assign(std::istreambuf_iterator<char>(f), {});
  fs::remove_all(dir);
  return served;
}

const std::string kPing = R"~({"id":1,"method":"ping"})~";
const std::string kPong = R"~({"id":1,"jsonrpc":"2.0","result":{}})~";
// The id is null although the oversized line may hold one, because such a line is refused for its
// length.
const std::string kTooLarge = R"~({"error":{"code":-32600,"message":"message too large"},"id":null,"jsonrpc":"2.0"})~";

// A request line of exactly `size` bytes.
std::string ping_of_size(std::size_t size) {
  // Head and tail take 41 and 3 bytes, so a size of 100 gets 56 bytes of padding. The size must be
  // at least 44, or the unsigned subtraction below would wrap around.
  const std::string head = R"~({"id":2,"method":"ping","params":{"pad":")~";
  const std::string tail = "\"}}";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(McpServe, LinesAreAnsweredOneByOne) {
  McpServer server = fake_server();
  // Five lines: an empty one, one of two spaces, a ping ending in a carriage return, a lone
  // carriage return, and a ping without a newline. Only the pings are answered, the last one
  // included.
  auto served = serve_text(server, "\n  \n" + kPing + "\r\n\r\n" + kPing);
  ASSERT_TRUE(served.outcome.has_value());
  EXPECT_EQ(served.output, kPong + "\n" + kPong + "\n");
  EXPECT_EQ(serve_text(server, "").output, "");
}

TEST(McpServe, LinesUpToTheLimitAreServedAndALongerOneEndsTheLoop) {
  McpServer server = fake_server();
  const std::string exact = ping_of_size(MAX_MESSAGE_BYTES);
  // The ping after the line of exactly the limit shows that the loop goes on; its newline is not
  // part of the count.
  auto served = serve_text(server, exact + "\n" + kPing + "\n");
  ASSERT_TRUE(served.outcome.has_value());
  EXPECT_EQ(served.output, R"~({"id":2,"jsonrpc":"2.0","result":{}})~" "\n" + kPong + "\n");

  // One byte more brings the error as the last output. The ping behind it stays unanswered,
  // because the loop does not look for the start of the next line, yet the outcome still counts as
  // success.
  served = serve_text(server, ping_of_size(MAX_MESSAGE_BYTES + 1) + "\n" + kPing + "\n");
  ASSERT_TRUE(served.outcome.has_value());
  EXPECT_EQ(served.output, kTooLarge + "\n");

  // The carriage return counts.
  served = serve_text(server, exact + "\r\n" + kPing + "\n");
  EXPECT_EQ(served.output, kTooLarge + "\n");
  // `handle_line` applies the limit itself, and before it looks for blank lines: these are all
  // spaces and would otherwise get no answer.
  EXPECT_EQ(server::handle_line(server, std::string(MAX_MESSAGE_BYTES + 1, ' ')), kTooLarge);
}

TEST(McpServe, InvalidUtf8BecomesReplacementCharacters) {
  std::string seen;
  McpServer server = fake_server();
  // The literal is split because a raw string would keep `\xFF` as four characters; here it has to
  // be one byte, which is never valid in UTF-8.
  auto served = serve_text(server, R"~({"id":1,"method":"tools/call","params":{"name":"a)~" "\xFF" R"~("}})~" "\n");
  // The bytes EF BF BD are U+FFFD. The line is still parsed and its tool name looked up, so one
  // bad byte does not make the request a parse error.
  EXPECT_EQ(served.output,
            "{\"error\":{\"code\":-32602,\"message\":\"unknown tool `a\xEF\xBF\xBD`\"},\"id\":1,\"jsonrpc\":\"2.0\"}\n");
}

TEST(McpServe, AMissingInputEndsAtOnceAndAFailedWriteIsReported) {
  McpServer server = fake_server();
  // The output descriptor is just as unusable, but with no input there is nothing to write and so
  // no failure.
  EXPECT_TRUE(server::serve_stdio(server, -1, -1).has_value());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The 25 bytes fit into the pipe's buffer, so the write returns although nobody is reading yet.
  ASSERT_EQ(::write(fds[1], "{\"id\":1,\"method\":\"ping\"}\n", 25), 25);
  ::close(fds[1]);
  // The writing end is closed by now, so a loop that carried on after the failed write would meet
  // the end of the input instead of waiting forever.
  auto served = server::serve_stdio(server, fds[0], -1);
  ::close(fds[0]);
  EXPECT_FALSE(served.has_value());
}

}  // namespace
}  // namespace sketvane::mcp
