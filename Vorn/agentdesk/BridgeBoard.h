#pragma once
// The BRIDGE board of the agent side: opening and closing it, its 2 s refresh (the roster, the
// selection kept on the same agent, the selected agent's feed), and the board's callbacks into the
// agent side. A component of the agent desk (Vorn/agentdesk/LinkDesk.h), which owns it. Main thread
// only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vorn {

struct BridgeTile;
class DeskAgents;
class LinkDesk;

class BridgeBoard {
public:
    BridgeBoard(LinkDesk& desk, std::weak_ptr<DeskAgents> side) : desk(desk), side_(std::move(side)) {}
    // The refresh timer and the hooks the board gave the session ledger go with it.
    ~BridgeBoard();
    BridgeBoard(const BridgeBoard&) = delete;
    BridgeBoard& operator=(const BridgeBoard&) = delete;

    // The open board, none while closed.
    std::shared_ptr<BridgeTile> bridge;
    bool open() const { return bridge != nullptr; }
    // Opens the board on the desk (remembered as open) or closes it.
    void toggle();
    // The board's (left, right) views: the open board's, else the remembered ones.
    std::pair<std::string, std::string> views();
    // Shows the named views on the open board, else remembers them for its next opening.
    void showView(const std::optional<std::string>& left, const std::optional<std::string>& right);
    // The roster, the selection and the feed read again.
    void refresh();

private:
    LinkDesk& desk;
    std::weak_ptr<DeskAgents> side_;
    uint64_t timer = 0;
};

}  // namespace vorn
