#include "format/fig/fig_message_stream.hpp"

#include <gtest/gtest.h>

#include <span>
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

// Records what a decoding tells of the root's fields. Once abandoned it
// copies all it was told, which must all still be there (the sanitizer
// stops a read of what went), and starts again.
class RecordingWatch final : public FigRootWatch {
 public:
  struct Field {
    std::string name;
    const FigValue* items;
  };
  bool follows(const FigField& field, std::uint32_t) override { return field.name == "blobs"; }
  void element(const FigValue& value) override { elements.push_back(&value); }
  void decoded(const FigField& field, const FigValue& value) override {
    const FigArray* items = value.as_array();
    fields.push_back({field.name, items ? items->data() : nullptr});
    if (items != nullptr) field_items.emplace_back(items->data(), items->size());
  }
  void abandon() override {
    ++abandoned;
    for (const FigValue* e : elements) copies.push_back(*e);
    for (std::span<const FigValue> items : field_items) copies.insert(copies.end(), items.begin(), items.end());
    elements.clear();
    fields.clear();
    field_items.clear();
  }

  std::vector<const FigValue*> elements;
  std::vector<Field> fields;
  std::vector<std::span<const FigValue>> field_items;
  std::size_t abandoned = 0;
  FigArray copies;
};

// A watched decoding gives what an unwatched one gives. What it tells of a
// message it gives back stays where it was told, the blobs one by one and
// each root field whole; a decoding that fails, over the cap, cut or
// damaged after the node changes, or over the value budget inside the
// blobs, abandons the watch with all it told still there, and tells
// nothing after.
TEST(FigMessageStream, AWatchIsToldOfTheRootsFieldsAndAbandonedOnFailure) {
  using namespace testing;
  FigArray nodes;
  for (std::uint64_t i = 0; i < 300; ++i) nodes.push_back(node_change(guid(1, i), "RECTANGLE", "Layer " + std::to_string(i)));
  FigArray blobs;
  for (std::uint8_t i = 0; i < 40; ++i)
    blobs.push_back(FigValue::object().add("bytes", FigValue::bytes(FigBytes(3000 + i, static_cast<std::uint8_t>(i)))));
  const FigValue value = message_of(std::move(nodes)).add("blobs", FigValue::array(std::move(blobs)));
  const FigSchema& schema = builtin_schema();
  const std::optional<std::size_t> root = find_fig_definition(schema, "Message");
  const Bytes message = encode_message(value);
  Bytes cut = message;
  cut.resize(message.size() * 3 / 4);
  Bytes damaged = raw_deflate(message);
  for (std::size_t b = damaged.size() * 3 / 4; b < damaged.size(); b += 5) damaged[b] ^= 0x5A;
  const std::pair<std::string, Bytes> chunks[] = {
      {"deflate", raw_deflate(message)},      {"zlib", zlib_compress(message)},
      {"zstd", zstd_compress(message)},       {"cut deflate", raw_deflate(cut)},
      {"cut zlib", zlib_compress(cut)},       {"cut zstd", zstd_compress(cut)},
      {"damaged deflate", damaged},
  };
  for (const auto& [what, chunk] : chunks) {
    for (std::uint64_t limit : {kFigChunkLimit, std::uint64_t{message.size() - 1}}) {
      for (std::size_t part : {kFigMessagePartBytes, std::size_t{700}}) {
        const std::string where = what + ", limit " + std::to_string(limit) + ", part " + std::to_string(part);
        RecordingWatch watch;
        const auto got = read_fig_message(chunk, schema, root, limit, kFigMessagePiece, part, &watch);
        const auto unwatched = read_fig_message(chunk, schema, root, limit, kFigMessagePiece, part);
        ASSERT_EQ(got.has_value(), unwatched.has_value()) << where;
        if (!got) {
          EXPECT_EQ(got.error().detail(), unwatched.error().detail()) << where;
          EXPECT_TRUE(watch.elements.empty() && watch.fields.empty()) << where;
          continue;
        }
        EXPECT_TRUE(*got == *unwatched) << where;
        const FigObject& fields = *got->as_object();
        ASSERT_EQ(watch.fields.size(), fields.size()) << where;
        for (std::size_t i = 0; i < fields.size(); ++i) {
          EXPECT_EQ(watch.fields[i].name, fields[i].name) << where;
          const FigArray* items = fields[i].value.as_array();
          EXPECT_EQ(watch.fields[i].items, items ? items->data() : nullptr) << where;
        }
        const FigArray& decoded_blobs = *fields.back().value.as_array();
        ASSERT_EQ(watch.elements.size(), decoded_blobs.size()) << where;
        for (std::size_t i = 0; i < decoded_blobs.size(); ++i) EXPECT_EQ(watch.elements[i], &decoded_blobs[i]) << where;
      }
    }
  }
  // The table fails where it means to, after the node changes were told.
  RecordingWatch told;
  EXPECT_EQ(read_fig_message(chunks[3].second, schema, root, kFigChunkLimit, kFigMessagePiece, 700, &told)
                .error()
                .detail(),
            ".fig file: message: array longer than the data");
  EXPECT_GE(told.abandoned, 1u);
  EXPECT_GE(told.copies.size(), 300u);
  EXPECT_EQ(read_fig_message(chunks[0].second, schema, root, message.size() - 1).error().detail(),
            ".fig file: damaged or oversized deflate chunk");

  // The value budget runs out at the last blob's bytes.
  FigReader whole{.bytes = message, .schema = &schema};
  ASSERT_TRUE(decode_fig_message(whole, *root, 0).has_value());
  RecordingWatch budget;
  FigReader short_of_one{.bytes = message, .schema = &schema, .budget = kFigValueBudget - whole.budget - 1, .watch = &budget};
  EXPECT_EQ(decode_fig_message_in_parts(short_of_one, *root, 700).error(), "message: too many values");
  EXPECT_EQ(budget.abandoned, 1u);
  EXPECT_EQ(budget.copies.size(), 39u + 300u);
}

}  // namespace
}  // namespace sketvane::format
