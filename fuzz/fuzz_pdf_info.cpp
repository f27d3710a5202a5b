// PDF file information: the page count and the page size at the render resolution, as the
// open dialog and the first step of every load ask for them. Poppler parses the file; what
// is ours is the measuring of the page it reports. Inputs are kept small: poppler repairs a
// damaged file by scanning all of it, so large inputs only slow the search.
#include "fuzz_support.h"
#include "platform/imaging/imaging_codec.h"

using namespace tessary;

namespace {

constexpr std::size_t kMaxInput = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    if (Size > kMaxInput)
        return 0;
    const QString path = fuzz::WriteInput(QStringLiteral("input.pdf"), fuzz::Bytes(Data, Size));
    LOADFILEOPTION options{};
    for (const L_INT dpi : {0, 600}) {
        options.XResolution = options.YResolution = dpi;
        for (const L_INT page : {1, 2}) {
            codec::PageInfo info;
            if (codec::PdfInfo(path, page, options, &info) != SUCCESS)
                continue;
            fuzz::Check(info.totalPages >= page, "a page beyond the page count was measured");
            fuzz::Check(info.width >= 1 && info.height >= 1 && info.width <= 1000000 &&
                            info.height <= 1000000,
                        "a page size outside what the layer can hold");
            fuzz::Check(info.xres == codec::RenderXRes(options) && info.yres == codec::RenderYRes(options),
                        "a page measured at another resolution");
        }
    }
    // The layer's own entry finds the format from the contents and reports the same page.
    const std::u16string name = path.toStdU16String();
    FILEINFO info{};
    if (L_FileInfo(name.c_str(), &info, sizeof info, FILEINFO_TOTALPAGES, nullptr) == SUCCESS &&
        info.Format == FILE_PDF) {
        codec::PageInfo page;
        fuzz::Check(codec::PdfInfo(path, 1, LOADFILEOPTION{}, &page) == SUCCESS && page.width == info.Width &&
                        page.height == info.Height && page.totalPages == info.TotalPages,
                    "the file information differs from the PDF page's");
    }
    return 0;
}
