// WMF drawings.
#include "platform/imaging_codec.h"

namespace tessary::codec {

// Every WMF file is reported as unsupported, whatever its path and options.
L_INT WmfInfo(const QString &, const LOADFILEOPTION &, PageInfo *)
{
    return ERROR_FORMAT_UNSUPPORTED;
}

// The load likewise refuses every WMF file, filling neither bitmap nor page information.
L_INT WmfLoad(const QString &, const LOADFILEOPTION &, BITMAPHANDLE *, PageInfo *)
{
    return ERROR_FORMAT_UNSUPPORTED;
}

} // namespace tessary::codec
