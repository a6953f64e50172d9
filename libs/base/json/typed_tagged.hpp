/*
 * Turns enums and std::variant unions into JSON and back, driven by compile-time description
 * tables. The codec members forward to EnumForm or TaggedForm, whose templates serve both Value
 * and Content nodes. A tagged read takes its path from the table's tagging, resolves a name to a
 * table index, builds that alternative in a local and moves it into the result once its data has
 * read. Writers go from the variant's index to the table entry, so the table must list the
 * alternatives in the variant's own order. Flags in the read context make the rules differ between
 * buffered and direct reading.
 */
#pragma once

// The codecs of unit enums (the variant's name as a string) and of tagged
// enums (a std::variant of small structs: internally, adjacently or
// externally tagged, or untagged), from their description tables. Included
// by the file that instantiates a form.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "base/json/typed_describe.hpp"
#include "base/json/typed_record.hpp"

namespace sketvane::base::json {

// ---------------------------------------------------------------------------
// Unit enums: the variant's name as a string.

namespace detail {

// The enum form of E, from describe_v<E>; EnumCodec<E> forwards to it.
template <class E>
struct EnumForm {
  static constexpr const auto& desc = describe_v<E>;
  // The text names a map too because a unit name may also come as a single-key object such as
  // {"multiply":null}.
  static std::string expecting() { return "string or map"; }

  // The enumerator's numeric value is the index into the names, so enumerators must count up from
  // 0 in table order. A value outside the table gives an empty view instead of reading past the
  // array; a negative one casts to a huge index and ends the same way.
  static std::string_view name_of(E e) {
    auto i = static_cast<std::size_t>(e);
    return i < desc.names.size() ? desc.names[i] : std::string_view();
  }

  template <class N>
  static bool read(const N& n, E& out, ReadContext& ctx) {
    std::size_t index = 0;
    // An alias resolves to the index of the enumerator it stands for, so the cast below serves
    // both spellings. On failure `out` keeps its old value.
    if (!read_unit_name(n, desc.names.data(), desc.names.size(), desc.aliases.data(),
                                desc.aliases.size(), index, ctx)) {
      return false;
    }
    out = static_cast<E>(index);
    return true;
  }

  [[nodiscard]] static std::expected<Value, Error> to_value(E e) { return Value(name_of(e)); }
  static void write_text(E e, TextWriter& w) { w.string(name_of(e)); }
};

}  // namespace detail

template <class E>
std::string EnumCodec<E>::expecting() {
  return detail::EnumForm<E>::expecting();
}
template <class E>
std::string_view EnumCodec<E>::name_of(E e) {
  return detail::EnumForm<E>::name_of(e);
}
template <class E>
bool EnumCodec<E>::read(const Value& n, E& out, ReadContext& ctx) {
  return detail::EnumForm<E>::read(n, out, ctx);
}
// Value and Content each get an overload, but both land in the same EnumForm template, so a change
// of rule there reaches both.
template <class E>
bool EnumCodec<E>::read(const Content& n, E& out, ReadContext& ctx) {
  return detail::EnumForm<E>::read(n, out, ctx);
}
template <class E>
[[nodiscard]] std::expected<Value, Error> EnumCodec<E>::to_value(E e) {
  return detail::EnumForm<E>::to_value(e);
}
template <class E>
void EnumCodec<E>::write_text(E e, TextWriter& w) {
  detail::EnumForm<E>::write_text(e, w);
}

// A unit enum described where it is used, with no codec declared for it.
template <class E>
struct Codec<E, std::enable_if_t<DescribedEnum<E>>> : EnumCodec<E> {};

// ---------------------------------------------------------------------------
// Tagged enums (std::variant)

namespace detail {


// The variant's name as error texts show it. With no declared name the JSON name is capitalized,
// so "auto" in LineHeight appears as LineHeight::Auto.
template <class A>
std::string declared_name(const A& alt) {
  return alt.declared.empty() ? capitalized(alt.name) : std::string(alt.declared);
}

// The visitors take each table entry as const auto&, so decltype gives a const reference; its
// static members and nested types can be named only after both are stripped.
template <class AltD>
using alt_t = std::remove_cvref_t<AltD>;


// The tagged form of V, from describe_v<V>; TaggedCodec<V> forwards to it.
template <class V>
struct TaggedForm {
  static constexpr const auto& desc = describe_v<V>;
  static constexpr std::size_t count = std::variant_size_v<V>;
  static constexpr Tagging tagging = desc.tagging;
  // The names are copied out of the heterogeneous table into one contiguous array at compile time,
  // because the name readers take a pointer and a count. Position i here is position i in
  // desc.alts, which lets the index they return go straight to visit_at.
  static constexpr std::array<std::string_view, count> kNames = [] {
    std::array<std::string_view, count> out{};
    detail::for_each_in(desc.alts, [&](const auto& a, auto i) { out[i] = a.name; });
    return out;
  }();

  static std::string expecting() {
    switch (tagging) {
      case Tagging::Internal: return "internally tagged enum " + std::string(desc.name);
      case Tagging::Adjacent: return "adjacently tagged enum " + std::string(desc.name);
      case Tagging::External: return "enum " + std::string(desc.name);
      case Tagging::Untagged: return "untagged enum " + std::string(desc.name);
    }
    return std::string(desc.name);
  }

  // ---- reading

  template <class N>
  static bool read(const N& n, V& out, ReadContext& ctx) {
    if constexpr (tagging == Tagging::Internal) {
      // Taken before the scope below is opened, since that scope affects the buffered state. A
      // numeric tag is thus accepted only when the caller was already buffered:
      // {"type":1,"points":3} reads as the second variant from Content but is refused from a
      // Value.
      const bool allow_index = ctx.buffered;
      detail::BufferedScope scope(ctx, n);
      return read_internal(n, out, ctx, allow_index, true);
    } else if constexpr (tagging == Tagging::Adjacent) {
      return read_adjacent(n, out, ctx);
    } else if constexpr (tagging == Tagging::External) {
      return read_external(n, out, ctx);
    } else {
      return read_untagged(n, out, ctx);
    }
  }

  // The tag and the variant's fields in one object; unless flattened also an
  // array: the tag, then the fields by position.
  template <class N>
  static bool read_internal(const N& n, V& out, ReadContext& ctx, bool allow_index, bool allow_array) {
    // An array is refused in the flattened case because the node then belongs to the owner, whose
    // keys surround the tag.
    if (n.kind() == Kind::Array && allow_array) return read_internal_array(n, out, ctx);
    if (n.kind() != Kind::Object) return fail_type(ctx, n, expecting());
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    const N* tag = nullptr;
    // The loop runs over all entries instead of stopping at the first match: the tag may stand
    // anywhere, and a second one has to be reported as a duplicate.
    for (const auto& e : n.as_object()) {
      if (e.key != desc.tag_key) continue;
      if (tag) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(desc.tag_key));
      tag = &e.value;
    }
    if (!tag) return fail(ctx, n, msg::missing_field(desc.tag_key));
    std::size_t index = 0;
    if (!read_variant_name(*tag, kNames.data(), count, nullptr, 0, allow_index, index, ctx)) {
      return false;
    }
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        // The newtype's data has no node of its own; its members sit beside the tag, so the same
        // node is handed on with the tag key still in it. A unit alternative reads nothing here,
        // so extra keys next to its tag are ignored.
        if (!Codec<M>::read_members(n, a.*(alt.member), ctx)) return false;
      } else if constexpr (AltD::shape == AltShape::Fields) {
        if (!Codec<A>::read_object(n, a, ctx)) return false;
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  template <class N>
  static bool read_internal_array(const N& n, V& out, ReadContext& ctx) {
    const auto& elems = n.as_array();
    // Checked first, as elems[0] below needs at least one element. An empty array counts as an
    // object without its tag.
    if (elems.empty()) return fail(ctx, n, msg::missing_field(desc.tag_key));
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    std::size_t index = 0;
    // In the array form an index is accepted as the tag whether or not the context is buffered.
    if (!read_variant_name(elems[0], kNames.data(), count, nullptr, 0, true, index, ctx)) {
      return false;
    }
    // The rest of the array is the variant's fields by position.
    N rest = make_array(std::vector<N>(elems.begin() + 1, elems.end()), n);
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        // The remaining array is read as the wrapped type itself, so ["text","hi"] hands ["hi"] to
        // the record inside, which takes it by position.
        if (!Codec<M>::read(rest, a.*(alt.member), ctx)) return false;
      } else if constexpr (AltD::shape == AltShape::Fields) {
        if (!Codec<A>::read_array(rest, a, ctx)) return false;
      } else if (!desc.unit_ignores_rest && !rest.as_array().empty()) {
        return fail_surplus(ctx, rest, 0);
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  static Value make_array(std::vector<Value> items, const Value&) { return Value(std::move(items)); }
  // The new array takes the source range of the whole one, so an error raised on it still points
  // into the input. The Value overload ignores its second argument.
  static Content make_array(std::vector<Content> items, const Content& whole) {
    Content c(std::move(items));
    c.set_range(whole.begin_offset(), whole.end_offset());
    return c;
  }

  // {tag: name, content: data}, in either order; other keys skipped.
  template <class N>
  static bool read_adjacent(const N& n, V& out, ReadContext& ctx) {
    if (n.kind() != Kind::Object) return fail_type(ctx, n, expecting());
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    const N* tag = nullptr;
    const N* content = nullptr;
    // Both entries are collected before either is read, because the content may come first and its
    // type is unknown until the tag is resolved.
    for (const auto& e : n.as_object()) {
      if (e.key == desc.tag_key) {
        if (tag) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(desc.tag_key));
        tag = &e.value;
      } else if (e.key == desc.content_key) {
        if (content) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(desc.content_key));
        content = &e.value;
      }
    }
    if (!tag) return fail(ctx, n, msg::missing_field(desc.tag_key));
    std::size_t index = 0;
    if (!read_unit_name(*tag, kNames.data(), count, nullptr, 0, index, ctx, true)) return false;
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Unit) {
        // A unit variant takes an absent content key or an explicit null; other content is an
        // error.
        if (content && content->kind() != Kind::Null) {
          return fail_type(ctx, *content,
                                   "unit variant " + std::string(desc.name) + "::" + detail::declared_name(alt));
        }
      } else {
        if (!content) return fail(ctx, n, msg::missing_field(desc.content_key));
        if (!read_data(alt, *content, a, ctx)) return false;
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  // "name" for a unit variant, {name: data} otherwise.
  template <class N>
  static bool read_external(const N& n, V& out, ReadContext& ctx) {
    std::size_t index = 0;
    // A bare index is taken as a name only in buffered reading.
    if (n.kind() == Kind::String || (ctx.buffered && n.kind() == Kind::U64)) {
      if (!read_variant_name(n, kNames.data(), count, nullptr, 0, ctx.buffered, index, ctx)) return false;
      return detail::visit_at(desc.alts, index, [&](const auto& alt) {
        using AltD = detail::alt_t<decltype(alt)>;
        using A = typename AltD::type;
        // A bare name cannot supply data, so "spring" for a newtype variant fails with a message
        // naming both shapes.
        if constexpr (AltD::shape != AltShape::Unit) {
          return fail(ctx, n, msg::invalid_type("unit variant", AltD::shape == AltShape::Newtype
                                                                            ? "newtype variant"
                                                                            : "struct variant"));
        } else {
          out.template emplace<A>();
          return true;
        }
      });
    }
    if (n.kind() != Kind::Object) {
      // Direct text reading gives a short message and a position; the other routes describe the
      // type they found.
      if (ctx.from_text && !ctx.buffered) return ctx.fail_at(detail::begin_of(n) + 1, "expected value");
      return fail_type(ctx, n, "string or map");
    }
    const auto& entries = n.as_object();
    // The single key is what selects the variant, so an empty object or one with two keys cannot
    // be resolved and is refused before any name is looked up.
    if (entries.size() != 1) {
      if (ctx.from_text && !ctx.buffered) return fail(ctx, n, "expected value");
      return fail(ctx, n, msg::invalid_value("map", "map with a single key"));
    }
    const auto& e = *entries.begin();
    // The key is wrapped in a node because the name reader takes nodes. For Content the range is
    // set by hand to end at the key's end, which gives an unknown name its position.
    N key_node(e.key);
    if constexpr (std::is_same_v<N, Content>) key_node.set_range(n.begin_offset(), e.key_end);
    if (!read_variant_name(key_node, kNames.data(), count, nullptr, 0, false, index, ctx)) return false;
    // Opened after the name lookup, so an unknown variant is reported ahead of the depth limit.
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Unit) {
        const auto& inner = e.value;
        // Buffered reading also takes {} where a unit's null is expected; direct reading and
        // Values do not.
        bool empty_map = ctx.buffered && inner.kind() == Kind::Object && inner.as_object().empty();
        if (inner.kind() != Kind::Null && !empty_map) return fail_type(ctx, inner, "unit");
      } else {
        if (!read_data(alt, e.value, a, ctx)) return false;
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  // Each form in order on the buffered value; the first that reads wins.
  template <class N>
  static bool read_untagged(const N& n, V& out, ReadContext& ctx) {
    detail::BufferedScope scope(ctx, n);
    bool found = false;
    // for_each_in visits the whole table, so `found` skips the rest after a match. Table order
    // decides between forms that accept the same input: an earlier, broader one hides a later one.
    detail::for_each_in(desc.alts, [&](const auto& alt, auto) {
      if (found) return;
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      // Each attempt works on its own copy of the context, so a failure recorded there does not
      // reach the caller when a later variant matches. When none does, the caller gets one general
      // message.
      ReadContext trial = ctx;
      A a{};
      bool ok;
      if constexpr (AltD::shape == AltShape::Unit) {
        ok = n.kind() == Kind::Null;
      } else {
        ok = read_data(alt, n, a, trial);
      }
      if (ok) {
        out.template emplace<A>(std::move(a));
        found = true;
      }
    });
    if (found) return true;
    return fail(ctx, n, "data did not match any variant of untagged enum " + std::string(desc.name));
  }

  template <class AltD, class N, class A>
  static bool read_data(const AltD& alt, const N& node, A& a, ReadContext& ctx) {
    if constexpr (AltD::shape == AltShape::Newtype) {
      using M = typename AltD::member_type;
      return Codec<M>::read(node, a.*(alt.member), ctx);
    } else if constexpr (AltD::shape == AltShape::Fields) {
      return Codec<A>::read(node, a, ctx);
    } else {
      return true;
    }
  }

  // ---- flattened: the kind's tag and keys among another object's keys

  // Only an internally tagged kind has keys of its own to put there; the
  // other taggings are a mistake in a description, refused when used.
  static constexpr std::string_view kNotFlattenable =
      "only an internally tagged enum can stand among the keys of another object";

  template <class N>
  static bool read_flattened(const N& n, V& out, ReadContext& ctx) {
    if constexpr (tagging == Tagging::Internal) {
      // Flattened, an index tag is accepted even when the caller is not buffered, while the array
      // form is not.
      return read_internal(n, out, ctx, true, false);
    } else {
      return fail(ctx, n, std::string(kNotFlattenable));
    }
  }

  [[nodiscard]] static std::expected<void, Error> insert_flattened(const V& v, Object& obj) {
    if constexpr (tagging == Tagging::Internal) {
      return insert_members(v, obj);
    } else {
      return std::unexpected(Error{std::string(kNotFlattenable)});
    }
  }

  static void write_flattened(const V& v, TextWriter& w) {
    if constexpr (tagging == Tagging::Internal) {
      write_members(v, w);
    } else {
      w.fail(Error{std::string(kNotFlattenable)});
    }
  }

  // ---- writing

  [[nodiscard]] static std::expected<void, Error> insert_members(const V& v, Object& obj) {
    std::expected<void, Error> result;
    detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      // Getting by type requires the alternatives of V to be distinct types, and requires table
      // entry and active alternative to agree; otherwise std::get throws.
      const A& a = std::get<A>(v);
      obj.insert(std::string(desc.tag_key), Value(alt.name));
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        result = Codec<M>::insert_members(a.*(alt.member), obj);
      } else if constexpr (AltD::shape == AltShape::Fields) {
        result = Codec<A>::insert_members(a, obj);
      }
      return true;
    });
    return result;
  }

  // Expects the caller to have opened the object, and leaves closing it to the caller too. The tag
  // goes out before the data's keys.
  static void write_members(const V& v, TextWriter& w) {
    detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      const A& a = std::get<A>(v);
      w.key(desc.tag_key);
      w.string(alt.name);
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        Codec<M>::write_members(a.*(alt.member), w);
      } else if constexpr (AltD::shape == AltShape::Fields) {
        Codec<A>::write_members(a, w);
      }
      return true;
    });
  }

  template <class AltD, class A>
  [[nodiscard]] static std::expected<Value, Error> data_value(const AltD& alt, const A& a) {
    if constexpr (AltD::shape == AltShape::Newtype) {
      using M = typename AltD::member_type;
      return Codec<M>::to_value(a.*(alt.member));
    } else if constexpr (AltD::shape == AltShape::Fields) {
      return Codec<A>::to_value(a);
    } else {
      return Value();
    }
  }

  template <class AltD, class A>
  static void data_text(const AltD& alt, const A& a, TextWriter& w) {
    if constexpr (AltD::shape == AltShape::Newtype) {
      using M = typename AltD::member_type;
      Codec<M>::write_text(a.*(alt.member), w);
    } else if constexpr (AltD::shape == AltShape::Fields) {
      Codec<A>::write_text(a, w);
    } else {
      w.null();
    }
  }

  [[nodiscard]] static std::expected<Value, Error> to_value(const V& v) {
    if constexpr (tagging == Tagging::Internal) {
      Object obj;
      auto r = insert_members(v, obj);
      if (!r) return std::unexpected(std::move(r.error()));
      return Value(std::move(obj));
    } else {
      // The lambda's return value is not a success flag: it returns true on errors as well, and
      // the outcome travels in `result`.
      std::expected<Value, Error> result;
      detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
        using AltD = detail::alt_t<decltype(alt)>;
        using A = typename AltD::type;
        const A& a = std::get<A>(v);
        if constexpr (tagging == Tagging::Untagged) {
          result = data_value(alt, a);
        } else if constexpr (tagging == Tagging::Adjacent) {
          Object obj;
          obj.insert(std::string(desc.tag_key), Value(alt.name));
          // A unit variant is written without the content key, which read_adjacent accepts on the
          // way back.
          if constexpr (AltD::shape != AltShape::Unit) {
            auto d = data_value(alt, a);
            if (!d) {
              result = std::unexpected(std::move(d.error()));
              return true;
            }
            obj.insert(std::string(desc.content_key), std::move(*d));
          }
          result = Value(std::move(obj));
        } else {
          if constexpr (AltD::shape == AltShape::Unit) {
            result = Value(alt.name);
          } else {
            auto d = data_value(alt, a);
            if (!d) {
              result = std::unexpected(std::move(d.error()));
              return true;
            }
            Object obj;
            obj.insert(std::string(alt.name), std::move(*d));
            result = Value(std::move(obj));
          }
        }
        return true;
      });
      return result;
    }
  }

  // Streams straight to the writer in table order without building a Value, so there is no error
  // to return; a failure stays in the writer.
  static void write_text(const V& v, TextWriter& w) {
    if constexpr (tagging == Tagging::Internal) {
      w.begin_object();
      write_members(v, w);
      w.end_object();
    } else {
      detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
        using AltD = detail::alt_t<decltype(alt)>;
        using A = typename AltD::type;
        const A& a = std::get<A>(v);
        if constexpr (tagging == Tagging::Untagged) {
          data_text(alt, a, w);
        } else if constexpr (tagging == Tagging::Adjacent) {
          w.begin_object();
          w.key(desc.tag_key);
          w.string(alt.name);
          if constexpr (AltD::shape != AltShape::Unit) {
            w.key(desc.content_key);
            data_text(alt, a, w);
          }
          w.end_object();
        } else if constexpr (AltD::shape == AltShape::Unit) {
          w.string(alt.name);
        } else {
          w.begin_object();
          w.key(alt.name);
          data_text(alt, a, w);
          w.end_object();
        }
        return true;
      });
    }
  }
};

}  // namespace detail

template <class V>
std::string TaggedCodec<V>::expecting() {
  return detail::TaggedForm<V>::expecting();
}
template <class V>
bool TaggedCodec<V>::read(const Value& n, V& out, ReadContext& ctx) {
  return detail::TaggedForm<V>::read(n, out, ctx);
}
template <class V>
bool TaggedCodec<V>::read(const Content& n, V& out, ReadContext& ctx) {
  return detail::TaggedForm<V>::read(n, out, ctx);
}
// Used when the variant is flattened into an owner. It goes through the flattened entry points,
// not read_internal directly, so other taggings fail with a message instead of mixing into the
// owner's keys.
template <class V>
bool TaggedCodec<V>::read_members(const Value& n, V& out, ReadContext& ctx) {
  return detail::TaggedForm<V>::read_flattened(n, out, ctx);
}
template <class V>
bool TaggedCodec<V>::read_members(const Content& n, V& out, ReadContext& ctx) {
  return detail::TaggedForm<V>::read_flattened(n, out, ctx);
}
template <class V>
[[nodiscard]] std::expected<void, Error> TaggedCodec<V>::insert_members(const V& v, Object& obj) {
  return detail::TaggedForm<V>::insert_flattened(v, obj);
}
template <class V>
void TaggedCodec<V>::write_members(const V& v, TextWriter& w) {
  detail::TaggedForm<V>::write_flattened(v, w);
}
template <class V>
[[nodiscard]] std::expected<Value, Error> TaggedCodec<V>::to_value(const V& v) {
  return detail::TaggedForm<V>::to_value(v);
}
template <class V>
void TaggedCodec<V>::write_text(const V& v, TextWriter& w) {
  detail::TaggedForm<V>::write_text(v, w);
}

// A tagged enum described where it is used, with no codec declared for it.
template <class V>
struct Codec<V, std::enable_if_t<DescribedTagged<V>>> : TaggedCodec<V> {};

}  // namespace sketvane::base::json
