/*
 * Writes and reads the project file, a text of Key=Value lines. The writer builds the lines of
 * each side, then the regions and settings, ends each line with CR LF, stores the text as UTF-8
 * and replaces the target only when QSaveFile commits. A non-finite number or a file name holding
 * a tab or a line break throws EJobFileError before anything is written. The reader caps the size,
 * decodes the text and keeps the first value of each case-insensitive key. It turns present keys
 * into optionals, so ApplyTo changes only the fields the file holds, and parse errors are rethrown
 * with the file's name.
 */
#include "app/job_file.h"

#include "components/services/text_routines.h"
#include "platform/stores/regular_file.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <system_error>

namespace tessary {

namespace {

// A job file is a screenful of text; anything much larger is not one.
constexpr qint64 kMaxJobFileSize = 1024 * 1024;

// ---- writer ----

QString FormatReal(double Value)
{
    // QString::number ignores the user's locale: always a full stop, never a group mark.
    QString text = QString::number(Value, 'f', 4);
    // Small negatives such as -0.00003, and -0.0 itself, format as "-0.0000"; this keeps a single
    // spelling of zero.
    if (text == QLatin1String("-0.0000"))
        text = QStringLiteral("0.0000");
    return text;
}

QString FormatBool(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

void RequireFinite(double Value, const char *What)
{
    // The reader refuses non-finite numbers, so refusing them here keeps every saved project
    // readable.
    if (!std::isfinite(Value))
        throw EJobFileError(QStringLiteral("The project cannot be saved: %1 is not a finite number.")
                                .arg(QLatin1String(What))
                                .toStdString());
}

QString FormatPoint(const TKVQRealPoint &Point, const char *What)
{
    RequireFinite(Point.X, What);
    RequireFinite(Point.Y, What);
    return FormatReal(Point.X) + QLatin1Char('\t') + FormatReal(Point.Y);
}

QString FullName(const TDrawingInfoCompare &Info, const QString &Side)
{
    const QString name = Info.fPath + Info.fFileName;
    // A tab would shift the page into the name when the line is split at tabs, and a line break
    // would end the line early.
    if (name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\r')) ||
        name.contains(QLatin1Char('\n')))
        throw EJobFileError(
            QStringLiteral("The project cannot be saved: the file name of the %1 drawing holds a tab or a "
                           "line break.\n%2")
                .arg(Side, name.simplified())
                .toStdString());
    return name;
}

void AddLine(QStringList &Lines, const char *Key, const QString &Value)
{
    Lines << QLatin1String(Key) + QLatin1Char('=') + Value;
}

// The revised side writes its rotation before its Acrobat flag; files rely on that order.
void AddSide(QStringList &Lines, const TDrawingInfoCompare &Info, bool Revised)
{
    const QString side = Revised ? QStringLiteral("new") : QStringLiteral("original");
    const char *pointWhat =
        Revised ? "an alignment point of the new drawing" : "an alignment point of the original drawing";
    RequireFinite(Info.fAcrobatMultiplier,
                  Revised ? "the multiplier of the new drawing" : "the multiplier of the original drawing");
    // Written as the name, a tab and the page; ReadSide splits it back the same way.
    const QString file = FullName(Info, side) + QLatin1Char('\t') + QString::number(Info.fPage);
    if (!Revised) {
        AddLine(Lines, "OriginalFile", file);
        AddLine(Lines, "OriginalFileAligned", FormatBool(Info.fAligned));
        AddLine(Lines, "OriginalFileMultiplier", FormatReal(Info.fAcrobatMultiplier));
        AddLine(Lines, "OriginalAlignPoint1", FormatPoint(Info.fAlignPoint1, pointWhat));
        AddLine(Lines, "OriginalAlignPoint2", FormatPoint(Info.fAlignPoint2, pointWhat));
        AddLine(Lines, "OriginalFileUseAcrobat", FormatBool(Info.fUseAcrobat));
        AddLine(Lines, "OriginalFileRotation", QString::number(Info.fRotation));
        AddLine(Lines, "OriginalFileResizeDrawing", FormatBool(Info.fResizeDrawing));
    } else {
        AddLine(Lines, "NewFile", file);
        AddLine(Lines, "NewFileAligned", FormatBool(Info.fAligned));
        AddLine(Lines, "NewFileMultiplier", FormatReal(Info.fAcrobatMultiplier));
        AddLine(Lines, "NewAlignPoint1", FormatPoint(Info.fAlignPoint1, pointWhat));
        AddLine(Lines, "NewAlignPoint2", FormatPoint(Info.fAlignPoint2, pointWhat));
        AddLine(Lines, "NewFileRotation", QString::number(Info.fRotation));
        AddLine(Lines, "NewFileUseAcrobat", FormatBool(Info.fUseAcrobat));
        AddLine(Lines, "NewFileResizeDrawing", FormatBool(Info.fResizeDrawing));
    }
}

QString FormatRegion(const TKVQRealPoint &Pt1, const TKVQRealPoint &Pt2, const char *What)
{
    // Four tab-separated numbers: X and Y of Pt1, then of Pt2, the order ReadRegion consumes them.
    return FormatPoint(Pt1, What) + QLatin1Char('\t') + FormatPoint(Pt2, What);
}

// ---- reader ----

QString DecodeText(const QByteArray &Bytes)
{
    QByteArray bytes = Bytes;
    // A UTF-8 byte-order mark is dropped so that it does not become part of the first key.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence sets the error, and then the whole text is decoded again by a
    // fallback.
    if (!utf8.hasError())
        return text;
    // Files written by earlier versions are 8-bit Western text.
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid()) {
        text = ansi.decode(bytes);
        if (!ansi.hasError())
            return text;
    }
    // Reached when the windows-1252 decoder is unavailable or reports an error. Latin-1 maps every
    // byte to a character, so decoding always yields text.
    return QString::fromLatin1(bytes);
}

// Lower-cased key -> value of its first line.
QHash<QString, QString> ReadKeys(const QString &Text)
{
    QHash<QString, QString> keys;
    QString text = Text;
    // Both CR LF and a lone CR end a line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=' gives -1 and one starting with '=' has an empty key; both are
        // skipped. The value is everything after the first '=', so it may hold more of them.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).toLower();
        // Only the first line of a key counts, regardless of case: a later OriginalFile or
        // originalfile line is ignored.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1));
    }
    return keys;
}

class TKeyReader
{
public:
    explicit TKeyReader(QHash<QString, QString> Keys) : fKeys(std::move(Keys)) {}

    std::optional<QString> Text(const QString &Key) const
    {
        // Keys are stored lower-cased, so the asked name is folded the same way.
        const auto it = fKeys.constFind(Key.toLower());
        if (it == fKeys.constEnd())
            return std::nullopt;
        return *it;
    }

    std::optional<bool> Bool(const QString &Key) const
    {
        const auto value = Text(Key);
        if (!value)
            return std::nullopt;
        // Only the exact text 1 is true; "true", " 1" or "2" read as false.
        return *value == QLatin1String("1");
    }

    std::optional<int> Int(const QString &Key, int Default) const
    {
        const auto value = Text(Key);
        if (!value)
            return std::nullopt;
        // An absent key gives nullopt, while a present one that is not an integer gives Default.
        // The caller can therefore tell a missing key from a malformed one.
        return ParseInt(*value, Default);
    }

    static int ParseInt(const QString &Value, int Default)
    {
        bool ok = false;
        const int number = Value.toInt(&ok);
        return ok ? number : Default;
    }

private:
    QHash<QString, QString> fKeys;
};

enum class TRealStatus { Number, NotANumber, NotFinite };

TRealStatus ParseReal(const QString &Part, double &Value)
{
    // Cleared first so that every status other than Number leaves 0.
    Value = 0.0;
    QByteArray bytes = Part.trimmed().toLatin1();
    // from_chars takes no leading plus, so a single one is dropped; "+-1" keeps it and fails.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes[1] != '-')
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return TRealStatus::NotANumber;
    double number = 0.0;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // from_chars knows no locale: a full stop is the only decimal separator.
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::general);
    // The general format also accepts inf and nan, which reach the NotFinite test below. Out of
    // range: "1e-999" underflows and reads as 0, while "1e999" and "-1e999" are not finite.
    if (error == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large to hold is no finite number.
        if (bytes.contains("e-") || bytes.contains("E-"))
            return TRealStatus::Number;
        return TRealStatus::NotFinite;
    }
    // Trailing text, as in "1.5x", makes the whole part no number.
    if (error != std::errc() || end != last)
        return TRealStatus::NotANumber;
    if (!std::isfinite(number))
        return TRealStatus::NotFinite;
    Value = number;
    return TRealStatus::Number;
}

// Cuts the next TAB-separated part off Value; a part that is missing or not a number reads
// as 0, one that is not finite (nan, inf, 1e999) refuses the job.
double ReadJobFloat(QString &Value, const QString &What)
{
    QString part;
    SplitAtTab(Value, part);
    double number = 0.0;
    // Only a non-finite part throws; a part that is no number quietly yields 0.
    if (ParseReal(part, number) == TRealStatus::NotFinite)
        throw EJobFileError(
            QStringLiteral("%1 (\"%2\") is not a finite number.").arg(What, part).toStdString());
    return number;
}

TKVQRealPoint ReadPoint(QString &Value, const QString &What)
{
    TKVQRealPoint point;
    // X is read before Y because each call consumes the next part.
    point.X = ReadJobFloat(Value, What);
    point.Y = ReadJobFloat(Value, What);
    return point;
}

constexpr double kMinJobMultiplier = 0.0001;

double ReadMultiplier(const QString &Value, const QString &Side)
{
    double number = 0.0;
    const TRealStatus status = ParseReal(Value, number);
    // -1 asks for the automatic multiplier; anything else is a scale the loaders apply to
    // a whole sheet, where 0, a negative value or a huge one would fail or exhaust memory.
    // The writer keeps four decimals, so a smaller scale would be saved as a 0 it refuses.
    if (status == TRealStatus::Number && (number == -1.0 || (number >= kMinJobMultiplier && number <= 3.0)))
        return number;
    throw EJobFileError(QStringLiteral("The multiplier of the %1 drawing (\"%2\") must be -1 or a number "
                                       "from 0.0001 to 3.")
                            .arg(Side, Value)
                            .toStdString());
}

TJobDrawingKeys ReadSide(const TKeyReader &Keys, const QString &Prefix, const QString &Side)
{
    TJobDrawingKeys side;
    if (auto file = Keys.Text(Prefix + QLatin1String("File"))) {
        QString name;
        SplitAtTab(*file, name);
        // Example: the value C:/plans/a.pdf, a tab and 2 gives that name and page 2. A missing or
        // malformed page reads as 0.
        side.FullFileName = name;
        side.Page = TKeyReader::ParseInt(*file, 0);
    }
    // Each field stays nullopt when its key is absent, and ApplyTo then leaves the record's value
    // as it was.
    side.Aligned = Keys.Bool(Prefix + QLatin1String("FileAligned"));
    if (auto multiplier = Keys.Text(Prefix + QLatin1String("FileMultiplier")))
        side.Multiplier = ReadMultiplier(*multiplier, Side);
    const QString pointWhat = QStringLiteral("An alignment point of the %1 drawing").arg(Side);
    if (auto point = Keys.Text(Prefix + QLatin1String("AlignPoint1")))
        side.AlignPoint1 = ReadPoint(*point, pointWhat);
    if (auto point = Keys.Text(Prefix + QLatin1String("AlignPoint2")))
        side.AlignPoint2 = ReadPoint(*point, pointWhat);
    side.UseAcrobat = Keys.Bool(Prefix + QLatin1String("FileUseAcrobat"));
    // A rotation whose value is not an integer reads as 0.
    side.Rotation = Keys.Int(Prefix + QLatin1String("FileRotation"), 0);
    side.ResizeDrawing = Keys.Bool(Prefix + QLatin1String("FileResizeDrawing"));
    return side;
}

std::optional<TJobRegion> ReadRegion(const TKeyReader &Keys, const char *Key, const char *Name)
{
    auto value = Keys.Text(QLatin1String(Key));
    if (!value)
        return std::nullopt;
    const QString what = QStringLiteral("A corner of the %1 region").arg(QLatin1String(Name));
    TJobRegion region;
    // A region value with fewer than four parts reads the missing coordinates as 0.
    region.Pt1 = ReadPoint(*value, what);
    region.Pt2 = ReadPoint(*value, what);
    return region;
}

} // namespace

void TJobDrawingKeys::ApplyTo(TDrawingInfoCompare &Info) const
{
    if (FullFileName) {
        // Splits at the last '/'. With none, lastIndexOf gives -1, so the path becomes empty and
        // the whole text is the file name. The page is set only together with the name.
        const qsizetype slash = FullFileName->lastIndexOf(QLatin1Char('/'));
        Info.fPath = FullFileName->left(slash + 1);
        Info.fFileName = FullFileName->mid(slash + 1);
        Info.fPage = Page.value_or(0);
    }
    if (Aligned)
        Info.fAligned = *Aligned;
    if (Multiplier)
        Info.fAcrobatMultiplier = *Multiplier;
    if (AlignPoint1)
        Info.fAlignPoint1 = *AlignPoint1;
    if (AlignPoint2)
        Info.fAlignPoint2 = *AlignPoint2;
    if (UseAcrobat)
        Info.fUseAcrobat = *UseAcrobat;
    if (Rotation)
        Info.fRotation = *Rotation;
    if (ResizeDrawing)
        Info.fResizeDrawing = *ResizeDrawing;
}

QByteArray FormatJobFile(const TJobData &Job)
{
    QStringList lines;
    // Line order does not matter to the reader, which looks keys up by name.
    AddSide(lines, Job.Original, false);
    AddSide(lines, Job.New, true);
    AddLine(lines, "ExcludeRegion", FormatRegion(Job.ExcPt1, Job.ExcPt2, "a corner of the exclude region"));
    AddLine(lines, "IncludeRegion", FormatRegion(Job.IncPt1, Job.IncPt2, "a corner of the include region"));
    AddLine(lines, "ColorFilterSetting", QString::number(Job.ColorFilterSetting));
    AddLine(lines, "PixelFilterSetting", QString::number(Job.PixelFilterSetting));
    AddLine(lines, "ChangesOnOriginal", FormatBool(Job.ChangesOnOriginal));
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    // Each line, the last one included, ends in CR LF; the text is UTF-8 without a byte-order
    // mark.
    return text.toUtf8();
}

void WriteJobFile(const QString &FileName, const TJobData &Job)
{
    const QByteArray bytes = FormatJobFile(Job);
    QSaveFile file(FileName);
    // fail discards the temporary file and throws. Each check below therefore ends the write at
    // its first failure, and any existing file at FileName is left unchanged.
    auto fail = [&](const QString &Reason) {
        file.cancelWriting();
        throw EJobFileError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(FileName), Reason)
                                .toStdString());
    };
    if (FileName.isEmpty())
        fail(QStringLiteral("The project has no file name."));
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // A short write also counts as a failure.
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}

TJobFileContents ParseJobFile(const QByteArray &Bytes)
{
    const TKeyReader keys(ReadKeys(DecodeText(Bytes)));
    TJobFileContents job;
    job.Original = ReadSide(keys, QStringLiteral("Original"), QStringLiteral("original"));
    job.New = ReadSide(keys, QStringLiteral("New"), QStringLiteral("new"));
    job.ExcludeRegion = ReadRegion(keys, "ExcludeRegion", "exclude");
    job.IncludeRegion = ReadRegion(keys, "IncludeRegion", "include");
    // Absent stays unset; a value that is not an integer reads as 5.
    job.ColorFilterSetting = keys.Int(QStringLiteral("ColorFilterSetting"), 5);
    // An unparsable value reads as 6, and one outside 1..20 becomes 6: "25" gives 6, while "20"
    // stays 20.
    if (auto pixel = keys.Int(QStringLiteral("PixelFilterSetting"), 6))
        job.PixelFilterSetting = (*pixel >= 1 && *pixel <= 20) ? *pixel : 6;
    job.ChangesOnOriginal = keys.Bool(QStringLiteral("ChangesOnOriginal"));
    return job;
}

TJobFileContents ReadJobFile(const QString &FileName)
{
    const QString shown = QDir::toNativeSeparators(FileName);
    QFile file;
    QString reason;
    switch (OpenRegularFile(FileName, file, &reason)) {
    case TRegularOpen::roOpened:
        break;
    case TRegularOpen::roNotRegular:
        throw EJobFileError(
            QStringLiteral("Cannot read file \"%1\". It is not a regular file.").arg(shown).toStdString());
    // Any other result of OpenRegularFile is reported with the reason it filled in.
    default:
        throw EJobFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(shown, reason).toStdString());
    }
    // A file over 1 MiB is refused before any byte is read.
    if (file.size() > kMaxJobFileSize)
        throw EJobFileError(
            QStringLiteral("\"%1\" is not a project file: it is too large.").arg(shown).toStdString());
    // The read stays bounded even if the file grew after the size check.
    const QByteArray bytes = file.read(kMaxJobFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw EJobFileError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(shown, file.errorString()).toStdString());
    // Only an EJobFileError from parsing is rewrapped, putting the file's name in front of the
    // parse message.
    try {
        return ParseJobFile(bytes);
    } catch (const EJobFileError &e) {
        throw EJobFileError(QStringLiteral("The project \"%1\" cannot be opened. %2")
                                .arg(shown, QString::fromStdString(e.what()))
                                .toStdString());
    }
}

} // namespace tessary
