/*
 * Puts a TFileSource behind the TStream interface: the constructor opens the file or throws, Read
 * fills buffers, and IsComplete closes the reading with a verdict.
 */
#include "Stream.h"

#include <cstring>

namespace orvanta {

namespace {

const char* ReasonFor(TSourceStatus Status, int Error)
{
    switch (Status) {
    case TSourceStatus::NotRegular: return "Not a regular file";
    case TSourceStatus::Locked: return "The file is in use by another process";
    case TSourceStatus::OpenForWriting: return "The file is open for writing in another process";
    default: return std::strerror(Error);
    }
}

} // namespace

TFileStream::TFileStream(const std::string& FileName)
{
    const TSourceStatus Status = FSource.Open(FileName, {.RegularOnly = true, .Exclusive = true});
    if (Status != TSourceStatus::Ok)
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + ReasonFor(Status, FSource.Error()));
}

std::uint32_t TFileStream::Read(void* Buffer, std::uint32_t Count)
{
    // ReadFull returns at most Count, so narrowing the result loses nothing.
    return static_cast<std::uint32_t>(FSource.ReadFull(Buffer, Count));
}

std::int64_t TFileStream::Size()
{
    return FSource.SizeHint();
}

bool TFileStream::IsComplete(std::uint64_t Delivered)
{
    (void)Delivered; // the size is no measure for a file; the file itself is
    // Finish gives up the lease, so ask after the last Read; a Stopped file also counts as
    // incomplete.
    return FSource.Finish() == TSourceStatus::Ok;
}

} // namespace orvanta
