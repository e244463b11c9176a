/*
 * Turns a question into labelled pills, then packs them from left to right into rows. Labels are
 * complete before any is measured, because marks and upper-casing change their width.
 */
#include "VornCore/agenttile/AnswerPills.h"

#include <algorithm>

#include "VornCore/text/UnicodeText.h"

namespace vorn::StreamRender {

std::vector<std::vector<Pill>> pillRows(const AgentStream::Item& item, double textW, const std::set<int>& toggled,
                                        const LabelWidth& measure) {
    if (item.kind != AgentStream::Kind::ask || item.options.empty()) return {};
    std::vector<Pill> pills;
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const int index = static_cast<int>(i);
        const bool chosen = item.answer && *item.answer == item.options[i];
        std::string mark;
        // An open multiple choice shows its ticks; otherwise the mark shows the given answer.
        if (item.multi && item.open) mark = toggled.contains(index) ? "✔ " : "☐ ";
        else if (chosen) mark = "✓ ";
        pills.push_back({index, mark + UnicodeText::upper(item.options[i]), 0, chosen});
    }
    if (item.open) {
        if (item.tag == "ASK") {
            pills.push_back({typeCode, "TYPE…", 0, false});
            pills.push_back({chatCode, "CHAT…", 0, false});
        }
        if (item.multi) pills.push_back({submitCode, "SUBMIT ↵", 0, false});
    }
    const double available = textW - 24;
    std::vector<std::vector<Pill>> rows(1);
    double x = 0;
    for (Pill& pill : pills) {
        pill.width = std::min(measure(pill.label) + 28, available);
        // With textW 324, 300 is available: three labels of 100 become 128 wide, two fit (136 +
        // 128 = 264) and the third wraps. Testing x > 0 keeps an over-wide first pill from leaving
        // an empty row.
        if (x > 0 && x + pill.width > available) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(pill);
        x += pill.width + 8;
    }
    return rows;
}

}  // namespace vorn::StreamRender
