/*
 * Tests the rules behind the open dialog: which extensions are drawings or excluded, when the file
 * name box overrides the selection, and how bar-separated filter text becomes dialog items and
 * back. It also covers the change-folder question, whether a full Acrobat is registered, and how a
 * PDF page is planned for rendering. The registry is reached only through a reader function, so
 * each case feeds in a map of keys.
 */
#include "components/dialogs/shell_open_rules.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace tessary;

TEST(ShellOpenRules, DrawingAndExcludedExtensions)
{
    // Only the file name's extension counts, so a folder named d.pdf does not make README a
    // drawing.
    const struct {
        const char *path;
        bool drawing, excluded;
    } cases[] = {
        {"/d/a.tif", true, false},   // a piece of .TIFF
        {"/d/a.TIFF", true, false},  {"/d/a.pdf", true, false},   {"/d/a.dwg", true, false},
        {"/d/a.cmp", true, false},   {"/d/a.Png", true, false},   {"/d/a.txt", false, false},
        {"/d/README", false, false}, {"/d.pdf/README", false, false}, {"/d/a.lnk", false, true},
        {"/d/a.EXE", false, true},   {"/d/a.dll", false, true},
        {"/d/a.P", true, false},     // .P occurs in the drawing list (.PDF)
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsDrawingFile(c.path), c.drawing) << c.path;
        EXPECT_EQ(IsExcludedFile(c.path), c.excluded) << c.path;
    }
}

TEST(ShellOpenRules, FileNameBoxDecidesOnAPatternOrATypedName)
{
    const struct {
        const char *text;
        // A pattern holds * or ?. A pattern decides, a plain name decides only when the user typed
        // it, and an empty box never decides.
        bool typed, pattern, decides;
    } cases[] = {
        {"*.pdf", false, true, true},   {"a?.tif", false, true, true},
        {"*", true, true, true},        {"a.pdf", true, false, true}, // a name the user typed
        {"a.pdf", false, false, false}, // the dialog's own writing: the selection decides
        {"", true, false, false},       {"", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsFileNamePattern(c.text), c.pattern) << c.text;
        EXPECT_EQ(FileNameBoxDecides(c.text, c.typed), c.decides) << c.text << " typed " << c.typed;
    }
}

TEST(ShellOpenRules, FilterTextBecomesItemsAndItemsGiveBackTheirMasks)
{
    // Fields alternate description and mask, and each pair becomes the description followed by the
    // mask in parentheses. For example, "LEAD CMP " and "*.cmp" give "LEAD CMP (*.cmp)". The
    // trailing bar adds no item.
    const QStringList items = FilterItemsFromText(
        "LEAD CMP |*.cmp|Tagged Image File (TIFF) |*.tif;*.tiff|All Files |*.*|");
    EXPECT_EQ(items, (QStringList{"LEAD CMP (*.cmp)", "Tagged Image File (TIFF) (*.tif;*.tiff)",
                                  "All Files (*.*)"}));
    const struct {
        const char *item, *mask;
    } masks[] = {{"LEAD CMP (*.cmp)", "*.cmp"},
                 {"Tagged Image File (TIFF) (*.tif;*.tiff)", "*.tif;*.tiff"},
                 {"All Files (*.*)", "*.*"}};
    // Returns the last parenthesised part of an item, undoing the step above.
    for (const auto &m : masks)
        EXPECT_EQ(MaskFromFilterItem(m.item), m.mask) << m.item;
    // A text without bars is one description without a mask.
    EXPECT_EQ(FilterItemsFromText("Drawings"), QStringList{"Drawings()"});
    EXPECT_TRUE(FilterItemsFromText("").isEmpty());
}

TEST(ShellOpenRules, TheChangeFolderQuestionHasItsBlanks)
{
    EXPECT_EQ(ChangeFolderQuestion("Drawings", "/home/u/plans"),
              "Press Yes to change the folder for the Drawings button to \n/home/u/plans.\n\nOtherwise Press No.");
}

TEST(ShellOpenRules, RendererRegistrationRule)
{
    const QString cur = "AcroExch.Document\\CurVer", openA = "AcroExch.Document\\shell\\open\\command",
                  openB = "AcroExch.Document.7\\shell\\open\\command";
    const QString exe = "\"C:\\Program Files\\Adobe\\Acrobat\\Acrobat.exe\" \"%1\"";
    const QString reader = "\"C:\\Program Files\\Reader\\AcroRd32.exe\" \"%1\"";
    // The expected results show the rule. The number after the last dot of CurVer must be at least
    // 7: 6 fails, 11 passes, and letters or no dot count as 0. An open command, under the plain
    // name or under version 7, must start Acrobat.exe rather than the reader.
    const struct {
        std::map<QString, QString> keys;
        bool enabled;
    } cases[] = {
        {{}, false},                                              // nothing registered
        {{{cur, "AcroExch.Document.7"}, {openA, exe}}, true},
        {{{cur, "AcroExch.Document.6"}, {openA, exe}}, false},
        {{{cur, "AcroExch.Document.11"}, {openA, exe}}, true},
        {{{cur, "AcroExch.Document.11"}, {openA, reader}}, false}, // not the full product
        {{{cur, "AcroExch.Document.9"}, {openA, reader}, {openB, exe}}, true},
        {{{cur, "AcroExch.Document.DC"}, {openA, exe}}, false},  // letters do not convert
        {{{cur, "7"}, {openA, exe}}, false},                     // no dot: version 0
    };
    for (const auto &c : cases) {
        // A missing key reads as an empty string.
        const auto read = [&](const QString &key) {
            const auto it = c.keys.find(key);
            return it == c.keys.end() ? QString() : it->second;
        };
        EXPECT_EQ(AcrobatRegistered(read), c.enabled) << c.keys.size();
    }
    // A reader that throws makes the answer false instead of letting the exception out.
    EXPECT_FALSE(AcrobatRegistered([](const QString &) -> QString { throw std::runtime_error("no store"); }));
}

TEST(ShellOpenRules, PdfRenderPlans)
{
    // Zoom is the multiplier in percent, resolution is 72 times it rounded, and the size is the
    // points times it. A0 at 1.02 gives 2384 × 1.02 = 2431.68, so 2432 pixels, at 73 dots per
    // inch. Automatic multipliers equal ResizeMultiplier of the page's point count, which caps
    // Letter at 3.
    const struct {
        double w, h, multiplier;
        double m;
        int zoom, dpi;
        long long width, height;
        int sharpen;
    } cases[] = {
        {612, 792, -1.0, 3.0, 300, 216, 1836, 2376, 250},     // Letter, automatic: capped at 3
        {612, 792, 0.5, 0.5, 50, 36, 306, 396, 250},
        {2384, 3370, -1.0, 1.02, 102, 73, 2432, 3437, 750},   // A0
        {11520, 7200, -1.0, 0.32, 32, 23, 3686, 2304, 250},
        {612, 792, 2.0, 2.0, 200, 144, 1224, 1584, 500},
    };
    for (const auto &c : cases) {
        const TPdfRenderPlan p = PlanPdfRender(c.w, c.h, c.multiplier);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.multiplier);
        EXPECT_TRUE(p.Error.isEmpty()) << p.Error.toStdString();
        EXPECT_DOUBLE_EQ(p.Multiplier, c.m);
        EXPECT_EQ(p.Zoom, c.zoom);
        EXPECT_EQ(p.Resolution, c.dpi);
        EXPECT_EQ(p.Width, c.width);
        EXPECT_EQ(p.Height, c.height);
        EXPECT_EQ(p.SharpenAmount, c.sharpen);
    }
}

TEST(ShellOpenRules, OversizedOrEmptyPagesGiveAnErrorInsteadOfOverflowing)
{
    // A page 200 inches wide at a given multiplier of 100 would be 1.44 million pixels wide.
    EXPECT_FALSE(PlanPdfRender(14400, 14400, 100.0).Error.isEmpty());
    // A zero side or a zero multiplier also gives an error rather than a plan.
    EXPECT_FALSE(PlanPdfRender(0, 792, -1.0).Error.isEmpty());
    EXPECT_FALSE(PlanPdfRender(612, 792, 0.0).Error.isEmpty());
    // The automatic multiplier of a huge page counts its pixels in 64 bits.
    const TPdfRenderPlan huge = PlanPdfRender(200000, 200000, -1.0);
    EXPECT_GE(huge.Multiplier, 0.0);
    // Whatever the page, the planned pixel count stays within kMaxRenderPixels.
    EXPECT_LE(huge.Width * huge.Height, kMaxRenderPixels);
}
