// What the program says when it cannot do what was asked, run as users run
// it: the limit that was hit and what would work, the file the user named.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "cli_test_program.hpp"
#include "format/rest/rest_fixture_test_support.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class MessagesProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view text) { std::ofstream(path(name), std::ios::binary) << text; }
};

TEST_F(MessagesProgram, ExportTooLargeNamesTheLimitAndTheLargestScaleThatFits) {
  write("card.jsonl",
        "{\"command\":\"node.create\",\"params\":{\"type\":\"frame\",\"name\":\"Card\",\"width\":300,\"height\":10}}\n");
  ASSERT_EQ(run({"run", "card.jsonl", "--out", "card.sketvane"}).status, 0);

  auto too_large = run({"export", "card.sketvane", "-o", "card.png", "--scale", "64", "--node", "Card"});
  EXPECT_EQ(too_large.status, 1);
  EXPECT_EQ(too_large.out, "");
  EXPECT_EQ(too_large.err,
            "error: render failed (empty or too large): at scale 64 the picture would be 19200 \u00d7 640 pixels, "
            "more than the 16384 pixels a side the renderer makes; the largest scale that fits is 54.61\n");
  EXPECT_FALSE(fs::exists(path("card.png")));

  // The scale it names works.
  auto fits = run({"export", "card.sketvane", "-o", "card.png", "--scale", "54.61", "--node", "Card"});
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_TRUE(fs::exists(path("card.png")));
}

// A file too large for what it was named as is refused before it is read,
// with the limit it passed; a named pipe is never waited on.
TEST_F(MessagesProgram, FilesPastTheirLimitAreRefusedByName) {
  const auto sparse = [&](std::string_view name, std::uint64_t size) {
    write(name, "");
    fs::resize_file(path(name), size);
  };
  sparse("big.sketvane", 2'147'483'649);
  sparse("big.svg", 67'108'865);
  sparse("big.jsonl", 268'435'457);
  sparse("vars.json", 268'435'457);
  ASSERT_EQ(::mkfifo(path("pipe.jsonl").c_str(), 0600), 0);
  write("open.jsonl", "{\"command\":\"file.open\",\"params\":{\"path\":\"big.svg\",\"variables\":\"vars.json\"}}\n");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"info", "big.sketvane"},
       "big.sketvane: larger than 2 GiB (2147483648 bytes), the most a document file may have"},
      {{"convert", "big.svg", "out.sketvane"}, "big.svg: larger than 64 MiB (67108864 bytes), the most an SVG file may have"},
      {{"run", "big.jsonl"}, "big.jsonl: larger than 256 MiB (268435456 bytes), the most a script may have"},
      {{"run", "pipe.jsonl"}, "pipe.jsonl: not a file"},
      {{"run", "open.jsonl"}, "vars.json: larger than 256 MiB (268435456 bytes), the most a variables file may have"},
  };
  for (const Case& c : cases) {
    auto got = run(c.args);
    SCOPED_TRACE(c.args.front() + " " + c.args.at(1));
    EXPECT_EQ(got.status, 1);
    EXPECT_NE((got.err + got.out).find(c.message), std::string::npos) << got.err << got.out;
  }
  EXPECT_FALSE(fs::exists(path("out.sketvane")));
}

// A failed save names the file asked for and why, never the temporary file
// written beside it.
TEST_F(MessagesProgram, FailedSaveNamesTheFileAskedFor) {
  fs::create_directory(path("taken.sketvane"));
  write("save.jsonl", "{\"command\":\"file.saveAs\",\"params\":{\"path\":\"taken.sketvane\"}}\n");
  auto first = run({"run", "save.jsonl"});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.out,
            "{\"command\":\"file.saveAs\",\"error\":\"taken.sketvane: Is a directory\",\"ok\":false,\"step\":0}\n");

  write("save.jsonl", "{\"command\":\"file.saveAs\",\"params\":{\"path\":\"missing/x.sketvane\"}}\n");
  auto second = run({"run", "save.jsonl"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out,
            "{\"command\":\"file.saveAs\",\"error\":\"missing/x.sketvane: the folder missing does not exist\","
            "\"ok\":false,\"step\":0}\n");
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-sketvane"), std::string::npos) << entry.path();
}

// Damaged outside files say what is wrong with them.
TEST_F(MessagesProgram, DamagedOutsideFilesSaySo) {
  write("a.fig", "fig-kiwi");
  // Broken REST API file JSON says what the reader found.
  write("rest.json", "{\"document\": {\"id\": \"0:0\", \"type\": \"DOCUMENT\", \"children\": [");
  write("make.jsonl", "{\"command\":\"page.list\"}\n");
  ASSERT_EQ(run({"run", "make.jsonl", "--out", "a.sketvane"}).status, 0);

  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"info", "a.fig"}, "error: can't open a.fig: not a valid tallowbay UI file: .fig file: canvas.fig has no header\n"},
      {{"info", "rest.json"},
       "error: can't open rest.json: not a valid tallowbay UI file: REST API file JSON: EOF while parsing a list at line 1 "
       "column 60\n"},
  };
  for (const auto& [args, err] : cases) {
    auto ran = run(args);
    EXPECT_EQ(ran.status, 1) << args[1];
    EXPECT_EQ(ran.err, err) << args[1];
  }
  // Writing ".fig" is built: both roads write an archive and say nothing
  // for a document the format carries whole.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"convert", "a.sketvane", "b.fig"},
                                               std::vector<std::string>{"export", "a.sketvane", "-o", "c.fig"}}) {
    auto ran = run(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "") << args[0];
  }
}

// A name holding a terminal escape and 3,000 bytes, given to the style and
// variable commands, comes back in their errors quoted: the escape written
// out, the name cut at 200 bytes. Neither the result line nor what the
// program prints on standard error holds it as it came.
TEST_F(MessagesProgram, VariableAndStyleNamesAreQuotedInErrors) {
  const std::string name = "\x1b[2J" + std::string(3000, 'n');
  const std::string quoted = base::quote_input(name);
  ASSERT_TRUE(quoted.starts_with("\\u001b[2Jnnn")) << quoted;
  ASSERT_LE(quoted.size(), base::kQuotedInputMax + std::string_view("\u2026").size());
  // The name as a JSON text in the script.
  const std::string given = base::json::to_string(base::json::Value(name));
  const std::string step = "{\"command\":\"";
  const struct {
    std::string script, error;
  } cases[] = {
      {step + "variable.createCollection\",\"params\":{\"name\":\"Theme\"}}\n" + step +
           "variable.addMode\",\"params\":{\"collection\":\"Theme\",\"name\":\"Dim\",\"from\":" + given +
           "}}\n",
       "invalid parameters for `variable.addMode`: no mode `" + quoted + "`"},
      {step + "variable.createCollection\",\"params\":{\"name\":\"Theme\"}}\n" + step +
           "variable.create\",\"params\":{\"collection\":\"Theme\",\"type\":\"color\",\"name\":\"b\"}}\n" +
           step + "variable.update\",\"params\":{\"variable\":\"b\",\"scopes\":[" + given + "]}}\n",
       "invalid parameters for `variable.update`: `" + quoted + "` isn't a scope for color variables"},
      {step + "node.create\",\"params\":{\"type\":\"rectangle\"}}\n" + step +
           "style.apply\",\"params\":{\"style\":" + given + "}}\n",
       "invalid parameters for `style.apply`: no style `" + quoted + "`"},
  };
  for (const auto& c : cases) {
    write("names.jsonl", c.script);
    auto ran = run({"run", "names.jsonl"});
    EXPECT_EQ(ran.status, 1) << ran.err;
    const std::vector<std::string> lines = testing::lines_of(ran.out);
    ASSERT_FALSE(lines.empty());
    auto last = base::json::parse(lines.back());
    ASSERT_TRUE(last) << lines.back();
    ASSERT_NE(last->find("error"), nullptr) << lines.back();
    EXPECT_EQ(last->find("error")->as_string(), c.error);
    for (const std::string* text : {&ran.out, &ran.err}) {
      EXPECT_EQ(text->find('\x1b'), std::string::npos) << base::quote_input(*text);
      EXPECT_EQ(text->find(std::string(300, 'n')), std::string::npos) << text->substr(0, 300);
    }
    EXPECT_NE(ran.err.find(quoted), std::string::npos)
        << "the error on standard error: " << ran.err.substr(0, 400);
  }
}

// File systems allow names that are not UTF-8: an SVG or PNG named so is
// still read by its extension, by `info` and `convert` and through
// file.open (`run --in`), never taken for the program's own format.
TEST_F(MessagesProgram, FilesWhoseNamesAreNotUtf8AreReadByTheirExtension) {
  write("logo\xff.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="51" height="20"><rect width="51" height="20"/></svg>)");
  write("square.jsonl",
        "{\"command\":\"node.create\",\"params\":{\"type\":\"rectangle\",\"width\":4,\"height\":4}}\n");
  ASSERT_EQ(run({"run", "square.jsonl", "--out", "square.png"}).status, 0);
  fs::rename(path("square.png"), path("pic\xfe\xc3.PNG"));
  write("list.jsonl", "{\"command\":\"page.list\"}\n");
  for (const std::string name : {"logo\xff.svg", "pic\xfe\xc3.PNG"}) {
    SCOPED_TRACE(base::quote_input(name));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", name}, std::vector<std::string>{"convert", name, "out.sketvane"},
          std::vector<std::string>{"run", "list.jsonl", "--in", name, "--out", "again.sketvane"}}) {
      const auto ran = run(args);
      EXPECT_EQ(ran.status, 0) << args[0] << ": " << base::quote_input(ran.err);
      EXPECT_EQ(ran.err.find("zip"), std::string::npos) << args[0] << ": " << ran.err;
    }
    EXPECT_EQ(run({"info", "out.sketvane"}).status, 0);
  }
}

// The closing line of a script that named an unknown command quotes the id
// as every other message does: a terminal escape in it is written out.
TEST_F(MessagesProgram, AnUnknownCommandIdIsQuotedInTheClosingLine) {
  write("unknown.jsonl", "{\"command\":\"no.such\\u001b]0;PWNED\\u0007\"}\n");
  const auto ran = run({"run", "unknown.jsonl"});
  EXPECT_EQ(ran.status, 1);
  const std::string id = "no.such\\u001b]0;PWNED\\u0007";
  EXPECT_EQ(ran.err, "error: step 0 (" + id + ") failed: unknown command `" + id + "`\n");
  const std::vector<std::string> lines = testing::lines_of(ran.out);
  ASSERT_EQ(lines.size(), 1u);
  auto line = base::json::parse(lines[0]);
  ASSERT_TRUE(line) << lines[0];
  EXPECT_EQ(line->find("error")->as_string(), "unknown command `" + id + "`");
  for (const std::string* text : {&ran.out, &ran.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos) << base::quote_input(*text);
    EXPECT_EQ(text->find('\x07'), std::string::npos) << base::quote_input(*text);
  }
}

}  // namespace
// `info --json` of REST API file JSON lists the imported pages and counts
// and what was left out.
TEST_F(MessagesProgram, InfoOfRestApiFileJsonListsItsPagesAndNotes) {
  write("design.json", sketvane::format::testing::rest_fixture_file());
  auto ran = run({"info", "--json", "design.json"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  auto info = sketvane::base::json::parse(ran.out);
  ASSERT_TRUE(info.has_value()) << ran.out;
  EXPECT_EQ(info->find("name")->as_string(), "Fixture");
  EXPECT_EQ(info->find("nodes")->as_u64(), 18u);
  EXPECT_EQ(info->find("images")->as_u64(), 2u);
  const auto pages = info->find("pages")->as_array();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].find("name")->as_string(), "Design");
  EXPECT_EQ(pages[0].find("nodes")->as_u64(), 15u);
  EXPECT_EQ(pages[1].find("name")->as_string(), "Notes");
  const auto notes = info->find("notes")->as_array();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].as_string(), "STICKY layers are not supported and were skipped");
}

// A .fig file written by the program opens again in every road: info lists
// its pages and what the import left out, and convert writes it out.
TEST_F(MessagesProgram, FigFilesOpenInInfoAndConvert) {
  write("design.json", sketvane::format::testing::rest_fixture_file());
  ASSERT_EQ(run({"convert", "design.json", "design.fig"}).status, 0);
  auto ran = run({"info", "--json", "design.fig"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  auto info = sketvane::base::json::parse(ran.out);
  ASSERT_TRUE(info.has_value()) << ran.out;
  EXPECT_EQ(info->find("name")->as_string(), "Fixture");
  const auto pages = info->find("pages")->as_array();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].find("name")->as_string(), "Design");
  EXPECT_EQ(pages[1].find("name")->as_string(), "Notes");
  // Nothing is left out: the text keeps its characters and the stars
  // their point counts.
  EXPECT_EQ(sketvane::base::json::to_string(*info->find("notes")), "[]");

  auto converted = run({"convert", "design.fig", "again.sketvane"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  auto again = run({"info", "--json", "again.sketvane"});
  ASSERT_EQ(again.status, 0) << again.err;
  auto again_info = sketvane::base::json::parse(again.out);
  ASSERT_TRUE(again_info.has_value());
  EXPECT_EQ(again_info->find("pages")->as_array().size(), 2u);
  EXPECT_EQ(again_info->find("nodes")->as_u64(), info->find("nodes")->as_u64());
}

}  // namespace sketvane::cli
