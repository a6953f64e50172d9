/*
 * Describes the vector network types to the JSON library at compile time, then instantiates the
 * codecs that read and write them. Each description is an overload picked by its tag type, and the
 * larger records rely on those of the types they hold. No index is checked against the vertex or
 * segment lists here.
 */
#include "doc/vector/vector_network_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<HandleMirror>) {
  // Only the names are passed, so their order ties them to the enumerators: "angle" is second
  // because Angle is 1. Reordering either side alone would change what stored documents mean.
  return base::json::enumeration<HandleMirror>("HandleMirroring", "none", "angle", "angleAndLength");
}
constexpr auto json_describe(base::json::Tag<Winding>) {
  return base::json::enumeration<Winding>("WindingRule", "nonZero", "evenOdd");
}

// "x" and "y" required. "mirror", "cap" and "join" are left out when unset
// and read null as unset, so "mirror": "none" stays a setting of its own.
constexpr auto json_describe(base::json::Tag<Vertex>) {
  namespace j = base::json;
  return j::record<Vertex>("Vertex", j::field("x", &Vertex::x), j::field("y", &Vertex::y),
                           j::field("radius", &Vertex::radius).defaulted(),
                           j::field("mirror", &Vertex::mirror).defaulted().omit_if_none(),
                           j::field("cap", &Vertex::cap).defaulted().omit_if_none(),
                           j::field("join", &Vertex::join).defaulted().omit_if_none());
}

constexpr auto json_describe(base::json::Tag<Segment>) {
  namespace j = base::json;
  // The ends must be given, but handles may be missing, as for a straight segment.
  return j::record<Segment>("Segment", j::field("a", &Segment::a), j::field("b", &Segment::b),
                            j::field("ta", &Segment::ta).defaulted(),
                            j::field("tb", &Segment::tb).defaulted());
}

constexpr auto json_describe(base::json::Tag<Region>) {
  namespace j = base::json;
  // The loops must be present even when the list is empty.
  return j::record<Region>("Region", j::field("loops", &Region::loops),
                           j::field("winding", &Region::winding).defaulted());
}

// Indices are kept as given; the network's own normalisation repairs them.
constexpr auto json_describe(base::json::Tag<VectorNetwork>) {
  namespace j = base::json;
  // A segment with b = 9 among four vertices is still read; `normalized()` is what drops it.
  return j::record<VectorNetwork>("VectorNetwork", j::field("vertices", &VectorNetwork::vertices),
                                  j::field("segments", &VectorNetwork::segments),
                                  j::field("regions", &VectorNetwork::regions).defaulted());
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// These stay below the descriptions, which must be declared before the codecs are instantiated.
template struct EnumCodec<doc::HandleMirror>;
template struct EnumCodec<doc::Winding>;
template struct RecordCodec<doc::Vertex>;
template struct RecordCodec<doc::Segment>;
template struct RecordCodec<doc::Region>;
template struct RecordCodec<doc::VectorNetwork>;

}  // namespace sketvane::base::json
