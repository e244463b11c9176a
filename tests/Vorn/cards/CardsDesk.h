#pragma once
// The info cards on the simulated desk, for the tests of each card: a private home with the
// machine's readers pinned, the bar widget the cards open beside, the rendered card's pixels and
// the texts of its labels.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "Vorn/cards/InfoCards.h"
#include <atomic>
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/EventStore.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "support/LoopbackHTTPServer.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {

struct CardsDesk : InstrumentsHome {
    std::shared_ptr<InfoCards> cards = std::make_shared<InfoCards>();
    Metrics::Sample sample;
    Rect bar{600, 860, 40, 20};  // a widget of the bar, screen coordinates

    CardsDesk() {
        EventStore::resetForTesting();
        MotionPreference::setReduceMotion(false);
        cards->metrics = [this] { return sample; };
        cards->now = [] { return 1'750'000'000.0; };
        cards->readWiFi = [] { return Metrics::WiFiInfo(); };
        cards->readVolumes = [] { return std::vector<Metrics::Volume>(); };
        cards->readTopMemory = [](int) { return std::vector<Metrics::ProcMem>(); };
        cards->readPerfLevel = [](int) { return std::optional<Metrics::PerfLevel>(); };
    }
    ~CardsDesk() override {
        cards->close();
        EventStore::resetForTesting();
    }
    CardTint::Kind kind() const { return CardTint::Kind::text; }
    // The colour of the rendered card at a point of its content (bottom-left coordinates).
    Color pixel(double x, double y) {
        Bitmap shot = cards->panel()->render(1);
        return shot.pixel(int(x), int(cards->panel()->frame().height() - y));
    }
    static bool near(const Color& a, const Color& b) {
        return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
    }
    std::string text(const std::string& id) {
        View* v = cards->panel()->contentView()->viewWithIdentifier(id);
        auto* label = dynamic_cast<CardLabel*>(v);
        return label ? label->text.string() : "";
    }
};

}  // namespace vorn::test
