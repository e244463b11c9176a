#pragma once
// The dashboard's rules, apart from the drawing: its six sections, the rows and columns of each
// section's table, the counts, summaries and permission scopes, the colour role of every cell, and
// the layout numbers (block height, panes, rows that fit, lit meter cells, readout and chart
// geometry). The view turns roles into the theme's colours and boxes into layers.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/cloudflare/CloudflareLinks.h"

namespace vorn::Cloudflare {

enum class Section { usage, zones, workers, pages, storage, tunnels };
inline constexpr Section allSections[] = {Section::usage,   Section::zones,   Section::workers,
                                          Section::pages,   Section::storage, Section::tunnels};
std::string_view rawValue(Section section);
// Exact, case-sensitive.
std::optional<Section> sectionFromRaw(std::string_view raw);
// The next section, wrapping from tunnels to usage.
Section nextSection(Section section);

enum class Role { text, dim, primary, amber, greyBlue, accent0, accent1, accent3, bandOrAlert, alert };

// Status words, case ignored: active/healthy/success primary; inactive/idle/pending/initializing
// grey-blue; anything else amber.
Role statusRole(const std::string& status);

struct Cell {
    std::string title;
    std::string text;
    Role role;
};

struct TableRow {
    std::vector<std::string> cells;
    std::vector<Role> roles;
    std::optional<std::string> url;
};

struct Column {
    std::string title;
    double fraction;
};

// A table is wide from 480 points.
inline bool wideTable(double w) { return w >= 480; }
std::vector<Column> columns(Section section, bool wide);
// The candidates whose column the width shows, in order.
std::pair<std::vector<std::string>, std::vector<Role>> pick(Section section, bool wide, const std::vector<Cell>& cells);
// One row per item of the section (none for usage); links use `account` (may be empty).
std::vector<TableRow> rows(Section section, const Snapshot& s, bool wide, const Origins& origins,
                           const std::string& account, double now);

std::string count(Section section, const Snapshot& s);
std::string summary(Section section, const Snapshot& s, double now);

struct Scope {
    std::vector<std::string> keys;
    std::string need;
};
Scope scope(Section section);
// "KEY: reason" for each of the section's keys the snapshot was refused, in scope order.
std::vector<std::string> denialLines(Section section, const Snapshot& s);
// Whether the snapshot was refused any of the section's keys.
bool noAccess(Section section, const Snapshot& s);
// Why the snapshot links to no account, for the no-link screen: the token's reason when no token
// could be used, else the account's refusal when the API refused the token (no account read);
// nothing when there is an account to show.
std::optional<std::string> noLinkReason(const Snapshot& s);
// The reason a token read gives when the keychain holds the token but is locked.
inline constexpr const char* keychainLocked = "Keychain locked";
// The reason a token read gives where the keychain tool has no store at all: on a Linux desktop, no
// Secret Service on the session bus (the tool keeps nothing in the clear instead).
inline constexpr const char* noSecretService = "no Secret Service on this desktop to keep the token in";
// What the no-link screen tells the user to do: its instruction line, the shell command and the
// note under it. A locked keychain already holds the token and only wants unlocking; without a
// Secret Service one must be started first; any other reason wants a (new) token stored. `tool` is
// the keychain tool the token is read with, as the user types it.
struct NoLinkAdvice {
    std::string instruction, command, note;
};
NoLinkAdvice noLinkAdvice(const Snapshot& s, const std::string& tool = "security");
// Why `cloudflare open` is refused without a stored token, and what to do: store one with `tool`;
// where there is no Secret Service to store it in, start one first.
std::string noTokenRefusal(const std::string& tool, bool noSecretServiceThere);
// A tunnel whose status is neither exactly "healthy" nor exactly "inactive".
bool tunnelTrouble(const Snapshot& s);
// The rail colour of a section; usage turns amber when a meter of the held snapshot is at 80 % or
// more of an allowance of at least 1.
Role blockRole(Section section, const Snapshot* held);
// Where the more-line of a section leads.
std::optional<std::string> moreURL(Section section, const Origins& origins, const std::string& account);

// Rows that fit: the first `shown` rows are drawn and, when fewer than all, a more-line.
int rowsShown(double firstTop, double floor, bool denial, int rowCount);

// The billing meters fullest first (a stable sort on the fraction).
std::vector<Meter> meterOrder(const Usage& usage, const Plans& plans);
enum class Level { normal, near, over };
Level level(const Meter& meter);
int litCells(const Meter& meter);
// The readout's tail: "OVER" or the percentage.
std::string meterReadout(const Meter& meter);
struct MeterColumns {
    bool wide;
    double allowance, level, over, period;  // A, L, O, P
};
MeterColumns meterColumns(double w);
double meterRowHeight(double y, double floor, int meters);
// "PARTIAL — …" of the refused usage sources, or the footnote; `partial` says which.
std::pair<std::string, bool> meterNote(const Snapshot& s);

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// The layout numbers: the rail block height for a rail foot, and the wide layout's panes.
double blockHeight(double footTop);
struct Panes {
    double cu, L, P;
};
Panes panes(double W);

// The readouts' cells (value frame top-left and width) and the y below them.
Box readoutCell(int i, double x, double y, double w, bool across);
double readoutsBottom(double y, bool across);

// The daily chart's bars: the bar, the threat overlay when it is at least 2 points high, the caption.
struct ChartBar {
    Box bar;
    std::optional<Box> threats;
    Box caption;
    bool newest = false;
};
std::vector<ChartBar> chartBars(const std::vector<Day>& traffic, double x, double top, double w, double h);
double chartRadius(double barWidth);

}  // namespace vorn::Cloudflare

namespace vorn::Cloudflare {

// The abbreviated weekday ("EEE", UTC) of a "yyyy-MM-dd" date in the locale's language, then a blank
// and the compact count; only the blank and the count when the date does not read. An empty locale
// is the process's default language.
std::string dayCaption(const std::string& date, int64_t requests, const std::string& locale);

}  // namespace vorn::Cloudflare
