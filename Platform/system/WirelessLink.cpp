/*
 * Fills a WirelessFacts for one interface by asking the kernel a series of nl80211 questions over
 * a single netlink socket. Each question goes through ask, which sends the message and pumps the
 * socket until a callback changes the status in the shared Exchange; in between, onValid parses
 * each answer and hands its attributes to a lambda in read that copies them into the result. The
 * order matters: the station query supplies the access point address by which the scan query can
 * recognise its entry. A later failure keeps the facts already gathered.
 */
#include "Platform/system/WirelessLink.h"

#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/attr.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <sys/socket.h>

#include <functional>

namespace vorn::WirelessLink {

namespace {

// A generic-netlink socket with the nl80211 family resolved and a receive time-out.
struct Channel {
    nl_sock* sock = nullptr;
    // Stays negative until the family is resolved, which is what ready() tests.
    int family = -1;
    std::string error;

    explicit Channel(int timeoutMs) {
        sock = nl_socket_alloc();
        if (!sock) {
            error = "no memory for a netlink socket";
            return;
        }
        if (int rc = genl_connect(sock); rc < 0) {
            error = std::string("netlink: ") + nl_geterror(rc);
            return;
        }
        // Split because the microsecond part must stay below one million: 1500 ms becomes 1 s and
        // 500000 µs. A zero time-out would mean waiting without limit.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // Set before the family lookup, so that the wait for that answer is bounded too.
        setsockopt(nl_socket_get_fd(sock), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        family = genl_ctrl_resolve(sock, "nl80211");
        if (family < 0) error = "the kernel offers no nl80211 (no wireless driver is loaded)";
    }
    ~Channel() {
        if (sock) nl_socket_free(sock);
    }
    // A copy would free the same socket twice.
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    bool ready() const { return family >= 0; }
};

using Handler = std::function<void(nlattr** tb)>;

// Lives on the stack of ask and reaches the callbacks as their `arg`, so it must outlast the
// receive loop.
struct Exchange {
    const Handler* handle;
    int status = 1;  // 1 while waiting, 0 when done, a negative errno when refused
};

// The attributes in `tb` point into the message, so a handler has to copy what it keeps before
// returning. An answer that does not parse is passed over and the exchange goes on.
int onValid(nl_msg* msg, void* arg) {
    auto* ex = static_cast<Exchange*>(arg);
    auto* head = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
    nlattr* tb[NL80211_ATTR_MAX + 1] = {};
    if (nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(head, 0), genlmsg_attrlen(head, 0), nullptr) == 0)
        (*ex->handle)(tb);
    return NL_SKIP;
}
// A dump ends with this message; a single request ends with the acknowledgement in onAck instead.
int onFinish(nl_msg*, void* arg) {
    static_cast<Exchange*>(arg)->status = 0;
    return NL_SKIP;
}
int onAck(nl_msg*, void* arg) {
    static_cast<Exchange*>(arg)->status = 0;
    return NL_STOP;
}
int onError(sockaddr_nl*, nlmsgerr* err, void* arg) {
    // A code that is not negative becomes -EIO, so an error can neither leave the status at
    // waiting nor read as success.
    static_cast<Exchange*>(arg)->status = err->error < 0 ? err->error : -EIO;
    return NL_STOP;
}

// Sends one nl80211 command for the interface and hands every answer's attributes to `handle`;
// "" on success, else what went wrong.
std::string ask(Channel& ch, uint8_t command, bool dump, unsigned ifindex, const Handler& handle) {
    nl_msg* msg = nlmsg_alloc();
    if (!msg) return "no memory for a netlink message";
    // Port and sequence number are left for nl_send_auto to fill in.
    genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, ch.family, 0, dump ? NLM_F_DUMP : 0, command, 0);
    nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex);
    nl_cb* cb = nl_cb_alloc(NL_CB_DEFAULT);
    if (!cb) {
        nlmsg_free(msg);
        return "no memory for a netlink callback";
    }
    Exchange ex{&handle};
    nl_cb_set(cb, NL_CB_VALID, NL_CB_CUSTOM, onValid, &ex);
    nl_cb_set(cb, NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &ex);
    nl_cb_set(cb, NL_CB_ACK, NL_CB_CUSTOM, onAck, &ex);
    nl_cb_err(cb, NL_CB_CUSTOM, onError, &ex);
    int rc = nl_send_auto(ch.sock, msg);
    nlmsg_free(msg);
    while (rc >= 0 && ex.status > 0) rc = nl_recvmsgs(ch.sock, cb);
    nl_cb_put(cb);
    // A receive time-out surfaces as NLE_AGAIN; it gets its own wording because it means silence,
    // not refusal.
    if (rc < 0) return rc == -NLE_AGAIN ? "nl80211 did not answer in time" : std::string("nl80211: ") + nl_geterror(rc);
    if (ex.status < 0) return std::string("nl80211: ") + strerror(-ex.status);
    return "";
}

std::optional<uint32_t> u32(const nlattr* a) {
    if (!a || nla_len(a) < 4) return std::nullopt;
    return nla_get_u32(const_cast<nlattr*>(a));
}
// The byte is reinterpreted as signed: 0xC4, 196 unsigned, gives -60.
std::optional<int> s8(const nlattr* a) {
    if (!a || nla_len(a) < 1) return std::nullopt;
    return int(int8_t(nla_get_u8(const_cast<nlattr*>(a))));
}
// Keeps the raw bytes, zeros included, so the result may not be printable text. The attribute must
// not be null.
std::string bytes(const nlattr* a) { return std::string(static_cast<const char*>(nla_data(a)), size_t(nla_len(a))); }

// An 80+80 channel counts as its total of 160. A width not listed gives 0, not an empty optional.
std::optional<uint32_t> widthMHz(uint32_t nl) {
    switch (nl) {
    case NL80211_CHAN_WIDTH_20_NOHT:
    case NL80211_CHAN_WIDTH_20: return 20;
    case NL80211_CHAN_WIDTH_40: return 40;
    case NL80211_CHAN_WIDTH_80: return 80;
    case NL80211_CHAN_WIDTH_80P80:
    case NL80211_CHAN_WIDTH_160: return 160;
    case NL80211_CHAN_WIDTH_320: return 320;
    default: return 0u;
    }
}

void readRate(nlattr* nested, WirelessFacts& f) {
    nlattr* r[NL80211_RATE_INFO_MAX + 1] = {};
    if (nla_parse_nested(r, NL80211_RATE_INFO_MAX, nested, nullptr) != 0) return;
    // The 32-bit rate is preferred, since the 16-bit one, in units of 100 kbit/s, ends at 6553.5
    // Mbit/s.
    if (auto b = u32(r[NL80211_RATE_INFO_BITRATE32])) f.bitrate = *b;
    else if (r[NL80211_RATE_INFO_BITRATE] && nla_len(r[NL80211_RATE_INFO_BITRATE]) >= 2)
        f.bitrate = nla_get_u16(r[NL80211_RATE_INFO_BITRATE]);
    // Tested from the newest generation down; a rate without any of these MCS attributes is
    // legacy.
    f.rateKind = r[NL80211_RATE_INFO_EHT_MCS]   ? WirelessRateKind::eht
                 : r[NL80211_RATE_INFO_HE_MCS]  ? WirelessRateKind::he
                 : r[NL80211_RATE_INFO_VHT_MCS] ? WirelessRateKind::vht
                 : r[NL80211_RATE_INFO_MCS]     ? WirelessRateKind::ht
                                                : WirelessRateKind::legacy;
}

}  // namespace

WirelessFacts read(const std::string& name, Depth depth, int timeoutMs) {
    WirelessFacts f;
    const unsigned ifindex = if_nametoindex(name.c_str());
    if (ifindex == 0) {
        f.error = "no network interface named " + name;
        return f;
    }
    Channel ch(timeoutMs);
    if (!ch.ready()) {
        f.error = ch.error;
        return f;
    }
    // The lambda runs inside ask, so `f` is filled by the time it returns.
    std::string error = ask(ch, NL80211_CMD_GET_INTERFACE, false, ifindex, [&](nlattr** tb) {
        if (tb[NL80211_ATTR_SSID]) f.ssid = bytes(tb[NL80211_ATTR_SSID]);
        if (tb[NL80211_ATTR_MAC] && nla_len(tb[NL80211_ATTR_MAC]) == 6) f.mac = bytes(tb[NL80211_ATTR_MAC]);
        if (auto freq = u32(tb[NL80211_ATTR_WIPHY_FREQ])) f.frequency = *freq;
        if (auto w = u32(tb[NL80211_ATTR_CHANNEL_WIDTH])) f.widthMHz = widthMHz(*w);
    });
    if (!error.empty()) {
        f.error = error;
        return f;
    }
    // In station mode the one station the interface knows is its access point.
    error = ask(ch, NL80211_CMD_GET_STATION, true, ifindex, [&](nlattr** tb) {
        // Once an address is stored, further stations are ignored and cannot overwrite the signal
        // or rate.
        if (f.bssid || !tb[NL80211_ATTR_STA_INFO]) return;
        if (tb[NL80211_ATTR_MAC] && nla_len(tb[NL80211_ATTR_MAC]) == 6) f.bssid = bytes(tb[NL80211_ATTR_MAC]);
        nlattr* s[NL80211_STA_INFO_MAX + 1] = {};
        if (nla_parse_nested(s, NL80211_STA_INFO_MAX, tb[NL80211_ATTR_STA_INFO], nullptr) != 0) return;
        f.signal = s8(s[NL80211_STA_INFO_SIGNAL]);
        if (s[NL80211_STA_INFO_TX_BITRATE]) readRate(s[NL80211_STA_INFO_TX_BITRATE], f);
    });
    if (!error.empty()) f.error = error;
    // The interface and station answers are all that the signal depth needs; a failed station
    // query also ends here, with the interface facts kept.
    if (depth == Depth::signal || !error.empty()) return f;

    // This dumps the scan results the kernel already holds and starts no new scan.
    error = ask(ch, NL80211_CMD_GET_SCAN, true, ifindex, [&](nlattr** tb) {
        if (!tb[NL80211_ATTR_BSS]) return;
        nlattr* b[NL80211_BSS_MAX + 1] = {};
        if (nla_parse_nested(b, NL80211_BSS_MAX, tb[NL80211_ATTR_BSS], nullptr) != 0) return;
        auto status = u32(b[NL80211_BSS_STATUS]);
        const bool ours = status && (*status == NL80211_BSS_STATUS_ASSOCIATED || *status == NL80211_BSS_STATUS_IBSS_JOINED);
        // Second way to find the entry, for when its status does not mark it as joined: the
        // address from the station query must match.
        const bool sameAp = f.bssid && b[NL80211_BSS_BSSID] && bytes(b[NL80211_BSS_BSSID]) == *f.bssid;
        if (!ours && !sameAp) return;
        if (b[NL80211_BSS_INFORMATION_ELEMENTS]) f.elements = bytes(b[NL80211_BSS_INFORMATION_ELEMENTS]);
        // Masks one bit of the capability field: 0x0411 leaves 0x10, while 0x0401 leaves 0.
        if (b[NL80211_BSS_CAPABILITY] && nla_len(b[NL80211_BSS_CAPABILITY]) >= 2)
            f.privacy = nla_get_u16(b[NL80211_BSS_CAPABILITY]) & 0x10;
        // Fills the address only when the station query gave none.
        if (!f.bssid && b[NL80211_BSS_BSSID] && nla_len(b[NL80211_BSS_BSSID]) == 6) f.bssid = bytes(b[NL80211_BSS_BSSID]);
    });
    if (!error.empty()) f.error = error;
    // Asked even when the scan query failed, as the noise does not depend on it.
    error = ask(ch, NL80211_CMD_GET_SURVEY, true, ifindex, [&](nlattr** tb) {
        if (!tb[NL80211_ATTR_SURVEY_INFO]) return;
        nlattr* s[NL80211_SURVEY_INFO_MAX + 1] = {};
        if (nla_parse_nested(s, NL80211_SURVEY_INFO_MAX, tb[NL80211_ATTR_SURVEY_INFO], nullptr) != 0) return;
        // The survey can list many channels; only the one in use describes this link. If it
        // carries no noise value, the field is left empty.
        if (s[NL80211_SURVEY_INFO_IN_USE]) f.noise = s8(s[NL80211_SURVEY_INFO_NOISE]);
    });
    // An earlier scan error is kept in preference to this one.
    if (!error.empty() && f.error.empty()) f.error = error;
    return f;
}

}  // namespace vorn::WirelessLink
