// File information, loading and saving. The format is found from the file's contents,
// so a file with a wrong extension still loads; the extension only names the formats
// that no codec on this system reads, when their contents are not recognised either.
#include "platform/imaging/imaging.h"
#include "platform/imaging/imaging_codec.h"
#include "platform/imaging/imaging_internal.h"
#include "platform/stores/regular_file.h"
#include "platform/stores/replacing_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <exception>
#include <limits>
#include <new>

namespace tessary {

using codec::PageInfo;

namespace {

bool Starts(const QByteArray &head, const char *magic, int length)
{
    return head.size() >= length && std::memcmp(head.constData(), magic, static_cast<size_t>(length)) == 0;
}

quint16 Le16(const QByteArray &h, int at)
{
    return static_cast<quint16>(static_cast<quint8>(h[at]) | (static_cast<quint8>(h[at + 1]) << 8));
}

bool LooksLikeWmf(const QByteArray &h)
{
    if (Starts(h, "\xD7\xCD\xC6\x9A", 4))
        return true;
    if (h.size() < 18)
        return false;
    const quint16 type = Le16(h, 0), headerWords = Le16(h, 2), version = Le16(h, 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool LooksLikeCals(const QByteArray &h)
{
    static const char *const keys[] = {"srcdocid:", "rtype:", "rorient:", "rpelcnt:", "rdensty:"};
    for (const char *k : keys)
        if (h.startsWith(k))
            return h.contains("rpelcnt:");
    return false;
}

L_INT FormatOfPostScript(const QByteArray &head)
{
    QByteArray h = head;
    while (h.startsWith('\x04'))
        h.remove(0, 1);
    if (!h.startsWith("%!"))
        return FILE_UNKNOWN;
    const QByteArray firstLine = h.left(h.indexOf('\n') < 0 ? h.size() : h.indexOf('\n'));
    return firstLine.contains("EPSF") ? FILE_EPS : FILE_PS;
}

// Formats no codec here reads: recognised by contents where they have a mark, else by name.
bool IsUnsupported(const QByteArray &h, const QString &path)
{
    const bool dgn7 = h.size() >= 4 &&
                      (static_cast<quint8>(h[0]) == 0x08 || static_cast<quint8>(h[0]) == 0xC8) &&
                      static_cast<quint8>(h[1]) == 0x09 && static_cast<quint8>(h[2]) == 0xFE &&
                      static_cast<quint8>(h[3]) == 0x02;
    const bool cgmText = h.trimmed().toUpper().startsWith("BEGMF");
    const bool cgmBinary = h.size() >= 2 && h[0] == 0 && (static_cast<quint8>(h[1]) & 0xE0) == 0x20;
    if (dgn7 || cgmText || cgmBinary)
        return true;
    static const char *const names[] = {"dgn", "cmp", "pln", "drw", "cgm"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char *n : names)
        if (suffix == QLatin1String(n))
            return true;
    return false;
}

L_INT Detect(const QString &path, L_INT *format)
{
    QFile file;
    switch (OpenRegularFile(path, file)) {
    case TRegularOpen::roOpened:
        break;
    case TRegularOpen::roMissing:
        return ERROR_FILE_MISSING;
    default:
        return ERROR_FILE_READ; // a FIFO, device or folder among them: no codec may wait on it
    }
    const QByteArray h = file.read(4096);
    if (h.isEmpty())
        return ERROR_FILE_FORMAT;
    if (Starts(h, "II*\0", 4) || Starts(h, "MM\0*", 4) || Starts(h, "II+\0", 4) || Starts(h, "MM\0+", 4))
        *format = FILE_TIF;
    else if (Starts(h, "\x89PNG\r\n\x1A\n", 8))
        *format = FILE_PNG;
    else if (Starts(h, "\xFF\xD8\xFF", 3))
        *format = FILE_JPEG;
    else if (Starts(h, "GIF87a", 6) || Starts(h, "GIF89a", 6))
        *format = FILE_GIF;
    else if (Starts(h, "BM", 2) && h.size() >= 26)
        *format = FILE_BMP;
    else if (h.left(1024).contains("%PDF-"))
        *format = FILE_PDF;
    else if (codec::HasEpsBinaryHeader(h))
        *format = FILE_EPS;
    else if (const L_INT ps = FormatOfPostScript(h); ps != FILE_UNKNOWN)
        *format = ps;
    else if (LooksLikeWmf(h))
        *format = FILE_WMF;
    else if (LooksLikeCals(h))
        *format = FILE_CALS;
    else
        return IsUnsupported(h, path) ? ERROR_FORMAT_UNSUPPORTED : ERROR_FILE_FORMAT;
    return SUCCESS;
}

L_INT PageOf(const LOADFILEOPTION *options)
{
    return options && options->PageNumber > 0 ? options->PageNumber : 1;
}

LOADFILEOPTION OptionsOrDefault(const LOADFILEOPTION *options)
{
    LOADFILEOPTION o{};
    L_GetDefaultLoadFileOption(&o, sizeof(o));
    if (options)
        o = *options;
    return o;
}

// Formats whose codecs read any page of a file; the others hold one page only.
bool HasPages(L_INT format)
{
    return format == FILE_TIF || format == FILE_PDF || format == FILE_EPS || format == FILE_PS;
}

// Finds the file's format and reads one page of it through its codec: only the page's
// information when bitmap is null, else the page itself (bits as L_LoadBitmap takes them).
L_INT ReadFile(const QString &path, const LOADFILEOPTION *options, L_INT bits, BITMAPHANDLE *bitmap,
               PageInfo *info)
{
    L_INT format = FILE_UNKNOWN;
    if (const L_INT rc = Detect(path, &format); rc != SUCCESS)
        return rc;
    const L_INT page = PageOf(options);
    if (page != 1 && !HasPages(format))
        return ERROR_PAGE_NOT_FOUND;
    const LOADFILEOPTION o = OptionsOrDefault(options);
    const bool load = bitmap != nullptr;
    switch (format) {
    case FILE_TIF:
        return load ? codec::TiffLoad(path, page, bits, bitmap, info) : codec::TiffInfo(path, page, info);
    case FILE_PNG:
        return load ? codec::PngLoad(path, bitmap, info) : codec::PngInfo(path, info);
    case FILE_JPEG:
        return load ? codec::JpegLoad(path, bitmap, info) : codec::JpegInfo(path, info);
    case FILE_BMP:
        return load ? codec::QtImageLoad(path, format, bitmap, info) : codec::QtImageInfo(path, format, info);
    case FILE_GIF:
        return load ? codec::GifLoad(path, bitmap, info) : codec::GifInfo(path, info);
    case FILE_CALS:
        return load ? codec::CalsLoad(path, bitmap, info) : codec::CalsInfo(path, info);
    case FILE_PDF:
        return load ? codec::PdfLoad(path, page, o, (o.Flags & LOADFILE_EIGHT_BIT_NEXT) != 0, bitmap, info)
                    : codec::PdfInfo(path, page, o, info);
    case FILE_EPS:
    case FILE_PS:
        return load ? codec::PostScriptLoad(path, format, page, o, bitmap, info)
                    : codec::PostScriptInfo(path, format, page, o, info);
    case FILE_WMF:
        return load ? codec::WmfLoad(path, o, bitmap, info) : codec::WmfInfo(path, o, info);
    default:
        return ERROR_FORMAT_UNSUPPORTED;
    }
}

// ERROR_IMAGE_TOO_LARGE when the page's memory size does not fit the record: a header may
// announce any size.
L_INT FillFileInfo(FILEINFO *out, const char16_t *fileName, const PageInfo &in, L_INT page, bool withPages)
{
    std::int64_t bitsPerLine = 0, sizeMem = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(in.width), static_cast<std::int64_t>(in.bits),
                               &bitsPerLine) ||
        bitsPerLine > std::numeric_limits<std::int64_t>::max() - 31 ||
        __builtin_mul_overflow((bitsPerLine + 31) / 32 * 4, static_cast<std::int64_t>(in.height), &sizeMem))
        return ERROR_IMAGE_TOO_LARGE;
    std::memset(out, 0, sizeof(FILEINFO));
    out->uStructSize = sizeof(FILEINFO);
    for (int i = 0; i < MAX_FILENAME - 1 && fileName[i]; ++i)
        out->Name[i] = fileName[i];
    out->Format = in.format;
    out->Width = in.width;
    out->Height = in.height;
    out->BitsPerPixel = in.bits;
    out->SizeMem = sizeMem;
    out->PageNumber = page;
    out->TotalPages = withPages ? in.totalPages : 1;
    out->XResolution = in.xres;
    out->YResolution = in.yres;
    return SUCCESS;
}

// Runs a codec call and turns what it throws into a result code: nothing escapes the layer.
template <typename F> L_INT Guarded(F &&f)
{
    try {
        return f();
    } catch (const std::bad_alloc &) {
        return ERROR_NO_MEMORY;
    } catch (...) {
        return ERROR_LOAD_EXCEPTION;
    }
}

// Expansions keep every colour; a reduction to 8 bits builds its own palette.
L_INT ToDepth(BITMAPHANDLE *bitmap, L_INT bits)
{
    const L_INT rc = codec::ConvertDepth(bitmap, bits);
    if (rc != ERROR_BITS_PER_PIXEL || bits != 8)
        return rc;
    return L_ColorResBitmap(bitmap, bitmap, sizeof(BITMAPHANDLE), 8, CRF_FIXEDPALETTE, nullptr, nullptr, 0,
                            nullptr, nullptr);
}

// A grey page that is to be reduced to 8 bits next is not first expanded to the depth asked.
bool GreyForTheEightBitRule(const BITMAPHANDLE &page, L_INT bits, const LOADFILEOPTION &o)
{
    return (o.Flags & LOADFILE_EIGHT_BIT_NEXT) != 0 && (bits == 24 || bits == 32) &&
           imaging_detail::HasIdentityGreyPalette(page);
}

bool ValidLoadDepth(L_INT bits)
{
    return bits == 0 || bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

} // namespace

namespace {

// Both option records start the same way: cleared, their size, page 1.
template <typename Options> L_INT DefaultOptions(Options *options, L_UINT structSize)
{
    if (!options)
        return ERROR_INV_PARAMETER;
    if (structSize != sizeof(Options))
        return ERROR_STRUCT_SIZE;
    std::memset(options, 0, sizeof(Options));
    options->uStructSize = sizeof(Options);
    options->PageNumber = 1;
    return SUCCESS;
}

} // namespace

L_INT L_GetDefaultLoadFileOption(LOADFILEOPTION *options, L_UINT structSize)
{
    return DefaultOptions(options, structSize);
}

L_INT L_GetDefaultSaveFileOption(SAVEFILEOPTION *options, L_UINT structSize)
{
    return DefaultOptions(options, structSize);
}

L_INT L_FileInfo(const char16_t *fileName, FILEINFO *info, L_UINT structSize, L_UINT flags,
                 const LOADFILEOPTION *options)
{
    if (!fileName || !fileName[0])
        return ERROR_INV_FILENAME;
    if (!info)
        return ERROR_INV_PARAMETER;
    if (structSize != sizeof(FILEINFO))
        return ERROR_STRUCT_SIZE;
    const QString path = QString::fromUtf16(fileName);
    return Guarded([&] {
        PageInfo page;
        if (const L_INT rc = ReadFile(path, options, 0, nullptr, &page); rc != SUCCESS)
            return rc;
        return FillFileInfo(info, fileName, page, PageOf(options), (flags & FILEINFO_TOTALPAGES) != 0);
    });
}

L_INT L_LoadBitmap(const char16_t *fileName, BITMAPHANDLE *bitmap, L_UINT structSize, L_INT bitsPerPixel,
                   L_INT order, const LOADFILEOPTION *options, FILEINFO *info)
{
    (void)order; // pixels are always stored B, G, R
    if (!fileName || !fileName[0])
        return ERROR_INV_FILENAME;
    if (!bitmap)
        return ERROR_INV_PARAMETER;
    if (structSize != sizeof(BITMAPHANDLE))
        return ERROR_STRUCT_SIZE;
    if (!ValidLoadDepth(bitsPerPixel))
        return ERROR_BITS_PER_PIXEL;
    const QString path = QString::fromUtf16(fileName);
    return Guarded([&] {
        PageInfo page;
        BITMAPHANDLE loaded{};
        L_INT rc = ReadFile(path, options, bitsPerPixel, &loaded, &page);
        if (rc != SUCCESS)
            return rc;
        if (bitsPerPixel != 0 && !GreyForTheEightBitRule(loaded, bitsPerPixel, OptionsOrDefault(options)) &&
            (rc = ToDepth(&loaded, bitsPerPixel)) != SUCCESS) {
            L_FreeBitmap(&loaded);
            return rc;
        }
        if (info && (rc = FillFileInfo(info, fileName, page, PageOf(options), true)) != SUCCESS) {
            L_FreeBitmap(&loaded);
            return rc;
        }
        *bitmap = loaded;
        return SUCCESS;
    });
}

namespace {

L_INT WriteFormat(const QString &path, L_INT format, const BITMAPHANDLE &bitmap)
{
    switch (format) {
    case FILE_PNG:
        return codec::PngSave(path, bitmap);
    case FILE_TIF:
        return codec::TiffSave(path, bitmap);
    case FILE_PDF:
        return codec::PdfSave(path, bitmap);
    default:
        return ERROR_FORMAT_UNSUPPORTED;
    }
}

// Writes beside the target and replaces it only when the whole file is written, so a
// failed, cancelled or killed save leaves an existing file as it was.
L_INT WriteReplacing(const QString &target, L_INT format, const BITMAPHANDLE &bitmap)
{
    TReplacingFile temp(target);
    if (!temp.Open())
        return ERROR_FILE_WRITE;
    L_INT rc = WriteFormat(temp.FileName(), format, bitmap);
    if (rc == SUCCESS && !temp.Commit())
        rc = ERROR_FILE_WRITE;
    return rc;
}

} // namespace

L_INT L_SaveFile(const char16_t *fileName, BITMAPHANDLE *bitmap, L_INT format, L_INT bitsPerPixel,
                 L_INT quality, L_UINT flags, const SAVEFILEOPTION *options)
{
    (void)quality; // every format written here is lossless
    (void)flags;
    (void)options;
    if (!fileName || !fileName[0])
        return ERROR_INV_FILENAME;
    if (!bitmap || !BitmapAllocated(*bitmap))
        return ERROR_NO_BITMAP;
    if (format != FILE_PNG && format != FILE_TIF && format != FILE_PDF)
        return ERROR_FORMAT_UNSUPPORTED;
    if (bitsPerPixel != 24 && bitsPerPixel != 0)
        return ERROR_BITS_PER_PIXEL;
    if (bitmap->BitsPerPixel <= 8 && !bitmap->pPalette)
        return ERROR_INV_PARAMETER;
    const QString path = QString::fromUtf16(fileName);
    return Guarded([&] { return WriteReplacing(path, format, *bitmap); });
}

} // namespace tessary
