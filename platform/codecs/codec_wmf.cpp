// WMF drawings through libwmf's wmf2gd program, which draws the metafile into a PNG
// file: first at its natural size (72 pixels to the inch), then scaled to the render
// resolution.
#include "platform/imaging/imaging_codec.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace tessary::codec {

namespace {

L_INT Draw(const QString &path, const QString &png, L_INT maxWidth, L_INT maxHeight)
{
    QStringList args = {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), png};
    if (maxWidth > 0)
        args << QStringLiteral("--maxwidth=%1").arg(maxWidth)
             << QStringLiteral("--maxheight=%1").arg(maxHeight) << QStringLiteral("--maxpect");
    args << path;
    QByteArray ignored;
    const L_INT rc = RunTool(QStringLiteral("wmf2gd"), args, &ignored);
    return rc == kToolRefusedInput ? ERROR_FILE_FORMAT : rc;
}

// The metafile's size at the render resolution, from its natural size.
L_INT Measure(const QString &path, const QTemporaryDir &dir, const LOADFILEOPTION &options, PageInfo *info)
{
    if (!dir.isValid())
        return ERROR_FILE_WRITE;
    const QString natural = dir.filePath(QStringLiteral("natural.png"));
    L_INT rc = Draw(path, natural, 0, 0);
    if (rc != SUCCESS)
        return rc;
    PageInfo png;
    if (PngInfo(natural, &png) != SUCCESS)
        return ERROR_FILE_FORMAT; // wmf2gd wrote nothing it could draw
    info->format = FILE_WMF;
    info->bits = 24;
    info->totalPages = 1;
    info->xres = RenderXRes(options);
    info->yres = RenderYRes(options);
    if (!PointsToPixels(png.width, info->xres, &info->width) ||
        !PointsToPixels(png.height, info->yres, &info->height))
        return ERROR_IMAGE_TOO_LARGE;
    return SUCCESS;
}

} // namespace

L_INT WmfInfo(const QString &path, const LOADFILEOPTION &options, PageInfo *info)
{
    QTemporaryDir dir;
    return Measure(path, dir, options, info);
}

L_INT WmfLoad(const QString &path, const LOADFILEOPTION &options, BITMAPHANDLE *bitmap, PageInfo *info)
{
    QTemporaryDir dir;
    L_INT rc = Measure(path, dir, options, info);
    if (rc != SUCCESS || (rc = CheckPageSize(info->width, info->height)) != SUCCESS)
        return rc;
    const QString scaled = dir.filePath(QStringLiteral("scaled.png"));
    if ((rc = Draw(path, scaled, info->width, info->height)) != SUCCESS)
        return rc;
    PageInfo png;
    if ((rc = PngLoad(scaled, bitmap, &png)) != SUCCESS)
        return rc;
    return AdoptRenderedPage(bitmap, info);
}

} // namespace tessary::codec
