#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace halvardine::app {

// What a look at an SQLite database file's first 100 bytes says about it.
enum class DatabaseFileState {
    // Missing or empty: the engine starts a new database in it.
    Absent,
    // A header the SQLite this program links can open.
    Sound,
    // Truncated, overwritten, or written by a newer SQLite: the engine would fail on it
    // at every launch and keep nothing.
    Broken,
};

// Judges a database from its header and the file's size in bytes. Fewer than 100 bytes
// of header is only sound when the file is empty.
DatabaseFileState judgeDatabaseHeader(std::span<const unsigned char> header,
                                      std::uintmax_t fileSize);

// Reads the header of the file and judges it; a file that cannot be read is broken.
DatabaseFileState inspectDatabaseFile(const std::filesystem::path& file);

// The name a broken file is kept under, beside it: "cookies.sqlite" broken at
// 2026-12-17 00:30:12 UTC becomes "cookies.sqlite.broken-2026-12-17T003012Z".
std::filesystem::path brokenFileName(const std::filesystem::path& file,
                                     std::chrono::system_clock::time_point when);

// What became of a database file that was checked before the engine opens it.
struct DatabaseCheck {
    enum class Outcome { Kept, MovedAside, CannotMove };
    Outcome outcome = Outcome::Kept;
    // Where the broken file now is (MovedAside), or why it could not be moved (CannotMove).
    std::filesystem::path keptAs;
    std::string reason;
};

// Moves a broken database aside under its dated name, with the journal files SQLite
// keeps next to it, so that the engine starts a new one and nothing is deleted. A sound
// or absent database is left where it is. A name already taken gets a number added.
DatabaseCheck setAsideIfBroken(const std::filesystem::path& file,
                               std::chrono::system_clock::time_point when);

}  // namespace halvardine::app
