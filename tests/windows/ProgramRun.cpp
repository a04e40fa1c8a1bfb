/*
 * Runs a program as a child process and collects what it writes. The command line is built from
 * wide arguments, and standard input, output and error are temporary files named after the current
 * process. RunProgram writes the input file and opens three inheritable handles on the files. It
 * starts the child with inheritance on, waits for it to exit, then reads both output files and
 * deletes all three. SumProgramPath gives the path of corvanth-sum.exe beside the running
 * executable.
 */
#include "ProgramRun.h"

#include "platform/Executable.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The argument as CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& arg) {
    // An argument is passed bare only if it has no blank, tab, newline, vertical tab or quote; an
    // empty one needs quotes, or it would vanish.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        // Backslashes are literal unless a quote follows, so they are counted first; for example,
        // a\" becomes "a\\\"".
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        out.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        out += *it;
    }
    return out + L"\"";
}

HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    // The handle must be inheritable, or the child, started with inheritance on, would not receive
    // it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.string());
    return handle;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TProgramRun RunProgram(const fs::path& program, const std::vector<std::wstring>& args,
                       const fs::path& folder, const std::string& input) {
    // Named per process: test programs may run side by side.
    const std::wstring prefix = L"corvanth-run-" + std::to_wstring(GetCurrentProcessId());
    const fs::path inPath = fs::temp_directory_path() / (prefix + L".in");
    const fs::path outPath = fs::temp_directory_path() / (prefix + L".out");
    const fs::path errPath = fs::temp_directory_path() / (prefix + L".err");
    std::ofstream(inPath, std::ios::binary) << input;

    std::wstring commandLine = Quoted(program.wstring());
    for (const std::wstring& arg : args)
        commandLine += L" " + Quoted(arg);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(inPath, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, folder.c_str(), &startup, &process);
    // These are the parent's copies, closed whether or not the start succeeded; the child's
    // inherited copies stay open until it exits.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        CloseHandle(handle);
    if (!started)
        throw std::runtime_error("cannot start " + program.string());
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    TProgramRun run{status, ReadWhole(outPath), ReadWhole(errPath)};
    for (const fs::path& path : {inPath, outPath, errPath})
        fs::remove(path);
    return run;
}

fs::path SumProgramPath() {
    return ExecutableDir() / L"corvanth-sum.exe";
}
