#include "components/dialogs/kvq_cad_navigator.h"

#include <QPainter>

namespace tessary {

TKVQCadNavigator::TKVQCadNavigator(QWidget *Parent) : QWidget(Parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TKVQCadNavigator::LoadFromFile(const QString &FileName)
{
    Clear();
    TCadReadResult r = ReadCadFile(FileName);
    if (!r.Drawing) {
        fLastError = r.Error;
        return false;
    }
    fDrawing = std::move(r.Drawing);
    fLayout = CadDefaultLayout(*fDrawing);
    update();
    return true;
}

void TKVQCadNavigator::Clear()
{
    fDrawing.reset();
    fLastError.clear();
    fLayout = 0;
    update();
}

bool TKVQCadNavigator::SetCurrentLayout(int Index)
{
    if (!fDrawing || Index < 0 || Index >= static_cast<int>(fDrawing->Layouts.size()))
        return false;
    fLayout = Index;
    update();
    return true;
}

void TKVQCadNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (fDrawing && fLayout < static_cast<int>(fDrawing->Layouts.size()))
        RenderCadLayout(fDrawing->Layouts[fLayout], p, rect());
}

} // namespace tessary
