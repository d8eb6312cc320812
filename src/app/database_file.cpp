#include "app/database_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>

namespace halvardine::app {
namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr std::string_view kMagic{"SQLite format 3\0", 16};
// SQLite's companions of a database in rollback and write-ahead modes.
constexpr std::array<std::string_view, 3> kJournalSuffixes = {"-journal", "-wal", "-shm"};

std::uint32_t bigEndian(std::span<const unsigned char> bytes) {
    std::uint32_t value = 0;
    for (const unsigned char byte : bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

bool soundPageSize(std::uint32_t stored) {
    // The value 1 stands for 65536, which does not fit in the two bytes.
    if (stored == 1) {
        return true;
    }
    return stored >= 512 && stored <= 32768 && (stored & (stored - 1)) == 0;
}

std::string twoDigits(unsigned value) {
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
}

std::filesystem::path withSuffix(const std::filesystem::path& file, std::string_view suffix) {
    std::filesystem::path named = file;
    named += std::string(suffix);
    return named;
}

}  // namespace

DatabaseFileState judgeDatabaseHeader(std::span<const unsigned char> header,
                                      std::uintmax_t fileSize) {
    if (fileSize == 0) {
        return DatabaseFileState::Absent;
    }
    if (header.size() < kHeaderSize || fileSize < kHeaderSize) {
        return DatabaseFileState::Broken;
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), header.begin(),
                    [](char expected, unsigned char found) {
                        return static_cast<unsigned char>(expected) == found;
                    })) {
        return DatabaseFileState::Broken;
    }
    const std::uint32_t storedPageSize = bigEndian(header.subspan(16, 2));
    if (!soundPageSize(storedPageSize)) {
        return DatabaseFileState::Broken;
    }
    // Format versions above 2 come from a newer SQLite, which this one refuses to read
    // (read version) or to write (write version): either way nothing would be stored.
    const unsigned writeVersion = header[18];
    const unsigned readVersion = header[19];
    if (writeVersion < 1 || writeVersion > 2 || readVersion < 1 || readVersion > 2) {
        return DatabaseFileState::Broken;
    }
    // The payload fractions are fixed by the file format.
    if (header[21] != 64 || header[22] != 32 || header[23] != 32) {
        return DatabaseFileState::Broken;
    }
    // The page count in the header holds when the change counter matches the version it
    // was written at; a file shorter than that many pages was cut off.
    const std::uintmax_t pageSize = storedPageSize == 1 ? 65536 : storedPageSize;
    const std::uint32_t pageCount = bigEndian(header.subspan(28, 4));
    const bool countValid = bigEndian(header.subspan(24, 4)) == bigEndian(header.subspan(92, 4));
    if (countValid && pageCount != 0 && fileSize < pageCount * pageSize) {
        return DatabaseFileState::Broken;
    }
    return DatabaseFileState::Sound;
}

DatabaseFileState inspectDatabaseFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return DatabaseFileState::Absent;
    }
    if (error || !std::filesystem::is_regular_file(status)) {
        return DatabaseFileState::Broken;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return DatabaseFileState::Broken;
    }
    std::array<unsigned char, kHeaderSize> header{};
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return DatabaseFileState::Broken;
    }
    stream.read(reinterpret_cast<char*>(header.data()), header.size());
    const auto read = static_cast<std::size_t>(stream.gcount());
    return judgeDatabaseHeader(std::span(header).first(read), size);
}

std::filesystem::path brokenFileName(const std::filesystem::path& file,
                                     std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    const std::string stamp = std::to_string(static_cast<int>(date.year())) + "-" +
                              twoDigits(static_cast<unsigned>(date.month())) + "-" +
                              twoDigits(static_cast<unsigned>(date.day())) + "T" +
                              twoDigits(static_cast<unsigned>(time.hours().count())) +
                              twoDigits(static_cast<unsigned>(time.minutes().count())) +
                              twoDigits(static_cast<unsigned>(time.seconds().count())) + "Z";
    return withSuffix(file, ".broken-" + stamp);
}

DatabaseCheck setAsideIfBroken(const std::filesystem::path& file,
                               std::chrono::system_clock::time_point when) {
    if (inspectDatabaseFile(file) != DatabaseFileState::Broken) {
        return {};
    }
    // Two launches within a second, each finding a broken file, keep both.
    const std::filesystem::path dated = brokenFileName(file, when);
    std::filesystem::path aside = dated;
    std::error_code error;
    for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error));
         ++number) {
        aside = withSuffix(dated, "-" + std::to_string(number));
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        return {.outcome = DatabaseCheck::Outcome::CannotMove, .reason = error.message()};
    }
    // A journal left beside a new database would be played back into it.
    for (const std::string_view suffix : kJournalSuffixes) {
        const std::filesystem::path journal = withSuffix(file, suffix);
        if (std::filesystem::exists(std::filesystem::symlink_status(journal, error))) {
            std::filesystem::rename(journal, withSuffix(aside, suffix), error);
        }
    }
    return {.outcome = DatabaseCheck::Outcome::MovedAside, .keptAs = aside};
}

}  // namespace halvardine::app
