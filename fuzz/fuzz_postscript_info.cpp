// PostScript and EPS file information: the document structuring comments (bounding boxes,
// each page's own box, page counts, the comments at the end, the page sections a page is
// rendered from) that decide the page's size and count before Ghostscript is ever run; and
// the reading of Ghostscript's error output, fed the same bytes. Nothing here renders.
#include "fuzz_support.h"

#include <algorithm>

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString path = fuzz::WriteInput(QStringLiteral("input.ps"), fuzz::Bytes(Data, Size));
    const std::int64_t mostPages = std::max<std::int64_t>(1, static_cast<std::int64_t>(Size) / 8);
    for (const L_INT format : {FILE_PS, FILE_EPS}) {
        for (const L_INT dpi : {0, 1200}) {
            LOADFILEOPTION options{};
            L_GetDefaultLoadFileOption(&options, sizeof options);
            options.XResolution = options.YResolution = dpi;
            codec::PageInfo info;
            if (codec::PostScriptInfo(path, format, 1, options, &info) != SUCCESS)
                continue;
            fuzz::Check(info.width >= 1 && info.height >= 1, "a page without pixels");
            fuzz::Check(info.totalPages >= 1 && info.totalPages <= mostPages,
                        "more pages than the file can hold");
            fuzz::Check(format == FILE_PS || info.totalPages == 1, "an EPS file of several pages");
            for (L_INT page = 2; page <= std::min<L_INT>(info.totalPages, 4); ++page) {
                codec::PageInfo other;
                fuzz::Check(codec::PostScriptInfo(path, format, page, options, &other) == SUCCESS &&
                                other.width >= 1 && other.height >= 1 && other.totalPages == info.totalPages,
                            "a page within the count has no size");
            }
            codec::PageInfo beyond;
            fuzz::Check(codec::PostScriptInfo(path, format, info.totalPages + 1, options, &beyond) ==
                            ERROR_PAGE_NOT_FOUND,
                        "a page beyond the count was found");
        }
    }
    const codec::PostScriptPages pages = codec::ReadPostScriptPages(path);
    fuzz::Check(pages.boxes.size() == pages.starts.size(), "a page without its box entry");
    fuzz::Check(std::is_sorted(pages.starts.begin(), pages.starts.end()) &&
                    (pages.starts.empty() || pages.starts.back() < pages.size),
                "page sections out of order or beyond the file");
    fuzz::Check(pages.trailer < 0 || (!pages.starts.empty() && pages.trailer > pages.starts.back() &&
                                      pages.trailer < pages.size),
                "a trailer before the last page");
    fuzz::Check(pages.comments == fuzz::Bytes(Data, Size).count("\n%%Page:"), "page comments miscounted");
    for (const auto &box : pages.boxes)
        fuzz::Check(!box || (box->urx > box->llx && box->ury > box->lly), "a page box without an area");
    codec::GhostscriptReportsError(
        QByteArrayView(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size)));
    return 0;
}
