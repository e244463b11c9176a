#pragma once
// The Wi-Fi card: the network's name, signal and noise with a quality meter, the link's rate,
// channel and security, and the traffic of the moment; its values follow every metrics sample.
#include <map>
#include <memory>
#include <string>

namespace vorn {

class CardLabel;
class InfoCards;
class View;

class WiFiCard {
public:
    explicit WiFiCard(InfoCards& cards) : cards_(cards) {}
    WiFiCard(const WiFiCard&) = delete;
    WiFiCard& operator=(const WiFiCard&) = delete;

    // The card `width` wide, read afresh.
    std::shared_ptr<View> view(double width);
    // Refreshes the open card's values from a new reading.
    void tick();

    // The value labels by row, and the quality meter, of the card shown.
    std::map<std::string, std::shared_ptr<CardLabel>> wifiFields;
    std::shared_ptr<View> wifiMeter;

private:
    InfoCards& cards_;
};

}  // namespace vorn
