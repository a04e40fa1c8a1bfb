/*
 * Splits a byte source into numbered lines, refilling one fixed 64 KiB buffer. Each line keeps at
 * most MaxSumLineLength+1 head bytes and a rolling tail, so memory stays bounded however long a
 * line is. Sources wrap a stream descriptor, read directly so that pipe data arrives as it comes,
 * or a view of bytes in memory. The readiness probes let a caller check whether Next would block.
 */
#include "sums/SumLineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/WindowsApi.h"

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t ReadSize = 64 * 1024;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

TSumLineReader::TSumLineReader(TSource source, TReady ready)
    : Source(std::move(source)), SourceReady(std::move(ready)), Buffer(ReadSize) {}

bool TSumLineReader::Refill() {
    // Once a read returns 0, Exhausted stays set, so the source is never called again after its
    // end.
    if (Exhausted)
        return false;
    Start = 0;
    End = Source(Buffer.data(), Buffer.size());
    Exhausted = End == 0;
    return !Exhausted;
}

bool TSumLineReader::Next(TSumRawLine& line) {
    line.Text.clear();
    line.Overlong = false;
    line.CutAt = 0;
    Tail.clear();
    std::uint64_t tailBytes = 0;
    bool any = false;
    for (;;) {
        if (Start == End && !Refill())
            break;
        any = true;
        const char* begin = Buffer.data() + Start;
        const char* end = Buffer.data() + End;
        const char* newline = std::find(begin, end, '\n');
        // The head is kept whole (with room for a '\r' before the '\n'), then only the end.
        const std::size_t headRoom = MaxSumLineLength + 1 - line.Text.size();
        const char* split = begin + std::min<std::size_t>(newline - begin, headRoom);
        line.Text.append(begin, split);
        if (split != newline) {
            Tail.append(split, newline);
            tailBytes += static_cast<std::uint64_t>(newline - split);
            // Trimming only past twice the limit keeps erases rare. It leaves OverlongTailLength+1
            // bytes, the extra one for a trailing '\r' that is removed below.
            if (Tail.size() > 2 * OverlongTailLength)
                Tail.erase(0, Tail.size() - OverlongTailLength - 1);
        }
        Start = static_cast<std::size_t>(newline - Buffer.data());
        if (newline != end) {
            ++Start;
            break;
        }
    }
    if (!any)
        return false;
    line.Number = ++Number;
    // Once any bytes spilled past the head, the line's final byte, and so any '\r', lies in Tail.
    std::string& last = tailBytes == 0 ? line.Text : Tail;
    if (last.ends_with('\r')) {
        last.pop_back();
        if (tailBytes > 0)
            --tailBytes;
    }
    if (line.Number == 1 && line.Text.starts_with(ByteOrderMark))
        line.Text.erase(0, ByteOrderMark.size());
    // For example, a 65546-byte line keeps 65537 head bytes and counts 9 tail bytes; 65546 exceeds
    // 65536, so CutAt is 65537 and the last 9 bytes are appended.
    if (line.Text.size() + tailBytes > MaxSumLineLength) {
        line.Overlong = true;
        line.CutAt = line.Text.size();
        line.Text.append(Tail, Tail.size() - std::min(Tail.size(), OverlongTailLength));
    }
    return true;
}

TSumLineReader::TSource SourceOfStream(std::FILE* stream) {
    // Reads are retried when interrupted by a signal. Any other error raises with errno.
    return [descriptor = fileno(stream)](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
#ifdef _WIN32
            // _read takes an unsigned count, so requests are capped at 1 GiB.
            const int count = _read(descriptor, buffer,
                                    static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
            const ssize_t count = read(descriptor, buffer, size);
#endif
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                throw std::system_error(errno, std::generic_category());
        }
    };
}

TSumLineReader::TReady ReadinessOfStream(std::FILE* stream) {
    return [descriptor = fileno(stream)] {
#ifdef _WIN32
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
        DWORD available = 0;
        // A pipe that fails to answer is closed: reading it ends at once.
        return GetFileType(handle) != FILE_TYPE_PIPE ||
               !PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0;
#else
        pollfd wanted{descriptor, POLLIN, 0};
        // A zero timeout never waits. poll returning -1 also counts as ready, so the following
        // read surfaces the error.
        return poll(&wanted, 1, 0) != 0;
#endif
    };
}

TSumLineReader::TSource SourceOfBytes(std::string_view bytes) {
    // The lambda consumes its own copy of the view and returns 0 once it is empty.
    return [bytes](char* buffer, std::size_t size) mutable {
        const std::size_t count = std::min(size, bytes.size());
        std::memcpy(buffer, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    };
}
