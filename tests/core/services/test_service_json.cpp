/*
 * Checks the JSON helpers and the breach record built on them: the text form of a value, integer
 * reading with a fallback, local ISO date text, and the record's way to JSON and back. The table
 * tests send raw bytes through parseJson first, so the parser and the reader are tested together.
 * A wrong type must raise engine::TypeError and malformed text engine::FormatException. One test
 * replaces the engine clock, which outlives the test function, so cleanup has to clear it.
 */
#include "core/services/breach_record.h"
#include "core/services/iso_date_time.h"
#include "core/services/json_fields.h"
#include "engine/errors.h"
#include "engine/time.h"
#include "tests/support/test_environment.h"

#include <QTest>

using namespace kelvane;

class TestServiceJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function, even a failed one, so the clock fixed by
    // breachRecordDefaults cannot leak into a later test.
    void cleanup() { engine::time::setClockForTesting({}); }

    void textForm_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        // A string on its own loses its quotes and escapes; inside an array, as in the last row,
        // it keeps its quotes.
        QTest::newRow("string as it is") << QByteArray("\"Olá \\\"x\\\"\"") << "Olá \"x\"";
        QTest::newRow("integer") << QByteArray("5") << "5";
        QTest::newRow("negative") << QByteArray("-12") << "-12";
        QTest::newRow("real") << QByteArray("2.5") << "2.5";
        QTest::newRow("whole real keeps its point") << QByteArray("5.0") << "5.0";
        QTest::newRow("true") << QByteArray("true") << "true";
        QTest::newRow("false") << QByteArray("false") << "false";
        QTest::newRow("null") << QByteArray("null") << "null";
        QTest::newRow("array compact") << QByteArray("[1, \"a\"]") << R"([1,"a"])";
    }
    void textForm()
    {
        QFETCH(QByteArray, value);
        QTEST(jsonToText(parseJson(value)), "text");
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("raises");
        // An absent key and an explicit null both give the caller's fallback, 77 here.
        QTest::newRow("absent") << QByteArray("{}") << qint64(77) << false;
        QTest::newRow("null") << QByteArray(R"({"n":null})") << qint64(77) << false;
        // Fractions are cut toward zero; rounding down would turn -2.9 into -3.
        QTest::newRow("2.9") << QByteArray(R"({"n":2.9})") << qint64(2) << false;
        QTest::newRow("-2.9") << QByteArray(R"({"n":-2.9})") << qint64(-2) << false;
        // This is 2^53 + 1, which a double cannot hold, so the row fails if the integer passes
        // through floating point on the way.
        QTest::newRow("large") << QByteArray(R"({"n":9007199254740993})")
                               << qint64(9007199254740993LL) << false;
        // 2^64 - 1 fits an unsigned 64-bit integer but not qint64; it must raise, not wrap to -1.
        QTest::newRow("beyond 64 bits")
            << QByteArray(R"({"n":18446744073709551615})") << qint64(0) << true;
        QTest::newRow("1e300") << QByteArray(R"({"n":1e300})") << qint64(0) << true;
        QTest::newRow("text") << QByteArray(R"({"n":"3"})") << qint64(0) << true;
        QTest::newRow("boolean") << QByteArray(R"({"n":true})") << qint64(0) << true;
    }
    void integers()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, raises);
        const json parsed = parseJson(object);
        // Raising rows carry only a filler 0 as expected value, so they return before the
        // comparison.
        if (raises) {
            QVERIFY_THROWS_EXCEPTION(engine::TypeError, json_fields::readInteger(parsed, "n", 77));
            return;
        }
        QTEST(json_fields::readInteger(parsed, "n", 77), "expected");
    }

    void notJsonIsAFormatError()
    {
        QVERIFY_THROWS_EXCEPTION(engine::FormatException, parseJson("{\"a\":"));
    }

    void isoDateTime_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds")
            << QDateTime(QDate(2025, 3, 9), QTime(14, 5, 7, 250)) << "2025-03-09T14:05:07.250";
        QTest::newRow("zero milliseconds kept")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 0)) << "2024-12-31T23:59:59.000";
        QTest::newRow("early year padded")
            << QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6)) << "0987-01-02T03:04:05.006";
    }
    void isoDateTime()
    {
        QFETCH(QDateTime, moment);
        QTEST(isoLocalDateTime(moment), "text");
    }

    void isoDateTimeIsLocal()
    {
        // Built as local time but passed in as UTC: the text must come back to 08:30 local,
        // whatever the machine's zone.
        const QDateTime local(QDate(2025, 6, 1), QTime(8, 30));
        QCOMPARE(isoLocalDateTime(local.toUTC()), QStringLiteral("2025-06-01T08:30:00.000"));
    }

    void breachRecordJsonKeysInOrder()
    {
        const BreachRecord record {QStringLiteral("ana@x.com"),
                                   QStringLiteral("2025-03-09T14:05:07.250"),
                                   3,
                                   false,
                                   {QStringLiteral("a"), QStringLiteral("b")}};
        // Comparing the dumped bytes makes key order and compact spacing part of the check.
        QCOMPARE(QByteArray::fromStdString(record.toJson().dump()),
                 QByteArray(R"({"identifier":"ana@x.com","checkedAt":"2025-03-09T14:05:07.250",)"
                            R"("breachesFound":3,"isSafe":false,"recommendations":["a","b"]})"));
        QCOMPARE(BreachRecord::fromJson(record.toJson()), record);
    }

    void breachRecordDefaults()
    {
        const QDateTime fixed(QDate(2025, 3, 9), QTime(14, 5, 7, 250));
        // The clock is fixed before fromJson because an absent checkedAt is filled with the
        // current time.
        engine::time::setClockForTesting([fixed] { return fixed; });
        const BreachRecord record = BreachRecord::fromJson(parseJson(
            R"({"identifier":null,"breachesFound":4.7,"recommendations":[1,false,"x"]})"));
        QCOMPARE(record.identifier, QString());
        QCOMPARE(record.checkedAt, QStringLiteral("2025-03-09T14:05:07.250"));
        QCOMPARE(record.breachesFound, 4);
        QVERIFY(record.isSafe); // taken as stored (absent: true), not from the count
        QCOMPARE(record.recommendations, (QStringList {"1", "false", "x"}));
    }

    void breachRecordWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("object");
        // Each object row holds a single key. Absent keys are accepted, so the error can only come
        // from the value shown.
        QTest::newRow("identifier number") << QByteArray(R"({"identifier":5})");
        QTest::newRow("checkedAt boolean") << QByteArray(R"({"checkedAt":true})");
        QTest::newRow("breachesFound text") << QByteArray(R"({"breachesFound":"2"})");
        QTest::newRow("isSafe text") << QByteArray(R"({"isSafe":"true"})");
        QTest::newRow("recommendations object") << QByteArray(R"({"recommendations":{}})");
        // An array is valid JSON, so parsing succeeds and the TypeError has to come from fromJson.
        QTest::newRow("not an object") << QByteArray("[]");
    }
    void breachRecordWrongTypes()
    {
        QFETCH(QByteArray, object);
        QVERIFY_THROWS_EXCEPTION(engine::TypeError, BreachRecord::fromJson(parseJson(object)));
    }
};

QTEST_GUILESS_MAIN(TestServiceJson)
#include "test_service_json.moc"
