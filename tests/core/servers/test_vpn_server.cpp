/*
 * Checks the server catalog returned by availableServers() and the value semantics of VpnServer.
 * The catalog tests pin row order, sampled field values and the address of the list, while the
 * others build or copy servers to separate equality by id from object identity. Qt Test runs each
 * private slot as a test, except that catalogRows_data() feeds catalogRows() one row at a time.
 */
#include "core/servers/vpn_server.h"

#include <QTest>

using kelvane::availableServers;
using kelvane::VpnServer;

class TestVpnServer : public QObject
{
    Q_OBJECT

private slots:
    void catalogHasElevenRowsInOrder()
    {
        // Ids are not in numeric order: "11" sits at index 2, and from index 3 on the id equals
        // the index, so index 7 holds "7".
        const QStringList expected {"1", "2", "11", "3", "4", "5", "6", "7", "8", "9", "10"};
        QStringList ids;
        for (const VpnServer &server : availableServers())
            ids << server.id();
        QCOMPARE(ids, expected);
    }

    void catalogRows_data()
    {
        // Values streamed into a row must follow this column order and these exact types, since
        // QFETCH and QTEST look them up by name and type.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("ping");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("first") << 0 << "1"
                               << "Brazil" << QStringLiteral("São Paulo") << QStringLiteral("🇧🇷")
                               << 15 << -23.5475 << -46.6361;
        QTest::newRow("id 11 third")
            << 2 << "11"
            << "South Africa"
            << "Johannesburg" << QStringLiteral("🇿🇦") << 175 << -26.2041 << 28.0473;
        QTest::newRow("negative longitude")
            << 7 << "7"
            << "Canada"
            << "Toronto" << QStringLiteral("🇨🇦") << 52 << 43.6511 << -79.347;
        QTest::newRow("last") << 10 << "10"
                              << "Switzerland"
                              << "Zurich" << QStringLiteral("🇨🇭") << 90 << 47.3769 << 8.5417;
    }

    void catalogRows()
    {
        QFETCH(int, index);
        // Holding a reference past this statement relies on the list outliving the call, which
        // catalogIsBuiltOnce() checks by comparing addresses.
        const VpnServer &server = availableServers().at(index);
        QTEST(server.id(), "id");
        QTEST(server.country(), "country");
        QTEST(server.city(), "city");
        QTEST(server.flag(), "flag");
        QTEST(server.ping(), "ping");
        QTEST(server.latitude(), "latitude");
        QTEST(server.longitude(), "longitude");
    }

    void catalogIsBuiltOnce() { QCOMPARE(&availableServers(), &availableServers()); }

    void equalityUsesIdOnly()
    {
        const VpnServer a {"4", "Germany", "Frankfurt", "x", 85, 50.0, 8.0};
        const VpnServer sameId {"4", "Elsewhere", "Other", "y", 1, -10.0, 100.0};
        const VpnServer sameFields {"5", "Germany", "Frankfurt", "x", 85, 50.0, 8.0};
        QVERIFY(a == sameId);
        QVERIFY(a != sameFields);
        // Equal servers must hash alike, or QHash and QSet lookups would miss them.
        QCOMPARE(qHash(a), qHash(sameId));
    }

    void copiesAreTheSameObject()
    {
        const VpnServer original = availableServers().at(3);
        const VpnServer copy = original;
        // Same field values, but constructed separately: it equals the original by id yet is a
        // different object, unlike the plain copy.
        const VpnServer rebuilt {original.id(),       original.country(), original.city(),
                                 original.flag(),     original.ping(),    original.latitude(),
                                 original.longitude()};
        QVERIFY(copy.isSameObject(original));
        QVERIFY(rebuilt == original);
        QVERIFY(!rebuilt.isSameObject(original));
        QVERIFY(VpnServer().id().isEmpty());
    }

    void travelsInVariants()
    {
        const QVariant variant = QVariant::fromValue(availableServers().at(2));
        // value() yields a default-constructed server on a type mismatch, whose empty id would
        // fail this comparison.
        QCOMPARE(variant.value<VpnServer>().id(), QStringLiteral("11"));
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestVpnServer)
#include "test_vpn_server.moc"
