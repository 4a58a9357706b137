// kelvane.conf is read by our own parser so that the file can be bounded before anything reads
// it. The lines people write must keep meaning what QSettings made of them.
#include "engine/platform/config_file.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace config_file = engine::platform::config_file;

// Each row of the table is put both to the parser and to QSettings, with one expected value for
// the two. A wrong expectation therefore fails as well, and a new row belongs here only if both
// agree on it.
class TestConfigFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsLikeQSettings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("a=1\n") << "a"
                               << "1";
        QTest::newRow("blanks around") << QByteArray("  a  =  two words  \n") << "a"
                                       << "two words";
        // Quotes protect the outer blanks and the semicolon, both of which would be lost without
        // them.
        QTest::newRow("quoted keeps blanks and ;") << QByteArray("a=\" x ; y \"\n") << "a"
                                                   << " x ; y ";
        QTest::newRow("comment after value") << QByteArray("a=1 ; why\n") << "a"
                                             << "1";
        QTest::newRow("comment after quoted") << QByteArray("a=\"x;y\" ;z\n") << "a"
                                              << "x;y";
        // Unlike ";", a "#" starts a comment only at the beginning of a line.
        QTest::newRow("hash inside value") << QByteArray("a=v # kept\n") << "a"
                                           << "v # kept";
        QTest::newRow("comment lines") << QByteArray(";a=1\n#a=2\na=3\n") << "a"
                                       << "3";
        // In the file this reads as three escapes, since the C++ literal doubles its backslashes:
        // a hex code for "A", a tab and a backslash.
        QTest::newRow("escapes") << QByteArray("a=\\x41\\t\\\\\n") << "a"
                                 << "A\t\\";
        // Only the backslash and the line break go. The blank before them and the one opening the
        // next line both stay, giving two.
        QTest::newRow("continued line") << QByteArray("a=one \\\n two\n") << "a"
                                        << "one  two";
        // The carriage return must not end up in the value, and the two UTF-8 bytes must become
        // one character.
        QTest::newRow("CRLF") << QByteArray("a=caf\xc3\xa9\r\nb=2\r\n") << "a"
                              << QString::fromUtf8("caf\xc3\xa9");
        // Keys in [General] are looked up without a prefix, those of other sections as "sec/a".
        // The same text serves both rows, so neither "a" may overwrite the other.
        QTest::newRow("General section") << QByteArray("[General]\na=g\n[sec]\na=s\n") << "a"
                                         << "g";
        QTest::newRow("other section") << QByteArray("[General]\na=g\n[sec]\na=s\n") << "sec/a"
                                       << "s";
        QTest::newRow("back to General") << QByteArray("[sec]\nx=1\n[General]\nc=2\n") << "c"
                                         << "2";
        QTest::newRow("last repeat wins") << QByteArray("a=1\na=2\n") << "a"
                                          << "2";
        // The line splits at its first "=", and the second belongs to the value.
        QTest::newRow("equals in value") << QByteArray("a==b\n") << "a"
                                         << "=b";
        QTest::newRow("line without =") << QByteArray("junk\nz=1\n") << "z"
                                        << "1";
        QTest::newRow("case kept") << QByteArray("A=up\n") << "A"
                                   << "up";
    }

    void readsLikeQSettings()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(config_file::parse(text).value(key), expected);

        // The reference: what QSettings made of the same file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kelvane.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing writes out what is still buffered; QSettings opens the file by its path and
        // could otherwise find it empty.
        file.close();
        const QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(key).toString(), expected);
    }

    // Where the two differ on purpose: QSettings turns an unquoted comma into a list, which its
    // text form drops entirely.
    void unquotedCommaStaysText()
    {
        // Kept out of the table, because readsLikeQSettings() would demand the same text from
        // QSettings.
        QCOMPARE(config_file::parse("a=x,y\n").value(QStringLiteral("a")), QStringLiteral("x,y"));
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
