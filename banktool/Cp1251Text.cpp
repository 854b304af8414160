#include "banktool/Cp1251Text.h"

#include "bank/Windows1251.h"

#include <QChar>

#include <bitset>

namespace {

// The characters of the code page, from the same decoder that reads the bank file, as a bit
// for each character of the Basic Multilingual Plane (the code page has none beyond it). A
// byte that the code page leaves unassigned decodes to U+FFFD and adds nothing.
const std::bitset<0x10000> &CodePage()
{
    static const std::bitset<0x10000> set = [] {
        QByteArray bytes(256, '\0');
        for (int b = 0; b < 256; ++b)
            bytes[b] = char(b);
        std::bitset<0x10000> s;
        for (char32_t c : DecodeWindows1251(bytes).toUcs4())
            if (c != 0xFFFD && c < 0x10000)
                s.set(c);
        return s;
    }();
    return set;
}

// Near equivalents chosen by hand, for the characters a text of this kind really holds.
// Anything not here goes through its compatibility decomposition (see Replacement).
struct TNear {
    char32_t Character;
    const char16_t *Replacement;
};
constexpr TNear kNear[] = {
    // dashes and hyphens that the code page lacks (it has "–" and "—")
    {0x2010, u"-"}, {0x2011, u"-"}, {0x2012, u"–"}, {0x2015, u"—"}, {0x2043, u"-"},
    {0x2212, u"-"}, {0xFE58, u"—"}, {0xFE63, u"-"}, {0xFF0D, u"-"},
    // quotation marks and primes (it has ‘ ’ ‚ “ ” „ « » ‹ ›)
    {0x201B, u"‘"}, {0x201F, u"“"}, {0x2032, u"'"}, {0x2033, u"\""}, {0x2035, u"'"},
    {0x2036, u"\""}, {0x275B, u"‘"}, {0x275C, u"’"}, {0x275D, u"“"}, {0x275E, u"”"},
    {0x276E, u"«"}, {0x276F, u"»"}, {0x2E42, u"„"}, {0x301D, u"“"}, {0x301E, u"”"},
    {0xFF02, u"\""}, {0xFF07, u"'"},
    // spaces: the non-breaking ones stay non-breaking, the others become plain spaces
    {0x2007, u"\u00A0"}, {0x202F, u"\u00A0"}, {0x2000, u" "}, {0x2001, u" "}, {0x2002, u" "},
    {0x2003, u" "}, {0x2004, u" "}, {0x2005, u" "}, {0x2006, u" "}, {0x2008, u" "},
    {0x2009, u" "}, {0x200A, u" "}, {0x205F, u" "}, {0x3000, u" "}, {0x2028, u" "},
    {0x2029, u" "},
    // invisible characters: dropped
    {0x200B, u""}, {0x200C, u""}, {0x200D, u""}, {0x200E, u""}, {0x200F, u""}, {0x2060, u""},
    {0xFEFF, u""}, {0xFFFD, u"?"},
    // signs
    {0x00D7, u"x"}, {0x00F7, u":"}, {0x2044, u"/"}, {0x2215, u"/"}, {0x2264, u"<="},
    {0x2265, u">="}, {0x2260, u"<>"}, {0x2248, u"~"}, {0x2192, u"->"}, {0x2190, u"<-"},
    {0x2191, u"^"}, {0x2193, u"v"}, {0x2194, u"<->"}, {0x21D2, u"=>"}, {0x2219, u"·"},
    {0x22C5, u"·"}, {0x2027, u"·"}, {0x2E3A, u"——"}, {0x2E3B, u"———"},
    {0x00BC, u"1/4"}, {0x00BD, u"1/2"}, {0x00BE, u"3/4"}, {0x2103, u"°C"}, {0x2116, u"№"},
    {0x00B2, u"2"}, {0x00B3, u"3"}, {0x00B9, u"1"}, {0x00BA, u"°"}, {0x02DA, u"°"},
    {0x2070, u"0"}, {0x00AA, u"a"},
};

const TNear *FindNear(char32_t c)
{
    for (const TNear &n : kNear)
        if (n.Character == c)
            return &n;
    return nullptr;
}

bool IsMark(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

QString FromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

TCp1251Text::TCp1251Text() = default;

bool TCp1251Text::Holds(char32_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0x7F && c < 0x10000 && CodePage().test(c);
}

QString TCp1251Text::Replacement(char32_t c, bool *equivalent)
{
    *equivalent = true;
    if (const TNear *n = FindNear(c))
        return QString::fromUtf16(n->Replacement);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return QStringLiteral(" "); // a control character in a text: a space
    if (IsMark(c))
        return QString(); // a combining accent on a letter the code page has (ударение): dropped
    // The compatibility decomposition without its accents: "é" is "e", "ﬁ" is "fi", a
    // full-width letter is the letter. Each piece that is still outside the code page takes its
    // hand-chosen equivalent, or the whole gives up.
    const QString decomposed = FromUcs4(c).normalized(QString::NormalizationForm_KD);
    if (decomposed != FromUcs4(c)) {
        QString out;
        bool ok = true;
        for (char32_t piece : decomposed.toUcs4()) {
            if (Holds(piece))
                out += FromUcs4(piece);
            else if (IsMark(piece))
                continue;
            else if (const TNear *n = FindNear(piece))
                out += QString::fromUtf16(n->Replacement);
            else
                ok = false;
        }
        if (ok && !out.isEmpty())
            return out;
    }
    *equivalent = false;
    return QStringLiteral("?");
}

QString TCp1251Text::Map(QStringView text)
{
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar unit = composed[i];
        // The code page is all in the Basic Multilingual Plane: a character held is one unit.
        if (!unit.isSurrogate() && Holds(unit.unicode())) {
            out += unit;
            continue;
        }
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < composed.size() && composed[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, composed[++i]);
        else if (unit.isSurrogate())
            c = 0xFFFD; // half of a pair: no character at all
        // A text may hold thousands of different characters the code page lacks: each is found
        // by a hash, not by a walk through those met before.
        auto at = m_index.constFind(c);
        if (at == m_index.constEnd()) {
            TMappedCharacter m;
            m.Character = c;
            m.Replacement = Replacement(c, &m.Equivalent);
            m_mapped.append(m);
            at = m_index.insert(c, m_mapped.size() - 1);
        }
        TMappedCharacter &m = m_mapped[*at];
        ++m.Count;
        out += m.Replacement;
    }
    return out;
}

QByteArray TCp1251Text::Encode(QStringView text)
{
    return EncodeWindows1251(text);
}

QString CodePointName(char32_t c)
{
    return QStringLiteral("U+%1").arg(qulonglong(c), 4, 16, QLatin1Char('0')).toUpper();
}
