#pragma once
// Files that a reader never sees half written: the bytes go to a temporary file in the target's own folder
// and only a complete file is renamed to its final name. A kill mid-write leaves at most a temporary
// file (".<name>.<pid>.<n>.part"), never a short file under the final name.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Writes bytes to path, replacing a file already there; false with a one-line error and nothing left behind.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr);

// Writes bytes into folder under the first free name of stem + extension, stem-2 + extension, stem-3 …;
// an existing file is never replaced, also not one another program makes at the same moment. Returns the
// name taken, or an empty path with a one-line error.
std::filesystem::path WriteFileUnique(const std::filesystem::path& folder, const std::string& stem,
                                      const std::string& extension, std::string_view bytes,
                                      std::string* error = nullptr);

// The whole file into bytes; false with a one-line error when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string* error = nullptr);

}  // namespace engine
