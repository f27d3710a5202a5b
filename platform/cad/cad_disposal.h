// Drawings nobody waits for any more, freed away from the read that replaced them: freeing the
// millions of paths of a large drawing takes a tenth of a second or more, and a newer read
// waits for the worker that freed it.
#pragma once

#include "platform/cad/cad_drawing.h"

namespace tessary {

// Frees Drawing on a thread of its own when that thread is idle, else here. At most one
// drawing is being freed away from its reader at any time, so that memory holds no more than
// that one besides what is read now.
void DisposeCadDrawing(TCadDrawing &&Drawing);

// Whether the thread of DisposeCadDrawing has no drawing left to free.
bool CadDisposalIdle();

} // namespace tessary
