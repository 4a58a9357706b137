/*
 * Pins down the binary message format from both directions. Values and call envelopes are encoded
 * and decoded again and must come back equal, while hand-written byte strings that break the
 * format must raise CodecException. Further tests cover the limits that protect the decoder from
 * hostile sizes: how deep lists may nest, and how much memory a message can make it reserve, which
 * an AllocationProbe measures. Tests at or near those limits make sure that valid messages still
 * pass.
 */
#include "engine/channels/codec.h"
#include "tests/engine/allocation_probe.h"

#include <QTest>
#include <QtEndian>
#include <limits>

using namespace engine;

// Lets the type be used as a column of test data.
Q_DECLARE_METATYPE(engine::EncodableValue)

class TestCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<EncodableValue>("value");
        QTest::newRow("null") << EncodableValue();
        QTest::newRow("true") << EncodableValue(true);
        QTest::newRow("false") << EncodableValue(false);
        QTest::newRow("zero") << EncodableValue(0);
        QTest::newRow("int64 min") << EncodableValue(std::numeric_limits<std::int64_t>::min());
        QTest::newRow("int64 max") << EncodableValue(std::numeric_limits<std::int64_t>::max());
        QTest::newRow("double") << EncodableValue(-1.5e300);
        QTest::newRow("empty text") << EncodableValue(QString());
        QTest::newRow("utf-8 text") << EncodableValue(QStringLiteral("São Paulo 🇧🇷"));
        QTest::newRow("long text") << EncodableValue(QString(70000, QLatin1Char('x')));
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        QTest::newRow("bytes") << EncodableValue(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("list") << EncodableValue(
            EncodableList {1, QStringLiteral("a"), EncodableValue()});
        QTest::newRow("ordered map") << EncodableValue(
            EncodableMap {{QStringLiteral("Type"), QStringLiteral("IKEv2")},
                          {QStringLiteral("Server"), QStringLiteral("vpn.example")},
                          {QStringLiteral("Address"),
                           EncodableList {EncodableMap {{QStringLiteral("x"), 2.5}}}}});
    }

    void roundTrip()
    {
        QFETCH(EncodableValue, value);
        const QByteArray bytes = codec::encode(value);
        QCOMPARE(codec::decode(bytes), value);
    }

    // Reads the entries by position, with keys put in reverse alphabetical order, so a decoder
    // that sorted them would be caught.
    void mapKeepsKeyOrder()
    {
        const EncodableMap map {{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}};
        const auto decoded = codec::decode(codec::encode(map)).toMap();
        QCOMPARE(decoded.at(0).first, QStringLiteral("b"));
        QCOMPARE(decoded.at(1).first, QStringLiteral("a"));
    }

    // The sums are tag, size field and text. A size up to 253 fits in one byte; 254 is the first
    // to need a marker and two more bytes; 70000 exceeds 65535, so it takes a marker and four
    // bytes.
    void sizesUseTheirWidths()
    {
        QCOMPARE(codec::encode(QString(253, QLatin1Char('a'))).size(), 1 + 1 + 253);
        QCOMPARE(codec::encode(QString(254, QLatin1Char('a'))).size(), 1 + 3 + 254);
        QCOMPARE(codec::encode(QString(70000, QLatin1Char('a'))).size(), 1 + 5 + 70000);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown tag") << QByteArray("\x09", 1);
        QTest::newRow("truncated int") << QByteArray("\x03\x01\x02", 3);
        QTest::newRow("truncated double") << QByteArray("\x04\x01", 2);
        // The literal is split because a hex escape takes in as many hex digits as follow, and "a"
        // and "b" would count as such. The text claims five bytes where two remain.
        QTest::newRow("text longer than data") << QByteArray("\x05\x05"
                                                             "ab",
                                                             4);
        QTest::newRow("huge 32-bit size") << QByteArray("\x06\xff\xff\xff\xff\x7f", 6);
        QTest::newRow("huge list count") << QByteArray("\x07\xff\x00\x00\x00\x10", 6);
        QTest::newRow("huge map count") << QByteArray("\x08\xfe\xff\xff", 4);
        QTest::newRow("map key not text")
            << QByteArray("\x08\x01\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
        QTest::newRow("truncated size") << QByteArray("\x05\xfe\x01", 3);
        QTest::newRow("trailing bytes") << QByteArray("\x00\x00", 2);
        // A thousand lists, one inside the other, around a null. Nothing else is wrong with the
        // message, so only the depth limit can refuse it, before recursion uses up the stack.
        QByteArray deep;
        for (int i = 0; i < 1000; ++i)
            deep.append("\x07\x01", 2);
        deep.append('\x00');
        QTest::newRow("deep nesting") << deep;
    }

    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecException, codec::decode(bytes));
    }

    // The counterpart of "deep nesting": exactly kMaxDepth lists around a null are still accepted,
    // so the limit cannot be off by one on the strict side.
    void nestingAtTheLimitDecodes()
    {
        QByteArray bytes;
        for (int i = 0; i < codec::kMaxDepth; ++i)
            bytes.append("\x07\x01", 2);
        bytes.append('\x00');
        QVERIFY(codec::decode(bytes).isList());
    }

    // Lists nested to the depth limit, each claiming as many elements as the rest of the
    // message has bytes: each claim alone fits, together they cannot.
    void nestedClaimsCannotAmplifyAllocations()
    {
        constexpr int kMessageBytes = 64 * 1024;
        QByteArray bytes;
        for (int level = 0; level < codec::kMaxDepth; ++level) {
            uchar size[4];
            // The 6 is this level's own header: tag, size marker and four size bytes. The
            // outermost list thus claims 65536 - 0 - 6 = 65530 elements, the next one 65524, and
            // so on.
            qToLittleEndian<quint32>(quint32(kMessageBytes - bytes.size() - 6), size);
            bytes.append('\x07').append('\xff').append(reinterpret_cast<const char *>(size), 4);
        }
        // Fills the message up to exactly kMessageBytes with nulls of one byte each, so that the
        // innermost claim is true and the outer ones run short.
        bytes.append(QByteArray(kMessageBytes - bytes.size(), '\0'));

        // Has no limit and only counts. It starts after the message is built, so the message's own
        // memory is left out. The bound below is 64 times 64 KiB, or 4 MiB in total.
        enginetest::AllocationProbe probe;
        QVERIFY_THROWS_EXCEPTION(CodecException, codec::decode(bytes));
        // Everything reserved stays in proportion to the message itself.
        QVERIFY2(probe.requestedBytes() < 64 * std::size_t(kMessageBytes),
                 QByteArray::number(qulonglong(probe.requestedBytes())).constData());
    }

    // Guards against the opposite mistake: a decoder that budgets elements against remaining bytes
    // must not refuse an honest message in which nothing is left over.
    void tightlyPackedSiblingsStillDecode()
    {
        // Every byte is spoken for, by the outer list's items and by the inner ones.
        const EncodableValue packed(EncodableList {EncodableList {EncodableValue(), true},
                                                   EncodableMap {{QString(), EncodableValue()}},
                                                   EncodableList {}});
        QCOMPARE(codec::decode(codec::encode(packed)), packed);
    }

    void envelopes()
    {
        const MethodCall call {QStringLiteral("connect"),
                               EncodableMap {{QStringLiteral("Server"), QStringLiteral("h")}}};
        const MethodCall back = codec::decodeMethodCall(codec::encodeMethodCall(call));
        QCOMPARE(back.method, call.method);
        QCOMPARE(back.arguments, call.arguments);

        const Envelope ok = codec::decodeEnvelope(codec::encodeSuccess(2));
        QCOMPARE(int(ok.kind), int(Envelope::Kind::Success));
        QCOMPARE(ok.value, EncodableValue(2));

        const Envelope err = codec::decodeEnvelope(
            codec::encodeError(QStringLiteral("ARGS_ERR"), QStringLiteral("Arguments missing")));
        QCOMPARE(int(err.kind), int(Envelope::Kind::Error));
        QCOMPARE(err.errorCode, QStringLiteral("ARGS_ERR"));
        QCOMPARE(err.errorMessage, QStringLiteral("Arguments missing"));
        QVERIFY(err.errorDetails.isNull());

        // An empty reply is a valid one and means that the method is not implemented, whereas an
        // unknown leading byte is an error.
        QCOMPARE(int(codec::decodeEnvelope({}).kind), int(Envelope::Kind::NotImplemented));
        QVERIFY_THROWS_EXCEPTION(CodecException, codec::decodeEnvelope(QByteArray("\x02", 1)));
        // A lone number is a well-formed value but not a method call, so decoding it as one must
        // fail too.
        QVERIFY_THROWS_EXCEPTION(CodecException, codec::decodeMethodCall(codec::encode(5)));
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
