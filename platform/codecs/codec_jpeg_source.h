// What the JPEG readers share: a data source for libjpeg that can show the bytes libjpeg
// skipped on its way to a marker, and the checks of a header before libjpeg allocates for it.
#pragma once

#include "platform/imaging/imaging_codec.h"

#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace tessary::codec {

// Feeds libjpeg in pieces read from `read` (0 at the data's end) and keeps the piece before
// the current one. Where the data ends before libjpeg is done, it warns (JWRN_JPEG_EOF) and
// hands over an end marker, so that libjpeg stops.
class JpegPieceSource
{
public:
    using Read = std::function<qsizetype(std::uint8_t *buffer, qsizetype max)>;
    explicit JpegPieceSource(Read read);
    JpegPieceSource(const JpegPieceSource &) = delete;
    JpegPieceSource &operator=(const JpegPieceSource &) = delete;
    // Makes this the source of `c`, which must not outlive it.
    void Attach(j_decompress_ptr c);
    // True once the data ran out before libjpeg was done with it.
    bool RanOut() const { return fRanOut; }
    // Called from a warning of libjpeg's: true when it told of at most `most` bytes skipped
    // before the end-of-image marker and every one of them is fill (0x00 or 0xFF), as some
    // writers leave between the last scan's data and that marker. Garbled scan data leaves
    // bytes there too, once the decoder has read the damaged stretch for fewer blocks than it
    // held: bytes of any other value are damage whatever their number, and so are more fill
    // bytes than a writer leaves (a scan's tail zeroed).
    static bool FillBeforeEnd(j_decompress_ptr c, int most);

private:
    struct Manager {
        jpeg_source_mgr pub;
        JpegPieceSource *owner;
    };
    static boolean Fill(j_decompress_ptr c);
    static void Skip(j_decompress_ptr c, long count);
    static void Nothing(j_decompress_ptr) {}
    // The `count` bytes before `at` in the current piece (continued in the one before it).
    bool AllFillBefore(const JOCTET *at, int count) const;

    Read fRead;
    Manager fManager{};
    std::vector<JOCTET> fPieces[2];
    qsizetype fLength[2] = {0, 0};
    int fCurrent = 0;
    bool fRanOut = false;
};

// The most fill bytes a JPEG file (or a JPEG strip of a TIFF) may hold before its end marker.
constexpr int kMostFillBeforeJpegEnd = 16;

// A JpegPieceSource::Read over an open file.
JpegPieceSource::Read FileReader(std::FILE *file);

// Whether JPEG tables given as bytes (a TIFF's JPEGTables, an abbreviated stream) define a
// quantization table whose every value is zero; libjpeg reads such a table without a word.
bool HoldsZeroQuantizationTable(const std::uint8_t *data, std::size_t size);

// Once libjpeg has read a header (before jpeg_start_decompress allocates for the image):
// ERROR_FILE_FORMAT when a component's quantization table is all zero (the format allows no
// zero quantizer: every coefficient would be lost) or when the header announces more blocks
// than `dataBytes` of entropy data could code; ERROR_IMAGE_TOO_LARGE when an image read in
// several scans would keep more coefficients than `coefficientBudget` bytes; else SUCCESS.
L_INT CheckJpegHeader(j_decompress_ptr c, std::int64_t dataBytes, std::int64_t coefficientBudget);

} // namespace tessary::codec
