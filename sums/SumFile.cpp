#include "sums/SumFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

TSumFileContent ReadSumLines(TSumLineReader& reader, TSumParser& parser) {
    TSumFileContent content;
    try {
        TSumRawLine line;
        TSumEntry entry;
        while (reader.Next(line)) {
            switch (parser.Parse(line, entry)) {
            case TSumLineKind::Entry:
                content.Entries.push_back(std::move(entry));
                break;
            case TSumLineKind::Improper:
                content.Improper.push_back({line.Number, content.Entries.size()});
                break;
            case TSumLineKind::Ignored:
                break;
            }
        }
    } catch (const std::system_error&) {
        content.ReadFailed = true;
    }
    return content;
}

TSumFileContent ReadSumFile(const fs::path& path, std::optional<TAlgorithm> chosen) {
    const std::u8string name = path.u8string();
    const TSumFileHint hint = SumFileHintOfName(std::string(name.begin(), name.end()));
    if (!hint.Unsupported.empty() && !chosen) {
        TSumFileContent content;
        content.Unsupported = hint.Unsupported;
        return content;
    }
    if (fs::is_directory(fs::status(path)))
        throw std::system_error(EISDIR, std::generic_category());
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(_wfopen(path.c_str(), L"rb"), std::fclose);
#else
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
#endif
    if (!file)
        throw std::system_error(errno ? errno : EIO, std::generic_category());
    TSumLineReader reader(SourceOfStream(file.get()));
    TSumParser parser(hint, chosen);
    return ReadSumLines(reader, parser);
}
