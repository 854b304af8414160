#include "bank/XmlReader.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace {

template <typename Char>
constexpr bool IsBlank(Char c)
{
    return std::make_unsigned_t<Char>(c) <= 32;
}

template <typename Char>
bool SameName(const Char *text, qsizetype length, QLatin1String name)
{
    if (length != name.size())
        return false;
    if constexpr (sizeof(Char) == 1) {
        return std::memcmp(text, name.data(), size_t(length)) == 0;
    } else {
        for (qsizetype i = 0; i < length; ++i) {
            if (text[i] != char16_t(uchar(name[i].toLatin1())))
                return false;
        }
        return true;
    }
}

template <typename Char>
bool CapitalsEqual(const Char *text, qsizetype length, QLatin1String upper)
{
    if (length != upper.size())
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        auto c = std::make_unsigned_t<Char>(text[i]);
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (c != uchar(upper[i].toLatin1()))
            return false;
    }
    return true;
}

} // namespace

bool EqualsInCapitals(QStringView text, QLatin1String upper)
{
    return CapitalsEqual(text.utf16(), text.size(), upper);
}

bool EqualsInCapitals(QByteArrayView text, QLatin1String upper)
{
    return CapitalsEqual(text.data(), text.size(), upper);
}

QString ReplaceEntities(QStringView raw)
{
    QString value = raw.toString();
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    value.replace(QLatin1String("&apos;"), QLatin1String("'"));
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return value;
}

QByteArray ReplaceEntities(QByteArrayView raw)
{
    QByteArray value = raw.toByteArray();
    value.replace("&lt;", "<");
    value.replace("&gt;", ">");
    value.replace("&amp;", "&");
    value.replace("&apos;", "'");
    value.replace("&quot;", "\"");
    return value;
}

// One pass over the text. Every step moves `m_pos` forward and each search starts where the
// previous one ended, so every character is looked at a bounded number of times.
template <typename Char>
TXmlScanner<Char>::TXmlScanner(const Char *text, qsizetype size)
    : m_text(text), m_size(qMin<qsizetype>(size, std::numeric_limits<qint32>::max()))
{
}

template <typename Char>
bool TXmlScanner<Char>::Next()
{
    if (m_stopped)
        return false;
    if (!m_started) {
        m_started = true;
        m_stopped = !Prolog();
        return !m_stopped && StartTag();
    }
    while (!m_openEnds.empty()) {
        const qsizetype lt = Find('<', m_pos);
        if (lt < 0)
            break;
        m_pos = lt;
        bool ok;
        if (At(lt, "</"))
            ok = EndTag();
        else if (At(lt, "<!--"))
            ok = SkipPast(lt + 4, "-->");
        else if (At(lt, "<![CDATA["))
            ok = SkipPast(lt + 9, "]]>");
        else if (At(lt, "<?"))
            ok = SkipPast(lt + 2, "?>");
        else if (At(lt, "<!"))
            ok = false;
        else
            return StartTag();
        if (!ok)
            break;
    }
    m_stopped = true;
    return false;
}

// Position of the next `c` from `from`, or -1. Most distances in a bank file are short (a tag,
// a name), where a plain loop beats the call into the vectorised search.
template <typename Char>
qsizetype TXmlScanner<Char>::Find(Char c, qsizetype from) const
{
    const qsizetype near = qMin(m_size, from + 16);
    for (qsizetype p = from; p < near; ++p) {
        if (m_text[p] == c)
            return p;
    }
    if (near == m_size)
        return -1;
    if constexpr (sizeof(Char) == 1) {
        const void *found = std::memchr(m_text + near, c, size_t(m_size - near));
        return found ? static_cast<const Char *>(found) - m_text : -1;
    } else {
        return QStringView(m_text, m_size).indexOf(QChar(c), near);
    }
}

// Position of the first `what` (ASCII) from `from`, or -1.
template <typename Char>
qsizetype TXmlScanner<Char>::Search(const char *what, qsizetype length, qsizetype from) const
{
    if constexpr (sizeof(Char) == 1)
        return QByteArrayView(m_text, m_size).indexOf(QByteArrayView(what, length), from);
    else
        return QStringView(m_text, m_size).indexOf(QLatin1String(what, length), from);
}

// True when the text at `pos` begins with `what`.
template <typename Char>
template <size_t N>
bool TXmlScanner<Char>::At(qsizetype pos, const char (&what)[N]) const
{
    if (m_size - pos < qsizetype(N - 1))
        return false;
    for (size_t i = 0; i < N - 1; ++i) {
        if (m_text[pos + qsizetype(i)] != Char(what[i]))
            return false;
    }
    return true;
}

// Moves past the XML declaration, comments and the like up to the root's "<". False when the
// text holds no root element.
template <typename Char>
bool TXmlScanner<Char>::Prolog()
{
    m_pos = Find('<', 0);
    if (m_pos < 0)
        return false;
    if (At(m_pos, "<?xml") && !SkipPast(m_pos + 5, "?>"))
        return false;
    for (;;) {
        m_pos = Find('<', m_pos);
        if (m_pos < 0)
            return false;
        bool ok;
        if (At(m_pos, "<!--"))
            ok = SkipPast(m_pos + 4, "-->");
        else if (At(m_pos, "<?"))
            ok = SkipPast(m_pos + 2, "?>");
        else if (At(m_pos, "<!DOCTYPE"))
            ok = SkipDoctype();
        else if (At(m_pos, "<!") || At(m_pos, "</"))
            ok = false;
        else
            return true;
        if (!ok)
            return false;
    }
}

// Sets m_pos just after the next `end` found from `from`.
template <typename Char>
template <size_t N>
bool TXmlScanner<Char>::SkipPast(qsizetype from, const char (&end)[N])
{
    const qsizetype at = Search(end, N - 1, from);
    if (at < 0)
        return false;
    m_pos = at + qsizetype(N - 1);
    return true;
}

// "<!DOCTYPE name ... [internal subset] >", skipped whole.
template <typename Char>
bool TXmlScanner<Char>::SkipDoctype()
{
    qsizetype p = m_pos + 9;
    while (p < m_size && m_text[p] != '>' && m_text[p] != '[')
        ++p;
    if (p < m_size && m_text[p] == '[') {
        p = Find(']', p);
        if (p < 0)
            return false;
        p = Find('>', p);
    }
    if (p < 0 || p >= m_size)
        return false;
    m_pos = p + 1;
    return true;
}

// At the "<" of a start tag: makes its element the current one. False when there is no
// element; when an error comes after the element was found, the element is still handed out
// and the reading stops after it.
template <typename Char>
bool TXmlScanner<Char>::StartTag()
{
    const qsizetype lt = m_pos;
    const qsizetype gt = Find('>', lt + 1);
    if (gt < 0) {
        m_stopped = true;
        return false;
    }
    qsizetype p = lt + 1;
    while (p < gt && !IsBlank(m_text[p]) && m_text[p] != '/')
        ++p;
    if (p == lt + 1) {
        m_stopped = true;
        return false;
    }

    m_depth = qsizetype(m_openEnds.size());
    m_offset = lt;
    m_nameLength = p - (lt + 1);
    m_textStart = gt + 1;
    m_textLength = 0;
    m_attributes.clear();

    const bool empty = gt - 1 >= p && m_text[gt - 1] == '/';
    if (!ReadAttributes(p, empty ? gt - 1 : gt)) {
        m_stopped = true;
        return true;
    }
    m_pos = gt + 1;
    if (empty)
        return true;
    m_openNames.append(m_text + lt + 1, size_t(m_nameLength));
    m_openEnds.push_back(qsizetype(m_openNames.size()));
    if (!ReadText())
        m_stopped = true;
    return true;
}

// The attributes of the current element, written in [p, end).
template <typename Char>
bool TXmlScanner<Char>::ReadAttributes(qsizetype p, qsizetype end)
{
    for (;;) {
        while (p < end && IsBlank(m_text[p]))
            ++p;
        if (p == end)
            return true;
        const qsizetype nameStart = p;
        while (p < end && !IsBlank(m_text[p]) && m_text[p] != '=' && m_text[p] != '/' && m_text[p] != '"'
               && m_text[p] != '\'')
            ++p;
        const qsizetype nameEnd = p;
        if (nameEnd == nameStart)
            return false;
        while (p < end && IsBlank(m_text[p]))
            ++p;
        if (p == end || m_text[p] != '=')
            return false;
        ++p;
        if (p == end || (m_text[p] != '"' && m_text[p] != '\''))
            return false;
        const Char quote = m_text[p];
        const qsizetype valueStart = p + 1;
        qsizetype close = valueStart;
        while (close < end && m_text[close] != quote)
            ++close;
        if (close == end)
            return false;
        m_attributes.push_back({qint32(nameStart), qint32(nameEnd - nameStart), qint32(valueStart), qint32(close - valueStart)});
        p = close + 1;
    }
}

// Just after the ">" of the current element's start tag: its text, up to the next "<" or from
// the CDATA section that this "<" opens.
template <typename Char>
bool TXmlScanner<Char>::ReadText()
{
    const qsizetype lt = Find('<', m_pos);
    qsizetype start = m_pos;
    qsizetype end = lt < 0 ? m_size : lt;
    bool ok = lt >= 0;
    if (ok) {
        m_pos = lt;
        if (At(lt, "<![CDATA[")) {
            const qsizetype close = Search("]]>", 3, lt + 9);
            if (close < 0) {
                ok = false;
            } else {
                start = lt + 9;
                end = close;
                m_pos = close + 3;
            }
        }
    }
    while (start < end && IsBlank(m_text[start]))
        ++start;
    while (end > start && IsBlank(m_text[end - 1]))
        --end;
    m_textStart = start;
    m_textLength = end - start;
    return ok;
}

// At "</": must close the innermost open element, with its name exactly.
template <typename Char>
bool TXmlScanner<Char>::EndTag()
{
    const qsizetype nameStart = m_pos + 2;
    qsizetype p = nameStart;
    while (p < m_size && m_text[p] != '>' && !IsBlank(m_text[p]))
        ++p;
    const qsizetype nameLength = p - nameStart;
    while (p < m_size && IsBlank(m_text[p]))
        ++p;
    if (p == m_size || m_text[p] != '>')
        return false;
    const qsizetype openEnd = m_openEnds.back();
    const qsizetype openStart = m_openEnds.size() > 1 ? m_openEnds[m_openEnds.size() - 2] : 0;
    if (nameLength != openEnd - openStart
        || std::memcmp(m_text + nameStart, m_openNames.data() + openStart, size_t(nameLength) * sizeof(Char)) != 0)
        return false;
    m_openNames.resize(size_t(openStart));
    m_openEnds.pop_back();
    m_pos = p + 1;
    return true;
}

template <typename Char>
auto TXmlScanner<Char>::FindAttribute(QLatin1String name) const -> const TAttribute *
{
    for (const TAttribute &attribute : m_attributes) {
        if (SameName(m_text + attribute.nameStart, attribute.nameLength, name))
            return &attribute;
    }
    return nullptr;
}

template class TXmlScanner<char>;
template class TXmlScanner<char16_t>;

TXmlDocument::TXmlDocument(QString text) : m_text(std::move(text))
{
    TXmlScanner<char16_t> scanner(QStringView(m_text).utf16(), m_text.size());
    // A bank file has an element for every hundred characters or so; growing beyond this
    // costs a few copies, reserving far more would cost memory.
    m_nodes.reserve(size_t(scanner.Size() / 64));
    std::vector<qint32> path; // the open elements down to the parent of the next one
    while (scanner.Next()) {
        const auto index = qint32(m_nodes.size());
        path.resize(size_t(scanner.Depth()));
        TNode node;
        node.offset = qint32(scanner.Offset());
        node.nameLength = qint32(scanner.NameLength());
        node.textStart = qint32(scanner.TextStart());
        node.textLength = qint32(scanner.TextLength());
        node.firstAttribute = qint32(m_attributes.size());
        node.attributeCount = qint32(scanner.Attributes().size());
        m_attributes.insert(m_attributes.end(), scanner.Attributes().begin(), scanner.Attributes().end());
        m_nodes.push_back(node);
        if (!path.empty()) {
            TNode &up = m_nodes[size_t(path.back())];
            if (up.lastChild >= 0)
                m_nodes[size_t(up.lastChild)].nextSibling = index;
            else
                up.firstChild = index;
            up.lastChild = index;
            ++up.childCount;
        }
        path.push_back(index);
    }
}

TXmlElement TXmlDocument::Root() const
{
    return m_nodes.empty() ? TXmlElement() : TXmlElement(this, 0);
}

QStringView TXmlElement::Name() const
{
    const auto &node = m_doc->m_nodes[size_t(m_index)];
    return m_doc->Slice(node.offset + 1, node.nameLength);
}

QStringView TXmlElement::RawAttribute(QLatin1String name) const
{
    const auto &node = m_doc->m_nodes[size_t(m_index)];
    for (qint32 i = 0; i < node.attributeCount; ++i) {
        const auto &attribute = m_doc->m_attributes[size_t(node.firstAttribute) + size_t(i)];
        if (SameName(QStringView(m_doc->m_text).utf16() + attribute.nameStart, attribute.nameLength, name))
            return m_doc->Slice(attribute.valueStart, attribute.valueLength);
    }
    return QStringView();
}

qsizetype TXmlElement::AttributeOffset(QLatin1String name) const
{
    const QStringView raw = RawAttribute(name);
    return raw.data() == nullptr ? -1 : raw.data() - m_doc->m_text.constData();
}

qsizetype TXmlElement::Offset() const
{
    return m_doc->m_nodes[size_t(m_index)].offset;
}

QString TXmlElement::Text() const
{
    const auto &node = m_doc->m_nodes[size_t(m_index)];
    return m_doc->Slice(node.textStart, node.textLength).toString();
}

qsizetype TXmlElement::ChildCount() const
{
    return m_doc->m_nodes[size_t(m_index)].childCount;
}

TXmlElement TXmlElement::FirstChild() const
{
    const qint32 child = m_doc->m_nodes[size_t(m_index)].firstChild;
    return child < 0 ? TXmlElement() : TXmlElement(m_doc, child);
}

TXmlElement TXmlElement::NextSibling() const
{
    const qint32 next = m_doc->m_nodes[size_t(m_index)].nextSibling;
    return next < 0 ? TXmlElement() : TXmlElement(m_doc, next);
}
