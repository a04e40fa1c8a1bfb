#pragma once

#include "io/BlockBuffer.h"
#include "io/ChunkSource.h"
#include "io/FileIdentity.h"
#include "io/StreamErrors.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

class TReadAhead;

// The name to hand the system's open call. On Windows a path too long for the plain Win32 form
// is made absolute and given the \\?\ prefix (\\?\UNC\ for a share), which lifts the
// length limit without a long-path manifest; anything else is returned as it is.
std::filesystem::path SystemFileName(const std::filesystem::path& fileName);

// A seekable byte stream that knows its size.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Size() = 0;
    virtual int64_t Position() = 0;
    // Moves to an absolute position.
    virtual void Seek(int64_t position) = 0;
    // Reads up to count bytes; returns how many arrived, 0 only at the end of the stream.
    // A system failure raises EReadError.
    virtual int64_t Read(void* buffer, int64_t count) = 0;

    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, int64_t count);
};

// Reads a stream from its current position to where reading ends, whatever size the stream
// reported: proc and sys files report sizes they do not hold (0, or 4096 for a few bytes), and a
// file that grows while it is read yields the bytes present when reading reaches its end. A
// stream whose reported size falls below the size reported at the start has shrunk while it was
// read: its end raises EReadError, so no digest covers part of it.
class TReadToEnd {
public:
    // Asks the stream's size once, now.
    explicit TReadToEnd(TStream& stream);

    // Up to count bytes; fewer only at the end, then 0. Raises EReadError on a failure or where
    // the stream shrank. Runtime cost: O(count) plus one size query at the end.
    int64_t Read(void* buffer, int64_t count);
    int64_t ReportedSize() const { return FReportedSize; }

private:
    TStream& FStream;
    const int64_t FReportedSize;
    bool FEnded = false;
};

// How a file stream reads: the size of its blocks, and whether a helper thread reads the next
// blocks while the reader works on one.
struct TReadPlan {
    int64_t BlockSize;
    bool ReadAhead;
    int SlotCount; // blocks in the helper's hands and the reader's, at least 2
};

// Blocks small enough that several stay in a core's second-level cache, so the system's copy and
// the reader meet there instead of in memory. Measured with corvanth-bench FileRead on a cached
// GiB: 128 to 512 KiB blocks cost the least CPU, 2 MiB blocks 10 to 20 % more; reading ahead
// costs 5 to 10 % more CPU and pays only where a core is free to copy while the reader hashes, so
// the CRC and corvanth-sum's several jobs go without it.
inline constexpr TReadPlan DefaultReadPlan{256 << 10, true, 4};

// An existing file opened for reading only, shared with other readers and writers. The system
// copies the file into a block of the stream's own, once: ReadView hands out those bytes where
// they lie, Read copies them for callers that want them in their memory. A large file read in
// order is read ahead on a helper thread, so the system's copy overlaps the reader's work.
class TFileStream : public TStream {
public:
    explicit TFileStream(const std::filesystem::path& fileName,
                         const TReadPlan& plan = DefaultReadPlan);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Size() override;
    int64_t Position() override;
    void Seek(int64_t position) override;
    int64_t Read(void* buffer, int64_t count) override;

    // Up to count bytes at the position, where the stream holds them: valid until the next call
    // on the stream, and wiped with it. Advances the position; empty only at the end of the file.
    // Raises EReadError where the system fails. Runtime cost: O(1) plus one system read per
    // block.
    std::span<const uint8_t> ReadView(int64_t count);

    // Up to count bytes at offset, straight from the system into buffer, the stream's position
    // and blocks untouched; 0 at the end of the file. Safe from several threads at once, beside
    // no other read of the stream. Raises EReadError where the system fails.
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset) const {
        return ReadFromSystem(buffer, count, offset);
    }

    // The size the file reported when it was opened.
    int64_t OpenedSize() const { return FOpenedSize; }
    // The file's identity when it was opened, before the first read; and now, from the same
    // handle, so that a caller tells whether the file changed while it was read. One system call.
    const TFileIdentity& OpenedIdentity() const { return FOpenedIdentity; }
    TFileIdentity Identity() const { return IdentityOfHandle(FHandle); }

    static constexpr int64_t BlockSize = DefaultReadPlan.BlockSize;

private:
    // One positional read; 0 at the end of the file. Safe from any thread.
    int64_t ReadFromSystem(void* buffer, int64_t count, int64_t offset) const;
    // Points FData at the bytes at FPosition; false at the end of the file. With direct, a
    // request of a whole block or more is left to go straight to the caller (FData null).
    bool Refill(int64_t count, bool direct);
    // After a read of done bytes of those asked, ending at readEnd: notes where it showed the
    // file's end, so that the next read there is spared.
    void NoteShortRead(int64_t readEnd, int64_t done, int64_t asked);

#ifdef _WIN32
    void* FHandle;
#else
    int FHandle;
#endif
    const TReadPlan FPlan;
    int64_t FOpenedSize = 0;
    TFileIdentity FOpenedIdentity;
    bool FRegular = false;
    TBlockBuffer FBuffer;
    std::unique_ptr<TReadAhead> FReadAhead;
    bool FReadAheadRefused = false; // no helper thread could be started
    const uint8_t* FData = nullptr; // FBuffer, or the block the helper read
    int64_t FBufferStart = 0;       // file offset of FData[0]
    int64_t FBufferFill = 0;        // valid bytes at FData
    int64_t FBufferCapacity = 0;
    int64_t FBufferWritten = 0; // bytes of FBuffer the file was ever copied into
    int64_t FPosition = 0;      // position of the stream as its readers see it
    // Where a read that stopped short at the opened size showed the end; the next read there
    // is spared. -1 when unknown.
    int64_t FKnownEnd = -1;
};

// TReadToEnd's rule over a file stream, without the copy: the bytes are handed out where the
// stream holds them.
class TFileReadToEnd final : public TChunkSource {
public:
    // Takes the size the file reported when it was opened.
    explicit TFileReadToEnd(TFileStream& stream)
        : FStream(stream), FReportedSize(stream.OpenedSize()) {}

    // Up to count bytes, valid until the next call; empty only at the end, then again. Raises
    // EReadError on a failure or where the file shrank. Runtime cost: as ReadView, plus one
    // identity query at the end.
    std::span<const uint8_t> Next(int64_t count) override;
    // As Next, copied into buffer for a caller that keeps the bytes; a request of a block or more
    // goes straight from the system to buffer. Fewer than count only at the end, then 0.
    int64_t Read(void* buffer, int64_t count);
    int64_t ReportedEnd() const override { return FReportedSize; }
    int64_t ReportedSize() const { return FReportedSize; }
    // The file's identity when reading found its end, from the query that checked it had not
    // shrunk: what a caller compares with OpenedIdentity to tell whether it changed while it was
    // read, for no query of its own. Unknown before the end.
    const TFileIdentity& EndIdentity() const { return FEndIdentity; }

private:
    // Where reading found the end: takes the identity, and raises where the file shrank.
    void CheckEndIdentity();

    TFileStream& FStream;
    const int64_t FReportedSize;
    TFileIdentity FEndIdentity;
    bool FEnded = false;
};

// Any stream's bytes through a buffer of the source's own, wiped when the source goes: from the
// stream's position to its end as TReadToEnd finds it, or exactly size bytes (ReadBuffer's rule:
// fewer raise EReadError). Runtime cost: a copy of each byte into the buffer.
class TStreamChunks final : public TChunkSource {
public:
    // Reads to the end; asks the stream's size and position once, now.
    explicit TStreamChunks(TStream& stream);
    // Reads exactly size bytes from the stream's position.
    TStreamChunks(TStream& stream, int64_t size);
    ~TStreamChunks() override;
    TStreamChunks(const TStreamChunks&) = delete;
    TStreamChunks& operator=(const TStreamChunks&) = delete;

    std::span<const uint8_t> Next(int64_t count) override;
    int64_t ReportedEnd() const override { return FEnd; }
    bool ExactEnd() const override { return !FToEnd; }

private:
    TStream& FStream;
    std::optional<TReadToEnd> FToEnd;
    int64_t FPosition;
    int64_t FEnd;
    std::string FBuffer;
};
