// Acts on the next modal dialog once it is up; the dialogs under test run their own loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tessary::test {

inline void WhenModal(std::function<void(QWidget *)> act, QWidget *notThis = nullptr, int tries = 200)
{
    QTimer::singleShot(10, [act = std::move(act), notThis, tries]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != notThis && modal->isVisible())
            act(modal);
        else if (tries > 0)
            WhenModal(std::move(act), notThis, tries - 1);
    });
}

} // namespace tessary::test
