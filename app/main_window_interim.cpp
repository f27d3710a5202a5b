// Until the open dialogs are part of the program, a side cannot load a drawing: a job's
// drawings are not reopened, and the open commands say so.
#include "app/main_window.h"

namespace tessary {

void Tfrm_Compare::ApplyDrawingFolderToDialogs() {}

bool Tfrm_Compare::AcrobatAvailable(TSide) const { return true; }

bool Tfrm_Compare::ReopenDrawing(TSide side)
{
    SetSideLoaded(side, false);
    return false;
}

} // namespace tessary
