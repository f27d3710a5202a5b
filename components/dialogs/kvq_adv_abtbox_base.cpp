#include "components/dialogs/kvq_adv_abtbox_base.h"

#include "components/services/message_service.h"
#include "components/viewer/kvq_base_draw.h"
#include "platform/stores/help_service.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace tessary {

namespace {

// The program image: two overlapping sheets, the revised one tinted, as the program
// compares them.
QPixmap ProgramPicture()
{
    // Drawn in code at 48 by 48 on a transparent ground; the second sheet sits 12 pixels right and
    // 6 down, so it covers part of the first.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(Qt::white);
    p.drawRect(4, 4, 28, 34);
    p.setBrush(QColor(0xD8, 0xF0, 0xD8));
    p.drawRect(16, 10, 28, 34);
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
    p.drawLine(22, 20, 38, 20);
    p.setPen(QPen(QColor(0x20, 0x90, 0x20), 2));
    p.drawLine(22, 28, 38, 28);
    return pixmap;
}

} // namespace

QString FileVersionText(TKVQGetVersionInfo &Reader, const QString &FileName)
{
    // Reader is retargeted and reused; an exception from Execute and a missing version record both
    // give kNoVersionInformation.
    Reader.SetFileName(FileName);
    try {
        Reader.Execute();
    } catch (const eGetVerException &) {
        return kNoVersionInformation;
    }
    return Reader.HasVersionInfo() ? Reader.FileVerNum() : kNoVersionInformation;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons, and the fixed-size hint keeps the box at one size.
TKVQAdvAbout_Base_Dlg::TKVQAdvAbout_Base_Dlg(QWidget *Parent)
    : QDialog(Parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("About"));
    setProperty("helpContext", kHelpContext);
    Panel1 = new QGroupBox(this);
    // The #Panel1 selector below matches this name, so the border applies to the group box alone
    // and not to the labels inside it.
    Panel1->setObjectName(QStringLiteral("Panel1"));
    afsDialog.OnStyleChange = [this](int Style) {
        Panel1->setStyleSheet(
            QStringLiteral("#Panel1 { border: 1px solid %1; }")
                .arg(OpaqueColor(StyleToBorderColor(Style, RGBColor(0x80, 0x80, 0x80))).name()));
    };
    ProgramIcon = new QLabel(Panel1);
    // QLabel has no double-click signal; the filter sends the image's double clicks to
    // eventFilter.
    ProgramIcon->installEventFilter(this);
    Label6 = new QLabel(QStringLiteral("Version:"), Panel1);
    labelVersion = new QLabel(Panel1);
    Label4 = new QLabel(QStringLiteral("Licensed to:"), Panel1);
    LabelName = new QLabel(Panel1);
    LabelCompany = new QLabel(Panel1);
    lblCopyright = new QLabel(Panel1);
    OKButton = new QPushButton(QStringLiteral("  OK"), this);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    const QPixmap picture = ProgramPicture();
    ProgramIcon->setPixmap(picture);
    // The image is placed here, before any resize event, because LayoutRows measures every row
    // from its geometry.
    ProgramIcon->setGeometry(12, 20, picture.width(), picture.height());
    resize(349, 294);
}

void TKVQAdvAbout_Base_Dlg::showEvent(QShowEvent *Event)
{
    // Centred on the screen, not on the window that opened it.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize frame = frameGeometry().size();
        // For example, a 360 by 330 frame on a 1920 by 1080 screen at the origin lands at (780,
        // 375).
        move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    }
    QDialog::showEvent(Event);
    // Read on every show, so the version follows the ExeName that setupDialog last set; an
    // exception or a missing record leaves read false.
    GetVersionInfo1.SetFileName(ExeName);
    bool read = false;
    try {
        GetVersionInfo1.Execute();
        read = GetVersionInfo1.HasVersionInfo();
    } catch (const eGetVerException &) {
    }
    labelVersion->setText(read ? GetVersionInfo1.ProdVerNum() : kNoVersionInformation);
}

void TKVQAdvAbout_Base_Dlg::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    LayoutRows();
}

void TKVQAdvAbout_Base_Dlg::LayoutRows()
{
    // The panel is inset 8 pixels and ends 48 above the bottom; the 90 by 28 OK button sits
    // centred 40 above the bottom. At 349 by 294 the panel is 333 by 238 and the button is at
    // (129, 254).
    Panel1->setGeometry(8, 8, width() - 16, height() - 56);
    OKButton->setGeometry((width() - 90) / 2, height() - 40, 90, 28);
    const int h = Label6->sizeHint().height();
    const int left = ProgramIcon->x();
    const int valueLeft = left + 90;
    const int labelWidth = Panel1->width() - valueLeft - 8;
    int y = ProgramIcon->geometry().bottom() + 1 + 10;
    Label6->setGeometry(left, y, 86, h);
    labelVersion->setGeometry(valueLeft, y, labelWidth, h);
    y += h + 4;
    Label4->setGeometry(left, y, 86, h);
    LabelName->setGeometry(valueLeft, y, labelWidth, h);
    y += h + 4;
    LabelCompany->setGeometry(valueLeft, y, labelWidth, h);
    y += 3 * h + 12;
    lblCopyright->setGeometry(left, y, Panel1->width() - 2 * left, h);
}

void TKVQAdvAbout_Base_Dlg::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        THelpService::ShowContext(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool TKVQAdvAbout_Base_Dlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ProgramIcon && Event->type() == QEvent::MouseButtonDblClick) {
        ProgramIconDblClick();
        // Consumed, so the label never handles the double click itself.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TKVQAdvAbout_Base_Dlg::ProgramIconDblClick()
{
    // A caller's handler replaces the built-in message entirely.
    if (OnDoubleClick) {
        OnDoubleClick(this);
        return;
    }
    TKVQGetVersionInfo reader;
    if (XLAName.isEmpty()) {
        ShowMessageBox(QStringLiteral("Executable Version"),
                       ExeName + " - " + FileVersionText(reader, ExeName), TMsgIcon::Information);
        return;
    }
    QString first = XLAName + " - ";
    // The test looks for .exe anywhere in the name, ignoring case. Other files report
    // GetVersionInfo1's RevisionNumber, which leaves that reader pointed at XLAName until the next
    // show.
    if (XLAName.toLower().contains(QLatin1String(".exe"))) {
        first += FileVersionText(reader, XLAName);
    } else {
        GetVersionInfo1.SetFileName(XLAName);
        first += GetVersionInfo1.RevisionNumber();
    }
    ShowMessageBox(QStringLiteral("File Versions"),
                   first + "\n" + ExeName + " - " + FileVersionText(reader, ExeName), TMsgIcon::Information);
}

void TKVQAdvAboutBox_Base::SetFont(const std::optional<QFont> &Value)
{
    fFont = Value;
    // The font is kept even with no form open and is applied when setupDialog runs; an empty value
    // leaves an open form's font as it is.
    if (fAboutBox && fFont)
        fAboutBox->setFont(*fFont);
}

void TKVQAdvAboutBox_Base::setupDialog()
{
    // Dereferences fAboutBox, so the form must be created before this call.
    TKVQAdvAbout_Base_Dlg &form = *fAboutBox;
    form.setWindowTitle(Caption);
    if (fFont)
        form.setFont(*fFont);
    form.OnDoubleClick = OnDoubleClick;
    form.LabelName->setText(UserName);
    form.LabelCompany->setText(UserCompany);
    form.ExeName = ExeName;
    form.XLAName = XLAName;
    form.lblCopyright->setText(kCopyrightPrefix + CopyRight);
    form.DialogFormStyler().TakeStyleOf(FormStyler);
}

} // namespace tessary
