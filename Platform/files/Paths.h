#pragma once
// Where the application's files live, relative to the user's home folder, as on the Mac:
// ~/Library/Application Support/Vorn, ~/Library/Logs/Vorn, ~/Library/Caches/Vorn, ~/.config/vorn.
#include <string>
#include <sys/types.h>

namespace vorn::Paths {

// $HOME when set and not empty, else the home folder of the user in the password database.
std::string home();
std::string appSupport();      // ~/Library/Application Support/Vorn
std::string logs();            // ~/Library/Logs/Vorn
std::string caches();          // ~/Library/Caches/Vorn
std::string configDir();       // ~/.config/vorn
std::string preferencesFile(); // ~/Library/Preferences/com.telvane.vorn.json (the user defaults)

// The process's current working folder ("/" when it cannot be told).
std::string currentDirectory();

std::string join(const std::string& a, const std::string& b);
std::string parent(const std::string& path);
std::string fileName(const std::string& path);

// Creates the folder and any missing parents. True when the folder exists afterwards.
bool makeDirectories(const std::string& path, mode_t mode = 0755);
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// The folder of this program's executable; "." when it cannot be read.
std::string programFolder();
// The process's temporary folder ($TMPDIR, else /tmp), always ending in "/".
std::string temporaryDirectory();
// A file (not a folder) this process may execute.
bool isExecutableFile(const std::string& path);

}  // namespace vorn::Paths
