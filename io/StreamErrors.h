#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

// Errors of the stream layer.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open file \"%s\". %s": the absolute file name, then the system's error text. It keeps
// the system's error, so that a caller tells a missing file from the others without opening
// it again.
class EFOpenError : public EStreamError {
public:
    EFOpenError(const std::filesystem::path& fileName, std::error_code code);
    // A reason the system has no code for ("Is a named pipe").
    EFOpenError(const std::filesystem::path& fileName, const std::string& reason);
    // The system's reason alone, without the file name.
    const std::string& SystemText() const { return FSystemText; }
    // The system's error; empty for a reason of our own.
    std::error_code Code() const { return FCode; }

private:
    std::string FSystemText;
    std::error_code FCode;
};

// "Stream read error": fewer bytes could be read than were required, or the system failed.
class EReadError : public EStreamError {
public:
    EReadError();
};

// "The file changed while it was read": it was read again, and changed again each time, so no
// digest covers one state of it.
class EFileChanged : public EStreamError {
public:
    EFileChanged();
};
