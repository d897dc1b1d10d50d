#pragma once

#include "Exception.h"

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
};

// Raised when a file stream cannot be opened.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// An existing regular file opened for reading with sharing denied: while it is open no
// other process can take a lock on it, and it cannot be opened while another process
// holds one. Anything but a regular file (directory, FIFO, device) is refused without
// blocking. Closed when freed.
class TFileStream final : public TStream {
public:
    explicit TFileStream(const std::string& FileName);
    ~TFileStream() override;

    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::uint32_t Read(void* Buffer, std::uint32_t Count) override;
    std::int64_t Size() override;

private:
    int FHandle = -1;
};

} // namespace orvanta
