/*
 * Small inline helpers that carry test data in and results out: files and stamps become values,
 * and a list of stream items becomes text that can be compared as one string. They favour short
 * calls over error reports, so bad input shows up in the calling test.
 */
#pragma once
// Shared helpers of the transcript tests: fixture files, rows from JSON text, and a readable dump
// of stream items for golden comparisons.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/transcripts/IsoDate.h"
#include "support/TestPaths.h"

namespace vorn::test {

// Reads in binary mode so that line endings and odd bytes arrive unchanged. A file that cannot be
// opened gives an empty string, not an error.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORN_FIXTURES_DIR) + "/transcripts/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces existing contents. The directory must already exist, and a failed open or write goes
// unreported.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline TranscriptRow row(std::int64_t n, const std::string& json) { return TranscriptRow{n, Json::parse(json)}; }

// The stamp must be one that IsoDate::parse accepts, because the result is dereferenced unchecked.
inline Date at(const char* iso) { return *IsoDate::parse(iso); }

// Writes one record per item, with id, kind, tag and text always there and the other parts added
// only when set. The order of the parts is fixed, so changing it or a label breaks every stored
// text that contains it. Lists put ";" after each entry, as in "options=a;b;", while images and
// changes appear as counts.
template <class Items>
inline std::string dump(const Items& items) {
    std::string out;
    for (const auto& i : items) {
        out += i.id + " " + std::string(rawValue(i.kind)) + " " + i.tag;
        if (i.at) out += " @" + std::to_string(IsoDate::milliseconds(*i.at));
        out += " | " + i.text;
        if (i.detail) out += " | detail=" + *i.detail;
        if (!i.options.empty()) {
            out += " | options=";
            for (const auto& o : i.options) out += o + ";";
        }
        if (i.failed) out += " | failed";
        if (i.open) out += " | open";
        if (i.answer) out += " | answer=" + *i.answer;
        if (i.multi) out += " | multi";
        if (!i.images.empty()) out += " | images=" + std::to_string(i.images.size());
        if (i.requestId) out += " | request=" + *i.requestId;
        if (!i.answers.empty()) {
            out += " | answers=";
            for (const auto& a : i.answers) out += a + ";";
        }
        if (i.change) out += " | change=" + i.change->path;
        if (i.handback) out += " | handback=" + i.handback->id;
        if (!i.changes.empty()) out += " | changes=" + std::to_string(i.changes.size());
        out += "\n";
    }
    return out;
}

}  // namespace vorn::test
