// Small stand-alone routines on text.
//
// PosA, GetXMLTagValue and GetTextAfterTag read the tagged replies of the update server:
// plain, case-sensitive substring searches on 8-bit text, without attributes, nesting or
// entities. The Split routines cut a separated list from the left, one part per call.
#pragma once

#include <QByteArray>
#include <QString>

namespace tessary {

// 1-based position of the first occurrence of SubStr in Text; 0 when there is none or
// either is empty.
int PosA(const QByteArray &SubStr, const QByteArray &Text);

// Value receives the text between the first "<Tag>" and the first "</Tag>"; empty when
// either is missing or the closing tag comes first.
void GetXMLTagValue(const QByteArray &Tag, const QByteArray &Text, QByteArray &Value);

// Rest receives Text from the third character of the first "</Tag>" on (inside the tag,
// so that it never starts with an opening tag); walking a list of repeated elements
// alternates this with GetXMLTagValue until the value is empty.
void GetTextAfterTag(const QByteArray &Tag, const QByteArray &Text, QByteArray &Rest);

// Head receives the part of Text before the first Separator, Text keeps the part after
// it; without a separator the whole text moves to Head. Text and Head must be different
// variables.
void SplitHead(QString &Text, QChar Separator, QString &Head);
void SplitAtComma(QString &Text, QString &Head);
void SplitAtTab(QString &Text, QString &Head);
void SplitAtBar(QString &Text, QString &Head);
void SplitAtDot(QString &Text, QString &Head);

} // namespace tessary
