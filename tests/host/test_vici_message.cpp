// The VICI codec: what charon sends is read exactly, and hostile bytes are refused with an
// error before anything is allocated for them.
#include "vici/vici_message.h"

#include <QTest>

using namespace vici;

namespace {

// Builds a string from byte values, zeros included, which a plain literal would cut at the first
// zero.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(char(v));
    return out;
}

// key1 = value1, section1 { sub-section { key2 = value2 } list1 = [item1, item2] }
const std::string kExample =
    bytes({3,   4,   'k', 'e', 'y', '1', 0,   6,   'v', 'a', 'l', 'u', 'e', '1', 1,   8,
           's', 'e', 'c', 't', 'i', 'o', 'n', '1', 1,   11,  's', 'u', 'b', '-', 's', 'e',
           'c', 't', 'i', 'o', 'n', 3,   4,   'k', 'e', 'y', '2', 0,   6,   'v', 'a', 'l',
           'u', 'e', '2', 2,   4,   5,   'l', 'i', 's', 't', '1', 5,   0,   5,   'i', 't',
           'e', 'm', '1', 5,   0,   5,   'i', 't', 'e', 'm', '2', 6,   2});

// Opens `depth` sections named "s", one inside the other, then closes them all. nested(2) is 01 01
// 's' 01 01 's' 02 02: start, name length, name, twice, then two ends.
std::string nested(int depth)
{
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += bytes({1, 1, 's'});
    for (int i = 0; i < depth; ++i)
        out += bytes({2});
    return out;
}

} // namespace

class TestViciMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheDaemonsEncodingAndWritesItBack()
    {
        const Section message = decodeMessage(kExample);
        QCOMPARE(message.text("key1"), std::string("value1"));
        const Section *section1 = message.section("section1");
        QVERIFY(section1);
        QVERIFY(section1->section("sub-section"));
        QCOMPARE(section1->section("sub-section")->text("key2"), std::string("value2"));
        QVERIFY(section1->list("list1"));
        QCOMPARE(*section1->list("list1"), (std::vector<std::string> {"item1", "item2"}));

        Packet packet {PacketType::Event, "list-sa", message};
        // Type 7, then the name's length, which is also 7 for "list-sa", then the message byte for
        // byte. Equality holds only if the elements keep the order in which they were read.
        QCOMPARE(encodePacket(packet), bytes({7, 7}) + "list-sa" + kExample);
        QCOMPARE(decodePacket(encodePacket(packet)), packet);
        const std::string frame = encodeFrame(packet);
        // The first four bytes give the payload size without counting themselves. Here the message
        // has 77 bytes and the packet 1 + 1 + 7 + 77 = 86, so the frame is 90 long and its header
        // says 86.
        QCOMPARE(payloadLength(std::string_view(frame).substr(0, 4)), frame.size() - 4);
    }

    void valuesAreBytes()
    {
        Section message;
        // The explicit length 3 keeps the leading zero byte, at which the constructor would
        // otherwise stop.
        const std::string binary("\0\xff\n", 3);
        message.set("data", binary);
        // A response carries no name, so dropping the type byte leaves the bare message.
        QCOMPARE(decodeMessage(encodePacket({PacketType::CmdResponse, {}, message}).substr(1))
                     .text("data"),
                 binary);
    }

    void refusesMalformedMessages_data()
    {
        QTest::addColumn<QByteArray>("payload");
        const auto add = [](const char *name, const std::string &payload) {
            QTest::newRow(name) << QByteArray::fromStdString(payload);
        };
        add("empty packet", "");
        // One above 7, the event type used in the round trip.
        add("unknown packet type", bytes({8}));
        add("name cut short", bytes({0, 9, 'a'}));
        // Type 1 is a response, so the message starts at once: key "k" with a two-byte length of
        // 9, but a single byte behind it. Most rows below share this leading 1.
        add("value longer than the bytes", bytes({1, 3, 1, 'k', 0, 9, 'v'}));
        add("value length cut short", bytes({1, 3, 1, 'k', 0}));
        add("section left open", bytes({1, 1, 1, 's'}));
        add("section end without a section", bytes({1, 2}));
        add("list left open", bytes({1, 4, 1, 'l', 5, 0, 1, 'x'}));
        add("list item outside a list", bytes({1, 5, 0, 1, 'x'}));
        add("list end outside a list", bytes({1, 6}));
        add("key inside a list", bytes({1, 4, 1, 'l', 3, 1, 'k', 0, 0, 6}));
        add("nested list", bytes({1, 4, 1, 'l', 4, 1, 'm', 6, 6}));
        add("unknown element", bytes({1, 9}));
        // The sections are balanced, so depth is the sole reason to refuse this one.
        add("too deep", bytes({1}) + nested(kMaxDepth + 1));
    }

    void refusesMalformedMessages()
    {
        QFETCH(QByteArray, payload);
        QVERIFY_THROWS_EXCEPTION(ProtocolError, decodePacket(payload.toStdString()));
    }

    void nestingUpToTheLimitIsRead()
    {
        // Exactly the limit must pass. Together with the "too deep" row, one level more, this pins
        // the edge from both sides.
        const Packet packet = decodePacket(bytes({1}) + nested(kMaxDepth));
        const Section *inner = &packet.message;
        for (int i = 0; i < kMaxDepth; ++i) {
            inner = inner->section("s");
            QVERIFY(inner);
        }
    }

    void frameLengthsAreBoundedBeforeAnyAllocation_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << QByteArray::fromHex("00000000") << false;
        QTest::newRow("one byte") << QByteArray::fromHex("00000001") << true;
        // 0x00080000 is 524288, the largest length accepted; the next row is one byte more.
        QTest::newRow("512 KiB") << QByteArray::fromHex("00080000") << true;
        QTest::newRow("512 KiB + 1") << QByteArray::fromHex("00080001") << false;
        // Read as a signed number this would be -1 and slip under an upper bound.
        QTest::newRow("4 GiB - 1") << QByteArray::fromHex("ffffffff") << false;
        QTest::newRow("short header") << QByteArray::fromHex("000000") << false;
    }

    void frameLengthsAreBoundedBeforeAnyAllocation()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, accepted);
        // The size is passed along because the headers contain zero bytes.
        const std::string_view view(header.constData(), std::size_t(header.size()));
        if (accepted)
            QVERIFY(payloadLength(view) > 0);
        else
            QVERIFY_THROWS_EXCEPTION(ProtocolError, payloadLength(view));
    }

    void refusesToEncodeWhatTheLengthFieldsCannotCarry()
    {
        Section longName;
        // One byte over the limit, so an encoder that let the length wrap around would write a
        // wrong but plausible frame.
        longName.set(std::string(kMaxNameLength + 1, 'n'), "v");
        QVERIFY_THROWS_EXCEPTION(ProtocolError,
                                 encodePacket({PacketType::CmdRequest, "x", longName}));
        Section longValue;
        longValue.set("k", std::string(kMaxValueLength + 1, 'v'));
        QVERIFY_THROWS_EXCEPTION(ProtocolError,
                                 encodePacket({PacketType::CmdRequest, "x", longValue}));
        Section tooBig;
        // Each value is at its own limit and allowed, so the total is what must be refused. At
        // 65535 bytes, the most a two-byte length can hold, ten make 655350, above the 524288 of a
        // frame. Distinct keys make them add up.
        for (int i = 0; i < 10; ++i)
            tooBig.set("k" + std::to_string(i), std::string(kMaxValueLength, 'v'));
        QVERIFY_THROWS_EXCEPTION(ProtocolError,
                                 encodePacket({PacketType::CmdRequest, "x", tooBig}));
    }
};

QTEST_APPLESS_MAIN(TestViciMessage)
#include "test_vici_message.moc"
