// The job file reader, and the writer on what it accepted: a job that loads saves, and
// saving what the saved file reads as gives the same bytes again.
#include "app/job_file.h"
#include "fuzz_support.h"

using namespace tessary;

namespace {

// Builds the job a user would save from parsed contents. Regions are copied only when the file had
// them, and each optional setting falls back to the value a default TJobData already holds.
TJobData ToJob(const TJobFileContents &Contents)
{
    TJobData job;
    Contents.Original.ApplyTo(job.Original);
    Contents.New.ApplyTo(job.New);
    if (Contents.ExcludeRegion) {
        job.ExcPt1 = Contents.ExcludeRegion->Pt1;
        job.ExcPt2 = Contents.ExcludeRegion->Pt2;
    }
    if (Contents.IncludeRegion) {
        job.IncPt1 = Contents.IncludeRegion->Pt1;
        job.IncPt2 = Contents.IncludeRegion->Pt2;
    }
    job.ColorFilterSetting = Contents.ColorFilterSetting.value_or(job.ColorFilterSetting);
    job.PixelFilterSetting = Contents.PixelFilterSetting.value_or(job.PixelFilterSetting);
    job.ChangesOnOriginal = Contents.ChangesOnOriginal.value_or(job.ChangesOnOriginal);
    return job;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    TJobFileContents contents;
    try {
        // Input the parser refuses is not a finding, so only accepted input goes on to be saved.
        contents = ParseJobFile(fuzz::Bytes(Data, Size));
    } catch (const EJobFileError &) {
        return 0;
    }
    QByteArray saved;
    try {
        saved = FormatJobFile(ToJob(contents));
    } catch (const EJobFileError &) {
        fuzz::Check(false, "a job that loads cannot be saved");
    }
    QByteArray savedAgain;
    try {
        // The check compares the writer's bytes, from the first save and from a save of its
        // re-parse, so it needs no equality on parsed contents.
        savedAgain = FormatJobFile(ToJob(ParseJobFile(saved)));
    } catch (const EJobFileError &) {
        fuzz::Check(false, "a saved job does not load");
    }
    fuzz::Check(saved == savedAgain, "a saved job reads back as another job");
    return 0;
}
