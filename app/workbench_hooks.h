// What the main window's own units call of the workbench, without the imaging headers.
#pragma once

namespace tessary {

class Tfrm_Compare;
class TWorkbench;
enum TSide : int;

struct TWorkbenchDeleter {
    void operator()(TWorkbench *Workbench) const;
};

TWorkbench *CreateWorkbench(Tfrm_Compare &Form);
// Closing while a comparison runs cancels it; the window closes once it has ended.
bool WorkbenchHoldsClose(TWorkbench &Workbench);
bool WorkbenchComparing(const TWorkbench &Workbench);
void WorkbenchStopPicking(TWorkbench &Workbench);
void WorkbenchNewProject(TWorkbench &Workbench);
// A side is about to get another drawing: picking stops, its result is no longer shown.
void WorkbenchDrawingOpening(TWorkbench &Workbench, TSide Side);

} // namespace tessary
