/*
 * Tests the small text helpers. PosA searches bytes and gives 1-based positions. GetXMLTagValue
 * and GetTextAfterTag read simple tagged text. The SplitAt routines each cut one part off the
 * front of a string, and SplitHead does the same with any separator.
 */
#include "components/services/text_routines.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

using namespace tessary;

TEST(TextRoutines, PosAFindsTheFirstExactByteMatch)
{
    struct Case {
        const char *SubStr;
        const char *Text;
        int Expected;
    };
    // A match gives its 1-based position. No match, an empty substring or empty text gives 0, and
    // matching is case-sensitive.
    const Case cases[] = {
        {"ab", "xxabab", 3}, {"AB", "xxabab", 0}, {"", "xxabab", 0}, {"ab", "", 0},
        {"abcd", "abc", 0},  {"abc", "abc", 1},   {"c", "abc", 3},   {"\xE9", "caf\xE9", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PosA(c.SubStr, c.Text), c.Expected) << c.SubStr << " in " << c.Text;
}

TEST(TextRoutines, GetXMLTagValueReadsTheFirstElement)
{
    struct Case {
        const char *Tag;
        const char *Text;
        const char *Expected;
    };
    const Case cases[] = {
        {"Result", "<Result>0</Result>", "0"},
        {"Result", "<Result></Result>", ""},
        {"Result", "<Result>0", ""},
        {"Result", "</Result><Result>0", ""},
        {"Result", "<Result>1</Result><Result>2</Result>", "1"},
        {"Name", "<Name> a b </Name>", " a b "},
        {"File", "<Files><File>x</File></Files>", "x"},
        {"Result", "<result>0</result>", ""},
        // A closing tag without its opening tag gives nothing, not the text that happens
        // to stand where the opening tag would have ended.
        {"R", "abcdefg</R>", ""},
        {"Version", "0123456789x</Version>", ""},
    };
    for (const Case &c : cases) {
        // The value starts out "stale" so that a miss can be seen to clear it.
        QByteArray value = "stale";
        GetXMLTagValue(c.Tag, c.Text, value);
        EXPECT_EQ(value, QByteArray(c.Expected)) << c.Tag << " in " << c.Text;
    }
}

TEST(TextRoutines, GetTextAfterTagWalksARepeatedElementList)
{
    QByteArray text = "<File>a</File><File>b</File>";
    QByteArray rest;
    QByteArray value;
    GetTextAfterTag("File", text, rest);
    // The rest begins just after "</F" of the first closing tag, so the next GetXMLTagValue finds
    // the second element.
    EXPECT_EQ(rest, "ile><File>b</File>");
    GetXMLTagValue("File", rest, value);
    EXPECT_EQ(value, "b");
    GetTextAfterTag("File", rest, rest);
    EXPECT_EQ(rest, "ile>");
    GetXMLTagValue("File", rest, value);
    EXPECT_TRUE(value.isEmpty());

    // For tag F the cut falls after "</F" and leaves ">". With no closing tag, the first two
    // characters are dropped, and one character leaves nothing.
    GetTextAfterTag("F", "<F>a</F>", rest);
    EXPECT_EQ(rest, ">");
    GetTextAfterTag("File", "abcdef", rest); // no closing tag: all but two characters
    EXPECT_EQ(rest, "cdef");
    GetTextAfterTag("File", "a", rest);
    EXPECT_TRUE(rest.isEmpty());
}

TEST(TextRoutines, SplitRoutinesCutOnePartOffTheLeft)
{
    using Split = std::function<void(QString &, QString &)>;
    struct Case {
        Split Routine;
        QString Text;
        QStringList Heads; // the heads of successive calls
        QStringList Rests; // the text after each call
    };
    // In "1, 2,3" the head stops at each comma and the space stays with the next part. Once the
    // text is empty, further calls give empty heads and rests.
    const Case cases[] = {
        {SplitAtComma, "1, 2,3", {"1", " 2", "3", ""}, {" 2,3", "3", "", ""}},
        {SplitAtBar, "|x", {"", "x"}, {"x", ""}},
        {SplitAtBar, "x|", {"x"}, {""}},
        {SplitAtBar, "a||b", {"a", "", "b"}, {"|b", "b", ""}},
        {SplitAtTab, "no tab here", {"no tab here"}, {""}},
        {SplitAtTab, "C:/a b/x.tif\t3", {"C:/a b/x.tif", "3"}, {"3", ""}},
        {SplitAtDot, "1.2.3", {"1", "2", "3"}, {"2.3", "3", ""}},
        {SplitAtDot, "", {""}, {""}},
    };
    for (const Case &c : cases) {
        QString text = c.Text;
        QString head = "stale";
        for (int i = 0; i < c.Heads.size(); ++i) {
            c.Routine(text, head);
            EXPECT_EQ(head, c.Heads[i]) << qPrintable(c.Text) << " call " << i;
            EXPECT_EQ(text, c.Rests[i]) << qPrintable(c.Text) << " call " << i;
        }
    }
}

TEST(TextRoutines, SplitHeadTakesAnySeparator)
{
    QString text = "key=value=more";
    QString head;
    // Only the first "=" is cut at; later ones stay in the rest.
    SplitHead(text, QChar('='), head);
    EXPECT_EQ(head, "key");
    EXPECT_EQ(text, "value=more");
}
