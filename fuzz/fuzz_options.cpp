// corvanth-sum's command line: arguments split at NUL bytes either raise ESumUsage (and nothing
// else) or give options that obey the program's rules; the text of -t is valid text or refused.
#include "cli/SumOptions.h"
#include "cli/TextArgument.h"
#include "platform/CodePage.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    TSumOptions options;
    try {
        options = ParseSumOptions(args);
    } catch (const ESumUsage& error) {
        if (std::string(error.what()).empty())
            std::abort();
        return 0;
    }
    if (options.EncodingIndex < 0 || options.EncodingIndex > 2)
        std::abort();
    switch (options.Mode) {
    case TSumMode::Text:
        if (!options.Files.empty() || options.Tag || options.Binary || options.Recursive)
            std::abort();
        try {
            const std::string text = TextArgumentAsUtf8(options.Text);
            if (!StrictCharsetToWide("UTF-8", text))
                std::abort();
            const bool lost =
                !UnrepresentableCharacters(CodePageToWide(65001, text), options.EncodingIndex)
                     .empty();
            if (lost == LostCharactersWarning(text, options.EncodingIndex).empty())
                std::abort();
        } catch (const ESumUsage&) {
        }
        break;
    case TSumMode::Check:
        // What only makes lines, and the folder walk, are refused when checking.
        if (options.Tag || options.Zero || options.Binary || options.Recursive)
            std::abort();
        break;
    case TSumMode::Files:
        // The options of checking are refused elsewhere.
        if (options.IgnoreMissing || options.Strict || options.CheckOutput != TCheckOutput::Normal)
            std::abort();
        break;
    default:
        break;
    }
    return 0;
}
