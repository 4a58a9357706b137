/*
 * These tests check the firewall rules of the leak guard on two levels. Most work in memory: text
 * is parsed, a request is validated, and the resulting rules are asked whether they let a
 * described packet pass. The last one feeds the generated script to the real nft, inside a
 * separate network namespace, and is skipped where that is impossible. Requests normally go
 * through validate() before rulesFor() or rulesetText() sees them; a few tests then alter the
 * validated copy. Small builders describe packets by their far end, so the same arguments work for
 * both directions.
 */
#include "helpers/leak-guard/guard_rules.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

using namespace leakguard;

// Lets a Packet be stored in a QVariant, which the test table needs for its column and for QFETCH.
// It has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(leakguard::Packet)

namespace {

// The block of a typical reconnect: one gateway and one backend per family, one tunnel device.
ValidRequest typicalBlock()
{
    // The tables below depend on these values: a row that expects a packet to pass as gateway,
    // backend or tunnel traffic uses one of them. Changing one here means changing those rows too.
    BlockRequest request;
    request.gateways = {"192.0.2.1", "2001:db8::1"};
    request.backends = {"198.51.100.7", "2001:db8::7"};
    request.backendPorts = {443};
    request.interfaces = {"ipsec0"};
    const Validation validation = validate(request);
    // A function that returns a value cannot use QVERIFY, so a refused block ends the program and
    // prints the reason.
    if (!validation.request)
        qFatal("the typical block is refused: %s", validation.error.c_str());
    return *validation.request;
}

// The peer is the remote end in both directions. For output its port is the destination port, for
// input the source port: a web reply is peer port 443 and local port 40000. Input packets have no
// outgoing interface and output packets no incoming one, while forwarded ones start with eth0 on
// both sides.
Packet packet(Hook hook, Family family, const char *peer, std::optional<Protocol> protocol,
              std::uint16_t peerPort = 0, std::uint16_t localPort = 0)
{
    Packet p;
    p.hook = hook;
    p.family = family;
    p.peer = peer;
    p.protocol = protocol;
    p.peerPort = peerPort;
    p.localPort = localPort;
    p.outInterface = hook == Hook::Input ? "" : "eth0";
    p.inInterface = hook == Hook::Output ? "" : "eth0";
    return p;
}

Packet out4(const char *peer, std::optional<Protocol> protocol, std::uint16_t peerPort = 0,
            std::uint16_t localPort = 0)
{
    return packet(Hook::Output, Family::V4, peer, protocol, peerPort, localPort);
}

Packet out6(const char *peer, std::optional<Protocol> protocol, std::uint16_t peerPort = 0,
            std::uint16_t localPort = 0)
{
    return packet(Hook::Output, Family::V6, peer, protocol, peerPort, localPort);
}

// The ports keep the order of out4(), peer first, so a request and its reply are written with the
// same arguments.
Packet in4(const char *peer, std::optional<Protocol> protocol, std::uint16_t peerPort = 0,
           std::uint16_t localPort = 0)
{
    return packet(Hook::Input, Family::V4, peer, protocol, peerPort, localPort);
}

Packet in6(const char *peer, std::optional<Protocol> protocol, std::uint16_t peerPort = 0,
           std::uint16_t localPort = 0)
{
    return packet(Hook::Input, Family::V6, peer, protocol, peerPort, localPort);
}

// The hop limit is an explicit argument because the verdict can depend on it. The default peer is
// a link-local address, as neighbours on the same link use.
Packet icmp6(Hook hook, const char *type, int hopLimit, const char *peer = "fe80::1")
{
    Packet p = packet(hook, Family::V6, peer, Protocol::Icmpv6);
    p.icmpv6Type = type;
    p.hopLimit = hopLimit;
    return p;
}

// Replaces both interface names, and an empty string means none. The packet is taken by value, so
// a caller can derive several variants from one packet.
Packet onInterfaces(Packet p, const char *in, const char *out)
{
    p.inInterface = in;
    p.outInterface = out;
    return p;
}

// Callers leave the ports at 0, because fragments after the first carry no UDP or TCP header to
// read them from.
Packet fragment(Packet p)
{
    p.fragment = true;
    return p;
}

// Sets the policy mark and leaves the interface at eth0, so only the mark can be the reason such a
// packet passes.
Packet viaPolicy(Packet p)
{
    p.ipsecPolicy = true;
    return p;
}

// Runs nft with `text` on its standard input inside a network namespace of its own, so a
// loaded table never touches the machine's firewall; the exit code, or -1 when it cannot run.
int runNft(const QStringList &arguments, const std::string &text, QByteArray *output = nullptr)
{
    // The arguments are joined with spaces into one script for sh -c. That is what allows "&&" in
    // them, and it makes all the commands of one call share the same namespace.
    QProcess nft;
    nft.start(QStringLiteral("unshare"),
              QStringList {QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"),
                           arguments.join(' ')});
    if (!nft.waitForStarted())
        return -1;
    nft.write(text.data(), qint64(text.size()));
    // Closing the channel gives "nft -f -" its end of input. Without it nft would keep waiting for
    // more until the ten seconds are over.
    nft.closeWriteChannel();
    if (!nft.waitForFinished(10000))
        return -1;
    // Error output is appended to the normal output, so a failed check can print what nft
    // complained about.
    if (output)
        *output = nft.readAllStandardOutput() + nft.readAllStandardError();
    // After a crash the exit code has no meaning, so a crash counts as -1, like a program that
    // could not run.
    return nft.exitStatus() == QProcess::NormalExit ? nft.exitCode() : -1;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. A new case is therefore usually just a new row.
class TestGuardRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passesOnlyWhatTheLinkAndTheReconnectNeed_data();
    void passesOnlyWhatTheLinkAndTheReconnectNeed();
    void withoutTunnelInterfacesNothingIsForwarded();
    void readsOnlyAddresses_data();
    void readsOnlyAddresses();
    void readsOnlyInterfaceNames_data();
    void readsOnlyInterfaceNames();
    void refusesWholeRequests_data();
    void refusesWholeRequests();
    void collapsesDuplicates();
    void nftLoadsTheTableAndRemovesItTwice();
};

// Each row is one packet and the verdict expected under typicalBlock(). Accepted packets stand
// beside near misses that differ in a detail such as port, protocol, direction or address, so a
// rule that became too wide would turn one of them red.
void TestGuardRules::passesOnlyWhatTheLinkAndTheReconnectNeed_data()
{
    QTest::addColumn<Packet>("packet");
    QTest::addColumn<bool>("allowed");
    const auto row = [](const char *name, const Packet &p, bool allowed) {
        QTest::newRow(name) << p << allowed;
    };
    const auto udp = Protocol::Udp;
    const auto tcp = Protocol::Tcp;
    const auto esp = Protocol::Esp;
    // An empty optional, so these packets carry no protocol at all. A rule that names a protocol
    // must not match them.
    const std::optional<Protocol> icmp; // ICMP echo and other protocols we never name

    // Loopback and the tunnel's own interfaces pass whatever they carry.
    row("v4 loopback", onInterfaces(out4("127.0.0.1", tcp, 80), "", "lo"), true);
    row("v6 loopback", onInterfaces(out6("::1", udp, 53), "", "lo"), true);
    row("v4 into the tunnel", onInterfaces(out4("203.0.113.9", tcp, 443), "", "ipsec0"), true);
    row("v6 from the tunnel", onInterfaces(in6("2001:db8:99::1", icmp), "ipsec0", ""), true);
    row("v4 under an IPsec policy", viaPolicy(out4("203.0.113.9", tcp, 443)), true);
    row("v4 decrypted by an IPsec policy", viaPolicy(in4("203.0.113.9", tcp, 443)), true);
    // The name tun1 is not among the block's interfaces, which hold only ipsec0. Looking like a
    // tunnel device is not enough.
    row("v4 another device", onInterfaces(out4("203.0.113.9", tcp, 443), "", "tun1"), false);

    // IKE, NAT traversal and ESP with the gateway, both ways; nothing else with it.
    row("v4 IKE to the gateway", out4("192.0.2.1", udp, 500, 500), true);
    row("v4 NAT-T to the gateway", out4("192.0.2.1", udp, 4500, 4500), true);
    row("v4 ESP to the gateway", out4("192.0.2.1", esp), true);
    // This passes although both ports are 0: a fragment is accepted for the gateway's address and
    // cannot be held to port 500 or 4500.
    row("v4 IKE fragment to the gateway", fragment(out4("192.0.2.1", udp)), true);
    row("v4 IKE reply", in4("192.0.2.1", udp, 4500, 4500), true);
    row("v4 ESP from the gateway", in4("192.0.2.1", esp), true);
    row("v4 fragment from the gateway", fragment(in4("192.0.2.1", udp)), true);
    row("v6 IKE to the gateway", out6("2001:db8::1", udp, 500, 500), true);
    row("v6 ESP to the gateway", out6("2001:db8::1", esp), true);
    row("v6 NAT-T reply", in6("2001:db8::1", udp, 4500, 4500), true);
    row("v6 fragment to the gateway", fragment(out6("2001:db8::1", udp)), true);
    row("v4 DNS to the gateway", out4("192.0.2.1", udp, 53), false);
    row("v4 TCP 500 to the gateway", out4("192.0.2.1", tcp, 500), false);
    row("v4 ping to the gateway", out4("192.0.2.1", icmp), false);
    // The local port is 500 but the gateway sends from 53. The sender's port has to fit as well.
    row("v4 from the gateway's other port", in4("192.0.2.1", udp, 53, 500), false);
    row("v6 web to the gateway", out6("2001:db8::1", tcp, 443), false);
    row("v4 IKE to another gateway", out4("192.0.2.99", udp, 500), false);
    row("v4 ESP to another host", out4("203.0.113.9", esp), false);
    row("v4 fragment to another host", fragment(out4("203.0.113.9", udp)), false);
    // The allowance for fragments belongs to the gateway alone and does not extend to the backend.
    row("v4 fragment to the backend", fragment(out4("198.51.100.7", tcp)), false);
    row("v6 IKE to another gateway", out6("2001:db8::99", udp, 500), false);
    // The IPv4 gateway written as a mapped IPv6 address. Each family has its own addresses, so an
    // IPv6 packet does not inherit the IPv4 allowance.
    row("v6 family of the v4 gateway", out6("::ffff:192.0.2.1", udp, 500), false);

    // The backend over TCP on its port, nothing else.
    row("v4 backend", out4("198.51.100.7", tcp, 443, 40000), true);
    row("v4 backend reply", in4("198.51.100.7", tcp, 443, 40000), true);
    row("v6 backend", out6("2001:db8::7", tcp, 443), true);
    row("v6 backend reply", in6("2001:db8::7", tcp, 443), true);
    // Right address, wrong port. The next row has the right port and the wrong protocol, so
    // address, protocol and port must all fit together.
    row("v4 backend other port", out4("198.51.100.7", tcp, 80), false);
    row("v4 backend over UDP", out4("198.51.100.7", udp, 443), false);
    row("v6 backend from another port", in6("2001:db8::7", tcp, 22), false);

    // The internet: dropped, both families, both ways.
    row("v4 web", out4("203.0.113.9", tcp, 443), false);
    row("v4 DNS", out4("203.0.113.53", udp, 53), false);
    row("v4 ping", out4("203.0.113.9", icmp), false);
    row("v4 web reply", in4("203.0.113.9", tcp, 443, 40000), false);
    row("v6 web", out6("2001:db8:99::1", tcp, 443), false);
    row("v6 DNS", out6("2001:db8:99::53", udp, 53), false);
    row("v6 QUIC", out6("2001:db8:99::1", udp, 443), false);

    // DHCP keeps the lease; being a DHCP server does not pass.
    row("v4 DHCP request", out4("255.255.255.255", udp, 67, 68), true);
    row("v4 DHCP offer", in4("192.0.2.254", udp, 67, 68), true);
    row("v4 DHCP as a server", out4("192.0.2.50", udp, 68, 67), false);
    row("v6 DHCP solicit", out6("ff02::1:2", udp, 547, 546), true);
    row("v6 DHCP reply", in6("fe80::1", udp, 547, 546), true);
    row("v6 DHCP as a server", out6("fe80::2", udp, 546, 547), false);

    // Neighbour discovery and multicast listeners keep the link, only on the link itself.
    row("v6 neighbour solicit", icmp6(Hook::Output, "nd-neighbor-solicit", 255), true);
    row("v6 neighbour advert", icmp6(Hook::Input, "nd-neighbor-advert", 255), true);
    row("v6 router solicit", icmp6(Hook::Output, "nd-router-solicit", 255), true);
    row("v6 router advert", icmp6(Hook::Input, "nd-router-advert", 255), true);
    // Multicast listener messages are sent with a hop limit of 1, so they need a condition other
    // than the 255 of neighbour discovery.
    row("v6 listener report", icmp6(Hook::Output, "mld2-listener-report", 1), true);
    row("v6 listener query", icmp6(Hook::Input, "mld-listener-query", 1), true);
    row("v6 routed neighbour advert", icmp6(Hook::Input, "nd-neighbor-advert", 64), false);
    // The type and hop limit are fine, but the direction is not: this machine may receive router
    // adverts and not send them.
    row("v6 router advert sent", icmp6(Hook::Output, "nd-router-advert", 255), false);
    row("v6 echo request", icmp6(Hook::Output, "echo-request", 64, "2001:db8:99::1"), false);
    row("v6 echo reply", icmp6(Hook::Input, "echo-reply", 64, "2001:db8:99::1"), false);

    // Machines behind this one: only through the tunnel.
    Packet forwarded = packet(Hook::Forward, Family::V4, "203.0.113.9", tcp, 443);
    row("v4 forwarded into the tunnel", onInterfaces(forwarded, "virbr0", "ipsec0"), true);
    row("v4 forwarded from the tunnel", onInterfaces(forwarded, "ipsec0", "virbr0"), true);
    row("v4 forwarded outside", onInterfaces(forwarded, "virbr0", "eth0"), false);
    Packet forwarded6 = packet(Hook::Forward, Family::V6, "2001:db8:99::1", udp, 53);
    row("v6 forwarded outside", onInterfaces(forwarded6, "docker0", "eth0"), false);
}

void TestGuardRules::passesOnlyWhatTheLinkAndTheReconnectNeed()
{
    QFETCH(Packet, packet);
    QFETCH(bool, allowed);
    // The rules are evaluated in memory, so this needs neither nft nor root.
    QCOMPARE(allows(rulesFor(typicalBlock()), packet), allowed);
}

void TestGuardRules::withoutTunnelInterfacesNothingIsForwarded()
{
    ValidRequest request = typicalBlock();
    // The interfaces are cleared after validation. The name ipsec0 then has no special standing,
    // and the checks below use packets that pass with the full block.
    request.interfaces.clear();
    const std::vector<Rule> rules = rulesFor(request);
    Packet p = packet(Hook::Forward, Family::V4, "203.0.113.9", Protocol::Tcp, 443);
    QVERIFY(!allows(rules, onInterfaces(p, "virbr0", "ipsec0")));
    // Still the gateway, on any interface.
    QVERIFY(allows(rules, out4("192.0.2.1", Protocol::Udp, 4500)));
    // The same packet is accepted in the table above, where ipsec0 belongs to the block.
    QVERIFY(!allows(rules, onInterfaces(out4("203.0.113.9", Protocol::Tcp, 443), "", "ipsec0")));
}

// The expected text doubles as the verdict: empty means the input must be refused, otherwise it is
// the exact spelling the parser has to return.
void TestGuardRules::readsOnlyAddresses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("canonical"); // empty: refused
    QTest::addColumn<bool>("v6");
    const auto row = [](const char *name, QByteArray text, const char *canonical, bool v6) {
        QTest::newRow(name) << text << QString::fromLatin1(canonical) << v6;
    };
    row("v4", "192.0.2.1", "192.0.2.1", false);
    row("v4 loopback", "127.0.0.1", "127.0.0.1", false);
    // Capitals and written-out zero groups are brought to one spelling, which lets equal addresses
    // be recognised as duplicates.
    row("v6 in capitals", "2001:DB8:0:0::1", "2001:db8::1", true);
    row("v6 loopback", "::1", "::1", true);
    row("v6 link-local", "fe80::1", "fe80::1", true);
    row("empty", "", "", false);
    // This and the next few rows are well-formed addresses that cannot name a single remote host,
    // so correct syntax alone is not enough.
    row("v4 unspecified", "0.0.0.0", "", false);
    row("v4 broadcast", "255.255.255.255", "", false);
    row("v4 multicast", "224.0.0.1", "", false);
    row("v6 unspecified", "::", "", false);
    row("v6 multicast", "ff02::1", "", false);
    // Refused so that an IPv4 address cannot enter the IPv6 list under a second spelling.
    row("v4 written as v6", "::ffff:192.0.2.1", "", false);
    row("prefix", "192.0.2.0/24", "", false);
    row("port", "192.0.2.1:500", "", false);
    row("bracketed v6", "[2001:db8::1]", "", false);
    row("zone", "fe80::1%eth0", "", false);
    // Nothing is trimmed: the whole text has to be the address, so a blank before it or a newline
    // after it refuses it.
    row("leading space", " 192.0.2.1", "", false);
    row("trailing newline", "192.0.2.1\n", "", false);
    row("three parts", "192.0.2", "", false);
    row("octal-looking", "192.0.2.01", "", false);
    row("hex", "0xc0.0.2.1", "", false);
    row("host name", "vpn.example.test", "", false);
    row("rule injection", "192.0.2.1 accept; flush ruleset", "", false);
    row("set injection", "192.0.2.1, 0.0.0.0/0", "", false);
    // The explicit length of 15 is nine characters of address, the NUL and five more. Without it
    // the QByteArray would end at the NUL and hold a valid address.
    row("embedded NUL", QByteArray("192.0.2.1\0 drop", 15), "", false);
    row("overlong", QByteArray(200, '1'), "", false);
}

void TestGuardRules::readsOnlyAddresses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, canonical);
    QFETCH(bool, v6);
    // The view is built from pointer and size, so bytes after a NUL reach the parser too.
    const std::optional<Address> address =
        parseAddress(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(address.has_value(), !canonical.isEmpty());
    if (address) {
        QCOMPARE(QString::fromStdString(address->text), canonical);
        QCOMPARE(address->family, v6 ? Family::V6 : Family::V4);
    }
}

void TestGuardRules::readsOnlyInterfaceNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ipsec0") << QByteArray("ipsec0") << true;
    QTest::newRow("punctuation") << QByteArray("wg-home_1.2") << true;
    // Linux allows 15 characters for an interface name, as its 16-byte field includes the final
    // NUL. This row and the next stand on the two sides of that limit.
    QTest::newRow("15 characters") << QByteArray(15, 'a') << true;
    QTest::newRow("16 characters") << QByteArray(16, 'a') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("space") << QByteArray("eth 0") << false;
    QTest::newRow("quote") << QByteArray("eth\"0") << false;
    // In nft a trailing star matches all names with that beginning, so one such entry would cover
    // many devices.
    QTest::newRow("nft wildcard") << QByteArray("eth*") << false;
    QTest::newRow("slash") << QByteArray("a/b") << false;
    QTest::newRow("brace") << QByteArray("lo}") << false;
    QTest::newRow("newline") << QByteArray("tun0\n") << false;
    QTest::newRow("not ASCII") << QByteArray("t\xc3\xbcn0") << false;
    // Six bytes: "tun0", the NUL and an "x". The given length keeps the part behind the NUL in the
    // test.
    QTest::newRow("embedded NUL") << QByteArray("tun0\0x", 6) << false;
}

void TestGuardRules::readsOnlyInterfaceNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, valid);
    QCOMPARE(isInterfaceName(std::string_view(name.constData(), std::size_t(name.size()))), valid);
}

// The numbers say how many gateways, backends and interfaces to generate, while ports are listed
// outright. Each refused row breaks a single rule, so a failure points to that rule.
void TestGuardRules::refusesWholeRequests_data()
{
    QTest::addColumn<int>("gateways");
    QTest::addColumn<int>("backends");
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<int>("interfaces");
    QTest::addColumn<bool>("valid");
    // Eight of each is the most allowed, and 65535 is the highest port. The rows with nine go one
    // beyond.
    QTest::newRow("at the bounds")
        << 8 << 8 << QList<int> {1, 2, 3, 4, 5, 6, 7, 65535} << 8 << true;
    // An empty request is valid and yields a block that names no gateway, backend or tunnel.
    QTest::newRow("nothing but the link") << 0 << 0 << QList<int> {} << 0 << true;
    QTest::newRow("nine gateways") << 9 << 1 << QList<int> {443} << 1 << false;
    QTest::newRow("nine backends") << 1 << 9 << QList<int> {443} << 1 << false;
    QTest::newRow("nine ports") << 1 << 1 << QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9} << 1 << false;
    QTest::newRow("nine interfaces") << 1 << 1 << QList<int> {443} << 9 << false;
    QTest::newRow("port zero") << 1 << 1 << QList<int> {443, 0} << 1 << false;
    // Backends and ports only make sense together: either one without the other refuses the
    // request, while leaving out both is fine.
    QTest::newRow("backend without port") << 1 << 1 << QList<int> {} << 1 << false;
    QTest::newRow("port without backend") << 1 << 0 << QList<int> {443} << 1 << false;
}

void TestGuardRules::refusesWholeRequests()
{
    QFETCH(int, gateways);
    QFETCH(int, backends);
    QFETCH(QList<int>, ports);
    QFETCH(int, interfaces);
    QFETCH(bool, valid);
    BlockRequest request;
    for (int i = 0; i < gateways; ++i)
        request.gateways.push_back("192.0.2." + std::to_string(i + 1));
    for (int i = 0; i < backends; ++i)
        request.backends.push_back("2001:db8::" + std::to_string(i + 1));
    for (const int port : ports)
        request.backendPorts.push_back(std::uint16_t(port));
    for (int i = 0; i < interfaces; ++i)
        request.interfaces.push_back("tun" + std::to_string(i));
    const Validation validation = validate(request);
    QCOMPARE(validation.request.has_value(), valid);
    // The error text is present exactly when the request is refused, so a caller can rely on
    // either one.
    QCOMPARE(validation.error.empty(), valid);

    // One bad part among good ones refuses all of it.
    request.interfaces.push_back("eth0; flush ruleset");
    // In the row without any entries the bad name is the sole interface, so there it alone decides
    // the refusal.
    QVERIFY(!validate(request).request);
}

void TestGuardRules::collapsesDuplicates()
{
    BlockRequest request;
    // Four entries become two: the IPv4 address is repeated literally, while the IPv6 one differs
    // only in case and matches once both are in canonical form.
    request.gateways = {"192.0.2.1", "192.0.2.1", "2001:DB8::1", "2001:db8::1"};
    request.backends = {"198.51.100.7"};
    request.backendPorts = {443, 443};
    request.interfaces = {"ipsec0", "ipsec0"};
    const Validation validation = validate(request);
    QVERIFY(validation.request);
    QCOMPARE(validation.request->gateways.size(), std::size_t(2));
    QCOMPARE(validation.request->backendPorts.size(), std::size_t(1));
    QCOMPARE(validation.request->interfaces.size(), std::size_t(1));
}

void TestGuardRules::nftLoadsTheTableAndRemovesItTwice()
{
    // The conditions are checked from cheap to costly, and each one that is missing skips the test
    // instead of failing it.
    if (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
        QSKIP("nft is not installed");
    if (geteuid() != 0)
        QSKIP("loading a table needs root");
    QByteArray output;
    // A trial run of the harmless "true" shows whether a namespace can be created, so that a later
    // failure can be blamed on the script.
    if (runNft({QStringLiteral("true")}, "") != 0)
        QSKIP("no network namespace can be made here");

    // Loaded in a namespace of its own, then removed; removing again is not an error.
    const std::string script = rulesetText(typicalBlock()) + removalText() + removalText();
    // The tables are listed by the same shell, since the namespace and its contents are gone when
    // that shell ends. The "&&" makes a failed load show up as the exit code.
    QCOMPARE(runNft({QStringLiteral("nft -f - && nft list tables")}, script, &output), 0);
    QVERIFY2(!output.contains("kelvane_guard"), output.constData());

    // Replacing a block with another is one transaction, and the table is there afterwards.
    ValidRequest other = typicalBlock();
    // Leaves a single IPv4 gateway that the first block lacks, so the listing shows which of the
    // two blocks is in force.
    other.gateways = {Address {Family::V4, "192.0.2.77"}};
    const std::string twice = rulesetText(typicalBlock()) + rulesetText(other);
    QCOMPARE(
        runNft({QStringLiteral("nft -f - && nft list table inet kelvane_guard")}, twice, &output),
        0);
    QVERIFY2(output.contains("192.0.2.77"), output.constData());
    // The space at the end keeps the search from matching a longer address with the same
    // beginning, such as 192.0.2.10.
    QVERIFY2(!output.contains("192.0.2.1 "), output.constData());
    // The loaded table must drop by default, so that what no rule accepts is refused by the kernel
    // as well as in the in-memory checks.
    QVERIFY2(output.contains("policy drop"), output.constData());
}

QTEST_GUILESS_MAIN(TestGuardRules)
#include "test_guard_rules.moc"
