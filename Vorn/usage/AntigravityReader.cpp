// The Antigravity IDE's state store, opened read-only for one value. The IDE may be writing it: a
// read-only connection with a short busy wait sees its write-ahead log and never a torn page; only
// when that open fails (a store on read-only media without its -shm file) is it read as immutable.
#include <sqlite3.h>

#include <chrono>

#include "Platform/files/FileSystem.h"
#include "Vorn/usage/UsageReaders.h"
#include "VornCore/usage/AntigravityCredits.h"

namespace vorn::UsageReaders {

namespace {

// How long SQLite keeps retrying a locked store before the call gives up as busy; the calling
// thread waits meanwhile.
constexpr int kBusyMilliseconds = 250;

// On return, opened tells whether this attempt gave a definite answer, not just whether the open
// succeeded. True with no value means the key is absent or its value is null; false means the
// store could not be queried and another way of opening it may be tried.
std::optional<std::string> readWith(const std::string& uri, const std::string& key, bool& opened) {
    sqlite3* db = nullptr;
    opened = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    std::optional<std::string> value;
    if (opened) {
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = ? LIMIT 1;", -1, &statement, nullptr) ==
            SQLITE_OK) {
            // SQLite numbers statement parameters from 1 but result columns from 0, hence the 1
            // here and the 0 below.
            sqlite3_bind_text(statement, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
            const int step = sqlite3_step(statement);
            if (step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
                // The text is fetched before its byte count, since the fetch may convert the value
                // and the count must match the converted form. The copy is made before the
                // statement is finalized, which ends the pointer's life.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                if (text) value = std::string(text, size_t(sqlite3_column_bytes(statement, 0)));
            } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
                // Busy past the wait, or no usable database: let the immutable read try.
                opened = false;
            }
        } else {
            opened = false;
        }
        // The statement has to go before the connection, because sqlite3_close refuses to close
        // while one is open. After a failed prepare it is null, which finalize accepts.
        sqlite3_finalize(statement);
    }
    // Also needed after a failed open, which usually still leaves a handle to release.
    sqlite3_close(db);
    return value;
}

}  // namespace

std::optional<std::string> antigravityStore(const UsageSources& sources) {
    const std::string base = sources.home;
    const char* places[] = {"/Library/Application Support/Antigravity IDE/User/globalStorage/state.vscdb",
                            "/Library/Application Support/Antigravity/User/globalStorage/state.vscdb",
                            "/.config/Antigravity IDE/User/globalStorage/state.vscdb",
                            "/.config/Antigravity/User/globalStorage/state.vscdb"};
    // The first existing path wins, so a store in the "Antigravity IDE" folder hides one in the
    // "Antigravity" folder beside it, and the Library paths come before those under .config.
    for (const char* place : places)
        if (FileSystem::attributes(base + place)) return base + place;
    return std::nullopt;
}

std::optional<std::string> readItemTable(const std::string& path, const std::string& key) {
    bool opened = false;
    auto value = readWith(AntigravityCredits::storeURI(path, "?mode=ro"), key, opened);
    // A missing key ends here too; only a failed attempt goes on to the immutable open, which
    // takes no locks and ignores changes by other processes.
    if (opened) return value;
    return readWith(AntigravityCredits::storeURI(path, "?immutable=1"), key, opened);
}

AIUsage::Status agyStatus(const UsageSources& sources, double now) {
    auto store = antigravityStore(sources);
    if (!store) {
        const bool installed = FileSystem::isDirectory(sources.applicationsFolder + "/Antigravity IDE.app") ||
                               FileSystem::isDirectory(sources.home + "/.config/Antigravity IDE") ||
                               FileSystem::isDirectory(sources.home + "/.config/Antigravity");
        return AIUsage::Status::notDetected(AIUsage::Provider::agy, installed
                                                                        ? "Antigravity installed but has written no state yet"
                                                                        : "Antigravity IDE not installed");
    }
    // The store's age in seconds: with now at 1000 and a change at 940 it is 60. It stays empty if
    // the file's attributes can no longer be read.
    std::optional<double> ago;
    if (auto attributes = FileSystem::attributes(*store))
        ago = now - std::chrono::duration<double>(attributes->modified.time_since_epoch()).count();
    return AntigravityCredits::status(readItemTable(*store, std::string(AntigravityCredits::key)), ago);
}

}  // namespace vorn::UsageReaders
