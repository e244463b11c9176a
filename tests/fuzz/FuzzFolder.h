#pragma once
// A private folder of one fuzzing process under /tmp, made at its first use and removed when the
// process ends (libFuzzer ends through exit, which runs the destructor); a run that crashes leaves
// it, with the input that crashed it.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct FuzzFolder {
    std::string path;
    explicit FuzzFolder(const std::string& prefix) : path("/tmp/" + prefix + "-XXXXXX") {
        if (!::mkdtemp(path.data())) std::abort();
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
};
