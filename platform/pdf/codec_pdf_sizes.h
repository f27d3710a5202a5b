// How many bytes a PDF stream's data must decode to, told from its dictionary.
#pragma once

#include <cstdint>

class Dict;
class Object;

namespace tessary::codec {

// The colour components of an image's colour space; 0 when they cannot be told (no check).
int Components(const Object &space, Dict *colourSpaces, int depth = 0);
// An integer entry (or its short key's, where given); `fallback` when there is none.
int IntOf(Dict *dict, const char *key, const char *shortKey, int fallback);
// The bytes an image's rows need once decoded; 0 when that cannot be told.
std::int64_t RowBytesNeeded(Dict *image, Dict *colourSpaces);
// The length of one row a Flate stage's PNG predictor works on (without its filter-type
// byte); 0 where there is no such predictor.
std::int64_t PredictorRow(Dict *dict);
// The bytes a sampled function's table needs (its samples for every point of its /Size, of
// each output); 0 for any other stream, or when that cannot be told.
std::int64_t SampleBytesNeeded(Dict *function);
// The decoded length a Flate stage gives for the bytes it inflated, after its predictor.
std::int64_t AfterPredictor(Dict *dict, std::int64_t inflated);
// The bytes a Flate stage must inflate to for `decoded` bytes after its predictor.
std::int64_t InflatedFor(Dict *dict, std::int64_t decoded);

} // namespace tessary::codec
