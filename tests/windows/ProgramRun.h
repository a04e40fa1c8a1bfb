#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Starts a Windows program the way a shell does, with a wide command line.

struct TProgramRun {
    unsigned long Status;
    std::string Out; // the bytes the program wrote, line ends as they are
    std::string Err;
};

// Runs the program in the folder with the arguments (quoted by the rules the C runtime parses)
// and the bytes as its standard input; waits for its end.
TProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::wstring>& args,
                       const std::filesystem::path& folder, const std::string& input = {});

// corvanth-sum.exe, which lies beside the test program.
std::filesystem::path SumProgramPath();
