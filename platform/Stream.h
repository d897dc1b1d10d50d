#pragma once

#include "Exception.h"
#include "FileSource.h"

#include <cstdint>
#include <string>

namespace orvanta {

// A readable source of bytes, read sequentially.
class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to Count bytes into Buffer and returns how many arrived: fewer than asked
    // only at the end of the data, and 0 at the end or when the source could not be read.
    virtual std::uint32_t Read(void* Buffer, std::uint32_t Count) = 0;

    // Total size of the data in bytes.
    virtual std::int64_t Size() = 0;

    // Asked once Read has delivered fewer bytes than asked: whether the Delivered bytes
    // were all of the data, read without error. A stream that knows no better measures
    // them against Size().
    virtual bool IsComplete(std::uint64_t Delivered)
    {
        const std::int64_t Announced = Size();
        return Announced >= 0 && static_cast<std::uint64_t>(Announced) == Delivered;
    }
};

// Raised when a file stream cannot be opened.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// An existing regular file opened for reading with sharing denied: while it is open no
// other process can take a lock on it, and it cannot be opened while another process
// holds one, nor, where a read lease is granted, while another process has it open for
// writing. Anything but a regular file (directory, FIFO, device) is refused without
// blocking. Closed when freed.
//
// Its size is the one the file announced when opened, a hint only: pseudo-files deliver more or
// less. IsComplete ignores it and answers whether every read succeeded and the file is
// the version it was before the first read.
class TFileStream final : public TStream {
public:
    explicit TFileStream(const std::string& FileName);

    std::uint32_t Read(void* Buffer, std::uint32_t Count) override;
    std::int64_t Size() override;
    bool IsComplete(std::uint64_t Delivered) override;

private:
    TFileSource FSource;
};

} // namespace orvanta
