#pragma once
#include "core/ImportPlan.h"
#include <string>

// The media store of an import with conversions: WAV and BMP files are copied as they are, other
// pictures go through Qt's image readers into a BMP, other sounds through libsndfile into a
// 16-bit PCM WAV. A file neither reads is left out.
TMediaOutcome StoreMediaConverting(
    const std::string &source, TMediaKind kind, const std::string &target);
