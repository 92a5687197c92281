#pragma once
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

// The public BMP and WAV corpora lie in shared/ beside the checkout. CI always has them; a
// developer's clone without them skips these tests instead of failing.
#define VOCABRIX_REQUIRE_CORPORA()                                                                 \
    do {                                                                                           \
        if (!std::filesystem::is_directory(VOCABRIX_CORPORA_DIR)) {                                \
            if (std::getenv("CI"))                                                                 \
                FAIL() << "the test corpora are missing: " << VOCABRIX_CORPORA_DIR;                \
            GTEST_SKIP() << "no test corpora at " << VOCABRIX_CORPORA_DIR;                         \
        }                                                                                          \
    } while (0)
