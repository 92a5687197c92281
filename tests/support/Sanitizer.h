#pragma once
// VOCABRIX_ASAN is defined in a build with AddressSanitizer, under GCC or Clang.
#if defined(__SANITIZE_ADDRESS__)
#define VOCABRIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOCABRIX_ASAN 1
#endif
#endif
