/*
 * Builds the argument vectors for ssh and prepares the folder that its master connections share.
 * Both builders check the host name first and the folder second, and return the first refusal as
 * text; nothing is started here.
 */
#include "Vorn/agents/SshCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "VornCore/agents/RemoteLobbyRules.h"

namespace vorn::SshCommand {

std::string program() {
    const char* over = std::getenv("VORN_SSH");
    // An empty VORN_SSH counts as unset.
    return over && *over ? over : "/usr/bin/ssh";
}

Result<std::string, std::string> controlFolder() {
    const std::string path = "/tmp/vorn-ssh-" + std::to_string(::geteuid());
    struct stat st{};
    // lstat does not follow links, so a link planted at this path shows as a link and fails the
    // folder test below.
    if (::lstat(path.c_str(), &st) != 0) {
        // Another process may make it between the look and the mkdir; the checks below still hold.
        if (errno != ENOENT || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
            return tl::unexpected("ssh control folder " + path + ": " + std::strerror(errno));
        if (::lstat(path.c_str(), &st) != 0)
            return tl::unexpected("ssh control folder " + path + ": " + std::strerror(errno));
    }
    // The mask 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and is refused. A
    // folder with the wrong mode is not repaired.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return tl::unexpected("ssh control folder " + path + " is not a private folder of this user");
    return path;
}

Result<std::vector<std::string>, std::string> argv(const std::string& host, const std::string& remoteCommand) {
    if (!RemoteLobbyRules::isHostName(host)) return tl::unexpected("not a host name: " + host);
    auto folder = controlFolder();
    if (!folder) return tl::unexpected(folder.error());
    std::vector<std::string> out{program()};
    for (auto& o : RemoteLobbyRules::sshOptions(*folder)) out.push_back(o);
    out.push_back(host);
    out.push_back(remoteCommand);
    return out;
}

Result<std::vector<std::string>, std::string> exitMasterArgv(const std::string& host) {
    if (!RemoteLobbyRules::isHostName(host)) return tl::unexpected("not a host name: " + host);
    auto folder = controlFolder();
    if (!folder) return tl::unexpected(folder.error());
    // ssh finds the master by its control path, so this must name the same folder that argv()
    // passes.
    return std::vector<std::string>{program(), "-o", RemoteLobbyRules::controlPathOption(*folder), "-O", "exit", host};
}

}  // namespace vorn::SshCommand
