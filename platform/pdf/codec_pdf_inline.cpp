// Inline images sit inside the content that draws them, their data read by whatever filters
// their dictionary names until the rows are complete; poppler then looks for the EI that ends
// them. Data cut short is filled from the content that follows, in silence. So the content is
// parsed again with poppler's parser, each image's stream is built as poppler builds it, and
// the page walk reads it with its own checks.
#include "platform/pdf/codec_pdf_inline.h"

#include <XRef.h>

#include <Parser.h>
#include <Stream.h>

#include <vector>

namespace tessary::codec {

namespace {

constexpr int kPiece = 1 << 16;

bool Separates(int c)
{
    return c < 0 || PdfWhite(c) || PdfDelimiter(c);
}

// The most decoded content held to find its inline images in: far more than content that
// draws inline images holds (a page of glyph bitmaps is a few megabytes). Content beyond it,
// which only a made-up file holds, gets no verdict on its inline images.
constexpr std::size_t kMostContent = std::size_t{64} << 20;

// Bytes that may stand between an inline image's last byte its decoder read and its EI: a
// Flate checksum, an end-of-data mark, white space, a writer's padding.
constexpr int kBeforeEI = 64;

} // namespace

bool HoldsInlineImage(Stream *content, RenderStop &stop)
{
    content->reset();
    std::vector<unsigned char> piece(kPiece);
    int before = ' ', b = -1, i = -1; // the last three bytes: before, 'B', 'I'
    for (int n; (n = content->doGetChars(kPiece, piece.data())) > 0;) {
        if (stop.ShouldStop())
            return false;
        for (int k = 0; k < n; ++k) {
            const int c = piece[static_cast<std::size_t>(k)];
            if (b == 'B' && i == 'I' && Separates(before) && Separates(c))
                return true;
            before = b;
            b = i;
            i = c;
        }
    }
    return b == 'B' && i == 'I' && Separates(before);
}

bool ForEachInlineImage(const Object &content, XRef *xref, RenderStop &stop,
                        const std::function<bool(const InlineImage &)> &check)
{
    if (!content.isStream())
        return true;
    Stream *s = content.getStream();
    s->reset();
    std::vector<char> data;
    std::vector<unsigned char> piece(kPiece);
    for (int n; (n = s->doGetChars(kPiece, piece.data())) > 0;) {
        if (stop.ShouldStop())
            return false;
        if (data.size() + static_cast<std::size_t>(n) > kMostContent)
            return true; // no verdict: what is held stays bounded
        data.insert(data.end(), piece.begin(), piece.begin() + n);
    }
    Object decoded(static_cast<Stream *>(
        new MemStream(data.data(), 0, static_cast<Goffset>(data.size()), Object(objNull))));
    Parser parser(xref, &decoded, false);
    for (Object o = parser.getObj(); !o.isEOF(); o = parser.getObj()) {
        if (stop.ShouldStop())
            return false;
        if (!o.isCmd("BI"))
            continue;
        Object dict(new Dict(xref));
        Object key = parser.getObj();
        while (!key.isCmd("ID") && !key.isEOF()) {
            if (key.isName()) {
                const std::string name = key.getName();
                Object value = parser.getObj();
                if (value.isEOF() || value.isError())
                    break;
                dict.dictAdd(name.c_str(), std::move(value));
            }
            key = parser.getObj();
        }
        if (!key.isCmd("ID") || !parser.getStream())
            return false; // the content ends inside the image's dictionary
        auto *embedded = new EmbedStream(parser.getStream(), dict.copy(), false, 0, true);
        Object image(embedded->addFilters(dict.getDict()));
        if (!image.isStream() || !check({dict.getDict(), image.getStream(), embedded}))
            return false;
        // On past the image's data to its EI, as poppler goes.
        for (int c1 = -1, c2 = embedded->getChar(); c2 != EOF; c1 = c2, c2 = embedded->getChar())
            if (c1 == 'E' && c2 == 'I')
                break;
    }
    return true;
}

bool InlineDataEndsAtEI(Stream *embedded)
{
    int previous = ' ';
    for (int i = 0; i < kBeforeEI; ++i) {
        const int c = embedded->getChar();
        if (c == EOF)
            return false;
        if (c == 'E' && Separates(previous) && embedded->lookChar() == 'I') {
            embedded->getChar();
            const int after = embedded->lookChar();
            return after == EOF || Separates(after);
        }
        previous = c;
    }
    return false;
}

} // namespace tessary::codec
