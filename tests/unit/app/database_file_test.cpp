/*
 * Checks that a damaged SQLite file is told from a sound one by its header and size, and moved
 * aside together with its journal. The first tests need no disk: they judge headers made by
 * changing bytes of one sound header, and build a name from a fixed time. The fixture's tests run
 * the whole check on real files and compare the sorted names left in the directory.
 */
#include "app/database_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvardine::app {
namespace {

using namespace std::chrono;
using Bytes = std::vector<unsigned char>;

// The header of a sound database of `pages` pages of 4096 bytes, as SQLite 3 writes it.
Bytes soundHeader(std::uint32_t pages = 2) {
    Bytes header(100, 0);
    // The length is given because the magic includes its closing zero byte: 15 characters and the
    // zero make 16.
    const std::string magic("SQLite format 3\0", 16);
    std::copy(magic.begin(), magic.end(), header.begin());
    header[16] = 0x10;  // 4096
    header[17] = 0x00;
    // Bytes 18 and 19 are the write and read versions: 1 stands for a rollback journal, 2 for a
    // write-ahead log.
    header[18] = 1;
    header[19] = 1;
    // The three payload fractions are fixed by the file format, so no other values are sound.
    header[21] = 64;
    header[22] = 32;
    header[23] = 32;
    header[27] = 7;  // change counter
    // The page count is a big-endian number in bytes 28 to 31. Only its lowest byte is set here,
    // so `pages` must stay below 256.
    header[31] = static_cast<unsigned char>(pages);
    header[95] = 7;  // the page count is valid at change 7
    return header;
}

// Takes the header by value, so the shared sound header stays intact and calls can be nested to
// change two bytes. The offset must lie inside the header.
Bytes changed(Bytes header, std::size_t offset, unsigned char value) {
    header[offset] = value;
    return header;
}

// The file size is kept apart from the header bytes, so a case can claim 8192 bytes while holding
// only 100.
struct HeaderCase {
    const char* what;
    Bytes header;
    std::uintmax_t fileSize;
    DatabaseFileState expected;
};

TEST(DatabaseFile, JudgesHeaders) {
    const Bytes sound = soundHeader();
    const std::string garbage(100, 'x');
    // The sound header promises 2 pages of 4096 bytes, so 8192 bytes fit and 4096 are too few. The
    // size field is big-endian: bytes 0 and 1 read as 1, which stands for 65536, 0x1001 is 4097,
    // and 0x0080 is 128. With byte 95 at 6 and the change counter at 7, the page count is stale
    // and a short file still passes.
    const HeaderCase cases[] = {
        {"empty file", {}, 0, DatabaseFileState::Absent},
        {"sound", sound, 8192, DatabaseFileState::Sound},
        {"sound, 64 KiB pages", changed(changed(sound, 16, 0), 17, 1), 2 * 65536,
         DatabaseFileState::Sound},
        {"write-ahead log mode", changed(changed(sound, 18, 2), 19, 2), 8192,
         DatabaseFileState::Sound},
        {"page count not valid: the size is not compared", changed(sound, 95, 6), 4096,
         DatabaseFileState::Sound},
        {"cut inside the header", Bytes(sound.begin(), sound.begin() + 40), 40,
         DatabaseFileState::Broken},
        {"cut after the first page", sound, 4096, DatabaseFileState::Broken},
        {"garbage", Bytes(garbage.begin(), garbage.end()), 100, DatabaseFileState::Broken},
        {"wrong magic", changed(sound, 14, '4'), 8192, DatabaseFileState::Broken},
        {"page size not a power of two", changed(sound, 17, 1), 8192, DatabaseFileState::Broken},
        {"page size below 512", changed(changed(sound, 16, 0), 17, 0x80), 8192,
         DatabaseFileState::Broken},
        {"read version of a newer SQLite", changed(sound, 19, 3), 8192, DatabaseFileState::Broken},
        {"write version of a newer SQLite", changed(sound, 18, 3), 8192, DatabaseFileState::Broken},
        {"wrong payload fraction", changed(sound, 21, 65), 8192, DatabaseFileState::Broken},
    };
    for (const HeaderCase& test : cases) {
        EXPECT_EQ(judgeDatabaseHeader(test.header, test.fileSize), test.expected) << test.what;
    }
}

TEST(DatabaseFile, NamesTheBrokenFileByTheTimeInUtc) {
    // The 900 ms are cut off, not rounded up: the name says 090503, not 090504.
    const auto when = sys_days{2026y / December / 7} + 9h + 5min + 3s + 900ms;
    EXPECT_EQ(brokenFileName("/data/app/cookies.sqlite", when),
              std::filesystem::path("/data/app/cookies.sqlite.broken-2026-12-07T090503Z"));
}

class DatabaseFileOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        directory_ = std::filesystem::temp_directory_path() /
                     ("halvardine-database-file-" + std::to_string(::getpid()) + "-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left files under the same name, and names() would count
        // them.
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path write(const std::string& name, const Bytes& bytes) {
        const auto file = directory_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            found.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path directory_;
    const system_clock::time_point when_ = sys_days{2026y / December / 17} + 1h;
};

TEST_F(DatabaseFileOnDisk, LeavesSoundEmptyAndMissingFilesAlone) {
    Bytes sound = soundHeader();
    // Filled up to two whole pages, to match the page count in the header.
    sound.resize(8192);
    const auto kept = write("sound.sqlite", sound);
    const auto empty = write("empty.sqlite", {});
    for (const auto& file : {kept, empty, directory_ / "missing.sqlite"}) {
        EXPECT_EQ(setAsideIfBroken(file, when_).outcome, DatabaseCheck::Outcome::Kept) << file;
    }
    // The missing file was not created by the check, and nothing was renamed.
    EXPECT_EQ(names(), (std::vector<std::string>{"empty.sqlite", "sound.sqlite"}));
}

TEST_F(DatabaseFileOnDisk, MovesABrokenFileAndItsJournalsAsideAndKeepsEarlierOnes) {
    const Bytes garbage(300, 'x');
    const auto file = write("cookies.sqlite", garbage);
    // A journal left behind would be taken by SQLite for that of a new database with the same
    // name.
    write("cookies.sqlite-journal", garbage);
    const DatabaseCheck first = setAsideIfBroken(file, when_);
    EXPECT_EQ(first.outcome, DatabaseCheck::Outcome::MovedAside);
    EXPECT_EQ(first.keptAs, directory_ / "cookies.sqlite.broken-2026-12-17T010000Z");
    // Broken again within the same second: the first one kept stays as it is.
    write("cookies.sqlite", garbage);
    // The same time gives the same name again, so the second file gets the suffix -2. No journal
    // was written this time, so only the first has one.
    const DatabaseCheck second = setAsideIfBroken(file, when_);
    EXPECT_EQ(second.keptAs, directory_ / "cookies.sqlite.broken-2026-12-17T010000Z-2");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"cookies.sqlite.broken-2026-12-17T010000Z",
                                        "cookies.sqlite.broken-2026-12-17T010000Z-2",
                                        "cookies.sqlite.broken-2026-12-17T010000Z-journal"}));
}

}  // namespace
}  // namespace halvardine::app
