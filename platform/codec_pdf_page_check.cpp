// What one PDF page draws, found and checked before it is rendered. Poppler reads a reference
// to a missing object as null and draws on: harmless where nothing drawn hangs on it (an
// annotation's entry in the page's list, an outline), a page drawn without part of itself
// where it held the page's content, an image or a font. And it repairs some damaged stream
// data in silence. So the page's objects are walked here, through poppler's own reading of
// the file (the objects and filters the render will see), from its content streams and
// resources down through forms, fonts, patterns, shadings, colour spaces and graphics states
// to the streams at their ends; a missing one refuses the page, and each stream's data is
// read again with our own decoders.
#include "platform/imaging_codec.h"

#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tessary::codec {

namespace {

// Entries that lead to what is not drawn: a reference from them to a missing object is no
// reason to refuse the page, and what they lead to is not walked.
bool NotDrawn(const char *key)
{
    static const char *const kKeys[] = {"Parent",
                                        "P",
                                        "Metadata",
                                        "StructParent",
                                        "StructParents",
                                        "PieceInfo",
                                        "Thumb",
                                        "ToUnicode",
                                        "OC",
                                        "A",
                                        "AA",
                                        "Dest",
                                        "Next",
                                        "URI",
                                        "Popup",
                                        "IRT",
                                        "B",
                                        "Threads",
                                        "OPI",
                                        "LastModified",
                                        "Annots",
                                        "Resources" /* walked on its own */,
                                        "Contents",
                                        "Names",
                                        "Outlines",
                                        "Properties"};
    for (const char *k : kKeys)
        if (std::strcmp(key, k) == 0)
            return true;
    return false;
}

// The colour components of an image's colour space; 0 when they cannot be told (no check).
int Components(const Object &space, Dict *colourSpaces, int depth = 0)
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
    const Object mask = image->lookup("ImageMask");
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

// A stream read from its start through poppler's filters below the one given.
class Reading
{
public:
    explicit Reading(Stream *s) : stream(s) {}
    void Restart() { stream->reset(); }
    qsizetype Read(std::uint8_t *buffer, qsizetype max)
    {
        return stream->doGetChars(static_cast<int>(std::min<qsizetype>(max, 1 << 20)), buffer);
    }
    std::function<void()> Restarter()
    {
        return [this] { Restart(); };
    }
    PdfByteSource Source()
    {
        return [this](std::uint8_t *b, qsizetype n) { return Read(b, n); };
    }

private:
    Stream *stream;
};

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

// The names a content stream paints with Do, read from its decoded data as poppler decodes
// it: a resource list may hold images a page does not draw (some writers give every page
// one list of all the document's images), and those are neither read nor held against it.
// Names in strings or inline image data only add to the list.
class DoNames
{
public:
    // A stop ends the reading with what was read (the walk then ends on the stop).
    explicit DoNames(RenderStop &stop) : fStop(stop) {}
    void Read(Stream *content)
    {
        content->reset();
        std::vector<std::uint8_t> piece(1 << 16);
        for (int n; (n = content->doGetChars(static_cast<int>(piece.size()), piece.data())) > 0;) {
            if (fStop.ShouldStop())
                break;
            for (int i = 0; i < n; ++i)
                Take(piece[static_cast<std::size_t>(i)]);
        }
        Take(' ');
    }
    void ReadAll(const Object &contents, XRef *xref)
    {
        const Object c = contents.isRef() ? xref->fetch(contents.getRef()) : contents.copy();
        if (c.isStream()) {
            Read(c.getStream());
        } else if (c.isArray()) {
            for (int i = 0; i < c.arrayGetLength(); ++i) {
                const Object part = c.arrayGet(i);
                if (part.isStream())
                    Read(part.getStream());
            }
        }
    }
    const std::set<std::string> &Names() const { return names; }

private:
    static int Hex(int c)
    {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    }
    void Take(int c)
    {
        if (!PdfWhite(c) && !PdfDelimiter(c)) {
            if (token.size() < 256)
                token += static_cast<char>(c);
            return;
        }
        if (!token.empty()) {
            if (token == "Do" && !name.empty())
                names.insert(name);
            name = token[0] == '/' ? Decoded(token.substr(1)) : std::string();
            token.clear();
        }
        if (c == '/')
            token.push_back('/');
        else if (!PdfWhite(c))
            name.clear();
    }
    // A name as its dictionary key reads: #hh stands for a byte.
    static std::string Decoded(const std::string &raw)
    {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && i + 2 < raw.size() && Hex(raw[i + 1]) >= 0 && Hex(raw[i + 2]) >= 0) {
                out += static_cast<char>(Hex(raw[i + 1]) * 16 + Hex(raw[i + 2]));
                i += 2;
            } else {
                out += raw[i];
            }
        }
        return out;
    }

    RenderStop &fStop;
    std::string token, name;
    std::set<std::string> names;
};

// The walk ends at the first object found missing or damaged, or when its stop says so (the
// caller tells the two apart by the stop).
class PageWalk
{
public:
    PageWalk(XRef *x, RenderStop &s) : xref(x), stop(s) {}

    // A reference to an object the page draws; false when it is missing or damaged.
    bool Drawn(const Object &value, Dict *colourSpaces, int depth = 0)
    {
        if (!Going())
            return false;
        if (depth > 64)
            return true; // nesting no writer makes; poppler bounds its own
        if (value.isRef()) {
            const Ref ref = value.getRef();
            if (!seen.insert({ref.num, ref.gen}).second)
                return true;
            if (!Present(ref))
                return false;
            const PdfReports reports(PdfReports::Strict);
            const Object fetched = xref->fetch(ref);
            if (reports.Damaged() || fetched.isNull())
                return false;
            return Drawn(fetched, colourSpaces, depth + 1);
        }
        if (value.isArray()) {
            for (int i = 0; i < value.arrayGetLength(); ++i)
                if (!Drawn(value.arrayGetNF(i), colourSpaces, depth + 1))
                    return false;
            return true;
        }
        Dict *dict = value.isDict() ? value.getDict() : value.isStream() ? value.streamGetDict() : nullptr;
        if (!dict)
            return true;
        // A form, pattern or Type 3 font names its own resources, whose colour spaces its
        // images use; of a form's images, those its content paints.
        Dict *inner = colourSpaces;
        const Object &resources = dict->lookupNF("Resources");
        if (!resources.isNull()) {
            DoNames painted(stop);
            const bool form = value.isStream() && dict->lookup("Subtype").isName("Form");
            if (form)
                painted.Read(value.getStream());
            if (!Resources(resources, form ? &painted.Names() : nullptr, &inner, depth + 1))
                return false;
        }
        for (int i = 0; i < dict->getLength(); ++i)
            if (!NotDrawn(dict->getKey(i)) && !Drawn(dict->getValNF(i), inner, depth + 1))
                return false;
        return !value.isStream() || StreamIntact(value.getStream(), dict, inner);
    }

    // A resource dictionary; of its images and forms only those named in `painted` (all
    // where it is null). The dictionary is not marked as seen: another form may share it and
    // paint others of its images. colourSpaces: set to its colour spaces, which its images
    // name.
    bool Resources(const Object &value, const std::set<std::string> *painted, Dict **colourSpaces, int depth)
    {
        *colourSpaces = nullptr;
        Object resources = value.copy();
        if (value.isRef()) {
            if (!Present(value.getRef()))
                return false;
            const PdfReports reports(PdfReports::Strict);
            resources = xref->fetch(value.getRef());
            if (reports.Damaged() || resources.isNull())
                return false;
        }
        if (!resources.isDict())
            return true;
        Dict *dict = resources.getDict();
        const Object &spaces = dict->lookupNF("ColorSpace");
        if (!Drawn(spaces, nullptr, depth + 1))
            return false;
        keep.push_back(spaces.isRef() ? xref->fetch(spaces.getRef()) : spaces.copy());
        *colourSpaces = keep.back().isDict() ? keep.back().getDict() : nullptr;
        for (int i = 0; i < dict->getLength(); ++i) {
            const char *key = dict->getKey(i);
            if (std::strcmp(key, "Properties") == 0 || std::strcmp(key, "ColorSpace") == 0)
                continue;
            const bool drawn = std::strcmp(key, "XObject") == 0
                                   ? XObjects(dict->getValNF(i), painted, *colourSpaces, depth + 1)
                                   : Drawn(dict->getValNF(i), *colourSpaces, depth + 1);
            if (!drawn)
                return false;
        }
        return true;
    }

    // The entries of an /XObject dictionary that are painted (all where `painted` is null).
    bool XObjects(const Object &value, const std::set<std::string> *painted, Dict *colourSpaces, int depth)
    {
        Object list = value.copy();
        if (value.isRef()) {
            if (!Present(value.getRef()))
                return painted && painted->empty();
            list = xref->fetch(value.getRef());
        }
        if (!list.isDict())
            return true;
        for (int i = 0; i < list.dictGetLength(); ++i)
            if ((!painted || painted->count(list.dictGetKey(i))) &&
                !Drawn(list.dictGetValNF(i), colourSpaces, depth + 1))
                return false;
        return true;
    }

    // The page's annotations: an entry that leads nowhere is no annotation; one that is
    // there draws its normal appearance.
    bool Annotations(const Object &annots)
    {
        Object list = annots.copy();
        if (annots.isRef()) {
            if (!Present(annots.getRef()))
                return true;
            list = xref->fetch(annots.getRef());
        }
        if (!list.isArray())
            return true;
        for (int i = 0; i < list.arrayGetLength(); ++i) {
            if (!Going())
                return false;
            const Object &entry = list.arrayGetNF(i);
            if (entry.isRef() && !Present(entry.getRef()))
                continue;
            const Object annot = entry.isRef() ? xref->fetch(entry.getRef()) : entry.copy();
            if (!annot.isDict())
                continue;
            const Object appearance = annot.dictLookup("AP");
            if (appearance.isDict() && !Drawn(appearance.dictLookupNF("N"), nullptr))
                return false;
        }
        return true;
    }

    bool Present(Ref ref)
    {
        if (ref.num < 0 || ref.num >= xref->getNumObjects())
            return false;
        XRefEntry *e = xref->getEntry(ref.num, false);
        return e &&
               (e->type == xrefEntryCompressed || (e->type == xrefEntryUncompressed && e->gen == ref.gen));
    }

    // False once the walk must end: the stop is asked every few hundred objects (and between
    // them by the streams' readings).
    bool Going()
    {
        if (++objects % 256 == 0)
            return !stop.ShouldStop();
        return !stop.Stopped();
    }

private:
    // Each filter's input read again: a Flate stage inflated with its checksum, a DCT stage's
    // entropy data decoded, an ASCII85 stage's alphabet checked; an image's decoded data at
    // least as long as its rows need. Of an image inflated past its rows, the rest is not read:
    // poppler draws the rows and reads no further.
    bool StreamIntact(Stream *top, Dict *dict, Dict *colourSpaces)
    {
        const Object subtype = dict->lookup("Subtype");
        const std::int64_t needed = subtype.isName("Image") ? RowBytesNeeded(dict, colourSpaces) : 0;
        const std::int64_t enough = needed > 0 ? InflatedFor(dict, needed) + kExcessRead : 0;
        std::int64_t decoded = -1;
        for (Stream *stage = top; stage && stage->getNextStream(); stage = stage->getNextStream()) {
            Reading input(stage->getNextStream());
            switch (stage->getKind()) {
            case strFlate: {
                std::int64_t inflated = 0;
                if (CheckFlateData(input.Restarter(), input.Source(), &inflated, &stop,
                                   stage == top ? enough : 0) != FlateVerdict::Intact)
                    return false;
                if (stage == top)
                    decoded = AfterPredictor(dict, inflated);
                break;
            }
            case strDCT:
                input.Restart();
                if (!DctDataIntact(input.Source(), &stop))
                    return false;
                break;
            case strASCII85:
                input.Restart();
                if (!Ascii85DataIntact(input.Source(), &stop))
                    return false;
                break;
            default:
                break;
            }
        }
        if (needed <= 0)
            return true;
        const StreamKind kind = top->getKind();
        if (kind == strDCT || kind == strJPX || kind == strCCITTFax || kind == strJBIG2)
            return true; // their own data says how large the image is; their decoders say when it ends early
        if (decoded < 0) { // what poppler decodes, up to what the rows need
            Reading all(top);
            all.Restart();
            std::vector<std::uint8_t> piece(1 << 16);
            decoded = 0;
            for (qsizetype n;
                 decoded < needed && (n = all.Read(piece.data(), qsizetype(piece.size()))) > 0;) {
                decoded += n;
                if (stop.ShouldStop())
                    return false;
            }
        }
        return decoded >= needed;
    }

    // Data an image's stream may hold past its rows and still be read whole (its checksum
    // checked): what writers pad with; more is not read.
    static constexpr std::int64_t kExcessRead = 1 << 20;

    XRef *xref;
    RenderStop &stop;
    std::int64_t objects = 0;
    std::set<std::pair<int, int>> seen;
    std::vector<Object> keep; // colour space dictionaries handed to images
};

} // namespace

L_INT CheckPdfPage(const QString &path, L_INT pageNumber, RenderStop *given)
{
    std::optional<RenderStop> own;
    RenderStop &stop = given ? *given : own.emplace();
    // Strict only where the walk fetches what the page draws (poppler may fetch other objects
    // while it finds the page).
    const PdfReports reports;
    // Opening the file and finding the page read under the stop too: a catalog in an object
    // stream that runs on for gigabytes is read while the document opens.
    PdfInput file(path, &stop);
    if (!file.Open())
        return ERROR_FILE_READ;
    const std::unique_ptr<PDFDoc> doc = OpenPdfCore(file);
    Page *page = doc->isOk() && pageNumber >= 1 && pageNumber <= doc->getNumPages() ? doc->getPage(pageNumber)
                                                                                    : nullptr;
    if (stop.Stopped())
        return stop.Result();
    if (!doc->isOk())
        return doc->getErrorCode() == errEncrypted ? ERROR_FILE_PASSWORD : ERROR_FILE_FORMAT;
    if (pageNumber < 1 || pageNumber > doc->getNumPages())
        return ERROR_PAGE_NOT_FOUND;
    if (!page || !page->isOk() || reports.Damaged())
        return ERROR_FILE_FORMAT;
    XRef *xref = doc->getXRef();
    const Object pageDict = xref->fetch(page->getRef());
    if (!pageDict.isDict())
        return ERROR_FILE_FORMAT;
    PageWalk walk(xref, stop);
    const Object &contents = pageDict.dictLookupNF("Contents");
    const Object &resources = pageDict.dictLookupNF("Resources");
    Object *inherited = page->getResourceDictObject();
    Dict *colourSpaces = nullptr;
    bool drawn = walk.Drawn(contents, nullptr);
    if (drawn) {
        DoNames painted(stop);
        painted.ReadAll(contents, xref);
        drawn = resources.isNull()
                    ? !inherited || walk.Resources(*inherited, &painted.Names(), &colourSpaces, 0)
                    : walk.Resources(resources, &painted.Names(), &colourSpaces, 0);
    }
    drawn = drawn && walk.Annotations(pageDict.dictLookupNF("Annots"));
    if (stop.ShouldStop())
        return stop.Result(); // what was read is no verdict on the page
    return drawn && !reports.Damaged() ? SUCCESS : ERROR_FILE_FORMAT;
}

} // namespace tessary::codec
