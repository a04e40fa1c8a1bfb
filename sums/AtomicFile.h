#pragma once

#include <filesystem>
#include <string_view>

// Writes content to path as a whole: into a new file beside it, flushed to the disk, then
// renamed over path. Readers of path see its old content or all of the new one, never part, and
// nothing but path (and the temporary file, removed on failure) is touched. An existing file's
// permissions are kept. A symbolic link (or a chain of them) is written through, as the shell
// does: its final target is replaced so, beside itself, and the links stay; a link that leads
// nowhere or to a folder is refused (ENOENT, EISDIR) and changes nothing. Raises
// std::system_error with the system's reason.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);
