// The about box: a component that holds what the box shows, and the form it fills.
//
// The form shows the program image, the product version of the program file, the user's
// name and company and a copyright line. A file without a version record, or one that is
// missing, shows "no version information" rather than failing while the box opens.
#pragma once

#include "components/dialogs/adv_form_styler.h"
#include "components/services/get_ver.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tessary {

// Shown where a file's version cannot be read.
inline const QString kNoVersionInformation = QStringLiteral("no version information");

// The file version text of FileName, or kNoVersionInformation.
QString FileVersionText(TKVQGetVersionInfo &Reader, const QString &FileName);

class TKVQAdvAbout_Base_Dlg : public QDialog
{
public:
    explicit TKVQAdvAbout_Base_Dlg(QWidget *Parent = nullptr);

    QString ExeName;
    QString XLAName;
    std::function<void(QObject *Sender)> OnDoubleClick;
    // The help page F1 opens.
    static constexpr int kHelpContext = 612;

    QGroupBox *Panel1 = nullptr;
    QPushButton *OKButton = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *labelVersion = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *LabelName = nullptr;
    QLabel *LabelCompany = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *lblCopyright = nullptr;
    TKVQGetVersionInfo GetVersionInfo1;
    // Off until the box's caller hands over a style of its own.
    TAdvFormStyler &DialogFormStyler() { return afsDialog; }

protected:
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // A double click on the program image.
    virtual void ProgramIconDblClick();
    // Places the rows under the program image.
    virtual void LayoutRows();

private:
    TAdvFormStyler afsDialog{this};
};

class TKVQAdvAboutBox_Base
{
public:
    explicit TKVQAdvAboutBox_Base(QWidget *Owner = nullptr) : fOwner(Owner) {}
    virtual ~TKVQAdvAboutBox_Base() = default;
    TKVQAdvAboutBox_Base(const TKVQAdvAboutBox_Base &) = delete;
    TKVQAdvAboutBox_Base &operator=(const TKVQAdvAboutBox_Base &) = delete;

    // Shows the box modally.
    virtual void execute() = 0;

    const std::optional<QFont> &Font() const { return fFont; }
    void SetFont(const std::optional<QFont> &Value);
    QString Caption;
    QString UserName;
    QString UserCompany;
    QString ExeName;
    QString XLAName;
    QString CopyRight;
    std::function<void(QObject *Sender)> OnDoubleClick;
    // The caller's styler, whose style the box takes when it opens; not owned.
    TAdvFormStyler *FormStyler = nullptr;

    // The form while it is shown, else null.
    TKVQAdvAbout_Base_Dlg *AboutBox() const { return fAboutBox; }

protected:
    // Copies the component's settings into the form in fAboutBox.
    void setupDialog();

    QWidget *fOwner;
    TKVQAdvAbout_Base_Dlg *fAboutBox = nullptr;

private:
    std::optional<QFont> fFont;
};

// The fixed words in front of the copyright text.
inline const QString kCopyrightPrefix = QStringLiteral("Copyright \u00A9 ");

} // namespace tessary
