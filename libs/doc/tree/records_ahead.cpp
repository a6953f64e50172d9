/*
 * Passes the expected record count to the shared record pool's page helper.
 */
#include "doc/tree/records_ahead.hpp"

#include "doc/tree/record_pool_p.hpp"

namespace sketvane::doc {

RecordsAhead::RecordsAhead(std::size_t records) : ahead_(detail::record_pool(), records) {}

}  // namespace sketvane::doc
