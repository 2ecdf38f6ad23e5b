// The similar-photo test's pictures, the search engine's image hook
// (fndeImageHooks::similarPhoto): the item's stored preview decoded and made
// a compare image, then compared with the shared compare image of the
// reference within limit differing pixels; the times spent added to *times.
// Any thread: the walkers compare on theirs.
#pragma once
#include <cstdint>

struct fndeSimilarTimes;

bool mainSimilarPhoto(uint32_t catId, uint32_t itemId, uint64_t reference, float limit, fndeSimilarTimes* times);
