#include "VornCore/control/ControlRequest.h"

#include <nlohmann/json.hpp>

namespace vorn::ControlRequest {

namespace {

// Records only where the first error came, to tell a cut-short value from a broken one.
struct ErrorSpot : nlohmann::json_sax<nlohmann::json> {
    size_t position = 0;
    std::string token;
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t pos, const std::string& lastToken, const nlohmann::detail::exception& e) override {
        position = pos;
        token = lastToken;
        message = e.what();
        return false;
    }
};

bool prefixOf(std::string_view part, std::string_view whole) {
    return part.size() <= whole.size() && whole.substr(0, part.size()) == part;
}

// A number that more digits (or a sign, a point, an exponent) could still finish: -, 1., 1e, 1e+.
bool unfinishedNumber(std::string_view t) {
    if (t.empty()) return false;
    size_t i = 0;
    if (t[i] == '-') ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == '.') ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    return i == t.size();
}

// Whether the error only says the bytes stopped too soon: the input ended where a value, a key or a
// bracket was due, or inside a token that more bytes could finish (a string, a literal, a number).
bool cutShort(const ErrorSpot& spot, size_t size) {
    if (spot.position < size) return false;
    if (spot.message.find("unexpected end of input") != std::string::npos) return true;
    if (spot.message.find("missing closing quote") != std::string::npos) return true;
    if (spot.message.find("must be followed by 4 hex digits") != std::string::npos) return true;
    if (spot.message.find("invalid literal") != std::string::npos)
        return prefixOf(spot.token, "true") || prefixOf(spot.token, "false") || prefixOf(spot.token, "null");
    if (spot.message.find("invalid number") != std::string::npos) return unfinishedNumber(spot.token);
    return false;
}

}  // namespace

Framing framing(std::string_view bytes) {
    size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return Framing::incomplete;
    if (bytes.find('\n', start) != std::string_view::npos) return Framing::complete;
    if (nlohmann::json::accept(bytes)) return Framing::complete;
    // A value that fails only where the bytes end could still be finished by more bytes; one that
    // fails earlier never can. A number at the very end ("12") is whole but may still grow, so it
    // is judged by `accept` above only when more follows.
    ErrorSpot spot;
    nlohmann::json::sax_parse(bytes, &spot, nlohmann::json::input_format_t::json, false);
    return cutShort(spot, bytes.size()) ? Framing::incomplete : Framing::invalid;
}

Result<Request, std::string> parse(std::string_view bytes) {
    auto value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return unexpected(std::string("bad request"));
    auto cmd = value.find("cmd");
    if (cmd == value.end() || !cmd->is_string()) return unexpected(std::string("bad request"));
    Request out;
    out.cmd = cmd->get<std::string>();
    auto args = value.find("args");
    if (args != value.end() && args->is_array()) {
        bool allText = true;
        for (const auto& a : *args) allText = allText && a.is_string();
        if (allText)
            for (const auto& a : *args) out.args.push_back(a.get<std::string>());
    }
    return out;
}

std::string replyWithData(bool ok, int code, std::string_view dataText) {
    // An empty text stands for a value that could not be written.
    if (dataText.empty()) return std::string(encodeFailure);
    return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"code\":" + std::to_string(code) +
           ",\"data\":" + std::string(dataText) + "}\n";
}

std::string compact(const nlohmann::json& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::string reply(bool ok, int code, const nlohmann::json& data) { return replyWithData(ok, code, compact(data)); }

}  // namespace vorn::ControlRequest
