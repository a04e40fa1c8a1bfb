#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a checksum file, read in bounded memory whatever the file holds.

// The longest line kept whole, without its line end. Room for a tagged SHA-512 line of a
// 4096-byte path with every byte escaped, many times over: a longer line names a file no system
// accepts.
inline constexpr std::size_t MaxSumLineLength = 64 * 1024;
// Of a longer line, its end is kept too, for the digest that the tagged and SFV formats write
// last.
inline constexpr std::size_t OverlongTailLength = 4096;

struct TSumRawLine {
    // Without "\n" or "\r\n"; the first line without a UTF-8 BOM. Of an overlong line, its first
    // bytes up to CutAt and its last OverlongTailLength bytes; the bytes between were passed over.
    std::string Text;
    bool Overlong = false;    // longer than MaxSumLineLength
    std::size_t CutAt = 0;    // where Text of an overlong line leaves bytes out
    std::uint64_t Number = 0; // from 1
};

class TSumLineReader {
public:
    // Fills up to `size` bytes of buffer and returns how many, 0 at the end; raises on a read
    // error.
    using TSource = std::function<std::size_t(char* buffer, std::size_t size)>;
    // Whether the source has bytes to give at once; an empty one always has.
    using TReady = std::function<bool()>;

    explicit TSumLineReader(TSource source, TReady ready = {});

    // The next line; false when the input is exhausted. A last line without a line end counts.
    // Memory stays below MaxSumLineLength plus twice OverlongTailLength plus one read buffer;
    // runtime cost O(line length).
    bool Next(TSumRawLine& line);

    // Whether Next would answer without waiting for the source: bytes are read and not yet
    // handed out, or the source has more at once. A line written in part may still wait.
    bool Ready() const { return Start < End || Exhausted || !SourceReady || SourceReady(); }

private:
    bool Refill();

    TSource Source;
    TReady SourceReady;
    std::vector<char> Buffer;
    std::string Tail; // the bytes of an overlong line past MaxSumLineLength, its end only
    std::size_t Start = 0, End = 0;
    bool Exhausted = false;
    std::uint64_t Number = 0;
};

// A source over a stdio stream; a read error raises std::system_error with the system's reason.
// It reads the stream's descriptor directly, so that a pipe's lines come as they arrive (stdio
// would wait to fill its buffer): nothing else may read the stream.
TSumLineReader::TSource SourceOfStream(std::FILE* stream);

// A source over bytes in memory, which must outlive it.
TSumLineReader::TSource SourceOfBytes(std::string_view bytes);

// Whether the stream's descriptor has bytes to read at once: a pipe or terminal only when some
// were written; files always.
TSumLineReader::TReady ReadinessOfStream(std::FILE* stream);
