#include "bank/Windows1251.h"

#include <QStringDecoder>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestBankDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesAsThePlatformDecoder();
};

// The table gives for every byte what the platform's decoder gives (0x98, unassigned in the
// code page, included), one character a byte, alone and within a text.
void TestBankDecoder::decodesAsThePlatformDecoder()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        QStringDecoder platform("windows-1251");
        QVERIFY(platform.isValid());
        const QString expected = platform.decode(one);
        QCOMPARE(expected.size(), 1);
        const QString got = DecodeWindows1251(one);
        QCOMPARE(got.size(), 1);
        QVERIFY2(got == expected, qPrintable(u"byte %1: U+%2 against U+%3"_s.arg(b, 2, 16)
                                                 .arg(got[0].unicode(), 4, 16, QChar(u'0'))
                                                 .arg(expected[0].unicode(), 4, 16, QChar(u'0'))));
        all += one;
    }
    QCOMPARE(DecodeWindows1251(all), QStringDecoder("windows-1251").decode(all));
    QCOMPARE(DecodeWindows1251(all.repeated(3).mid(100, 500)), QStringDecoder("windows-1251").decode(all.repeated(3).mid(100, 500)));
    QCOMPARE(DecodeWindows1251(QByteArray()), QString());
}

QTEST_GUILESS_MAIN(TestBankDecoder)
#include "tst_bank_decoder.moc"
