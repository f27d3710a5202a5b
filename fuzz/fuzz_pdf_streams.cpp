// The stream checks a PDF page's data goes through before it is drawn: Flate inflated with
// its checksum, JPEG entropy data decoded at an eighth of its size, ASCII85's alphabet. The
// first byte picks the check, the rest is the stream's data, read in pieces of varying size.
// Data made whole by our own encoders must pass, read whole or up to a limit.
#include "fuzz_support.h"
#include "platform/imaging/imaging_codec.h"

#include <algorithm>
#include <cstring>

using namespace tessary;

namespace {

constexpr std::size_t kMaxInput = 1 << 16;

// A source over bytes, handing them over in pieces of up to `piece` bytes.
struct Pieces {
    QByteArray data;
    qsizetype piece = 1;
    qsizetype at = 0;
    void Restart() { at = 0; }
    codec::PdfByteSource Source()
    {
        return [this](std::uint8_t *buffer, qsizetype max) {
            const qsizetype n = std::min({max, piece, data.size() - at});
            std::memcpy(buffer, data.constData() + at, static_cast<std::size_t>(n));
            at += n;
            return n;
        };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    if (Size < 2 || Size > kMaxInput)
        return 0;
    Pieces p{fuzz::Bytes(Data + 2, Size - 2), 1 + Data[1] * 97};
    const auto restart = [&p] { p.Restart(); };
    switch (Data[0] % 4) {
    case 0: {
        std::int64_t inflated = -1;
        const codec::FlateVerdict v = codec::CheckFlateData(restart, p.Source(), &inflated);
        fuzz::Check(inflated >= 0, "a negative inflated length");
        (void)v;
        break;
    }
    case 1:
        codec::DctDataIntact(restart, p.Source());
        break;
    case 2:
        p.Restart();
        codec::Ascii85DataIntact(p.Source());
        break;
    default: {
        // Our own zlib stream of the data inflates whole, to its length (Qt compresses
        // nothing to nothing).
        if (p.data.isEmpty())
            break;
        Pieces whole{qCompress(p.data).mid(4), p.piece};
        std::int64_t inflated = -1;
        fuzz::Check(codec::CheckFlateData([&whole] { whole.Restart(); }, whole.Source(), &inflated) ==
                            codec::FlateVerdict::Intact &&
                        inflated == p.data.size(),
                    "a whole zlib stream was not read as whole");
        // Read up to a limit within it, under a stop that does not stop: whole as far as read,
        // and at least that far.
        const std::int64_t limit = 1 + (std::int64_t{Data[1]} * 131) % p.data.size();
        codec::RenderStop stop;
        fuzz::Check(codec::CheckFlateData([&whole] { whole.Restart(); }, whole.Source(), &inflated, &stop,
                                          limit) == codec::FlateVerdict::Intact &&
                        inflated >= limit && inflated <= p.data.size(),
                    "a whole zlib stream read to a limit was not read as whole to it");
        break;
    }
    }
    return 0;
}
