/*
 * Holds the address blocks of the believed proxies and works out which address a request came
 * from. add files a block under IPv4 or IPv6, trusts looks an address up in the list of its kind,
 * and client_of asks trusts about the peer first and then about the forwarded addresses, one by
 * one. Mapped IPv6 addresses are turned into IPv4 before the lookup, so they match the IPv4
 * blocks.
 */
#include "http/trusted_proxies.h"

namespace {

using boost::asio::ip::address;

// An IPv4 peer on a dual-stack socket comes as ::ffff:a.b.c.d.
address plain(const address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
    return a;
}

}  // namespace

bool TrustedProxies::add(const std::string& cidr, std::string& error) {
    boost::system::error_code problem;
    const std::string text =
        cidr.find('/') == std::string::npos ? cidr + (cidr.find(':') == std::string::npos ? "/32" : "/128") : cidr;
    if (text.find(':') == std::string::npos) {
        const auto network = boost::asio::ip::make_network_v4(text, problem);
        if (!problem) return v4_.push_back(network.canonical()), true;
    } else {
        const auto network = boost::asio::ip::make_network_v6(text, problem);
        if (!problem) return v6_.push_back(network.canonical()), true;
    }
    error = "--trust-proxy needs an address or a CIDR block, like 10.0.0.0/8 (not " + cidr + ")";
    return false;
}

bool TrustedProxies::trusts(const address& peer) const {
    const address a = plain(peer);
    if (a.is_v4()) {
        for (const auto& network : v4_)
            if (boost::asio::ip::network_v4(a.to_v4(), network.prefix_length()).canonical() == network) return true;
    } else {
        for (const auto& network : v6_)
            if (boost::asio::ip::network_v6(a.to_v6(), network.prefix_length()).canonical() == network) return true;
    }
    return false;
}

std::string TrustedProxies::client_of(const address& peer, const std::string& forwarded_for) const {
    address client = plain(peer);
    if (!trusts(client)) return client.to_string();
    // Read from the right: each trusted hop appended the address it saw; the first one not
    // trusted is the client, and anything left of it may be forged.
    std::size_t end = forwarded_for.size();
    // With only P trusted, a peer P and the header "A, B, P" give P, then B, where the walk stops;
    // A is not read.
    while (end > 0) {
        const std::size_t comma = forwarded_for.rfind(',', end - 1);
        const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        std::string item = forwarded_for.substr(begin, end - begin);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        boost::system::error_code problem;
        const address named = boost::asio::ip::make_address(item, problem);
        // An empty or unreadable item ends the walk, and the last address read stays the client.
        if (problem) break;
        client = plain(named);
        if (!trusts(client)) break;
        if (comma == std::string::npos) break;
        end = comma;
    }
    return client.to_string();
}
