/*
 * Fills a read-only combo box with the folders from the root down to a given folder, a separator,
 * then the Documents, Desktop and Computer places. Each entry carries its path as item data, so
 * choosing an entry emits PathChosen with that path; rebuilding emits nothing.
 */
#include "components/dialogs/jam_shell_combo.h"

#include "components/dialogs/jam_shell_list.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>

namespace tessary {

TJamShellCombo::TJamShellCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString p = itemData(index).toString();
        // fFilling drops any activation during a rebuild; an entry without a path, such as the
        // separator, is ignored.
        if (!fFilling && !p.isEmpty())
            Q_EMIT PathChosen(p);
    });
}

void TJamShellCombo::SetPath(const QString &path)
{
    fPath = QDir::cleanPath(path);
    fFilling = true;
    clear();
    QFileIconProvider icons;
    // The chain from the root down to the folder, indented by depth.
    QStringList chain;
    for (QDir d(fPath);;) {
        // Prepending while climbing puts the root first: /a/b gives /, /a, /a/b, and the last
        // index, here 2, becomes current.
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    int current = 0;
    for (int i = 0; i < chain.size(); ++i) {
        const QFileInfo fi(chain[i]);
        // A root has no file name, so its full path is the caption.
        const QString name = fi.fileName().isEmpty() ? chain[i] : fi.fileName();
        addItem(icons.icon(fi), name, chain[i]);
        current = i;
    }
    insertSeparator(count());
    const struct {
        const char *caption;
        TSpecialFolder folder;
    } places[] = {{"Documents", SF_PERSONAL}, {"Desktop", SF_DESKTOP}, {"Computer", SF_DRIVES}};
    for (const auto &p : places)
        addItem(icons.icon(QFileIconProvider::Folder), QString::fromLatin1(p.caption), SpecialFolderPath(p.folder));
    setCurrentIndex(current);
    setToolTip(fPath);
    fFilling = false;
}

} // namespace tessary
