/*
 * Turns a request address into a status and a file path, and that result into response headers.
 * The host picks the folder, confine() checks that the path stays inside it, and headers() then
 * works from the finished Route. Nothing here opens the file or checks that it exists, so status
 * 200 only means that the address maps to a permitted path.
 */
#include "VornCore/documents/SchemeRoute.h"

#include "VornCore/documents/DocumentType.h"
#include "VornCore/files/PathText.h"
#include "VornCore/text/Url.h"

namespace vorn::SchemeRoute {

const std::string_view securityPolicy =
    "default-src 'none'; script-src vorn://app; style-src vorn://app 'unsafe-inline'; img-src vorn://doc data:; "
    "font-src vorn://app; media-src vorn://doc; base-uri 'none'; form-action 'none'";

std::optional<std::string> confine(std::string_view rel, const std::string& root, const Resolver& resolve) {
    // The base is resolved before joining and the joined path is resolved again, so a link inside
    // the folder that points elsewhere gives a target outside the base and is refused.
    const std::string base = resolve(PathText::standardised(root));
    const std::string target = resolve(PathText::standardised(PathText::joined(base, rel)));
    if (target == base) return target;
    // The slash keeps siblings out: with base "/a/doc", the path "/a/docs/x" would pass a bare
    // prefix test. A base of "/" already ends in one, and a second would match nothing.
    const std::string prefix = base.ends_with('/') ? base : base + "/";
    if (target.starts_with(prefix)) return target;
    return std::nullopt;
}

Route route(std::string_view text, const std::string& resources, const std::optional<std::string>& documentFolder,
            const Resolver& resolve) {
    Route r;
    auto url = Url::parse(text);
    std::optional<std::string> host = url ? url->host() : std::nullopt;
    if (!host || host->empty()) {
        r.status = 400;
        return r;
    }
    for (char& c : *host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The path is decoded once: "a%2520b.png" names "a%20b.png", not "a b.png".
    std::string rel = url->path();
    if (rel.starts_with('/')) rel.erase(0, 1);

    if (*host == "app") {
        // The alias maps to one fixed path in "Fonts", outside the "Viewer" folder, so it has to
        // be handled before confine().
        if (rel == "font/Antonio.ttf") {
            r.file = PathText::joined(resources, "Fonts/Antonio[wght].ttf");
        } else if (auto file = confine(rel, PathText::joined(resources, "Viewer"), resolve)) {
            r.file = *file;
        } else {
            r.status = 403;
            r.refusedPath = rel;
            return r;
        }
        // Judged by the resolved file rather than the requested name; headers() turns the flag
        // into the policy header.
        r.withPolicy = DocumentType::pathExtension(r.file) == "html";
        return r;
    }
    if (*host == "doc") {
        if (!documentFolder || documentFolder->empty()) {
            r.status = 404;
            return r;
        }
        auto file = confine(rel, *documentFolder, resolve);
        if (!file) {
            // Shares its status with the case of no document folder; refusedPath is what tells the
            // two apart.
            r.status = 404;
            r.refusedPath = rel;
            return r;
        }
        r.file = *file;
        return r;
    }
    r.status = 404;
    return r;
}

std::vector<std::pair<std::string, std::string>> headers(const Route& route, unsigned long long bytes) {
    // Every error answer has an empty body, so `bytes` is ignored here.
    if (route.status != 200)
        return {{"Content-Type", "text/plain"}, {"Content-Length", "0"}, {"Cache-Control", "no-store"}};
    std::vector<std::pair<std::string, std::string>> out{
        {"Content-Type", DocumentType::mime(DocumentType::pathExtension(route.file))},
        {"Content-Length", std::to_string(bytes)},
        {"Cache-Control", "no-store"}};
    if (route.withPolicy) out.emplace_back("Content-Security-Policy", std::string(securityPolicy));
    return out;
}

}  // namespace vorn::SchemeRoute
