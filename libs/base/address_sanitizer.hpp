#pragma once

// SKETVANE_ASAN is defined, and kAddressSanitizer true, in a build under the
// address sanitizer, whichever compiler made it: the allocators of our own
// then leave their blocks to the general allocator or mark them, so that
// the sanitizer still sees reads past a block and uses after it went.

#if defined(__SANITIZE_ADDRESS__)
#define SKETVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKETVANE_ASAN 1
#endif
#endif

namespace sketvane::base {

#ifdef SKETVANE_ASAN
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace sketvane::base
