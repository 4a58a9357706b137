/*
 * Pins down how eSIM plans and purchased profiles are read from JSON, what the built-in catalogue
 * contains, and how a profile turns megabytes into display text and a progress value. Reading
 * follows one pattern: a missing key gets a default, while a value of the wrong type raises
 * TypeError. Some profile defaults are not constants but depend on the clock and on the settings
 * file, so those tests prepare both before parsing. The catalogue is compared field by field with
 * literal rows, which means that a change to a plan has to be made in both places.
 */
#include "core/services/esim_catalog.h"
#include "core/services/esim_models.h"
#include "engine/errors.h"
#include "engine/time.h"
#include "tests/core/services/service_test_support.h"
#include "tests/support/test_environment.h"

#include <QTest>
#include <memory>

using namespace kelvane;
using testsupport::TestEnvironment;

class TestEsimModels : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and again for each data row, so
    // settings written for one test stay in that test's own environment.
    void init() { env = std::make_unique<TestEnvironment>(); }
    void cleanup() { env.reset(); }

    // With just an id present, the remaining fields show their defaults. The missing country name
    // stays empty text, while the missing country code becomes "BR" and the missing flag becomes
    // the globe.
    void planWithOnlyAnId()
    {
        const EsimPlan plan = EsimPlan::fromJson(parseJson(R"({"id":"p1"})"));
        QCOMPARE(plan.id, QStringLiteral("p1"));
        QCOMPARE(plan.countryCode, QStringLiteral("BR"));
        QCOMPARE(plan.region, QStringLiteral("Global"));
        QCOMPARE(plan.countryName, QString());
        QCOMPARE(plan.flagEmoji, QStringLiteral("🌍"));
        QCOMPARE(plan.dataGb, 5);
        QCOMPARE(plan.validityDays, 30);
        QCOMPARE(plan.priceBrl, 49.9);
        QCOMPARE(plan.priceUsd, 9.9);
        QCOMPARE(plan.networkType, QStringLiteral("5G / 4G LTE"));
        QCOMPARE(plan.carrier, QStringLiteral("Tier-1 Local Network"));
        QCOMPARE(plan.recommendedVpnServerId, QStringLiteral("1"));
        QCOMPARE(plan.isPopular, false);
        QCOMPARE(plan.features, QStringList());
    }

    // Covers values that are accepted although they are not in the plain expected form: fractions,
    // negative numbers, whole-number prices, null and mixed lists.
    void planValues()
    {
        const EsimPlan plan = EsimPlan::fromJson(
            parseJson(R"({"id":"x","dataGb":2.9,"validityDays":-1.5,"priceBrl":10,"priceUsd":null,)"
                      R"("hotspotAllowed":false,"isPopular":true,"features":["a",1,null]})"));
        // Fractions are cut towards zero: 2.9 becomes 2, and -1.5 becomes -1 where rounding down
        // would give -2. The negative result is kept and not replaced by the default of 30.
        QCOMPARE(plan.dataGb, 2);
        QCOMPARE(plan.validityDays, -1);
        // A price written as a whole number is accepted and becomes 10.0.
        QCOMPARE(plan.priceBrl, 10.0);
        // An explicit null counts as a missing key, so the default 9.9 is used.
        QCOMPARE(plan.priceUsd, 9.9);
        QVERIFY(plan.isPopular);
        // List elements are converted to text one by one, and here null becomes the word "null"
        // instead of being skipped or read as missing.
        QCOMPARE(plan.features, (QStringList {"a", "1", "null"}));
    }

    // Each object holds a single wrong value, so a failure points at one field. Scalar fields are
    // strict where list elements are not: the number 1 is refused as an id, yet accepted inside
    // features.
    void planWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("object");
        // This key is type-checked like the others, so text in it makes the whole plan unreadable.
        QTest::newRow("hotspotAllowed text") << QByteArray(R"({"hotspotAllowed":"yes"})");
        QTest::newRow("id number") << QByteArray(R"({"id":1})");
        // Text is refused even when it spells a number.
        QTest::newRow("dataGb text") << QByteArray(R"({"dataGb":"5"})");
        QTest::newRow("priceBrl boolean") << QByteArray(R"({"priceBrl":true})");
        // The number 1 is not taken as true.
        QTest::newRow("isPopular number") << QByteArray(R"({"isPopular":1})");
        QTest::newRow("features text") << QByteArray(R"({"features":"a"})");
    }
    void planWrongTypes()
    {
        QFETCH(QByteArray, object);
        // The objects are all valid JSON, so the exception comes from fromJson() and not from the
        // parser.
        QVERIFY_THROWS_EXCEPTION(engine::TypeError, EsimPlan::fromJson(parseJson(object)));
    }

    // The order is part of the contract: catalogRows() and the purchase tests pick plans by index,
    // so inserting a plan in the middle would shift what they refer to.
    void catalogIdsAndOrder()
    {
        QStringList ids;
        for (const EsimPlan &plan : builtInEsimCatalog()) {
            ids << plan.id;
            QCOMPARE(plan.recommendedVpnServerId, QStringLiteral("1"));
        }
        QCOMPARE(ids,
                 (QStringList {"esim_br_1gb_7d", "esim_br_3gb_15d", "esim_br_5gb_30d",
                               "esim_br_10gb_30d", "esim_us_3gb_15d", "esim_us_5gb_30d",
                               "esim_us_10gb_30d", "esim_eu_5gb_30d", "esim_eu_10gb_30d",
                               "esim_global_5gb_30d"}));
    }

    // Each row spells out one plan in full. The index counts from 0 while the row names count from
    // 1, so row "4" is index 3.
    void catalogRows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("countryName");
        QTest::addColumn<QString>("flag");
        // The type given here must match the cell exactly, which is why the rows wrap their whole
        // numbers in qint64(). Bare string literals need no wrapping, since Qt Test stores them as
        // QString.
        QTest::addColumn<qint64>("dataGb");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<double>("brl");
        QTest::addColumn<double>("usd");
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("popular");
        QTest::addColumn<QStringList>("features");

        // The two prices are separate figures, not one converted from the other: 19.90 / 3.90 is
        // about 5.10, while 159.90 / 31.90 in the last row is about 5.01.
        QTest::newRow("1") << 0 << "BR"
                           << "Brasil"
                           << "Brasil 5G (1 GB • 7 Dias)"
                           << "🇧🇷" << qint64(1) << qint64(7) << 19.90 << 3.90 << "5G / 4G LTE"
                           << "Vivo / Claro Brasil" << false
                           << QStringList {
                                  "Ativação instantânea 1-Click no iPhone e Android",
                                  "Cobertura 5G Nacional (Vivo / Claro)",
                                  "Ideal para emergência, fim de semana ou linha secundária",
                                  "Roteador / Hotspot liberado"};
        // The feature texts are close to those of the first row but not equal: the coverage line
        // here says "Vivo e Claro", not "Vivo / Claro". The comparison is exact, so such lines
        // cannot be copied between rows.
        QTest::newRow("2") << 1 << "BR"
                           << "Brasil"
                           << "Brasil 5G (3 GB • 15 Dias)"
                           << "🇧🇷" << qint64(3) << qint64(15) << 39.90 << 7.90 << "5G / 4G LTE"
                           << "Vivo / Claro Brasil" << false
                           << QStringList {"Ativação instantânea 1-Click sem chip físico",
                                           "Cobertura 5G Nacional (Vivo e Claro)",
                                           "Roteador / Hotspot liberado",
                                           "Ideal para linha secundária ou contingência"};
        QTest::newRow("3") << 2 << "BR"
                           << "Brasil"
                           << "Brasil 5G (5 GB • 30 Dias)"
                           << "🇧🇷" << qint64(5) << qint64(30) << 59.90 << 11.90 << "5G / 4G LTE"
                           << "Vivo / Claro Brasil" << true
                           << QStringList {"5 GB para o mês inteiro sem fidelidade",
                                           "Cobertura 5G Nacional (Vivo / Claro)",
                                           "Hotspot liberado + Blindagem Kelvane",
                                           "Zero burocracia: ativou, usou"};
        // The data size appears three times, in the name, in the number and in the first feature.
        // The name is not built from the number in this test, so all three have to be changed
        // together.
        QTest::newRow("4") << 3 << "BR"
                           << "Brasil"
                           << "Brasil 5G Turbo (10 GB • 30 Dias)"
                           << "🇧🇷" << qint64(10) << qint64(30) << 99.90 << 19.90 << "5G / 4G LTE"
                           << "Vivo / Claro Brasil" << true
                           << QStringList {"10 GB de alta velocidade 5G no Brasil",
                                           "Sem fidelidade e 100% pré-pago",
                                           "Blindagem Kelvane VPN integrada",
                                           "Recarga rápida no mesmo eSIM"};
        // The network type changes with the region: the three US rows expect "5G Ultra Wideband"
        // where the Brazilian and European rows expect "5G / 4G LTE".
        QTest::newRow("5") << 4 << "US"
                           << "EUA"
                           << "Estados Unidos 5G (3 GB • 15 Dias)"
                           << "🇺🇸" << qint64(3) << qint64(15) << 29.90 << 5.90
                           << "5G Ultra Wideband"
                           << "T-Mobile / AT&T (IP EUA)" << false
                           << QStringList {
                                  "Internet 5G pronta assim que pousar nos EUA",
                                  "Combo Viagem Blindada: IP Brasil p/ Nubank, Itaú e gov.br",
                                  "Rede 5G T-Mobile e AT&T com IP Americano", "Hotspot liberado"};
        // The network feature is shorter than in the previous row, without the words about the
        // American IP.
        QTest::newRow("6") << 5 << "US"
                           << "EUA"
                           << "Estados Unidos 5G (5 GB • 30 Dias)"
                           << "🇺🇸" << qint64(5) << qint64(30) << 49.90 << 9.90
                           << "5G Ultra Wideband"
                           << "T-Mobile / AT&T (IP EUA)" << true
                           << QStringList {
                                  "Conectado assim que o avião pousar nos EUA",
                                  "Combo Viagem Blindada: IP Brasil p/ Nubank, Itaú e gov.br",
                                  "Rede 5G T-Mobile e AT&T", "Hotspot liberado"};
        QTest::newRow("7") << 6 << "US"
                           << "EUA"
                           << "Estados Unidos 5G Pro (10 GB • 30 Dias)"
                           << "🇺🇸" << qint64(10) << qint64(30) << 79.90 << 15.90
                           << "5G Ultra Wideband"
                           << "T-Mobile / AT&T (IP EUA)" << true
                           << QStringList {"10 GB 5G para viagem completa nos EUA",
                                           "Acesso sem bloqueio a bancos brasileiros com a VPN SP",
                                           "Até 80% mais econômico que roaming tradicional",
                                           "Suporte técnico 24h em Português"};
        // The name gives the size but not the duration, so the 30 days are visible only in the
        // number. This row has three features where the rows before it have four.
        QTest::newRow("8") << 7 << "EU"
                           << "Europa"
                           << "Europa Unificada 35 Países (5 GB)"
                           << "🇪🇺" << qint64(5) << qint64(30) << 44.90 << 8.90 << "5G / 4G LTE"
                           << "Vodafone / Orange / Telekom" << false
                           << QStringList {
                                  "Portugal, Espanha, França, Itália, Reino Unido +30 países",
                                  "Troca automática de operadora ao cruzar fronteiras",
                                  "Acesso seguro a bancos do Brasil sem bloqueio"};
        QTest::newRow("9") << 8 << "EU"
                           << "Europa"
                           << "Europa Unificada 35 Países (10 GB)"
                           << "🇪🇺" << qint64(10) << qint64(30) << 79.90 << 15.90 << "5G / 4G LTE"
                           << "Vodafone / Orange / Telekom" << true
                           << QStringList {"10 GB em 35 países europeus com um único eSIM",
                                           "Troca automática de operadora ao cruzar fronteiras",
                                           "Proteção Anti-Phishing em Wi-Fi de aeroportos e hotéis",
                                           "Instalação 1-Click no iPhone e Android"};
        // The country code is the word "GLOBAL" here and not a two-letter code, so code that
        // handles plans cannot count on a length of two. The network type "5G / 4G Global" also
        // occurs in this row alone.
        QTest::newRow("10") << 9 << "GLOBAL"
                            << "Global"
                            << "Passe Global 120+ Países (5 GB)"
                            << "🌍" << qint64(5) << qint64(30) << 159.90 << 31.90 << "5G / 4G Global"
                            << "Tier-1 Global Roaming" << false
                            << QStringList {"Cobertura em mais de 120 países em 5 continentes",
                                            "Ideal para roteiros multi-países e conexões longas",
                                            "Proteção DNS Shield + VPN inclusa"};
    }
    void catalogRows()
    {
        QFETCH(int, index);
        const EsimPlan &plan = builtInEsimCatalog().at(index);
        QTEST(plan.countryCode, "countryCode");
        QTEST(plan.region, "region");
        QTEST(plan.countryName, "countryName");
        QTEST(plan.flagEmoji, "flag");
        QTEST(plan.dataGb, "dataGb");
        QTEST(plan.validityDays, "days");
        // QTEST compares doubles with Qt's relative tolerance, so 19.90 need not match to the last
        // bit.
        QTEST(plan.priceBrl, "brl");
        QTEST(plan.priceUsd, "usd");
        QTEST(plan.networkType, "network");
        QTEST(plan.carrier, "carrier");
        QTEST(plan.isPopular, "popular");
        QTEST(plan.features, "features");
    }

    // An empty object must still give a complete profile. The clock is fixed first because the
    // purchase and expiry times are taken from it when the JSON has none.
    void profileDefaults()
    {
        const QDateTime fixed(QDate(2025, 3, 9), QTime(14, 5, 7, 250));
        engine::time::setClockForTesting([fixed] { return fixed; });
        const ActiveEsimProfile profile = ActiveEsimProfile::fromJson(parseJson("{}"));
        QCOMPARE(profile.orderId, QString());
        QCOMPARE(profile.iccid, QString());
        QCOMPARE(profile.planId, QString());
        QCOMPARE(profile.countryCode, QStringLiteral("BR"));
        QCOMPARE(profile.countryName, QString());
        QCOMPARE(profile.flagEmoji, QStringLiteral("🇧🇷"));
        QCOMPARE(profile.carrier, QStringLiteral("Vivo / Claro 5G"));
        QCOMPARE(profile.networkType, QStringLiteral("5G / 4G LTE"));
        QCOMPARE(profile.totalDataMb, 5120);
        QCOMPARE(profile.usedDataMb, 120);
        // The three default amounts agree with each other: 5120 in total less 120 used leaves
        // 5000.
        QCOMPARE(profile.remainingDataMb, 5000);
        QCOMPARE(profile.validityDays, 30);
        QCOMPARE(profile.status, QStringLiteral("ACTIVE_READY"));
        QCOMPARE(profile.smdpAddress, QStringLiteral("smdp.kelvane.com"));
        QCOMPARE(profile.matchingId, QStringLiteral("KV-5G-PRO"));
        // The default activation code is put together from the two fields above: "LPA:1$", the
        // address, "$" and the matching id.
        QCOMPARE(profile.lpaString, QStringLiteral("LPA:1$smdp.kelvane.com$KV-5G-PRO"));
        // The default link carries the activation code as it is, with ":" and "$" not escaped. The
        // link made for a local purchase escapes them, so the two forms must not be compared with
        // each other.
        QCOMPARE(profile.appleUniversalLink,
                 QStringLiteral("https://esimsetup.apple.com/esim_qrcode_provisioning"
                                "?carddata=LPA:1$smdp.kelvane.com$KV-5G-PRO"));
        QCOMPARE(profile.recommendedVpnServerId, QStringLiteral("1"));
        QCOMPARE(profile.purchasedAt, QStringLiteral("2025-03-09T14:05:07.250"));
        const QDateTime expires = QDateTime::fromString(profile.expiresAt, Qt::ISODateWithMs);
        // The span is 2,592,000,000 ms, more than a 32-bit int can hold, hence the LL on the first
        // factor.
        QCOMPARE(fixed.msecsTo(expires), 30LL * 24 * 3600 * 1000);
    }

    // The settings must be written before the profile is parsed, because the defaults are worked
    // out during parsing. writeSetting() has its QSettings object destroyed on return, which
    // flushes the value to the file.
    void profileDefaultsFollowTheSettings()
    {
        servicetest::writeSetting(*env, QStringLiteral("smdpAddress"),
                                  QStringLiteral("sm-dp.example.org"));
        // The configured link has no query part; "?carddata=" and the code are appended to it.
        servicetest::writeSetting(
            *env, QStringLiteral("esimSetupLink"),
            QStringLiteral("https://setup.example.org/esim_qrcode_provisioning"));
        const ActiveEsimProfile profile = ActiveEsimProfile::fromJson(parseJson("{}"));
        QCOMPARE(profile.smdpAddress, QStringLiteral("sm-dp.example.org"));
        // A changed address must reach the code and the link as well, while the matching id keeps
        // its own default.
        QCOMPARE(profile.lpaString, QStringLiteral("LPA:1$sm-dp.example.org$KV-5G-PRO"));
        QCOMPARE(profile.appleUniversalLink,
                 QStringLiteral("https://setup.example.org/esim_qrcode_provisioning"
                                "?carddata=LPA:1$sm-dp.example.org$KV-5G-PRO"));
    }

    // Checks the key names and their order, and that writing followed by reading loses nothing.
    void profileJsonRoundTrip()
    {
        ActiveEsimProfile profile = ActiveEsimProfile::fromJson(parseJson(R"({"orderId":"o1"})"));
        // The value 7 differs from the default of 120. If toJson() left the field out, reading
        // back would give 120 and the last comparison would fail.
        profile.usedDataMb = 7;
        const json object = profile.toJson();
        QStringList keys;
        for (const auto &item : object.items())
            keys << QString::fromStdString(item.key());
        // The order is not alphabetical, as orderId comes before iccid, so a JSON type that sorts
        // its keys would fail here.
        QCOMPARE(keys,
                 (QStringList {"orderId",
                               "iccid",
                               "planId",
                               "countryCode",
                               "countryName",
                               "flagEmoji",
                               "carrier",
                               "networkType",
                               "totalDataMb",
                               "usedDataMb",
                               "remainingDataMb",
                               "validityDays",
                               "status",
                               "smdpAddress",
                               "matchingId",
                               "lpaString",
                               "appleUniversalLink",
                               "recommendedVpnServerId",
                               "purchasedAt",
                               "expiresAt"}));
        // No fixed clock is needed: both dates are in the written object, so reading it does not
        // take a new time.
        QCOMPARE(ActiveEsimProfile::fromJson(object), profile);
    }

    // The last row checks the outermost value: text in place of an object raises the same
    // TypeError as a wrong field, instead of giving a profile made of defaults.
    void profileWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("totalDataMb text") << QByteArray(R"({"totalDataMb":"5"})");
        QTest::newRow("status number") << QByteArray(R"({"status":1})");
        QTest::newRow("expiresAt boolean") << QByteArray(R"({"expiresAt":true})");
        QTest::newRow("not an object") << QByteArray(R"("esim")");
    }
    void profileWrongTypes()
    {
        QFETCH(QByteArray, object);
        QVERIFY_THROWS_EXCEPTION(engine::TypeError, ActiveEsimProfile::fromJson(parseJson(object)));
    }

    // The remaining amount is a stored field and is set independently of the other two, so a row
    // may hold figures that do not add up. The first row has 1024 in total, none used and none
    // remaining.
    void derivedValues_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("totalText");
        QTest::addColumn<QString>("remainingText");
        QTest::addColumn<double>("progress");

        QTest::newRow("1 GB") << qint64(1024) << qint64(0) << qint64(0) << "1 GB"
                              << "0.0 GB" << 0.0;
        // 5000 / 1024 is about 4.88 and shows as 4.9, while 120 / 5120 gives a progress of about
        // 0.023.
        QTest::newRow("defaults") << qint64(5120) << qint64(120) << qint64(5000) << "5 GB"
                                  << "4.9 GB" << 120.0 / 5120.0;
        // Exact halves go up: 1536 / 1024 = 1.5 gives "2 GB" and 256 / 1024 = 0.25 gives "0.3 GB".
        // Rounding halves to the even digit would give 0.2.
        QTest::newRow("halves away from zero")
            << qint64(1536) << qint64(256) << qint64(256) << "2 GB"
            << "0.3 GB" << 0.1666666666666666666;
        // 512 / 1024 = 0.5 shows as "1 GB", where rounding to even would give 0. The remaining
        // 2816 / 1024 = 2.75 becomes 2.8.
        QTest::newRow("half a gigabyte") << qint64(512) << qint64(0) << qint64(2816) << "1 GB"
                                         << "2.8 GB" << 0.0;
        // Just under the half: 1535 / 1024 is about 1.499 and stays at 1, and 1075 / 1024 is about
        // 1.0498 and stays at 1.0.
        QTest::newRow("below a half") << qint64(1535) << qint64(0) << qint64(1075) << "1 GB"
                                      << "1.0 GB" << 0.0;
        // 4096 / 1024 would be 4.0, so progress is capped at 1.0.
        QTest::newRow("used above total") << qint64(1024) << qint64(4096) << qint64(0) << "1 GB"
                                          << "0.0 GB" << 1.0;
        // A total of zero gives a progress of 0.0 instead of dividing 50 by zero.
        QTest::newRow("nothing allotted") << qint64(0) << qint64(50) << qint64(0) << "0 GB"
                                          << "0.0 GB" << 0.0;
        // Negative usage would give a negative fraction, so progress is held at 0.0 from below.
        QTest::newRow("negative usage") << qint64(1024) << qint64(-10) << qint64(1024) << "1 GB"
                                        << "1.0 GB" << 0.0;
    }
    void derivedValues()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        QFETCH(qint64, remaining);
        // The profile is built directly and not from JSON, so neither the clock nor the settings
        // play a part.
        ActiveEsimProfile profile;
        profile.totalDataMb = total;
        profile.usedDataMb = used;
        profile.remainingDataMb = remaining;
        QTEST(profile.totalGbFormatted(), "totalText");
        QTEST(profile.remainingGbFormatted(), "remainingText");
        QFETCH(double, progress);
        // qFuzzyCompare() uses a relative tolerance that is of no use next to zero. Adding 1.0 to
        // both sides makes the rows that expect 0.0 comparable.
        QVERIFY(qFuzzyCompare(1.0 + profile.usageProgress(), 1.0 + progress));
    }
};

QTEST_GUILESS_MAIN(TestEsimModels)
#include "test_esim_models.moc"
