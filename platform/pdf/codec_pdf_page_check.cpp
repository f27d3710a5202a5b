// What one PDF page draws, found and checked before it is rendered. Poppler reads a reference
// to a missing object as null and draws on: harmless where nothing drawn hangs on it (an
// annotation's entry in the page's list, an outline), a page drawn without part of itself
// where it held the page's content, an image or a font. And it repairs some damaged stream
// data in silence. So the page's objects are walked here, through poppler's own reading of
// the file (the objects and filters the render will see), from its content streams and
// resources down through forms, fonts, patterns, shadings, colour spaces and graphics states
// to the streams at their ends; a missing one refuses the page, and each stream's data is
// read again with our own decoders: an image's, a sampled function's and each inline image
// of the content must decode to what its dictionary says it holds.
#include "platform/pdf/codec_pdf_inline.h"
#include "platform/pdf/codec_pdf_sizes.h"
#include "platform/imaging/imaging_codec.h"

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

// Entries that lead to what is not drawn wherever they stand (in a dictionary of entries the
// format defines, never in one keyed by names the file chose): a reference from them to a
// missing object is no reason to refuse the page, and what they lead to is not walked.
bool NotDrawn(const char *key)
{
    static const char *const kKeys[] = {"Parent",
                                        "Metadata",
                                        "StructParent",
                                        "StructParents",
                                        "PieceInfo",
                                        "Thumb",
                                        "ToUnicode",
                                        "OC",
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

// Entries of an annotation, outline item, action or article bead that lead to what is not
// drawn (its page, its action, the next item); in any other dictionary a key of the same name
// means something else.
bool NotDrawnFromNavigation(const char *key)
{
    static const char *const kKeys[] = {"P",     "A",   "AA", "Dest",  "Next", "URI",
                                        "Popup", "IRT", "B",  "First", "Last", "Prev"};
    for (const char *k : kKeys)
        if (std::strcmp(key, k) == 0)
            return true;
    return false;
}

// A dictionary of those kinds, by its type or the entries only they have.
bool Navigation(Dict *dict)
{
    const Object type = dict->lookup("Type");
    if (type.isName("Annot") || type.isName("Action") || type.isName("Outlines") || type.isName("Bead") ||
        type.isName("Thread"))
        return true;
    return dict->hasKey("Rect") || dict->hasKey("Title") || (dict->hasKey("S") && !dict->hasKey("Subtype"));
}

// How the keys of a dictionary read: entries the format defines, or names the file chose
// (the fonts, patterns, shadings, graphics states and colour spaces of a resource list, a
// Type 3 font's glyphs, an appearance's states). A name is never a "not drawn" entry.
enum class Keys { Entries, Names };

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
    bool Drawn(const Object &value, Dict *colourSpaces, int depth = 0, Keys keys = Keys::Entries)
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
            return Drawn(fetched, colourSpaces, depth + 1, keys);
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
        const bool names = keys == Keys::Names && value.isDict();
        const bool navigation = !names && Navigation(dict);
        for (int i = 0; i < dict->getLength(); ++i) {
            const char *key = dict->getKey(i);
            if (!names && (NotDrawn(key) || (navigation && NotDrawnFromNavigation(key))))
                continue;
            const Keys inside = !names && std::strcmp(key, "CharProcs") == 0 ? Keys::Names : Keys::Entries;
            if (!Drawn(dict->getValNF(i), inner, depth + 1, inside))
                return false;
        }
        if (!value.isStream())
            return true;
        return StreamIntact(value.getStream(), dict, inner) &&
               (!Content(dict) || InlineImagesIntact(value, inner));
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
        if (!Drawn(spaces, nullptr, depth + 1, Keys::Names))
            return false;
        keep.push_back(spaces.isRef() ? xref->fetch(spaces.getRef()) : spaces.copy());
        *colourSpaces = keep.back().isDict() ? keep.back().getDict() : nullptr;
        for (int i = 0; i < dict->getLength(); ++i) {
            const char *key = dict->getKey(i);
            if (std::strcmp(key, "Properties") == 0 || std::strcmp(key, "ColorSpace") == 0)
                continue;
            const bool drawn = std::strcmp(key, "XObject") == 0
                                   ? XObjects(dict->getValNF(i), painted, *colourSpaces, depth + 1)
                                   : Drawn(dict->getValNF(i), *colourSpaces, depth + 1, Keys::Names);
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
            if (appearance.isDict() && !Drawn(appearance.dictLookupNF("N"), nullptr, 0, Keys::Names))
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
    // embedded: an inline image's data, which reads on into the content after it (`top` its
    // filters), whose rows are checked and whose EI must follow them.
    bool StreamIntact(Stream *top, Dict *dict, Dict *colourSpaces, Stream *embedded = nullptr)
    {
        const Object subtype = dict->lookup("Subtype");
        const std::int64_t needed = embedded || subtype.isName("Image") ? RowBytesNeeded(dict, colourSpaces)
                                                                        : SampleBytesNeeded(dict);
        const std::int64_t enough = needed > 0 ? InflatedFor(dict, needed) + (embedded ? 0 : kExcessRead) : 0;
        std::int64_t decoded = -1;
        for (Stream *stage = top; stage && stage->getNextStream(); stage = stage->getNextStream()) {
            Reading input(stage->getNextStream());
            switch (stage->getKind()) {
            case strFlate: {
                std::int64_t inflated = 0;
                const FlateVerdict verdict = CheckFlateData(input.Restarter(), input.Source(), &inflated,
                                                            &stop, stage == top ? enough : 0);
                // Data that gave every byte the rows need and then stops before a last block is
                // marked (some writers never mark it) lacks nothing the page draws.
                const bool rowsWhole = verdict == FlateVerdict::Short && stage == top && needed > 0 &&
                                       inflated >= InflatedFor(dict, needed);
                if (verdict != FlateVerdict::Intact && !rowsWhole)
                    return false;
                if (stage == top)
                    decoded = AfterPredictor(dict, inflated);
                break;
            }
            case strDCT: {
                // The stream's own data in the file: its length is known.
                Stream *data = stage->getNextStream();
                const bool inFile = data == data->getBaseStream() &&
                                    (data->getKind() == strFile || data->getKind() == strCachedFile);
                if (!DctDataIntact(input.Restarter(), input.Source(), &stop,
                                   inFile ? static_cast<BaseStream *>(data)->getLength() : -1))
                    return false;
                break;
            }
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
        if (decoded < 0 || embedded) { // what poppler decodes, up to what the rows need
            Reading all(top);
            all.Restart();
            std::vector<std::uint8_t> piece(1 << 16);
            decoded = 0;
            for (qsizetype n; decoded < needed &&
                              (n = all.Read(piece.data(), std::min<qsizetype>(qsizetype(piece.size()),
                                                                              needed - decoded))) > 0;) {
                decoded += n;
                if (stop.ShouldStop())
                    return false;
            }
        }
        return decoded >= needed && (!embedded || InlineDataEndsAtEI(embedded));
    }

    // The inline images a content stream (a page's, a form's, a pattern's, a glyph's) draws.
    bool InlineImagesIntact(const Object &content, Dict *colourSpaces)
    {
        if (!HoldsInlineImage(content.getStream(), stop))
            return !stop.Stopped();
        return ForEachInlineImage(content, xref, stop, [&](const InlineImage &image) {
            return StreamIntact(image.image, image.dict, colourSpaces, image.embedded);
        });
    }

    // A stream of content: a form's or a tiling pattern's, or one with no entries beside its
    // data's (a page's content, a Type 3 glyph).
    static bool Content(Dict *dict)
    {
        if (dict->lookup("Subtype").isName("Form") || dict->lookup("PatternType").isInt())
            return true;
        for (int i = 0; i < dict->getLength(); ++i) {
            const char *key = dict->getKey(i);
            if (std::strcmp(key, "Length") && std::strcmp(key, "Filter") && std::strcmp(key, "DecodeParms"))
                return false;
        }
        return true;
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
    // The resources first: the content's inline images name their colour spaces.
    DoNames painted(stop);
    painted.ReadAll(contents, xref);
    bool drawn = resources.isNull()
                     ? !inherited || walk.Resources(*inherited, &painted.Names(), &colourSpaces, 0)
                     : walk.Resources(resources, &painted.Names(), &colourSpaces, 0);
    drawn = drawn && walk.Drawn(contents, colourSpaces);
    drawn = drawn && walk.Annotations(pageDict.dictLookupNF("Annots"));
    if (stop.ShouldStop())
        return stop.Result(); // what was read is no verdict on the page
    return drawn && !reports.Damaged() ? SUCCESS : ERROR_FILE_FORMAT;
}

} // namespace tessary::codec
