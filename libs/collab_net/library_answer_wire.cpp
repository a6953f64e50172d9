#include "collab_net/library_answer_wire.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace sketvane::collab_net {

namespace {

using engine::LibraryServerAnswer;

void put_varint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v >= 128) {
    out.push_back(static_cast<std::uint8_t>(v % 128 + 128));
    v /= 128;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  put_varint(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_bytes(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Reads from the front of the bytes; the first failure sticks.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  std::optional<std::string> error;

  std::uint64_t varint(int max_bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < max_bytes; ++i) {
      if (rest_.empty()) return fail("the answer ends inside a number");
      const std::uint8_t b = rest_.front();
      rest_ = rest_.subspan(1);
      if (i == max_bytes - 1 && b > (max_bytes == 10 ? 1 : 15)) return fail("a number in the answer is too large");
      v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) return v;
    }
    return fail("a number in the answer is too large");
  }
  std::uint64_t u64() { return varint(10); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(varint(5)); }

  // A count of items that take at least `min_item` bytes each.
  std::size_t count(std::size_t min_item) {
    const std::uint64_t n = u64();
    if (error) return 0;
    if (n > rest_.size() / min_item) {
      fail("a length in the answer runs past its end");
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
  std::span<const std::uint8_t> bytes() {
    const std::size_t n = count(1);
    auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }
  std::string text() {
    auto b = bytes();
    std::string s(reinterpret_cast<const char*>(b.data()), b.size());
    if (!error && !base::utf8::is_valid(s)) fail("a text in the answer is not UTF-8");
    return s;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  std::uint64_t fail(std::string_view why) {
    if (!error) error = std::string(why);
    return 0;
  }
  std::span<const std::uint8_t> rest_;
};

}  // namespace

void encode_library_answer(const LibraryServerAnswer& answer, std::vector<std::uint8_t>& out) {
  put_varint(out, answer.value.index());
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, LibraryServerAnswer::Ready>) {
          put_varint(out, a.access == engine::LinkAccess::Edit ? 0 : 1);
        } else if constexpr (std::is_same_v<A, LibraryServerAnswer::Library>) {
          put_varint(out, a.version);
          put_bytes(out, a.archive);
        } else if constexpr (std::is_same_v<A, LibraryServerAnswer::Unchanged> ||
                             std::is_same_v<A, LibraryServerAnswer::Published>) {
          put_varint(out, a.version);
        } else if constexpr (std::is_same_v<A, LibraryServerAnswer::Usage>) {
          put_varint(out, a.files.size());
          for (const engine::FileUsage& f : a.files) {
            put_text(out, f.usage.file);
            put_varint(out, f.usage.components.size());
            for (const auto& [key, n] : f.usage.components) {
              put_varint(out, key);
              put_varint(out, n);
            }
            put_varint(out, f.updated);
          }
        } else if constexpr (std::is_same_v<A, LibraryServerAnswer::Failed>) {
          put_text(out, a.reason);
        }
      },
      answer.value);
}

std::expected<LibraryServerAnswer, std::string> decode_library_answer(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  LibraryServerAnswer answer{LibraryServerAnswer::Empty{}};
  const std::uint32_t index = r.u32();
  switch (r.error ? 7 : index) {
    case 0: {
      const std::uint32_t access = r.u32();
      if (!r.error && access > 1) return std::unexpected(fmt::format("an access of {} is not one", access));
      answer.value = LibraryServerAnswer::Ready{.access = access == 0 ? engine::LinkAccess::Edit : engine::LinkAccess::View};
      break;
    }
    case 1: {
      LibraryServerAnswer::Library lib;
      lib.version = r.u64();
      auto archive = r.bytes();
      lib.archive.assign(archive.begin(), archive.end());
      answer.value = std::move(lib);
      break;
    }
    case 2:
      answer.value = LibraryServerAnswer::Unchanged{.version = r.u64()};
      break;
    case 3:
      answer.value = LibraryServerAnswer::Empty{};
      break;
    case 4:
      answer.value = LibraryServerAnswer::Published{.version = r.u64()};
      break;
    case 5: {
      LibraryServerAnswer::Usage usage;
      // A file is at least a text length, a count and a time.
      const std::size_t files = r.count(3);
      usage.files.reserve(files);
      for (std::size_t i = 0; i < files && !r.error; ++i) {
        engine::FileUsage f;
        f.usage.file = r.text();
        const std::size_t components = r.count(2);
        f.usage.components.reserve(components);
        for (std::size_t j = 0; j < components && !r.error; ++j) {
          const std::uint64_t key = r.u64();
          f.usage.components.emplace_back(key, r.u32());
        }
        f.updated = r.u64();
        usage.files.push_back(std::move(f));
      }
      answer.value = std::move(usage);
      break;
    }
    case 6:
      answer.value = LibraryServerAnswer::Failed{.reason = r.text()};
      break;
    default:
      if (!r.error) return std::unexpected(fmt::format("a library answer of kind {} is not one", index));
  }
  if (r.error) return std::unexpected(*r.error);
  if (!r.at_end()) return std::unexpected(std::string("the answer has bytes after its end"));
  return answer;
}

}  // namespace sketvane::collab_net
