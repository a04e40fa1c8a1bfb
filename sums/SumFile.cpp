#include "sums/SumFile.h"

#include "io/InputFile.h"
#include "platform/PathNames.h"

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
    const TSumFileHint hint = SumFileHintOfName(NameOfPath(path));
    if (!hint.Unsupported.empty() && !chosen) {
        TSumFileContent content;
        content.Unsupported = hint.Unsupported;
        return content;
    }
    const TOpenFile file = OpenInput(path);
    TSumLineReader reader(SourceOfStream(file.get()));
    TSumParser parser(hint, chosen);
    return ReadSumLines(reader, parser);
}
