// The file subcommands run as users run them: the real program on real
// files, its outputs checked by independent tools where there are some.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "base/json/reader.hpp"
#include "cli_test_documents.hpp"
#include "cli_test_program.hpp"
#include "output_writer.hpp"

namespace sketvane::cli {
namespace {

class FilesProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // Status of a shell command run in the scratch folder, its output dropped.
  int shell(const std::string& command) {
    return std::system(("cd '" + dir_ + "' && " + command + " >/dev/null 2>&1").c_str());
  }
};

TEST_F(FilesProgram, ConvertRoundTripIsStableByteForByte) {
  write("make.jsonl",
        "{\"command\":\"page.add\",\"params\":{\"name\":\"Second\"}}\n"
        "{\"command\":\"page.rename\",\"params\":{\"name\":\"Caf\u00e9 \u2014 2\"}}\n");
  auto made = run({"run", "make.jsonl", "--out", "a.sketvane"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "wrote a.sketvane\n");

  const std::pair<std::string, std::string> steps[] = {
      {"a.sketvane", "b.json"}, {"b.json", "c.sketvane"}, {"c.sketvane", "d.json"}};
  for (const auto& [in, out] : steps) {
    auto ran = run({"convert", in, out});
    ASSERT_EQ(ran.status, 0) << in << " -> " << out << ": " << ran.err;
    EXPECT_EQ(ran.out, out + "\n");
    EXPECT_EQ(ran.err, "");
  }
  const std::string b = testing::read_file(path("b.json"));
  EXPECT_FALSE(b.empty());
  EXPECT_EQ(b, testing::read_file(path("d.json")));
  EXPECT_NE(b.find("\"name\": \"Caf\u00e9 \u2014 2\""), std::string::npos);
  EXPECT_EQ(shell("unzip -t a.sketvane"), 0);
  EXPECT_EQ(shell("unzip -t c.sketvane"), 0);
}

// Every picture kind that the help names opens as a document of its own
// holding the picture as one layer, .tiff as .tif. The PNG is rendered by
// the program and converted to the other kinds it writes; the GIF, BMP and
// TIFF are the smallest of their kinds, written byte by byte.
TEST_F(FilesProgram, EveryPictureKindTheHelpNamesOpensAsOneImageLayer) {
  write("frame.jsonl", R"({"command":"node.create","params":{"type":"frame","width":4,"height":3}})" "\n");
  ASSERT_EQ(run({"run", "frame.jsonl", "--out", "frame.sketvane"}).status, 0);
  ASSERT_EQ(run({"render", "frame.sketvane", "-o", "a.png"}).status, 0);
  ASSERT_EQ(run({"convert", "a.png", "a.jpg"}).status, 0);
  ASSERT_EQ(run({"convert", "a.png", "a.webp"}).status, 0);
  const std::string tiff(
      "\x49\x49\x2a\x00\x08\x00\x00\x00\x09\x00\x00\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x01"
      "\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x02\x01\x03\x00\x03\x00\x00\x00\x7a\x00\x00\x00\x03\x01"
      "\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x06\x01\x03\x00\x01\x00\x00\x00\x02\x00\x00\x00\x11\x01"
      "\x04\x00\x01\x00\x00\x00\x80\x00\x00\x00\x15\x01\x03\x00\x01\x00\x00\x00\x03\x00\x00\x00\x16\x01"
      "\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x17\x01\x04\x00\x01\x00\x00\x00\x03\x00\x00\x00\x00\x00"
      "\x00\x00\x08\x00\x08\x00\x08\x00\xff\x00\x00",
      131);
  const std::string gif(
      "\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9\x04\x01\x00"
      "\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
      43);
  const std::string bmp(
      "\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00"
      "\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\xff\x00\x00\x00\x00\xff\x00\x00\xff\x00\x00",
      70);
  write("a.gif", gif);
  write("a.bmp", bmp);
  write("a.tif", tiff);
  write("a.tiff", tiff);
  const std::string help = run({"help"}).out;
  const std::pair<const char*, const char*> kinds[] = {{"a.png", ".png"}, {"a.jpg", ".jpg"}, {"a.webp", ".webp"},
                                                       {"a.gif", ".gif"}, {"a.bmp", ".bmp"},  {"a.tif", ".tif"},
                                                       {"a.tiff", ".tif"}};
  for (const auto& [file, named] : kinds) {
    SCOPED_TRACE(file);
    EXPECT_NE(help.find(named), std::string::npos);
    const auto info = run({"info", file, "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"images\": 1,"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"nodes\": 2,"), std::string::npos) << info.out;
  }
}

TEST_F(FilesProgram, FailuresNameThePathAsTyped) {
  auto missing = run({"info", "missing.sketvane"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(missing.err.starts_with("error: can't open missing.sketvane: ")) << missing.err;

  write("s.jsonl", "{\"command\":\"page.list\"}\n");
  auto no_input = run({"run", "s.jsonl", "--in", "./nowhere.json"});
  EXPECT_EQ(no_input.status, 1);
  EXPECT_EQ(no_input.out, "");
  EXPECT_TRUE(no_input.err.starts_with("error: can't open ./nowhere.json: ")) << no_input.err;

  auto unknown = run({"convert", "missing.sketvane", "out.txt"});
  EXPECT_EQ(unknown.status, 1);  // the input is opened first
  auto bad_out = run({"run", "s.jsonl", "--out", "out.bmp"});
  EXPECT_EQ(bad_out.status, 2);
  EXPECT_TRUE(bad_out.out.starts_with("{\"command\":\"page.list\",\"ok\":true"));
  EXPECT_TRUE(bad_out.err.starts_with("error: unknown output format `.bmp` (sketvane, json, svg, png, jpg, webp, pdf, fig)\n\n"));
}

// A file over its limit is refused at once with the limit's message,
// whatever it holds: these are sparse, so the refusal costs neither the
// disk nor, as the most memory any child held shows, the file's size. A
// named pipe is refused without waiting for a writer.
TEST_F(FilesProgram, AFileOverItsLimitIsRefusedBeforeItIsRead) {
  const auto sparse = [&](std::string_view name, std::uint64_t size) {
    write(name, "");
    ASSERT_EQ(::truncate(path(name).c_str(), static_cast<off_t>(size)), 0);
  };
  sparse("huge.json", 536'870'913);
  sparse("huge.sketvane", 2'147'483'649);
  ASSERT_EQ(::mkfifo(path("pipe.sketvane").c_str(), 0600), 0);
  struct Case {
    std::string file;
    std::string err;
  };
  const Case cases[] = {
      {"huge.json",
       "error: can't open huge.json: huge.json: larger than 512 MiB (536870912 bytes), the most JSON document text "
       "may have\n"},
      {"huge.sketvane",
       "error: can't open huge.sketvane: huge.sketvane: larger than 2 GiB (2147483648 bytes), the most a document "
       "file may have\n"},
      {"pipe.sketvane", "error: can't open pipe.sketvane: pipe.sketvane is not a file\n"},
  };
  // The most memory the program holds for a file it opens is taken first,
  // from a small one: a read of the 512 MiB would add at least that much.
  const auto most_held = [] {
    rusage children{};
    EXPECT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    return children.ru_maxrss;  // KiB, of the largest child waited for
  };
  write("small.json", "{}");
  (void)run({"info", "small.json"});
  const long small = most_held();
  for (const Case& c : cases) {
    auto info = run({"info", c.file});
    EXPECT_EQ(info.status, 1) << c.file;
    EXPECT_EQ(info.out, "") << c.file;
    EXPECT_EQ(info.err, c.err);
  }
  EXPECT_LT(most_held(), small + 128 * 1024) << "KiB held by the program at most, against " << small
                                              << " KiB for a small file";
}

// `run` takes its clock from SKETVANE_CLOCK when set, so that a script's
// times are stable; a value that is not whole seconds is refused before any
// step runs, with the value quoted.
TEST_F(FilesProgram, RunPinsTheClockFromTheEnvironment) {
  write("s.jsonl",
        "{\"command\":\"comment.add\",\"params\":{\"x\":1,\"y\":2,\"text\":\"t\"}}\n"
        "{\"command\":\"file.saveVersion\",\"params\":{\"name\":\"V\"}}\n"
        "{\"command\":\"comment.list\"}\n");
  struct Unpin {
    ~Unpin() { unsetenv("SKETVANE_CLOCK"); }
  } unpin;
  ASSERT_EQ(setenv("SKETVANE_CLOCK", "1767225600", 1), 0);
  auto pinned = run({"run", "s.jsonl"});
  ASSERT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_NE(pinned.out.find("\"time\":1767225600"), std::string::npos) << pinned.out;
  EXPECT_NE(pinned.out.find("\"created\":1767225600"), std::string::npos) << pinned.out;

  ASSERT_EQ(setenv("SKETVANE_CLOCK", "12x\x1b[2J", 1), 0);
  auto bad = run({"run", "s.jsonl"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "error: SKETVANE_CLOCK must be whole seconds since 1970, not `12x\\u001b[2J`\n");
}

// Unpinned, the engine clock counts milliseconds: a branch and a version
// made now have ids of the milliseconds between the program's start and
// its end (a whole-seconds clock times 1000 falls before the start, except
// in the one millisecond that begins a second), and the version's time is
// the whole second of its id.
TEST_F(FilesProgram, TimeIdsAreTheClocksMilliseconds) {
  write("s.jsonl",
        "{\"command\":\"file.saveVersion\",\"params\":{\"name\":\"V\"}}\n"
        "{\"command\":\"branch.create\"}\n");
  unsetenv("SKETVANE_CLOCK");
  const auto millis = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  const std::uint64_t before = millis();
  auto made = run({"run", "s.jsonl"});
  const std::uint64_t after = millis();
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<std::string> lines = testing::lines_of(made.out);
  ASSERT_EQ(lines.size(), 2u) << made.out;
  auto field = [](const std::string& line, std::string_view member) -> base::json::Value {
    auto step = base::json::parse(line);
    if (!step) return {};
    const base::json::Value* result = step->find("result");
    const base::json::Value* value = result ? result->find(member) : nullptr;
    return value ? *value : base::json::Value();
  };
  const auto id_of = [&](const std::string& line) {
    const base::json::Value id = field(line, "id");
    return id.kind() == base::json::Kind::String ? std::stoull(std::string(id.as_string())) : 0;
  };
  const std::uint64_t version = id_of(lines[0]);
  const std::uint64_t branch = id_of(lines[1]);
  for (const std::uint64_t id : {version, branch}) {
    EXPECT_GE(id, before) << made.out;
    EXPECT_LE(id, after) << made.out;
  }
  const base::json::Value time = field(lines[0], "time");
  ASSERT_EQ(time.kind(), base::json::Kind::U64) << made.out;
  EXPECT_EQ(time.as_u64(), version / 1000) << made.out;
}

// Repairs a reader made are shown by `info` alone: as notes before the text
// form, or inside the JSON form.
TEST_F(FilesProgram, InfoShowsTheReadersNotes) {
  doc::Document d = testing::design_document();
  d.get_node_mut(1)->children.push_back(999);
  write("repaired.json", files::document_json(d).value_or(""));
  auto text = run({"info", "repaired.json"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "note: child 999 of 1 missing\n");
  EXPECT_TRUE(text.out.starts_with("repaired.json \u2014 Design (14 nodes,")) << text.out;

  auto json = run({"info", "repaired.json", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  EXPECT_NE(json.out.find("\"notes\": [\n    \"child 999 of 1 missing\"\n  ],"), std::string::npos) << json.out;
  EXPECT_TRUE(json.out.ends_with("}\n"));

  // Converting drops the notes without a word.
  auto converted = run({"convert", "repaired.json", "fixed.sketvane"});
  EXPECT_EQ(converted.status, 0);
  EXPECT_EQ(converted.out, "fixed.sketvane\n");
  EXPECT_EQ(converted.err, "");
  EXPECT_EQ(run({"info", "fixed.sketvane"}).err, "");
}

// A design whose names carry escape sequences.
std::string hostile_design() {
  doc::Document d("Doc\x1b]0;owned\x07");
  d.get_node_mut(1)->name = "P\xc2\x9b" "2J";
  EXPECT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F\x1b[31m", 0, 0, 8, 4));
  auto text = files::document_json(d);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// What the program writes to a terminal, read back through a pseudo-terminal
// in raw mode (so line breaks arrive as they were written).
std::string on_terminal(testing::ScratchTest& test, std::function<testing::ProgramRun(int)> run) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return {};
  }
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  auto ran = run(slave);
  EXPECT_EQ(ran.status, 0) << ran.err;
  close(slave);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(master, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  close(master);
  (void)test;
  return text;
}

TEST_F(FilesProgram, InfoKeepsEscapeSequencesOffTheTerminal) {
  write("hostile.json", hostile_design());
  auto piped = run({"info", "hostile.json"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out,
            "hostile.json \u2014 Doc\x1b]0;owned\x07 (2 nodes, 0 styles, 0 variables, 0 images)\n"
            "page 1 \"P\xc2\x9b" "2J\": 1 nodes, 1 top-level\n"
            "  2 FRAME \"F\x1b[31m\" 8.0\u00d74.0\n");

  const std::string shown = on_terminal(*this, [&](int fd) { return run({"info", "hostile.json"}, fd); });
  EXPECT_EQ(shown,
            "hostile.json \u2014 Doc\uFFFD]0;owned\uFFFD (2 nodes, 0 styles, 0 variables, 0 images)\n"
            "page 1 \"P\uFFFD2J\": 1 nodes, 1 top-level\n"
            "  2 FRAME \"F\uFFFD[31m\" 8.0\u00d74.0\n");

  // JSON on a terminal: the same value, the C1 character escaped.
  auto piped_json = run({"info", "hostile.json", "--json"});
  ASSERT_EQ(piped_json.status, 0);
  const std::string json_shown =
      on_terminal(*this, [&](int fd) { return run({"info", "--json", "hostile.json"}, fd); });
  EXPECT_EQ(json_shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(json_shown.find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(piped_json.out.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(base::json::parse(json_shown), base::json::parse(piped_json.out));
}

}  // namespace
}  // namespace sketvane::cli
