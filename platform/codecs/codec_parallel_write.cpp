// Files written in pieces: independent parts of a file (TIFF strips, runs of PNG rows) are
// compressed side by side and written in order. A PNG holds one deflate stream, so its
// pieces are deflated separately and joined, as parallel gzip writers do.
#include "platform/imaging/imaging_codec.h"
#include "platform/imaging/imaging_internal.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace tessary::codec {

namespace {

// What the workers and the writing thread share.
struct Queue {
    explicit Queue(int count)
        : pieces(static_cast<std::size_t>(count)), ready(static_cast<std::size_t>(count))
    {
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Piece> pieces;
    std::vector<char> ready;
    int next = 0;    // the next piece a worker takes
    int written = 0; // pieces written so far
    bool stop = false;
    bool failed = false;
};

// Takes pieces in increasing order under the lock, encodes each outside it, then stores the result
// under the lock. A worker waits while next is ahead + written or more: with 4 workers, ahead is
// 8, so after 3 pieces are written, pieces up to 10 may be taken.
void Work(Queue &q, int worker, int ahead, const PieceEncoder &encode)
{
    for (;;) {
        int piece = 0;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            // Pieces far ahead of the writer would only hold memory.
            q.changed.wait(hold, [&] { return q.stop || q.next < q.written + ahead; });
            // A worker returns once every piece is taken, or once stop is set by the writer's
            // caller or by a failing worker.
            if (q.stop || q.next >= static_cast<int>(q.pieces.size()))
                return;
            piece = q.next++;
        }
        Piece out;
        bool ok = true;
        // Any exception from the encoder sets both failed and stop, which wakes the writer and
        // ends the other workers.
        try {
            encode(piece, worker, out);
        } catch (...) {
            ok = false;
        }
        std::lock_guard<std::mutex> hold(q.lock);
        if (!ok) {
            q.failed = q.stop = true;
        } else {
            q.pieces[static_cast<std::size_t>(piece)] = std::move(out);
            q.ready[static_cast<std::size_t>(piece)] = 1;
        }
        // The writer and the workers wait on the same condition variable, so every change wakes
        // them all and each checks its own condition.
        q.changed.notify_all();
    }
}

// Waits for piece i, moves it out under the lock, then writes and reports progress outside it. On
// a write error or an abort it returns at once without setting stop; EncodeInPieces sets stop
// afterwards.
L_INT WriteInOrder(Queue &q, const PieceWriter &write, RowProgress &progress)
{
    const int count = static_cast<int>(q.pieces.size());
    for (int i = 0; i < count; ++i) {
        Piece piece;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            // failed is checked first, so a worker's failure ends the writing even if this piece
            // is ready.
            q.changed.wait(hold, [&] { return q.failed || q.ready[static_cast<std::size_t>(i)]; });
            if (q.failed)
                return ERROR_NO_MEMORY;
            piece = std::move(q.pieces[static_cast<std::size_t>(i)]);
        }
        L_INT rc = write(i, piece);
        if (rc == SUCCESS)
            rc = progress.Row(i + 1);
        if (rc != SUCCESS)
            return rc;
        std::lock_guard<std::mutex> hold(q.lock);
        // Raising written opens the window of pieces workers may take.
        q.written = i + 1;
        q.changed.notify_all();
    }
    return SUCCESS;
}

// Same order of encode, write and progress as the threaded path, with worker index 0 for every
// piece.
L_INT EncodeOnThisThread(int count, const PieceEncoder &encode, const PieceWriter &write,
                         RowProgress &progress)
{
    for (int i = 0; i < count; ++i) {
        Piece piece;
        try {
            encode(i, 0, piece);
        } catch (...) {
            return ERROR_NO_MEMORY;
        }
        L_INT rc = write(i, piece);
        if (rc == SUCCESS)
            rc = progress.Row(i + 1);
        if (rc != SUCCESS)
            return rc;
    }
    return SUCCESS;
}

} // namespace

int PieceWorkers(int count)
{
    // Clamps to at least 1 and at most count: with 8 available workers and 3 pieces this gives 3,
    // and 0 pieces give 1.
    return std::max(1, std::min(imaging_detail::ParallelWorkers(), count));
}

L_INT EncodeInPieces(int count, const PieceEncoder &encode, const PieceWriter &write)
{
    const int workers = PieceWorkers(count);
    RowProgress progress(count);
    // A non-SUCCESS result from the first progress report aborts before anything is encoded.
    if (progress.Row(0) != SUCCESS)
        return ERROR_USER_ABORT;
    if (workers == 1)
        return EncodeOnThisThread(count, encode, write, progress);
    Queue q(count);
    std::vector<std::thread> threads;
    L_INT rc = SUCCESS;
    try {
        for (int w = 0; w < workers; ++w)
            threads.emplace_back(Work, std::ref(q), w, 2 * workers, std::cref(encode));
    } catch (...) {
        rc = ERROR_NO_MEMORY; // no thread to be had: end the ones started
    }
    if (rc == SUCCESS)
        rc = WriteInOrder(q, write, progress);
    {
        // stop is set on every path, so no worker stays blocked on the window after the writer has
        // returned.
        std::lock_guard<std::mutex> hold(q.lock);
        q.stop = true;
        q.changed.notify_all();
    }
    for (std::thread &t : threads)
        t.join();
    return rc;
}

// Each piece is raw deflate data carrying the Adler-32 of its uncompressed bytes in check. The
// zlib header goes out with piece 0 and the trailer with the last piece. The running Adler-32 is
// correct only because EncodeInPieces calls the writer in piece order.
L_INT DeflateInPieces(int count, const PieceEncoder &encode,
                      const std::function<std::size_t(int piece)> &rawSize, const ZlibPieceWriter &write)
{
    // 1 is the Adler-32 initial value.
    std::uint32_t adler = 1;
    return EncodeInPieces(count, encode, [&](int piece, Piece &encoded) {
        // Piece 0 starts the checksum, and each later piece is folded in with its uncompressed
        // length rawSize(piece).
        adler = piece == 0 ? encoded.check : Adler32Combine(adler, encoded.check, rawSize(piece));
        static const std::uint8_t zlibHeader[2] = {0x78, 0x9C};
        // zlib stores the Adler-32 big-endian.
        const std::uint8_t trailer[4] = {
            static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
        // Middle pieces get empty header and trailer spans, while a single piece gets both.
        return write(std::span<const std::uint8_t>(zlibHeader, piece == 0 ? 2 : 0), encoded.bytes,
                     std::span<const std::uint8_t>(trailer, piece == count - 1 ? 4 : 0));
    });
}

Deflater::Deflater(int level) : compressor(libdeflate_alloc_compressor(level))
{
    if (!compressor)
        throw std::bad_alloc();
}

Deflater::~Deflater()
{
    libdeflate_free_compressor(compressor);
}

void Deflater::Raw(const std::uint8_t *in, std::size_t size, bool last, std::vector<std::uint8_t> &out)
{
    // scratch is resized to libdeflate's bound for this input and reused across calls.
    scratch.resize(libdeflate_deflate_compress_bound(compressor, size));
    const std::size_t n = libdeflate_deflate_compress(compressor, in, size, scratch.data(), scratch.size());
    if (n == 0)
        throw std::bad_alloc(); // the bound holds: only a broken library fails here
    const std::size_t from = out.size();
    out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
    // Except for the last piece, the appended bytes starting at from go through MakeJoinable, and
    // a false result throws.
    if (!last && !MakeJoinable(out, from))
        throw std::bad_alloc();
}

// Compresses the whole input as one complete zlib stream and appends it to out.
void Deflater::Zlib(const std::uint8_t *in, std::size_t size, std::vector<std::uint8_t> &out)
{
    scratch.resize(libdeflate_zlib_compress_bound(compressor, size));
    const std::size_t n = libdeflate_zlib_compress(compressor, in, size, scratch.data(), scratch.size());
    if (n == 0)
        throw std::bad_alloc();
    out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n));
}

// libdeflate takes a null buffer as a request for the initial value.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t *data, std::size_t size)
{
    // Size 0 returns the running value untouched, so an empty buffer never reaches libdeflate.
    return size == 0 ? adler : libdeflate_adler32(adler, data, size);
}

std::uint32_t Adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondSize)
{
    // zlib combines the two checksums using the length of the second block only.
    return static_cast<std::uint32_t>(adler32_combine64(first, second, static_cast<z_off64_t>(secondSize)));
}

std::uint32_t Crc32(std::uint32_t crc, const void *data, std::size_t size)
{
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

} // namespace tessary::codec
