#pragma once

#include "io/ChunkSource.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Opening what corvanth-sum is given to read, on every system, and reading what has no size to
// go by (standard input, pipes, devices).

// Arguments arrive as UTF-8 (converted from the wide command line on Windows).
std::filesystem::path PathOfArgument(const std::string& name);

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TOpenFile = std::unique_ptr<std::FILE, TFileCloser>;

// Opens a named file for stream reading or raises std::system_error with the system's reason.
// Folders are refused (EISDIR) up front: some systems let them be opened and report a size.
TOpenFile OpenInput(const std::filesystem::path& path);

// A stream read until its end, through a buffer of the source's own that is wiped when the
// source goes; its reported end is what has been read. A read error raises std::system_error
// with the system's reason.
class TStdioChunks final : public TChunkSource {
public:
    explicit TStdioChunks(std::FILE* stream) : FStream(stream) {}
    ~TStdioChunks() override;
    TStdioChunks(const TStdioChunks&) = delete;
    TStdioChunks& operator=(const TStdioChunks&) = delete;

    std::span<const uint8_t> Next(int64_t count) override;
    int64_t ReportedEnd() const override { return FRead; }

private:
    std::FILE* FStream;
    std::vector<uint8_t> FBuffer;
    int64_t FRead = 0;
};
