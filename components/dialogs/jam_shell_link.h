// Keeps the folder combo box and the file list on one folder.
#pragma once

#include <QObject>

namespace tessary {

class TJamShellCombo;
class TJamShellList;

class TJamShellLink : public QObject
{
    Q_OBJECT
public:
    explicit TJamShellLink(QObject *parent = nullptr) : QObject(parent) {}
    void Link(TJamShellList *list, TJamShellCombo *combo);

private:
    TJamShellList *fList = nullptr;
    TJamShellCombo *fCombo = nullptr;
};

} // namespace tessary
