// libjpeg tells of bytes it skipped before a marker only by their number: the source keeps
// the last two pieces it handed over so that the bytes themselves can be looked at. libjpeg
// syncs its position in the source after every byte it skips, so the skipped bytes end where
// the source stands when it warns (less the marker's own run of 0xFF fill).
#include "platform/codecs/codec_jpeg_source.h"

#include <algorithm>
#include <utility>

#include <jerror.h>

namespace tessary::codec {

namespace {

constexpr qsizetype kPiece = 64 * 1024;

} // namespace

JpegPieceSource::JpegPieceSource(Read read) : fRead(std::move(read))
{
    for (std::vector<JOCTET> &piece : fPieces)
        piece.resize(static_cast<std::size_t>(kPiece));
    fManager.pub.init_source = Nothing;
    fManager.pub.fill_input_buffer = Fill;
    fManager.pub.skip_input_data = Skip;
    fManager.pub.resync_to_restart = jpeg_resync_to_restart;
    fManager.pub.term_source = Nothing;
    fManager.owner = this;
}

void JpegPieceSource::Attach(j_decompress_ptr c)
{
    c->src = &fManager.pub;
}

boolean JpegPieceSource::Fill(j_decompress_ptr c)
{
    JpegPieceSource &s = *reinterpret_cast<Manager *>(c->src)->owner;
    s.fCurrent ^= 1;
    std::vector<JOCTET> &piece = s.fPieces[s.fCurrent];
    const qsizetype n = s.fRanOut ? 0 : s.fRead(piece.data(), kPiece);
    if (n <= 0) {
        s.fRanOut = true;
        WARNMS(c, JWRN_JPEG_EOF);
        piece[0] = 0xFF;
        piece[1] = JPEG_EOI;
        s.fLength[s.fCurrent] = 2;
    } else {
        s.fLength[s.fCurrent] = n;
    }
    c->src->next_input_byte = piece.data();
    c->src->bytes_in_buffer = static_cast<std::size_t>(s.fLength[s.fCurrent]);
    return TRUE;
}

void JpegPieceSource::Skip(j_decompress_ptr c, long count)
{
    while (count > 0) {
        if (c->src->bytes_in_buffer == 0)
            Fill(c);
        const std::size_t step =
            std::min<std::size_t>(static_cast<std::size_t>(count), c->src->bytes_in_buffer);
        c->src->next_input_byte += step;
        c->src->bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

bool JpegPieceSource::AllFillBefore(const JOCTET *at, int count) const
{
    const std::vector<JOCTET> &current = fPieces[fCurrent], &previous = fPieces[fCurrent ^ 1];
    qsizetype inCurrent = at - current.data(), inPrevious = fLength[fCurrent ^ 1];
    if (inCurrent < 0 || inCurrent > fLength[fCurrent])
        return false;
    const auto before = [&]() -> int {
        if (inCurrent > 0)
            return current[static_cast<std::size_t>(--inCurrent)];
        if (inPrevious > 0)
            return previous[static_cast<std::size_t>(--inPrevious)];
        return -1;
    };
    // The marker's run of 0xFF may have begun in the piece before; a skipped stretch never
    // ends in 0xFF (libjpeg takes 0xFF as the start of a marker).
    int b = before();
    while (b == 0xFF)
        b = before();
    for (int i = 0; i < count; ++i, b = before())
        if (b != 0x00 && b != 0xFF)
            return false;
    return true;
}

bool JpegPieceSource::FillBeforeEnd(j_decompress_ptr c, int most)
{
    const jpeg_error_mgr &e = *c->err;
    if (e.msg_code != JWRN_EXTRANEOUS_DATA || e.msg_parm.i[1] != JPEG_EOI || e.msg_parm.i[0] <= 0 ||
        e.msg_parm.i[0] > most || c->src->fill_input_buffer != Fill)
        return false;
    const JpegPieceSource &s = *reinterpret_cast<Manager *>(c->src)->owner;
    return s.AllFillBefore(c->src->next_input_byte, e.msg_parm.i[0]);
}

JpegPieceSource::Read FileReader(std::FILE *file)
{
    return [file](std::uint8_t *buffer, qsizetype max) {
        return static_cast<qsizetype>(std::fread(buffer, 1, static_cast<std::size_t>(max), file));
    };
}

bool HoldsZeroQuantizationTable(const std::uint8_t *data, std::size_t size)
{
    // Segments after the start-of-image marker: FF, a marker, a two-byte length counting itself.
    for (std::size_t at = 2; at + 4 <= size && data[at] == 0xFF;) {
        const int marker = data[at + 1];
        const std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
        if (marker == 0xD9 || marker == 0xDA || length < 2 || at + 2 + length > size)
            return false;
        if (marker == 0xDB) {
            for (std::size_t t = at + 4; t < at + 2 + length;) {
                const std::size_t entries = (data[t] >> 4) ? 128 : 64; // 16-bit values or 8-bit
                if (t + 1 + entries > at + 2 + length)
                    return false;
                if (std::all_of(data + t + 1, data + t + 1 + entries, [](std::uint8_t v) { return v == 0; }))
                    return true;
                t += 1 + entries;
            }
        }
        at += 2 + length;
    }
    return false;
}

L_INT CheckJpegHeader(j_decompress_ptr c, std::int64_t dataBytes, std::int64_t coefficientBudget)
{
    std::int64_t coded = 0, buffered = 0;
    for (int i = 0; i < c->num_components; ++i) {
        const jpeg_component_info &k = c->comp_info[i];
        const JQUANT_TBL *table = k.quant_tbl_no >= 0 && k.quant_tbl_no < NUM_QUANT_TBLS
                                      ? c->quant_tbl_ptrs[k.quant_tbl_no]
                                      : nullptr;
        if (table && std::all_of(std::begin(table->quantval), std::end(table->quantval),
                                 [](UINT16 q) { return q == 0; }))
            return ERROR_FILE_FORMAT;
        const std::int64_t w = k.width_in_blocks, h = k.height_in_blocks;
        coded += w * h;
        buffered += (w + k.h_samp_factor - 1) / k.h_samp_factor * k.h_samp_factor *
                    ((h + k.v_samp_factor - 1) / k.v_samp_factor * k.v_samp_factor);
    }
    // The entropy coder spends at least one bit on every block of every component, so whole
    // data holds at most eight blocks a byte: a header announcing more belongs to data cut
    // short or made up. Arithmetic coding has no such floor; there the budget alone holds.
    if (!c->arith_code && coded > dataBytes * 8)
        return ERROR_FILE_FORMAT;
    if (jpeg_has_multiple_scans(c) &&
        buffered * static_cast<std::int64_t>(sizeof(JBLOCK)) > coefficientBudget)
        return ERROR_IMAGE_TOO_LARGE;
    return SUCCESS;
}

} // namespace tessary::codec
