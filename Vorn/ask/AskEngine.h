#pragma once
// The ask engine: answers a question typed into the ask panel, spoken through push-to-talk or after
// the wake word, or sent with the socket's `ask`. It drops non-speech, takes a pending choice's
// answer, or routes the question and acts: hails an agent, opens a link from a transcript, plays a
// video, closes the conversation, or asks the desk-reading tool, which may hand the question to the
// ask agent. Every outcome shows in the panel's turn of its question; spoken questions are also
// answered aloud through the voice tool. Desk-tool work runs off the main thread; the rest on it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/ask/KespPlan.h"
#include "VornCore/theme/SRGBColour.h"
#include "Vorn/ask/AskPanel.h"
#include "Vorn/desk/DeskServices.h"
#include "Vorn/voice/VoiceInput.h"

namespace vorn {

class AskAgent;
class DeskCore;

class AskEngine : public AskService, public std::enable_shared_from_this<AskEngine> {
public:
    struct Pending {
        std::vector<std::string> values;
        std::vector<std::string> titles;
        std::vector<std::function<void(int turn)>> actions;
    };
    struct VerdictLook {
        std::string glyph;
        SRGBColour colour;
        AskPanel::Status status = AskPanel::Status::done;
        std::optional<std::string> detail;
    };

    // Made through make(): the callbacks it installs hold it weakly.
    static std::shared_ptr<AskEngine> make(std::weak_ptr<DeskCore> wm);
    ~AskEngine() override;

    std::weak_ptr<DeskCore> wm;
    std::shared_ptr<AskPanel> panel;
    std::shared_ptr<VoiceInput> voice;
    std::function<std::vector<std::string>()> agents;
    std::function<std::vector<LinkFinder::Harvested>(const std::optional<std::string>&)> links;
    int wakeSeq = 0;
    std::function<std::string(const std::string& agent, const std::string& text)> dispatch;
    std::optional<Pending> pending;
    std::optional<KespPlan::Row> pendingAlso;
    std::shared_ptr<AskAgent> agent;
    std::string lastQuestion;
    // Plays a video (the own tiles' video tile, Vorn/tiles/DeskTiles.h, installs it); tests put
    // theirs in.
    std::function<std::optional<std::pair<bool, nlohmann::json>>(const std::optional<std::string>&)> play;

    // The service the socket's `ask` and the menus reach.
    void open() override;
    void listen() override;
    void ask(const std::string& question, bool spoken) override;
    std::string route(const std::string& question) override;
    void refreshWake() override;
    bool wakeRunning() const override;

    void act(const KespPlan& plan, const std::optional<KespPlan::Row>& also, bool spoken, int turn);
    void offer(const std::vector<std::string>& titles, const std::vector<std::string>& values, int turn, bool spoken,
               std::vector<std::function<void(int)>> actions);
    void runRecord(const KespPlan::Row& row, const std::vector<std::string>& args, bool spoken, int turn);
    void setUp(const std::vector<std::string>& words, const KespPlan::Row& then, const std::vector<std::string>& args,
               bool spoken, int turn);
    static VerdictLook verdictLook(const std::string& summary);
    void askAgent(const std::string& question, bool spoken, int turn);
    void say(const std::string& text);
    static void logMiss(const std::string& question);
    void armWake() override;

    // "CLAUDE · " and the model in upper case.
    static std::string agentLabel();
    // Words capitalised: "allow once" → "Allow Once".
    static std::string capitalised(const std::string& text);
    // The desk-tool run of one use, off the main thread: ensures the index first; "" when the tool is
    // not there.
    static std::string kesp(const std::vector<std::string>& words, const std::string& caller);

private:
    explicit AskEngine(std::weak_ptr<DeskCore> wm);
    void install();
    void find(const std::string& query, bool spoken, int turn);
    void warmUp();
    std::weak_ptr<AskEngine> weak() { return weak_from_this(); }
    void present() { panel->present(std::nullopt, false); }
    uint64_t warmTimer_ = 0;
};

}  // namespace vorn
