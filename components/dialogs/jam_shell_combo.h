// The folder combo box of the open dialog: the current folder with the folders above it,
// and the places below. Choosing an entry asks to show that folder.
#pragma once

#include <QComboBox>
#include <QString>

namespace tessary {

class TJamShellCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TJamShellCombo(QWidget *parent = nullptr);

    QString Path() const { return fPath; }
    // Rebuilds the entries for a folder; emits nothing.
    void SetPath(const QString &path);

Q_SIGNALS:
    void PathChosen(const QString &path);

private:
    QString fPath;
    bool fFilling = false;
};

} // namespace tessary
