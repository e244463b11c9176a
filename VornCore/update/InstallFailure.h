#pragma once
// Why an update was not installed, and the message each reason gives (what the user sees and the
// log keeps).
#include <string>

namespace vorn {

struct InstallFailure {
    enum class Kind { download, checksum, unpack, signature, gatekeeper, notWritable };
    Kind kind;
    std::string reason;    // download, unpack, signature, gatekeeper: the reason; notWritable: the folder
    std::string expected;  // checksum: the feed's digest ("—" without one)
    std::string got;       // checksum: the computed digest
    std::string host;      // notWritable: the update site's host

    static InstallFailure download(std::string reason) { return {Kind::download, std::move(reason), {}, {}, {}}; }
    static InstallFailure checksum(std::string expected, std::string got) {
        return {Kind::checksum, {}, std::move(expected), std::move(got), {}};
    }
    static InstallFailure unpack(std::string reason) { return {Kind::unpack, std::move(reason), {}, {}, {}}; }
    static InstallFailure signature(std::string reason) { return {Kind::signature, std::move(reason), {}, {}, {}}; }
    static InstallFailure gatekeeper(std::string reason) { return {Kind::gatekeeper, std::move(reason), {}, {}, {}}; }
    static InstallFailure notWritable(std::string folder, std::string host) {
        return {Kind::notWritable, std::move(folder), {}, {}, std::move(host)};
    }

    std::string message() const;
};

}  // namespace vorn
