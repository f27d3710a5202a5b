// EPS and PS pages through the Ghostscript program.
#include "platform/imaging_codec.h"

namespace tessary::codec {

L_INT PostScriptInfo(const QString &, L_INT, L_INT, const LOADFILEOPTION &, PageInfo *)
{
    return ERROR_FORMAT_UNSUPPORTED;
}

L_INT PostScriptLoad(const QString &, L_INT, L_INT, const LOADFILEOPTION &, BITMAPHANDLE *, PageInfo *)
{
    return ERROR_FORMAT_UNSUPPORTED;
}

L_INT PostScriptRender(const QByteArray &, bool, L_INT, L_INT, L_INT, BITMAPHANDLE *)
{
    return ERROR_FORMAT_UNSUPPORTED;
}

} // namespace tessary::codec
