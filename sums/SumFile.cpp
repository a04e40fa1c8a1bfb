/*
 * Reads a whole checksum file into a TSumFileContent by pulling raw lines from a TSumLineReader
 * and letting a TSumParser classify each. ReadSumFile takes a hint from the file's name, returns
 * without opening anything when that name points to an unsupported algorithm and none was chosen,
 * and otherwise hands the opened file to ReadSumLines. Improper lines keep the count of entries
 * before them, so they can be placed among the entries in order.
 */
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
        // Runs after every Parse and after Finish, before the current line's entry is pushed, so a
        // wrapped digest that ended too soon is placed ahead of whatever entry the line ends up
        // adding.
        const auto noteUnfinished = [&] {
            if (const std::optional<std::uint64_t> number = parser.TakeUnfinished())
                content.Improper.push_back({*number, content.Entries.size()});
        };
        while (reader.Next(line)) {
            const TSumLineKind kind = parser.Parse(line, entry);
            noteUnfinished();
            switch (kind) {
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
        parser.Finish();
        noteUnfinished();
    } catch (const std::system_error&) {
        content.ReadFailed = true;
    }
    return content;
}

TSumFileContent ReadSumFile(const fs::path& path, std::optional<TAlgorithm> chosen) {
    const TSumFileHint hint = SumFileHintOfName(NameOfPath(path));
    // A chosen algorithm overrides the name's hint, so the file is still read.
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
