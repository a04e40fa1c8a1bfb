#include "sums/SumLineReader.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace {

constexpr std::size_t ReadSize = 64 * 1024;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

TSumLineReader::TSumLineReader(TSource source) : Source(std::move(source)), Buffer(ReadSize) {}

bool TSumLineReader::Refill() {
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
    std::string& last = tailBytes == 0 ? line.Text : Tail;
    if (last.ends_with('\r')) {
        last.pop_back();
        if (tailBytes > 0)
            --tailBytes;
    }
    if (line.Number == 1 && line.Text.starts_with(ByteOrderMark))
        line.Text.erase(0, ByteOrderMark.size());
    if (line.Text.size() + tailBytes > MaxSumLineLength) {
        line.Overlong = true;
        line.CutAt = line.Text.size();
        line.Text.append(Tail, Tail.size() - std::min(Tail.size(), OverlongTailLength));
    }
    return true;
}

TSumLineReader::TSource SourceOfStream(std::FILE* stream) {
    return [stream](char* buffer, std::size_t size) {
        errno = 0;
        const std::size_t count = std::fread(buffer, 1, size, stream);
        if (count == 0 && std::ferror(stream))
            throw std::system_error(errno ? errno : EIO, std::generic_category());
        return count;
    };
}
