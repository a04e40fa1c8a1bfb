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
    bool any = false;
    for (;;) {
        if (Start == End && !Refill())
            break;
        any = true;
        const char* begin = Buffer.data() + Start;
        const char* end = Buffer.data() + End;
        const char* newline = std::find(begin, end, '\n');
        // Bytes of an overlong line are passed over, not kept.
        if (!line.Overlong) {
            line.Text.append(begin, newline);
            if (line.Text.size() > MaxSumLineLength + 1) { // room for a '\r' before the '\n'
                line.Overlong = true;
                line.Text.clear();
            }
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
    if (line.Text.ends_with('\r'))
        line.Text.pop_back();
    if (line.Number == 1 && line.Text.starts_with(ByteOrderMark))
        line.Text.erase(0, ByteOrderMark.size());
    if (line.Text.size() > MaxSumLineLength) {
        line.Overlong = true;
        line.Text.clear();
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
