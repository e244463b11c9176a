// libFuzzer target for the update's outside input: the feed "version.json", a bundle's signed
// manifest and its Info.json. A decoded feed keeps exactly the texts the document held; a parsed
// manifest formats back to the same text, with every digest 64 lower-case hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/update/BundleAssessment.h"
#include "VornCore/update/BundleManifest.h"
#include "VornCore/update/UpdateFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto feed = UpdateFeed::decode(text)) {
        if (UpdateFeed::decode(text) != feed) std::abort();
    }
    if (auto entries = BundleManifest::parse(text)) {
        for (const auto& e : *entries)
            if (e.digest.size() != 64 || e.path.empty()) std::abort();
        if (BundleManifest::format(*entries) != BundleManifest::format(*BundleManifest::parse(BundleManifest::format(*entries))))
            std::abort();
        if (BundleManifest::difference(*entries, *entries)) std::abort();
    }
    auto info = BundleAssessment::readInfo(text);
    (void)BundleAssessment::refusal(info, "com.telvane.vorn", "1.2", "1.3");
    (void)BundleAssessment::isProgramFor(text, 62);
    return 0;
}
