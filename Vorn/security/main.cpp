// vorn-security: the keychain tool's stand-in where the system has none. It answers the one question
// the usage meters ask, `vorn-security find-generic-password -s "Claude Code-credentials" -w`, with the
// credential the claude command line keeps in ~/.claude/.credentials.json, printed as the keychain
// prints a password. Exit statuses are the keychain tool's: 0 found, 44 no such item, 1 wrong use.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const bool asked = argc == 5 && std::string(argv[1]) == "find-generic-password" && std::string(argv[2]) == "-s" &&
                       std::string(argv[4]) == "-w";
    if (!asked) {
        std::cerr << "usage: vorn-security find-generic-password -s <service> -w\n";
        return 1;
    }
    const char* home = std::getenv("HOME");
    if (std::string(argv[3]) != "Claude Code-credentials" || !home || !*home) {
        std::cerr << "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n";
        return 44;
    }
    std::ifstream in(std::string(home) + "/.claude/.credentials.json", std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || text.str().empty()) {
        std::cerr << "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n";
        return 44;
    }
    std::string credential = text.str();
    while (!credential.empty() && (credential.back() == '\n' || credential.back() == '\r')) credential.pop_back();
    std::cout << credential << '\n';
    return std::cout.good() ? 0 : 1;
}
