#pragma once

// Typed JSON forms. A type's JSON form is declared once, as a table, and the
// value writer, the text writer and the three readers (from a Value, from
// buffered content, from text with positions) all come from it, with every
// error text.
//
// A record:
//
//   struct Guide { Axis axis = Axis::X; double offset = 0; std::optional<std::string> name; };
//
//   constexpr auto json_describe(base::json::Tag<Guide>) {
//     namespace j = base::json;
//     return j::record<Guide>("Guide",
//         j::field("axis", &Guide::axis).defaulted().omit_if_default(),
//         j::field("offset", &Guide::offset).alias("pos"),
//         j::field("name", &Guide::name).omit_if_none());
//   }
//
// A unit enum (enumerators 0..N-1 in declaration order):
//
//   constexpr auto json_describe(base::json::Tag<Axis>) {
//     return base::json::enumeration<Axis>("Axis", "x", "y");
//   }
//
// A tagged enum, a std::variant of small structs in variant order:
//
//   constexpr auto json_describe(base::json::Tag<Shape>) {
//     namespace j = base::json;
//     return j::internally_tagged<Shape>("Shape", "type",
//         j::unit<Dot>("dot"), j::fields<Circle>("circle"), j::newtype<Label>("label", &Label::text));
//   }
//
// json_describe is found by argument-dependent lookup, so it lives in the
// type's own namespace. Record fields are matched exactly; unknown keys are
// skipped; defaults come from the record's default-constructed value.
//
// The framework is split by section: typed_context.hpp (the codec interface
// and the state of a read), typed_standard.hpp (codecs of standard types),
// typed_describe.hpp (description tables), typed_codec.hpp (the codecs of
// described types, declared, and the entry points), typed_record.hpp and
// typed_tagged.hpp (their definitions). A form's header includes only
// typed_codec.hpp; see there how a form is instantiated once.

#include "base/json/typed_codec.hpp"
#include "base/json/typed_context.hpp"
#include "base/json/typed_describe.hpp"
#include "base/json/typed_record.hpp"
#include "base/json/typed_standard.hpp"
#include "base/json/typed_tagged.hpp"
