// The text routines: the tag searches of the update reply and the list splitters. The
// first byte of an input gives the tag's length, the rest is the tag and the text.
#include "components/services/text_routines.h"
#include "fuzz_support.h"

using namespace tessary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const QByteArray all = fuzz::Bytes(Data + 1, Size - 1);
    const QByteArray tag = all.left(Data[0] % 16), text = all.mid(tag.size());
    const int at = PosA(tag, text);
    fuzz::Check(at == 0 || (at >= 1 && text.mid(at - 1, tag.size()) == tag), "PosA points at another text");
    QByteArray value, rest;
    GetXMLTagValue(tag, text, value);
    fuzz::Check(value.isEmpty() || text.contains("<" + tag + ">" + value + "</" + tag + ">"),
                "a tag's value is not what its tags enclose");
    GetTextAfterTag(tag, text, rest);
    fuzz::Check(rest.size() <= text.size(), "the text after a tag is longer than the text");
    // Walking a list of repeated elements ends.
    QByteArray list = text;
    for (int i = 0; i <= text.size(); ++i) {
        GetXMLTagValue(tag, list, value);
        if (value.isEmpty())
            break;
        GetTextAfterTag(tag, list, rest);
        fuzz::Check(rest.size() < list.size(), "walking a list of tags does not advance");
        list = rest;
    }
    const QString original = QString::fromUtf8(text);
    for (const QChar separator : {QChar(u','), QChar(u'\t'), QChar(u'|'), QChar(u'.')}) {
        QString remaining = original, head, joined;
        for (int parts = 0; !remaining.isEmpty() && parts <= original.size(); ++parts) {
            const bool more = remaining.contains(separator);
            SplitHead(remaining, separator, head);
            joined += head + (more ? QString(separator) : QString());
        }
        fuzz::Check(joined == original, "the parts of a split list do not make the list");
    }
    QString t = original, h;
    SplitAtComma(t, h);
    SplitAtTab(t, h);
    SplitAtBar(t, h);
    SplitAtDot(t, h);
    return 0;
}
