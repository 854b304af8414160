#include "bank/XmlReader.h"

#include <limits>

namespace {

constexpr bool IsBlank(QChar c) { return c.unicode() <= 32; }

bool SameName(QStringView text, QLatin1String name)
{
    if (text.size() != name.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() != uchar(name[i].toLatin1()))
            return false;
    }
    return true;
}

} // namespace

bool EqualsInCapitals(QStringView text, QLatin1String upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != uchar(upper[i].toLatin1()))
            return false;
    }
    return true;
}

// One pass over the text, filling the document's node and attribute lists. Every step moves
// `m_pos` forward and each search starts where the previous one ended, so every character is
// looked at a bounded number of times.
class TXmlDocument::TParser {
public:
    explicit TParser(TXmlDocument &doc)
        : m_doc(doc),
          m_text(QStringView(doc.m_text).first(qMin<qsizetype>(doc.m_text.size(), std::numeric_limits<qint32>::max())))
    {
        // A bank file has an element for every hundred characters or so; growing beyond this
        // costs a few copies, reserving far more would cost memory.
        m_doc.m_nodes.reserve(size_t(m_text.size() / 64));
    }

    void Run()
    {
        if (!Prolog() || !StartTag(-1))
            return;
        while (!m_open.empty()) {
            const qsizetype lt = Find(u'<', m_pos);
            if (lt < 0)
                return;
            m_pos = lt;
            bool ok;
            if (At(lt, "</"))
                ok = EndTag();
            else if (At(lt, "<!--"))
                ok = SkipPast(lt + 4, QLatin1String("-->"));
            else if (At(lt, "<![CDATA["))
                ok = SkipPast(lt + 9, QLatin1String("]]>"));
            else if (At(lt, "<?"))
                ok = SkipPast(lt + 2, QLatin1String("?>"));
            else if (At(lt, "<!"))
                ok = false;
            else
                ok = StartTag(m_open.back());
            if (!ok)
                return;
        }
    }

private:
    // Position of the next `c` from `from`, or -1. Most distances in a bank file are short
    // (a tag, a name), where a plain loop beats the call into the vectorised search.
    qsizetype Find(char16_t c, qsizetype from) const
    {
        const qsizetype near = qMin(m_text.size(), from + 32);
        for (qsizetype p = from; p < near; ++p) {
            if (m_text[p].unicode() == c)
                return p;
        }
        return near == m_text.size() ? -1 : m_text.indexOf(QChar(c), near);
    }

    // True when the text at `pos` begins with `what`.
    template <size_t N>
    bool At(qsizetype pos, const char (&what)[N]) const
    {
        if (m_text.size() - pos < qsizetype(N - 1))
            return false;
        for (size_t i = 0; i < N - 1; ++i) {
            if (m_text[pos + qsizetype(i)].unicode() != char16_t(what[i]))
                return false;
        }
        return true;
    }

    // Moves past the XML declaration, comments and the like up to the root's "<". False when
    // the text holds no root element.
    bool Prolog()
    {
        m_pos = Find(u'<', 0);
        if (m_pos < 0)
            return false;
        if (At(m_pos, "<?xml") && !SkipPast(m_pos + 5, QLatin1String("?>")))
            return false;
        for (;;) {
            m_pos = Find(u'<', m_pos);
            if (m_pos < 0)
                return false;
            bool ok;
            if (At(m_pos, "<!--"))
                ok = SkipPast(m_pos + 4, QLatin1String("-->"));
            else if (At(m_pos, "<?"))
                ok = SkipPast(m_pos + 2, QLatin1String("?>"));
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
    bool SkipPast(qsizetype from, QLatin1String end)
    {
        const qsizetype at = m_text.indexOf(end, from);
        if (at < 0)
            return false;
        m_pos = at + end.size();
        return true;
    }

    // "<!DOCTYPE name ... [internal subset] >", skipped whole.
    bool SkipDoctype()
    {
        const qsizetype n = m_text.size();
        qsizetype p = m_pos + 9;
        while (p < n && m_text[p] != u'>' && m_text[p] != u'[')
            ++p;
        if (p < n && m_text[p] == u'[') {
            p = m_text.indexOf(u']', p);
            if (p < 0)
                return false;
            p = m_text.indexOf(u'>', p);
        }
        if (p < 0 || p >= n)
            return false;
        m_pos = p + 1;
        return true;
    }

    // At the "<" of a start tag; the new element is a child of `parent` (-1 for the root).
    bool StartTag(qint32 parent)
    {
        const qsizetype lt = m_pos;
        const qsizetype gt = Find(u'>', lt + 1);
        if (gt < 0)
            return false;
        qsizetype p = lt + 1;
        while (p < gt && !IsBlank(m_text[p]) && m_text[p] != u'/')
            ++p;
        if (p == lt + 1)
            return false;

        const auto index = qint32(m_doc.m_nodes.size());
        TNode node;
        node.nameStart = qint32(lt + 1);
        node.nameLength = qint32(p - (lt + 1));
        node.firstAttribute = qint32(m_doc.m_attributes.size());
        m_doc.m_nodes.push_back(node);
        if (parent >= 0) {
            TNode &up = m_doc.m_nodes[size_t(parent)];
            if (up.lastChild >= 0)
                m_doc.m_nodes[size_t(up.lastChild)].nextSibling = index;
            else
                up.firstChild = index;
            up.lastChild = index;
            ++up.childCount;
        }

        const bool empty = gt - 1 >= p && m_text[gt - 1] == u'/';
        if (!Attributes(index, p, empty ? gt - 1 : gt))
            return false;
        m_pos = gt + 1;
        if (empty)
            return true;
        m_open.push_back(index);
        return ReadText(index);
    }

    // The attributes of node `index`, written in [p, end).
    bool Attributes(qint32 index, qsizetype p, qsizetype end)
    {
        for (;;) {
            while (p < end && IsBlank(m_text[p]))
                ++p;
            if (p == end)
                return true;
            const qsizetype nameStart = p;
            while (p < end && !IsBlank(m_text[p]) && m_text[p] != u'=' && m_text[p] != u'/'
                   && m_text[p] != u'"' && m_text[p] != u'\'')
                ++p;
            const qsizetype nameEnd = p;
            if (nameEnd == nameStart)
                return false;
            while (p < end && IsBlank(m_text[p]))
                ++p;
            if (p == end || m_text[p] != u'=')
                return false;
            ++p;
            if (p == end || (m_text[p] != u'"' && m_text[p] != u'\''))
                return false;
            const QChar quote = m_text[p];
            const qsizetype valueStart = p + 1;
            qsizetype close = valueStart;
            while (close < end && m_text[close] != quote)
                ++close;
            if (close == end)
                return false;
            m_doc.m_attributes.push_back({qint32(nameStart), qint32(nameEnd - nameStart), qint32(valueStart), qint32(close - valueStart)});
            ++m_doc.m_nodes[size_t(index)].attributeCount;
            p = close + 1;
        }
    }

    // Just after the ">" of node `index`'s start tag: its text, up to the next "<" or from the
    // CDATA section that this "<" opens.
    bool ReadText(qint32 index)
    {
        const qsizetype lt = Find(u'<', m_pos);
        SetText(index, m_pos, lt < 0 ? m_text.size() : lt);
        if (lt < 0)
            return false;
        m_pos = lt;
        if (At(lt, "<![CDATA[")) {
            const qsizetype close = m_text.indexOf(QLatin1String("]]>"), lt + 9);
            if (close < 0)
                return false;
            SetText(index, lt + 9, close);
            m_pos = close + 3;
        }
        return true;
    }

    void SetText(qint32 index, qsizetype start, qsizetype end)
    {
        while (start < end && IsBlank(m_text[start]))
            ++start;
        while (end > start && IsBlank(m_text[end - 1]))
            --end;
        TNode &node = m_doc.m_nodes[size_t(index)];
        node.textStart = qint32(start);
        node.textLength = qint32(end - start);
    }

    // At "</": must close the innermost open element, with its name exactly.
    bool EndTag()
    {
        const qsizetype n = m_text.size();
        const qsizetype nameStart = m_pos + 2;
        qsizetype p = nameStart;
        while (p < n && m_text[p] != u'>' && !IsBlank(m_text[p]))
            ++p;
        const QStringView name = m_text.sliced(nameStart, p - nameStart);
        while (p < n && IsBlank(m_text[p]))
            ++p;
        if (p == n || m_text[p] != u'>')
            return false;
        const TNode &open = m_doc.m_nodes[size_t(m_open.back())];
        if (name != m_text.sliced(open.nameStart, open.nameLength))
            return false;
        m_open.pop_back();
        m_pos = p + 1;
        return true;
    }

    TXmlDocument &m_doc;
    const QStringView m_text;
    qsizetype m_pos = 0;
    std::vector<qint32> m_open; // the elements whose end tag is still to come, innermost last
};

TXmlDocument::TXmlDocument(QString text) : m_text(std::move(text))
{
    TParser(*this).Run();
}

TXmlElement TXmlDocument::Root() const
{
    return m_nodes.empty() ? TXmlElement() : TXmlElement(this, 0);
}

QStringView TXmlElement::Name() const
{
    const auto &node = m_doc->m_nodes[size_t(m_index)];
    return m_doc->Slice(node.nameStart, node.nameLength);
}

QStringView TXmlElement::RawAttribute(QLatin1String name) const
{
    const auto &node = m_doc->m_nodes[size_t(m_index)];
    for (qint32 i = 0; i < node.attributeCount; ++i) {
        const auto &attribute = m_doc->m_attributes[size_t(node.firstAttribute) + size_t(i)];
        if (SameName(m_doc->Slice(attribute.nameStart, attribute.nameLength), name))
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
    return m_doc->m_nodes[size_t(m_index)].nameStart - 1;
}

QString TXmlElement::ReplaceEntities(QStringView raw)
{
    QString value = raw.toString();
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    value.replace(QLatin1String("&apos;"), QLatin1String("'"));
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return value;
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
