/*
 * The tag readers are built on PosA's 1-based positions and the list splitters on SplitHead, which
 * returns the first piece and shortens the input in place.
 */
#include "components/services/text_routines.h"

namespace tessary {

int PosA(const QByteArray &SubStr, const QByteArray &Text)
{
    if (SubStr.isEmpty() || Text.isEmpty() || SubStr.size() > Text.size())
        return 0;
    return static_cast<int>(Text.indexOf(SubStr)) + 1;
}

void GetXMLTagValue(const QByteArray &Tag, const QByteArray &Text, QByteArray &Value)
{
    Value.clear();
    const int open = PosA("<" + Tag + ">", Text);
    // Without its opening tag, a closing tag must not pair with whatever text happens to
    // stand where an opening tag would have ended.
    if (open == 0)
        return;
    // start is the 1-based position of the value's first character: for Tag "ab" found at 1,
    // "<ab>" covers 1 to 4, so start is 5 and mid takes from index 4.
    const int start = open + static_cast<int>(Tag.size()) + 2;
    const int close = PosA("</" + Tag + ">", Text);
    const int count = close - start;
    if (count > 0)
        Value = Text.mid(start - 1, count);
}

void GetTextAfterTag(const QByteArray &Tag, const QByteArray &Text, QByteArray &Rest)
{
    const int close = PosA("</" + Tag + ">", Text);
    Rest = Text.mid(close + 2);
}

void SplitHead(QString &Text, QChar Separator, QString &Head)
{
    if (Text.isEmpty()) {
        Head.clear();
        return;
    }
    const qsizetype p = Text.indexOf(Separator);
    if (p < 0) {
        Head = Text;
        Text.clear();
        return;
    }
    Head = Text.left(p);
    // Removing through p + 1 also drops the separator, so "a,b" gives Head "a" and leaves Text
    // "b"; a trailing separator leaves Text empty.
    Text.remove(0, p + 1);
}

void SplitAtComma(QString &Text, QString &Head)
{
    SplitHead(Text, QLatin1Char(','), Head);
}
void SplitAtTab(QString &Text, QString &Head)
{
    SplitHead(Text, QLatin1Char('\t'), Head);
}
void SplitAtBar(QString &Text, QString &Head)
{
    SplitHead(Text, QLatin1Char('|'), Head);
}
void SplitAtDot(QString &Text, QString &Head)
{
    SplitHead(Text, QLatin1Char('.'), Head);
}

} // namespace tessary
