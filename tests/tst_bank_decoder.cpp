#include "bank/Windows1251.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestBankDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesAsThePlatformDecoder();
    void encodesBackEveryByte();
    void encodesAsThePlatformEncoder_data();
    void encodesAsThePlatformEncoder();
};

namespace {

// The platform's own converter of the code page: ICU's, where Qt has ICU (Qt for Windows is
// built without it, and the program needs none: it has its table).
bool PlatformCodePage()
{
    return QStringDecoder("windows-1251").isValid();
}

QByteArray AllBytes()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    return all;
}

} // namespace

// The table gives for every byte what the platform's decoder gives (0x98, unassigned in the
// code page, included), one character a byte, alone and within a text.
void TestBankDecoder::decodesAsThePlatformDecoder()
{
    if (!PlatformCodePage())
        QSKIP("this Qt has no windows-1251 converter of its own (no ICU) to compare with");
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

// Whatever the decoder gives, the encoder turns back into the same bytes: the importer's bank
// file reads back as the texts it was written from.
void TestBankDecoder::encodesBackEveryByte()
{
    const QByteArray all = AllBytes();
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        QVERIFY2(EncodeWindows1251(DecodeWindows1251(one)) == one, qPrintable(u"byte %1"_s.arg(b, 2, 16)));
    }
    QCOMPARE(EncodeWindows1251(DecodeWindows1251(all.repeated(3))), all.repeated(3));
    QCOMPARE(EncodeWindows1251(QString()), QByteArray());
}

void TestBankDecoder::encodesAsThePlatformEncoder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << u"Bilet 1, <a>&amp;"_s << "Bilet 1, <a>&amp;"_ba;
    QTest::newRow("letters") << u"Ёлка, ёж, Ящик"_s << "\xA8\xEB\xEA\xE0, \xB8\xE6, \xDF\xF9\xE8\xEA"_ba;
    QTest::newRow("signs") << u"«№ 5» — 10 €"_s << "\xAB\xB9 5\xBB \x97 10 \x88"_ba;
    QTest::newRow("outside the code page") << u"a\u0100b"_s << "a?b"_ba;
    QTest::newRow("beyond the plane, one character") << u"x\U0001F697y"_s << "x?y"_ba;
}

// The bytes of texts the importer writes, as the code page has them (and as the platform's own
// encoder gives them, where there is one).
void TestBankDecoder::encodesAsThePlatformEncoder()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeWindows1251(text), bytes);
    if (PlatformCodePage() && !bytes.contains('?'))
        QCOMPARE(QByteArray(QStringEncoder("windows-1251").encode(text)), bytes);
}

QTEST_GUILESS_MAIN(TestBankDecoder)
#include "tst_bank_decoder.moc"
