// Reading the update server's tagged reply: the value of an element, and a number in it.
#pragma once

#include "components/services/text_routines.h"

#include <QByteArray>

#include <optional>

namespace tessary {

inline QByteArray ReplyTag(const char *Name, const QByteArray &Text)
{
    QByteArray value;
    GetXMLTagValue(Name, Text, value);
    return value;
}

inline std::optional<int> ReplyInt(const QByteArray &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace tessary
