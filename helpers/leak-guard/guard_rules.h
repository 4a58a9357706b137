#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The leak guard's rule set, with no I/O: what may pass while the tunnel is down, checked and
// turned into the text of one nftables table of our own. The privileged helper builds every
// rule from here and nothing else, so nothing that reaches the firewall is unchecked text.
namespace leakguard {

inline constexpr std::string_view kTableFamily = "inet";
inline constexpr std::string_view kTableName = "kelvane_guard";

// Bounds of one request: a tunnel has a handful of gateway and backend addresses at most.
inline constexpr std::size_t kMaxGateways = 8;
inline constexpr std::size_t kMaxBackends = 8;
inline constexpr std::size_t kMaxBackendPorts = 8;
inline constexpr std::size_t kMaxInterfaces = 8;
// Longer than any address or interface name: refused before it is even parsed.
inline constexpr std::size_t kMaxArgumentLength = 64;

// IKE and its NAT traversal port.
inline constexpr std::uint16_t kIkePort = 500;
inline constexpr std::uint16_t kNatTraversalPort = 4500;

// What the caller asks to keep open, as it arrives (unchecked).
struct BlockRequest
{
    std::vector<std::string> gateways; // addresses of the gateway being reconnected to
    std::vector<std::string> backends; // addresses of the operator's backend
    std::vector<std::uint16_t> backendPorts; // its TCP ports
    std::vector<std::string> interfaces; // the tunnel's own interfaces
};

enum class Family { V4, V6 };

// A checked address in its canonical text form.
struct Address
{
    Family family;
    std::string text;

    bool operator==(const Address &) const = default;
};

// A request whose every part has been checked; only `validate` makes one.
struct ValidRequest
{
    std::vector<Address> gateways;
    std::vector<Address> backends;
    std::vector<std::uint16_t> backendPorts;
    std::vector<std::string> interfaces;
};

// A unicast IPv4 or IPv6 address written as inet_pton reads it (no prefix, port, zone or
// space); nothing otherwise.
std::optional<Address> parseAddress(std::string_view text);
// A Linux interface name: 1 to 15 of [A-Za-z0-9_.-], not "." or "..".
bool isInterfaceName(std::string_view name);

struct Validation
{
    std::optional<ValidRequest> request;
    std::string error; // why not, when `request` is empty (never echoes the input)
};
// Checks every part; duplicates collapse; the first fault refuses the whole request.
Validation validate(const BlockRequest &request);

enum class Hook { Input, Output, Forward };
enum class Protocol { Udp, Tcp, Esp, Icmpv6 };

// One accept rule, in a form both the text and the tests' evaluation come from.
struct Rule
{
    Hook hook = Hook::Output;
    std::optional<Family> family;
    std::vector<std::string> inInterfaces; // iifname
    std::vector<std::string> outInterfaces; // oifname
    std::vector<std::string> peers; // daddr on output, saddr on input (of `family`)
    std::optional<Protocol> protocol;
    std::vector<std::uint16_t> peerPorts; // dport on output, sport on input
    std::vector<std::uint16_t> localPorts; // sport on output, dport on input
    std::vector<std::string> icmpv6Types; // nft's names
    std::optional<int> hopLimit;
    bool ipsecPolicy = false; // traffic that the kernel's IPsec policies carry
    bool fragmentsOnly = false; // IP fragments after the first (no port to match)
};

std::vector<Rule> rulesFor(const ValidRequest &request);
// The whole transaction that replaces our table with the block (atomic: all or nothing).
std::string rulesetText(const ValidRequest &request);
// Removes our table; succeeds also when there is none.
std::string removalText();
// Lists our table; fails when there is none.
std::string listText();

// A packet as the tests describe it, to evaluate the rules the way the kernel would.
struct Packet
{
    Hook hook = Hook::Output;
    Family family = Family::V4;
    std::string inInterface; // input and forward
    std::string outInterface; // output and forward
    std::string peer; // the far end's address, canonical
    std::optional<Protocol> protocol; // none: another protocol (e.g. ICMP echo)
    std::uint16_t peerPort = 0;
    std::uint16_t localPort = 0;
    std::string icmpv6Type;
    int hopLimit = 64;
    bool ipsecPolicy = false;
    bool fragment = false;
};

bool matches(const Rule &rule, const Packet &packet);
// Whether the table lets `packet` pass: the first matching rule accepts, else the chain drops.
bool allows(const std::vector<Rule> &rules, const Packet &packet);

} // namespace leakguard
