#include "format/fig/fig_message_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_instance_fixture_test_support.hpp"

namespace sketvane::format {
namespace {

using testing::Bytes;

// What the message's chunk gives decompressed whole and then decoded.
std::expected<FigValue, FileError> whole_then_decoded(std::span<const std::uint8_t> chunk, const FigSchema& schema,
                                                      std::optional<std::size_t> root, std::uint64_t limit) {
  auto bytes = read_fig_chunk(chunk, limit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!root) return std::unexpected(fig_error("the schema has no Message definition"));
  FigReader reader{.bytes = bytes->bytes(), .schema = &schema};
  auto message = decode_fig_message(reader, *root, 0);
  if (!message) return std::unexpected(fig_error(message.error()));
  return std::move(*message);
}

// The message decoded as its chunk decompresses gives what decompressing
// it whole and then decoding gives, value or error, in every form, for
// sound, damaged, cut and oversized chunks and bytes after the message,
// whatever the size of the pieces (or of the steps a raw deflate chunk
// inflates in while it is decoded), and whatever the size of the parts a
// chunk decompressed whole is decoded in.
TEST(FigMessageStream, DecodesWhatTheWholeChunkDecodesTo) {
  using namespace testing;
  const FigSchema& schema = builtin_schema();
  const Bytes message = encode_message(many_instances_message(40, 100));
  ASSERT_GT(message.size(), 10'000u);
  Bytes cut = message;
  cut.resize(message.size() / 2);
  Bytes followed = message;
  followed.insert(followed.end(), 5000, 0x80);
  const Bytes bad_field{99, 0};

  std::vector<std::pair<std::string, Bytes>> chunks;
  const auto each_form = [&](const std::string& what, const Bytes& bytes) {
    chunks.emplace_back(what + " deflate", raw_deflate(bytes));
    chunks.emplace_back(what + " zlib", zlib_compress(bytes));
    chunks.emplace_back(what + " zstd", zstd_compress(bytes));
  };
  each_form("sound", message);
  each_form("cut", cut);
  each_form("followed", followed);
  each_form("bad field", bad_field);
  each_form("empty", {});
  const std::size_t forms = chunks.size();
  for (std::size_t i = 0; i < forms; ++i) {
    const auto [what, chunk] = chunks[i];  // a copy: the list grows below
    Bytes halved(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2));
    chunks.emplace_back(what + " halved", halved);
    Bytes trailing = chunk;
    trailing.push_back(7);
    chunks.emplace_back(what + " trailing", trailing);
    Bytes scrambled = chunk;
    for (std::size_t b = scrambled.size() / 2; b < scrambled.size(); b += 3) scrambled[b] ^= 0x5A;
    chunks.emplace_back(what + " scrambled", scrambled);
  }
  chunks.emplace_back("nothing", Bytes{});
  chunks.emplace_back("not compressed", bytes_of("not deflate at all"));
  chunks.emplace_back("big zstd window", Bytes{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x90, 0x01, 0x00, 0x00});

  const FigSchema no_message = *parse_schema_text("struct Other uint a\n");
  const std::optional<std::size_t> root = find_fig_definition(schema, "Message");
  for (const auto& [what, chunk] : chunks) {
    for (std::uint64_t limit : {kFigChunkLimit, std::uint64_t{message.size()}, std::uint64_t{message.size() - 1}}) {
      for (const auto& [piece, part] : {std::pair{std::size_t{1}, kFigMessagePartBytes},
                                        std::pair{std::size_t{333}, kFigMessagePartBytes},
                                        std::pair{std::size_t{4096}, kFigMessagePartBytes},
                                        std::pair{kFigMessagePiece, kFigMessagePartBytes},
                                        std::pair{kFigMessagePiece, std::size_t{1}},
                                        std::pair{kFigMessagePiece, std::size_t{700}},
                                        std::pair{std::size_t{333}, std::size_t{700}},
                                        std::pair{std::size_t{4096}, std::size_t{1}}}) {
        // Pieces of one byte only over the short chunks: each is a task.
        if (piece == 1 && chunk.size() > 200) continue;
        for (const FigSchema* s : {&schema, &no_message}) {
          const std::optional<std::size_t> r = s == &schema ? root : std::nullopt;
          const auto expected = whole_then_decoded(chunk, *s, r, limit);
          const auto got = read_fig_message(chunk, *s, r, limit, piece, part);
          const std::string where = what + ", limit " + std::to_string(limit) + ", piece " + std::to_string(piece) +
                                    ", part " + std::to_string(part);
          ASSERT_EQ(got.has_value(), expected.has_value()) << where << (got ? "" : got.error().detail());
          if (expected) {
            EXPECT_TRUE(*got == *expected) << where;
          } else {
            EXPECT_EQ(got.error().detail(), expected.error().detail()) << where;
          }
        }
      }
    }
  }
  // The table holds values as well as each kind of error.
  EXPECT_TRUE(read_fig_message(chunks[0].second, schema, root).has_value());
  EXPECT_EQ(read_fig_message(chunks[0].second, schema, root, message.size() - 1).error().detail(),
            ".fig file: damaged or oversized deflate chunk");
  EXPECT_EQ(read_fig_message(raw_deflate(cut), schema, root).error().detail(), ".fig file: unterminated string");
}

}  // namespace
}  // namespace sketvane::format
