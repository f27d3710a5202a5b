/*
 * Tests for four dialog controls. The edit's range check accepts only plain decimals within
 * MinValue..MaxValue under any default locale, and the owner's OnValueValidate can veto a value.
 * The edit's style decides its border colour, and the combo draws a border only when it has a
 * colour. TJamShellList lists a folder with folders first, filters files by semicolon-separated
 * patterns and keeps its selection; a TJamShellLink keeps a combo on the same folder in both
 * directions. A special folder that does not exist falls back to the home folder.
 */
#include "components/dialogs/jam_shell_link.h"
#include "components/dialogs/jam_shell_list.h"
#include "components/dialogs/kvq_adv_edit.h"
#include "components/dialogs/kvq_jam_shell_combo.h"
#include "components/viewer/kvq_base_draw.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Writes a one-byte file, so the entry exists as a regular file.
void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Puts folder captions in brackets, so the expected lists show which entries are folders.
QStringList Captions(const TJamShellList &list)
{
    QStringList out;
    for (const TShellItem &i : list.Items())
        out << (i.IsFolder ? "[" + i.Caption + "]" : i.Caption);
    return out;
}

} // namespace

TEST(KVQAdvEdit, RangeCheckAcceptsPlainDecimalsWithinTheLimits)
{
    TKVQAdvEdit e;
    EXPECT_TRUE(e.ValidateValue("abc")); // range check off: anything goes
    e.MinMaxEnable = true;
    e.MinValue = 1;
    e.MaxValue = 10;
    const struct {
        const char *text;
        bool valid;
        double max = 10;
    } cases[] = {{"1", true},
                 {"10", true},
                 {"5.5", true},
                 {"0.5", false},
                 {"10.01", false},
                 {"abc", false},
                 {"5x", false},
                 {"", false},
                 {" 5", false},
                 // Plain decimals with an optional exponent, read as the locale-independent
                 // conversion reads them; no group separator, even where the value it would
                 // stand for lies within the range.
                 {"1,000", false, 2000},
                 {"1000", true, 2000},
                 {"0,005", false},
                 {"1e1", true},
                 {"1E1", true},
                 {"1e+1", true},
                 {"25e-1", true},
                 {".5e1", true},
                 {"5.e0", true},
                 {"1e2", false},
                 {"1e-1", false},
                 {"1e", false},
                 {"e1", false},
                 {"1e1.5", false},
                 {"1e999", false},
                 {"1,5e1", false},
                 {"+5", true}};
    // Whatever the user's locale: a German one reads "5,5" as a number, the edit does not.
    const QLocale before;
    // Running the same cases under the C and German locales shows the result does not depend on
    // the default locale.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        SCOPED_TRACE(locale.name().toStdString());
        for (const auto &c : cases) {
            e.MaxValue = c.max;
            EXPECT_EQ(e.ValidateValue(c.text), c.valid) << c.text;
            // A refused text marks its whole length as the error, and an accepted one marks
            // nothing.
            EXPECT_EQ(e.ErrorMarkerLen(), c.valid ? 0 : static_cast<int>(strlen(c.text))) << c.text;
        }
        e.MaxValue = 10;
        EXPECT_FALSE(e.ValidateValue("5,5"));
    }
    // Restores the default locale so later tests see the one they started with.
    QLocale::setDefault(before);
    e.MaxValue = 10;
    // The owner's event is asked first and may refuse a number in range.
    e.OnValueValidate = [](TKVQAdvEdit *, const QString &t, bool &ok) { ok = t != "7"; };
    EXPECT_FALSE(e.ValidateValue("7"));
    EXPECT_TRUE(e.ValidateValue("8"));
}

TEST(KVQAdvEdit, StyleGivesTheBorderColourAndTheCustomStyleKeepsIt)
{
    TKVQAdvEdit e;
    e.SetBorderColor(0x808080);
    e.SetStyle(tsOffice2007Luna);
    // Setting a style replaces the colour set before it with the one derived for that style.
    EXPECT_EQ(e.BorderColor(), StyleToBorderColor(tsOffice2007Luna, 0x808080));
    EXPECT_NE(e.BorderColor(), 0x808080u);
    const TColor luna = e.BorderColor();
    // tsCustom keeps whatever colour is current, here the Luna one.
    e.SetStyle(tsCustom);
    EXPECT_EQ(e.BorderColor(), luna);
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(Qt::white));
}

TEST(KVQJamShellCombo, BorderIsDrawnOnlyWithAColourAndAfterPaintFiresPerPaint)
{
    TKVQJamShellCombo c;
    c.resize(200, 24);
    int paints = 0;
    c.OnAfterPaint = [&](TKVQJamShellCombo *) { ++paints; };
    c.PaintBorder(); // no colour: nothing
    // Grabbing renders the widget, which is what fires OnAfterPaint, once per render.
    QImage none = c.grab().toImage();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(c.BorderShown());

    c.SetBorderColor(0x0000FF); // red
    c.PaintBorder();
    QImage img = c.grab().toImage();
    EXPECT_EQ(paints, 2);
    EXPECT_TRUE(c.BorderShown());
    // All four corners and the midpoints of the top and left edges are red, while the centre is
    // not, so only a one-pixel frame is drawn.
    for (QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(199, 23), QPoint(0, 23), QPoint(100, 0), QPoint(0, 12)})
        EXPECT_EQ(img.pixelColor(p), QColor(255, 0, 0)) << p.x() << "," << p.y();
    EXPECT_NE(img.pixelColor(100, 12), QColor(255, 0, 0));
}

TEST(JamShellList, KeepsItsFolderFilterAndSelectionAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir::cleanPath(dir.path());
    QDir(root).mkdir("sub");
    for (const char *n : {"a.tif", "B.TIFF", "c.pdf", "README", "d.txt"})
        Touch(root + "/" + n);

    TJamShellList list;
    TKVQJamShellCombo combo;
    TJamShellLink link;
    link.Link(&list, &combo);
    EXPECT_TRUE(list.SetPath(root));
    EXPECT_EQ(list.Path(), root);
    EXPECT_EQ(combo.Path(), root); // the link keeps the combo on the list's folder
    // A path to a file is refused, and the list stays where it was.
    EXPECT_FALSE(list.SetPath(root + "/a.tif")); // not a folder
    EXPECT_EQ(list.Path(), root);

    const struct {
        const char *filter;
        QStringList shown;
    } cases[] = {
        {"*", {"[sub]", "a.tif", "B.TIFF", "c.pdf", "d.txt", "README"}},
        {"*.*", {"[sub]", "a.tif", "B.TIFF", "c.pdf", "d.txt", "README"}},
        {"", {"[sub]", "a.tif", "B.TIFF", "c.pdf", "d.txt", "README"}},
        {"*.tif;*.tiff", {"[sub]", "a.tif", "B.TIFF"}},
        {"*.pdf", {"[sub]", "c.pdf"}},
        {"?.txt", {"[sub]", "d.txt"}},
    };
    for (const auto &c : cases) {
        list.SetFilter(c.filter);
        EXPECT_EQ(Captions(list), c.shown) << c.filter;
    }

    list.SetSelected(root + "/c.pdf");
    EXPECT_EQ(list.Selected(), root + "/c.pdf");
    EXPECT_FALSE(list.SelectedItem().IsFolder);
    EXPECT_EQ(list.SelectedItem().Caption, "c.pdf");

    list.SetPath(root + "/sub");
    EXPECT_EQ(combo.Path(), root + "/sub");
    EXPECT_TRUE(list.Selected().isEmpty()); // a new folder starts without a selection
    list.GoUp();
    EXPECT_EQ(list.Path(), root);

    // Choosing a folder in the combo moves the list.
    const int up = combo.findData(QDir::cleanPath(QFileInfo(root).dir().absolutePath()));
    ASSERT_GE(up, 0);
    Q_EMIT combo.activated(up);
    EXPECT_EQ(list.Path(), QFileInfo(root).dir().absolutePath());
}

TEST(JamShellList, AMissingPlaceFallsBackToTheHomeFolder)
{
    QTemporaryDir home;
    const QByteArray old = qgetenv("HOME");
    // HOME is pointed at an empty temporary folder so SF_PERSONAL resolves under it; the old value
    // is put back at the end.
    qputenv("HOME", home.path().toLocal8Bit());
    TJamShellList list;
    list.SetSpecialFolder(SF_PERSONAL); // no Documents folder in this home
    EXPECT_EQ(list.Path(), QDir::cleanPath(home.path()));
    EXPECT_FALSE(QDir(home.path()).exists("Documents")); // nothing is created
    QDir(home.path()).mkdir("Documents");
    list.SetSpecialFolder(SF_PERSONAL);
    // Once Documents exists, SF_PERSONAL resolves to it rather than to home.
    EXPECT_EQ(list.Path(), QDir::cleanPath(home.path()) + "/Documents");
    qputenv("HOME", old);
}
