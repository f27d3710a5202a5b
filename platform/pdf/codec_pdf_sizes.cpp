// How many bytes a PDF stream's data must decode to, told from its dictionary as poppler
// reads it (a short key of an inline image counts as the long one).
#include "platform/pdf/codec_pdf_sizes.h"

#include <XRef.h>

#include <cstring>

namespace tessary::codec {

// The colour components of an image's colour space; 0 when they cannot be told (no check).
int Components(const Object &space, Dict *colourSpaces, int depth)
{
    if (depth > 8)
        return 0;
    if (space.isName()) {
        const char *n = space.getName();
        if (!std::strcmp(n, "DeviceGray") || !std::strcmp(n, "G") || !std::strcmp(n, "CalGray"))
            return 1;
        if (!std::strcmp(n, "DeviceRGB") || !std::strcmp(n, "RGB") || !std::strcmp(n, "CalRGB"))
            return 3;
        if (!std::strcmp(n, "DeviceCMYK") || !std::strcmp(n, "CMYK"))
            return 4;
        if (colourSpaces) {
            const Object named = colourSpaces->lookup(n);
            return Components(named, nullptr, depth + 1);
        }
        return 0;
    }
    if (!space.isArray() || space.arrayGetLength() < 1)
        return 0;
    const Object family = space.arrayGet(0);
    if (!family.isName())
        return 0;
    const char *f = family.getName();
    if (!std::strcmp(f, "Indexed") || !std::strcmp(f, "I") || !std::strcmp(f, "Separation") ||
        !std::strcmp(f, "CalGray"))
        return 1;
    if (!std::strcmp(f, "CalRGB") || !std::strcmp(f, "Lab"))
        return 3;
    if (!std::strcmp(f, "DeviceN") && space.arrayGetLength() > 1) {
        const Object names = space.arrayGet(1);
        return names.isArray() ? names.arrayGetLength() : 0;
    }
    if (!std::strcmp(f, "ICCBased") && space.arrayGetLength() > 1) {
        const Object profile = space.arrayGet(1);
        if (profile.isStream()) {
            const Object n = profile.streamGetDict()->lookup("N");
            return n.isInt() && n.getInt() >= 1 && n.getInt() <= 32 ? n.getInt() : 0;
        }
    }
    return 0;
}

int IntOf(Dict *dict, const char *key, const char *shortKey, int fallback)
{
    Object v = dict->lookup(key);
    if (v.isNull() && shortKey)
        v = dict->lookup(shortKey);
    return v.isInt() ? v.getInt() : fallback;
}

// The bytes an image's rows need once decoded; 0 when that cannot be told.
std::int64_t RowBytesNeeded(Dict *image, Dict *colourSpaces)
{
    const int w = IntOf(image, "Width", "W", 0), h = IntOf(image, "Height", "H", 0);
    if (w <= 0 || h <= 0)
        return 0;
    Object mask = image->lookup("ImageMask");
    if (mask.isNull())
        mask = image->lookup("IM");
    int bits = 0, components = 0;
    if (mask.isBool() && mask.getBool()) {
        bits = components = 1;
    } else {
        bits = IntOf(image, "BitsPerComponent", "BPC", 0);
        Object space = image->lookup("ColorSpace");
        if (space.isNull())
            space = image->lookup("CS");
        components = Components(space, colourSpaces);
    }
    if (bits <= 0 || bits > 16 || components <= 0 || components > 32)
        return 0;
    // A row is at most 2^37 bytes; the whole held below 2^60, which no file holds.
    const std::int64_t row = (std::int64_t{w} * components * bits + 7) / 8;
    return row > (std::int64_t{1} << 60) / h ? std::int64_t{1} << 60 : row * h;
}

// The length of one row a Flate stage's PNG predictor works on (without its filter-type
// byte); 0 where there is no such predictor.
std::int64_t PredictorRow(Dict *dict)
{
    Object params = dict->lookup("DecodeParms");
    if (params.isNull())
        params = dict->lookup("DP");
    if (params.isArray()) {
        const int n = params.arrayGetLength();
        params = n > 0 ? params.arrayGet(n - 1) : Object(objNull);
    }
    if (!params.isDict())
        return 0;
    const int predictor = IntOf(params.getDict(), "Predictor", nullptr, 1);
    if (predictor < 10)
        return 0;
    const std::int64_t columns = IntOf(params.getDict(), "Columns", nullptr, 1),
                       colours = IntOf(params.getDict(), "Colors", nullptr, 1),
                       bits = IntOf(params.getDict(), "BitsPerComponent", nullptr, 8);
    // Beyond what poppler takes (it refuses such a predictor), and the product stays in range.
    if (columns <= 0 || colours <= 0 || bits <= 0 || colours > 32 || bits > 16)
        return 0;
    return (columns * colours * bits + 7) / 8;
}

// The bytes a sampled function's table needs (its samples for every point of its /Size, of
// each output); 0 for any other stream, or when that cannot be told.
std::int64_t SampleBytesNeeded(Dict *function)
{
    const Object type = function->lookup("FunctionType");
    if (!type.isInt() || type.getInt() != 0)
        return 0;
    const Object size = function->lookup("Size"), range = function->lookup("Range");
    const int bits = IntOf(function, "BitsPerSample", nullptr, 0);
    if (!size.isArray() || !range.isArray() || range.arrayGetLength() < 2 || bits <= 0 || bits > 32)
        return 0;
    std::int64_t samples = range.arrayGetLength() / 2;
    for (int i = 0; i < size.arrayGetLength(); ++i) {
        const Object n = size.arrayGet(i);
        if (!n.isInt() || n.getInt() <= 0 || samples > (std::int64_t{1} << 40) / n.getInt())
            return 0; // poppler refuses such a table itself
        samples *= n.getInt();
    }
    return (samples * bits + 7) / 8;
}

// The decoded length a Flate stage gives for the bytes it inflated, after its predictor.
std::int64_t AfterPredictor(Dict *dict, std::int64_t inflated)
{
    const std::int64_t row = PredictorRow(dict);
    return row > 0 ? inflated / (row + 1) * row : inflated; // each row after its filter-type byte
}

// The bytes a Flate stage must inflate to for `decoded` bytes after its predictor.
std::int64_t InflatedFor(Dict *dict, std::int64_t decoded)
{
    const std::int64_t row = PredictorRow(dict);
    return row > 0 ? (decoded + row - 1) / row * (row + 1) : decoded;
}

} // namespace tessary::codec
