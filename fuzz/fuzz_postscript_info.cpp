// PostScript and EPS file information: the document structuring comments (bounding boxes,
// page counts, the comments at the end) that decide the page's size and count before
// Ghostscript is ever run. Nothing here renders.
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
            codec::PageInfo beyond;
            fuzz::Check(codec::PostScriptInfo(path, format, info.totalPages + 1, options, &beyond) ==
                            ERROR_PAGE_NOT_FOUND,
                        "a page beyond the count was found");
        }
    }
    return 0;
}
