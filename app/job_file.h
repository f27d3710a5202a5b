// The job file: the whole set-up of one comparison (both drawings with their pages,
// alignment points, rotation, load road and multiplier, the two regions, the two filter
// settings and the side that shows the changes) as 21 lines of key=value text.
//
// The writer produces the lines in their fixed order, each ended by CR LF, in UTF-8, and
// replaces the old file only once the new one is complete. The reader returns what a file
// says, each key present or absent, and changes nothing itself: the workbench applies the
// result only when the whole file could be read.
#pragma once

#include "app/drawing_record.h"
#include "components/viewer/kvq_base_const.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tessary {

class EJobFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the writer stores.
struct TJobData {
    TDrawingInfoCompare Original;
    TDrawingInfoCompare New;
    TKVQRealPoint ExcPt1{-1, -1}, ExcPt2{-1, -1};
    TKVQRealPoint IncPt1{-1, -1}, IncPt2{-1, -1};
    int ColorFilterSetting = 5;
    int PixelFilterSetting = 6;
    bool ChangesOnOriginal = false;
};

// What a file says about one side; a key the file lacks stays empty.
struct TJobDrawingKeys {
    std::optional<QString> FullFileName; // folder and name joined; empty for a side without drawing
    std::optional<int> Page;             // present together with FullFileName
    std::optional<bool> Aligned;
    std::optional<double> Multiplier; // -1 (none) or from 0.0001 to 3
    std::optional<TKVQRealPoint> AlignPoint1;
    std::optional<TKVQRealPoint> AlignPoint2;
    std::optional<bool> UseAcrobat;
    std::optional<int> Rotation;
    std::optional<bool> ResizeDrawing;

    // Sets the record's fields of the keys that were present; the others keep the
    // record's values (the reset ones, as the workbench calls it).
    void ApplyTo(TDrawingInfoCompare &Info) const;
};

struct TJobRegion {
    TKVQRealPoint Pt1;
    TKVQRealPoint Pt2;
};

struct TJobFileContents {
    TJobDrawingKeys Original;
    TJobDrawingKeys New;
    std::optional<TJobRegion> ExcludeRegion;
    std::optional<TJobRegion> IncludeRegion;
    std::optional<int> ColorFilterSetting; // no range of its own: the track bar clamps
    std::optional<int> PixelFilterSetting; // 1 to 20; anything else reads as 6
    std::optional<bool> ChangesOnOriginal;
};

// The file's exact bytes. Throws EJobFileError for a drawing name holding TAB, CR or LF
// (it would not read back) and for a number that is not finite.
QByteArray FormatJobFile(const TJobData &Job);
// Writes the file atomically; throws EJobFileError with the reason when it cannot.
void WriteJobFile(const QString &FileName, const TJobData &Job);

// Throws EJobFileError for a job that must not be loaded: a multiplier that is neither -1
// nor in (0, 3], or a coordinate that is not a finite number.
TJobFileContents ParseJobFile(const QByteArray &Bytes);
// Reads and parses the file; throws EJobFileError naming the file when it cannot be read
// or is refused.
TJobFileContents ReadJobFile(const QString &FileName);

} // namespace tessary
