#pragma once
// The proxies whose X-Forwarded-For is believed (--trust-proxy CIDR): behind them the client is the
// last address they name that is not one of them; from anyone else the header is ignored.
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <string>
#include <vector>

class TrustedProxies {
public:
    // False, with the reason, when a CIDR does not parse.
    bool add(const std::string& cidr, std::string& error);
    bool trusts(const boost::asio::ip::address& peer) const;
    // The client's address: the peer's, or from the header when the peer is trusted.
    std::string client_of(const boost::asio::ip::address& peer, const std::string& forwarded_for) const;

private:
    std::vector<boost::asio::ip::network_v4> v4_;
    std::vector<boost::asio::ip::network_v6> v6_;
};
