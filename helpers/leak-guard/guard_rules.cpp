/*
 * Turns an unchecked BlockRequest into the text of one nftables table whose chains drop by
 * default, and evaluates the same rules against a described packet. `validate` bounds,
 * canonicalises and deduplicates the request, `rulesFor` expands the result into Rule values, and
 * `rulesetText` prints them chain by chain through `ruleText`. `matches` and `allows` read those
 * Rule values without the text, so a new Rule field has to be handled in both `ruleText` and
 * `matches`. The builders check nothing themselves, so `validate` has to come first. No state is
 * kept between calls.
 */
#include "helpers/leak-guard/guard_rules.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

namespace leakguard {
namespace {

constexpr std::uint16_t kDhcpServerPort = 67;
constexpr std::uint16_t kDhcpClientPort = 68;
constexpr std::uint16_t kDhcp6ClientPort = 546;
constexpr std::uint16_t kDhcp6ServerPort = 547;
// Neighbour discovery is only valid from the link itself; multicast listener messages stay on it.
constexpr int kNeighbourDiscoveryHopLimit = 255;
constexpr int kListenerHopLimit = 1;

bool isV4Refused(const in_addr &address)
{
    const std::uint32_t host = ntohl(address.s_addr);
    const bool unspecified = host == 0;
    const bool broadcast = host == 0xffffffffu;
    const bool multicast = (host >> 28) == 0xe;
    return unspecified || broadcast || multicast;
}

bool isV6Refused(const in6_addr &address)
{
    // Unspecified, multicast, and IPv4 written as IPv6 (which family would it be?).
    return IN6_IS_ADDR_UNSPECIFIED(&address) || IN6_IS_ADDR_MULTICAST(&address) ||
        IN6_IS_ADDR_V4MAPPED(&address) || IN6_IS_ADDR_V4COMPAT(&address);
}

// Keeps the first occurrence and the caller's order. The linear search is cheap because the
// request lists are bounded.
template<typename T>
void addUnique(std::vector<T> &list, T value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
}

bool addAddresses(const std::vector<std::string> &texts, std::size_t limit, const char *what,
                  std::vector<Address> &into, std::string &error)
{
    // The limit counts the texts before duplicates collapse, so nine copies of one gateway are
    // refused where eight are allowed.
    if (texts.size() > limit) {
        error = std::string("too many ") + what;
        return false;
    }
    for (const std::string &text : texts) {
        const std::optional<Address> address = parseAddress(text);
        if (!address) {
            error = std::string("not an address among the ") + what;
            return false;
        }
        // Compares canonical forms, so "2001:DB8::1" and "2001:db8:0::1" become one entry. A later
        // bad text leaves earlier entries in `into`; `validate` then returns without handing them
        // out.
        addUnique(into, *address);
    }
    return true;
}

// An nft address match is either `ip` or `ip6`, so a mixed list has to be split by family before
// it goes into a rule.
std::vector<std::string> textsOf(const std::vector<Address> &addresses, Family family)
{
    std::vector<std::string> texts;
    for (const Address &address : addresses) {
        if (address.family == family)
            texts.push_back(address.text);
    }
    return texts;
}

// One item is printed bare, several as an nft set: {500} gives "500", {500, 4500} gives "{ 500,
// 4500 }". An empty list would give a set with nothing in it, so callers test for that first.
template<typename T, typename Show>
std::string setText(const std::vector<T> &items, Show show)
{
    if (items.size() == 1)
        return show(items.front());
    std::string text = "{ ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += ", ";
        text += show(items[i]);
    }
    return text + " }";
}

std::string quoted(const std::string &name)
{
    return '"' + name + '"'; // names are checked: no quote or backslash can be inside
}

// std::to_string is overloaded and cannot be passed to `setText` by name; this wrapper can.
std::string portText(std::uint16_t port)
{
    return std::to_string(port);
}

std::string plain(const std::string &text)
{
    return text;
}

const char *protocolName(Protocol protocol)
{
    switch (protocol) {
    case Protocol::Udp:
        return "udp";
    case Protocol::Tcp:
        return "tcp";
    case Protocol::Esp:
        return "esp";
    case Protocol::Icmpv6:
        return "ipv6-icmp";
    }
    return "";
}

std::string ruleText(const Rule &rule)
{
    const bool out = rule.hook == Hook::Output;
    std::string text;
    const auto add = [&text](const std::string &part) {
        if (!text.empty())
            text += ' ';
        text += part;
    };
    if (!rule.inInterfaces.empty())
        add("iifname " + setText(rule.inInterfaces, quoted));
    if (!rule.outInterfaces.empty())
        add("oifname " + setText(rule.outInterfaces, quoted));
    // An outgoing packet is judged by whether its route leads into an IPsec transform, an incoming
    // one by the security path left on it by decryption.
    if (rule.ipsecPolicy)
        add(out ? "rt ipsec exists" : "meta secpath exists");
    // Peers and `fragmentsOnly` are printed only inside this branch. A rule that sets either
    // without a family would lose that condition in the text and accept more than `matches` says.
    if (rule.family) {
        const bool v4 = *rule.family == Family::V4;
        if (!rule.peers.empty())
            add(std::string(v4 ? "ip " : "ip6 ") + (out ? "daddr " : "saddr ") +
                setText(rule.peers, plain));
        else
            add(v4 ? "meta nfproto ipv4" : "meta nfproto ipv6");
        // The mask keeps the 13 offset bits of the IPv4 field and ignores the flags. A first
        // fragment has offset 0 and does not match; one starting at byte 1480 has offset 185 and
        // does.
        if (rule.fragmentsOnly)
            add(v4 ? "ip frag-off & 0x1fff != 0" : "frag frag-off != 0");
    }
    if (rule.protocol) {
        const std::string name = protocolName(*rule.protocol);
        // A port or ICMPv6 type match already implies its protocol, so "meta l4proto" is needed
        // only when there is neither, as for ESP.
        const bool ports = !rule.peerPorts.empty() || !rule.localPorts.empty();
        if (*rule.protocol == Protocol::Icmpv6 && !rule.icmpv6Types.empty()) {
            add("icmpv6 type " + setText(rule.icmpv6Types, plain));
        } else if (ports) {
            if (!rule.localPorts.empty())
                add(name + (out ? " sport " : " dport ") + setText(rule.localPorts, portText));
            if (!rule.peerPorts.empty())
                add(name + (out ? " dport " : " sport ") + setText(rule.peerPorts, portText));
        } else {
            add("meta l4proto " + name);
        }
    }
    if (rule.hopLimit)
        add("ip6 hoplimit " + std::to_string(*rule.hopLimit));
    add("accept");
    return text;
}

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool contains(const std::vector<std::uint16_t> &list, std::uint16_t item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

const char *hookName(Hook hook)
{
    switch (hook) {
    case Hook::Input:
        return "input";
    case Hook::Output:
        return "output";
    case Hook::Forward:
        return "forward";
    }
    return "";
}

std::string tableName()
{
    return std::string(kTableFamily) + ' ' + std::string(kTableName);
}

// Traffic of both directions that the link and the way back to the gateway need.
void addDirection(Hook hook, const ValidRequest &request, std::vector<Rule> &rules)
{
    const bool out = hook == Hook::Output;
    // Each rule starts from a fresh Rule with just the hook set, so no condition leaks from one
    // rule into the next unless it is copied on purpose.
    const auto base = [hook]() {
        Rule rule;
        rule.hook = hook;
        return rule;
    };
    const auto onInterfaces = [&](std::vector<std::string> names) {
        Rule rule = base();
        (out ? rule.outInterfaces : rule.inInterfaces) = std::move(names);
        rules.push_back(rule);
    };
    // The chains drop by default, so without this rule local programs could not talk to each other
    // over loopback.
    onInterfaces({"lo"});
    // An empty name list would produce a rule with no condition at all, accepting all traffic of
    // this hook.
    if (!request.interfaces.empty())
        onInterfaces(request.interfaces);
    // A tunnel without an interface of its own (kernel IPsec policies) is recognised this way.
    Rule policy = base();
    policy.ipsecPolicy = true;
    rules.push_back(policy);

    for (const Family family : {Family::V4, Family::V6}) {
        const std::vector<std::string> gateways = textsOf(request.gateways, family);
        // The same danger as with interfaces: with no peers the rules below would open IKE and ESP
        // to every host of the family.
        if (!gateways.empty()) {
            Rule ike = base();
            ike.family = family;
            ike.peers = gateways;
            ike.protocol = Protocol::Udp;
            ike.peerPorts = {kIkePort, kNatTraversalPort};
            rules.push_back(ike);
            // The copy keeps the family and peers. The ports must be cleared because ESP has none,
            // and `ruleText` would otherwise print a port match for it.
            Rule esp = ike;
            esp.protocol = Protocol::Esp;
            esp.peerPorts.clear();
            rules.push_back(esp);
            // A large IKE message (certificates) may arrive as IP fragments with no ports.
            Rule fragments = base();
            fragments.family = family;
            fragments.peers = gateways;
            fragments.fragmentsOnly = true;
            rules.push_back(fragments);
        }
        const std::vector<std::string> backends = textsOf(request.backends, family);
        if (!backends.empty()) {
            Rule backend = base();
            backend.family = family;
            backend.peers = backends;
            backend.protocol = Protocol::Tcp;
            // `validate` guarantees at least one port whenever there is a backend; without ports
            // this rule would open all TCP to those addresses.
            backend.peerPorts = request.backendPorts;
            rules.push_back(backend);
        }
    }

    // No peers are set, since a client without a lease has to broadcast to find its server. Output
    // reads "meta nfproto ipv4 udp sport 68 udp dport 67 accept"; input swaps sport and dport.
    Rule dhcp = base();
    dhcp.family = Family::V4;
    dhcp.protocol = Protocol::Udp;
    dhcp.localPorts = {kDhcpClientPort};
    dhcp.peerPorts = {kDhcpServerPort};
    rules.push_back(dhcp);
    Rule dhcp6 = dhcp;
    dhcp6.family = Family::V6;
    dhcp6.localPorts = {kDhcp6ClientPort};
    dhcp6.peerPorts = {kDhcp6ServerPort};
    rules.push_back(dhcp6);

    Rule neighbours = base();
    neighbours.family = Family::V6;
    neighbours.protocol = Protocol::Icmpv6;
    // Routers lower the hop limit, so a packet that crossed even one arrives with 254 at most and
    // fails this match.
    neighbours.hopLimit = kNeighbourDiscoveryHopLimit;
    if (out)
        neighbours.icmpv6Types = {"nd-router-solicit", "nd-neighbor-solicit", "nd-neighbor-advert"};
    else
        neighbours.icmpv6Types = {"nd-router-advert", "nd-neighbor-solicit", "nd-neighbor-advert",
                                  "nd-redirect"};
    rules.push_back(neighbours);
    // Family and protocol carry over from the copy; the hop limit and types are replaced. Hosts
    // send reports and routers send queries, hence the different lists for each direction.
    Rule listeners = neighbours;
    listeners.hopLimit = kListenerHopLimit;
    if (out)
        listeners.icmpv6Types = {"mld-listener-report", "mld-listener-done",
                                 "mld2-listener-report"};
    else
        listeners.icmpv6Types = {"mld-listener-query"};
    rules.push_back(listeners);
}

} // namespace

std::optional<Address> parseAddress(std::string_view text)
{
    if (text.empty() || text.size() > kMaxArgumentLength || text.find('\0') != text.npos)
        return std::nullopt;
    // A string_view need not end in a NUL, which inet_pton requires.
    const std::string owned(text);
    std::array<char, INET6_ADDRSTRLEN> canonical {};
    in_addr v4 {};
    if (inet_pton(AF_INET, owned.c_str(), &v4) == 1) {
        if (isV4Refused(v4) || !inet_ntop(AF_INET, &v4, canonical.data(), canonical.size()))
            return std::nullopt;
        // Returns what inet_ntop wrote, not the caller's spelling, so duplicates and packet peers
        // can be compared as plain text.
        return Address {Family::V4, canonical.data()};
    }
    in6_addr v6 {};
    if (inet_pton(AF_INET6, owned.c_str(), &v6) == 1) {
        if (isV6Refused(v6) || !inet_ntop(AF_INET6, &v6, canonical.data(), canonical.size()))
            return std::nullopt;
        return Address {Family::V6, canonical.data()};
    }
    return std::nullopt;
}

bool isInterfaceName(std::string_view name)
{
    // IFNAMSIZ is 16 and counts the terminating NUL, which leaves 15 usable characters.
    if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == "..")
        return false;
    // `quoted` relies on this list: it leaves out quotes, backslashes, braces, semicolons and line
    // breaks, and also "*", which nft reads as a wildcard at the end of a name.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '.' || c == '-';
    });
}

Validation validate(const BlockRequest &request)
{
    Validation result;
    ValidRequest valid;
    if (!addAddresses(request.gateways, kMaxGateways, "gateways", valid.gateways, result.error))
        return result;
    if (!addAddresses(request.backends, kMaxBackends, "backends", valid.backends, result.error))
        return result;
    if (request.backendPorts.size() > kMaxBackendPorts) {
        result.error = "too many backend ports";
        return result;
    }
    for (const std::uint16_t port : request.backendPorts) {
        if (port == 0) {
            result.error = "not a port among the backend ports";
            return result;
        }
        addUnique(valid.backendPorts, port);
    }
    // Both empty is fine and yields no backend rule; one without the other is refused.
    if (valid.backends.empty() != valid.backendPorts.empty()) {
        result.error = "backend addresses and ports go together";
        return result;
    }
    if (request.interfaces.size() > kMaxInterfaces) {
        result.error = "too many interfaces";
        return result;
    }
    for (const std::string &name : request.interfaces) {
        if (!isInterfaceName(name)) {
            result.error = "not an interface name among the interfaces";
            return result;
        }
        addUnique(valid.interfaces, name);
    }
    // Set only once every check has passed, so a caller can test `request` alone. An entirely
    // empty request passes too, and leaves just the fixed rules such as loopback and DHCP.
    result.request = std::move(valid);
    return result;
}

std::vector<Rule> rulesFor(const ValidRequest &request)
{
    std::vector<Rule> rules;
    addDirection(Hook::Output, request, rules);
    addDirection(Hook::Input, request, rules);
    // Machines and containers behind this one reach the outside only through the tunnel.
    if (!request.interfaces.empty()) {
        // Conditions within a rule must all hold, so a single rule naming both interfaces would
        // match only traffic from tunnel to tunnel. Two rules cover each direction.
        Rule fromTunnel;
        fromTunnel.hook = Hook::Forward;
        fromTunnel.inInterfaces = request.interfaces;
        rules.push_back(fromTunnel);
        Rule intoTunnel;
        intoTunnel.hook = Hook::Forward;
        intoTunnel.outInterfaces = request.interfaces;
        rules.push_back(intoTunnel);
    }
    return rules;
}

std::string rulesetText(const ValidRequest &request)
{
    const std::vector<Rule> rules = rulesFor(request);
    // Adding first makes the delete succeed whether or not a block is in place already.
    std::string text = "table " + tableName() + "\ndelete table " + tableName() + "\n";
    text += "table " + tableName() + " {\n";
    // Every chain is written even when no rule belongs to it: without tunnel interfaces the
    // forward chain is empty and its policy drops all forwarded traffic.
    for (const Hook hook : {Hook::Input, Hook::Output, Hook::Forward}) {
        text += std::string("\tchain ") + hookName(hook) + " {\n";
        text += std::string("\t\ttype filter hook ") + hookName(hook) +
            " priority filter; policy drop;\n";
        for (const Rule &rule : rules) {
            if (rule.hook == hook)
                text += "\t\t" + ruleText(rule) + "\n";
        }
        text += "\t}\n";
    }
    return text + "}\n";
}

std::string removalText()
{
    return "table " + tableName() + "\ndelete table " + tableName() + "\n";
}

std::string listText()
{
    return "list table " + tableName() + "\n";
}

// A condition the rule leaves unset is skipped; every one it sets must hold.
bool matches(const Rule &rule, const Packet &packet)
{
    if (rule.hook != packet.hook)
        return false;
    if (!rule.inInterfaces.empty() && !contains(rule.inInterfaces, packet.inInterface))
        return false;
    if (!rule.outInterfaces.empty() && !contains(rule.outInterfaces, packet.outInterface))
        return false;
    if (rule.ipsecPolicy && !packet.ipsecPolicy)
        return false;
    if (rule.family && *rule.family != packet.family)
        return false;
    // A plain text comparison, so the packet's peer must be in canonical form: "2001:DB8::1" would
    // not match "2001:db8::1".
    if (!rule.peers.empty() && !contains(rule.peers, packet.peer))
        return false;
    if (rule.fragmentsOnly && !packet.fragment)
        return false;
    // A packet without a protocol compares unequal here, so it passes only rules that name none.
    if (rule.protocol && rule.protocol != packet.protocol)
        return false;
    // A later fragment carries no transport header: nothing port- or type-based matches it.
    const bool transport =
        !rule.peerPorts.empty() || !rule.localPorts.empty() || !rule.icmpv6Types.empty();
    // A later fragment of a large IKE message fails the IKE rule here and is let in by the
    // gateway's `fragmentsOnly` rule instead.
    if (transport && packet.fragment)
        return false;
    if (!rule.peerPorts.empty() && !contains(rule.peerPorts, packet.peerPort))
        return false;
    if (!rule.localPorts.empty() && !contains(rule.localPorts, packet.localPort))
        return false;
    if (!rule.icmpv6Types.empty() && !contains(rule.icmpv6Types, packet.icmpv6Type))
        return false;
    if (rule.hopLimit && *rule.hopLimit != packet.hopLimit)
        return false;
    return true;
}

bool allows(const std::vector<Rule> &rules, const Packet &packet)
{
    // Every rule accepts, so their order does not affect the result; an empty list allows nothing.
    return std::any_of(rules.begin(), rules.end(),
                       [&packet](const Rule &rule) { return matches(rule, packet); });
}

} // namespace leakguard
