/*
 * Checks in two steps how the program settles on a VPN facility: first the choice made from a
 * setting and three yes/no probes, then the setting itself as read from the environment. Both are
 * table-driven, with a _data function filling the rows its test fetches. The steps meet in the
 * misspelt name, whose settings go on into chooseFacility to show that the configuration error
 * survives as the reason.
 */
#include "host/platform/facility_settings.h"

#include <QTest>

using host::platform::chooseFacility;
using host::platform::FacilityProbes;
using host::platform::FacilitySettings;
using Facility = FacilitySettings::Facility;

// Lets the enum travel as a test-data column; the macro has to stand outside every namespace and
// before the first use of the type in a column.
Q_DECLARE_METATYPE(Facility)

// The facility the program runs on, as the setting and what this machine offers decide it.
class TestFacilityChoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<Facility>("setting");
        QTest::addColumn<bool>("networkManager");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<bool>("vici");
        QTest::addColumn<Facility>("chosen");
        QTest::addColumn<QString>("reasonHas");

        // Fixes the column order in one place, since the streamed values must match the addColumn
        // calls above in number, order and type.
        const auto row = [](const char *name, Facility setting, bool nm, bool plugin, bool vici,
                            Facility chosen, const char *reasonHas) {
            QTest::newRow(name) << setting << nm << plugin << vici << chosen
                                << QString::fromLatin1(reasonHas);
        };
        // With everything on offer NetworkManager wins, although VICI answers as well.
        row("auto: NetworkManager with the plugin", Facility::Auto, true, true, true,
            Facility::NetworkManager, "strongSwan plugin is installed");
        row("auto: NetworkManager without the plugin, VICI answers", Facility::Auto, true, false,
            true, Facility::StrongSwan, "plugin is not installed");
        row("auto: NetworkManager without the plugin, no VICI", Facility::Auto, true, false, false,
            Facility::None, "Install the packages network-manager-strongswan");
        // NetworkManager counts only when it runs and has the plugin: here the plugin alone is not
        // enough, so the choice moves on to VICI.
        row("auto: plugin installed, NetworkManager not running, VICI answers", Facility::Auto,
            false, true, true, Facility::StrongSwan, "NetworkManager is not running");
        row("auto: nothing", Facility::Auto, false, true, false, Facility::None,
            "Install network-manager-strongswan");
        row("auto: nothing at all", Facility::Auto, false, false, false, Facility::None,
            "neither NetworkManager nor strongSwan");
        row("simulator by name, even with NetworkManager", Facility::Simulator, true, true, true,
            Facility::Simulator, "vpnFacility");
        // A facility set by name is taken whatever the probes say: here VICI does not answer, and
        // in the next row neither NetworkManager nor its plugin is there. The reason then names
        // the setting instead of the machine's state.
        row("strongswan by name", Facility::StrongSwan, true, true, false, Facility::StrongSwan,
            "vpnFacility");
        row("networkmanager by name", Facility::NetworkManager, false, false, true,
            Facility::NetworkManager, "vpnFacility");
    }

    void choice()
    {
        QFETCH(Facility, setting);
        QFETCH(bool, networkManager);
        QFETCH(bool, plugin);
        QFETCH(bool, vici);
        QFETCH(Facility, chosen);
        QFETCH(QString, reasonHas);
        FacilitySettings settings;
        settings.facility = setting;
        settings.viciSocket = QStringLiteral("/run/charon.vici");
        // The probes return the row's values, so the result does not depend on what runs on the
        // test machine.
        const FacilityProbes probes {[=]() { return networkManager; }, [=]() { return plugin; },
                                     [=]() {
                                         return vici;
                                     }};
        const auto choice = chooseFacility(settings, probes);
        QCOMPARE(choice.facility, chosen);
        QVERIFY2(choice.reason.contains(reasonHas), qPrintable(choice.reason));
    }

    // Read from the environment as the program reads it: the default, each name, and a name
    // that is none of them.
    void settingNames_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<Facility>("facility");
        QTest::addColumn<bool>("problem");
        QTest::newRow("unset") << QByteArray() << Facility::Auto << false;
        QTest::newRow("auto") << QByteArray("auto") << Facility::Auto << false;
        // The spaces around the name are deliberate: they must not turn a known name into a
        // problem.
        QTest::newRow("NetworkManager")
            << QByteArray(" NetworkManager ") << Facility::NetworkManager << false;
        QTest::newRow("strongswan") << QByteArray("strongswan") << Facility::StrongSwan << false;
        QTest::newRow("simulator") << QByteArray("simulator") << Facility::Simulator << false;
        QTest::newRow("misspelt") << QByteArray("simulater") << Facility::None << true;
    }

    void settingNames()
    {
        QFETCH(QByteArray, value);
        QFETCH(Facility, facility);
        QFETCH(bool, problem);
        const QByteArray old = qgetenv("KELVANE_VPN_FACILITY");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Points the configuration directory at nothing, so a kelvane.conf of the user running the
        // tests cannot supply a facility, and the unset row really sees the default.
        qputenv("XDG_CONFIG_HOME", "/nonexistent");
        // Only the unset row holds a null array.
        if (value.isNull())
            qunsetenv("KELVANE_VPN_FACILITY");
        else
            qputenv("KELVANE_VPN_FACILITY", value);
        const FacilitySettings settings = FacilitySettings::fromConfiguration();
        qputenv("KELVANE_VPN_FACILITY", old);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(settings.facility, facility);
        QCOMPARE(!settings.problem.isEmpty(), problem);
        if (problem) {
            QVERIFY(settings.problem.contains(QLatin1String("\"simulater\" is unknown")));
            // The configuration error is what a Connect fails with, not a fall-back.
            const auto choice = chooseFacility(settings,
                                               {[] { return true; }, [] { return true; },
                                                [] {
                                                    return true;
                                                }});
            // All three probes say yes, which under Auto would give NetworkManager, so None can
            // only come from the problem in the settings.
            QCOMPARE(choice.facility, Facility::None);
            QCOMPARE(choice.reason, settings.problem);
        }
    }
};

QTEST_GUILESS_MAIN(TestFacilityChoice)
#include "test_facility_choice.moc"
