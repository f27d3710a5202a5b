// The image's progress bracket, shared by its loading and processing calls.
#pragma once

#include "components/viewer/lead_image.h"

namespace tessary {

// Installs the image's progress adapter for one long operation and puts the previous
// callback back on every exit path.
class TKVQLEADImage::ProgressBracket
{
public:
    explicit ProgressBracket(TKVQLEADImage &image) : fImage(image)
    {
        if (fImage.OnProgress && fImage.EnableProgressEvent) {
            L_SetStatusCallBack(&TKVQLEADImage::ProgressAdapter, &fImage, &fOldCallback, &fOldUserData);
            fInstalled = true;
        }
    }
    ~ProgressBracket()
    {
        if (fInstalled)
            L_SetStatusCallBack(fOldCallback, fOldUserData, nullptr, nullptr);
    }
    ProgressBracket(const ProgressBracket &) = delete;
    ProgressBracket &operator=(const ProgressBracket &) = delete;

private:
    TKVQLEADImage &fImage;
    bool fInstalled = false;
    STATUSCALLBACK fOldCallback = nullptr;
    void *fOldUserData = nullptr;
};

} // namespace tessary
