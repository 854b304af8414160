#pragma once
// The small XML reader behind the question bank. It parses a whole text into a tree of elements
// with a name, attributes, a text and child elements, the way the bank file is read:
//
//  - Everything before the first "<" is ignored. When that "<" begins "<?xml", it opens the XML
//    declaration, which must be closed by "?>"; otherwise the document has no root.
//  - Before the root element, character data, comments, processing instructions and a document
//    type declaration are skipped. Anything after the root element's end tag is ignored.
//  - A start tag reaches from "<" to the next ">". Its name runs up to the first character of
//    code 0 to 32, "/" or ">", and is followed by attributes separated by such characters.
//    An attribute is a name, "=" (blanks may stand before it), and a value in double or single
//    quotes directly after the "=". "/" just before the ">" makes an empty element.
//  - An element's text is the character data after its start tag up to the next "<", trimmed of
//    characters of code 0 to 32. When that "<" opens a CDATA section, the section's content,
//    trimmed the same way, is the text instead. Character data after the first child, comment or
//    CDATA section is not part of the text. Entity references in texts stay as written.
//  - Attribute values have the five entities "&lt;", "&gt;", "&amp;", "&apos;" and "&quot;"
//    replaced, in this order, each over the whole value.
//  - An end tag repeats the start tag's name exactly; blanks may stand before its ">".
//    Comments, CDATA sections and processing instructions may stand anywhere in content; any
//    other "<!" is an error.
//
// Errors are not reported: the parse stops at the first one and the tree holds what was read
// up to it. An element is in the tree once its start tag has been found up to its ">" (a start
// tag without ">" adds nothing); an error among its attributes leaves it with the attributes
// before the error, an error further inside with what was read of its text and children.
//
// The parse works with an explicit stack and no recursion, so nesting depth is limited only by
// memory; time and memory grow linearly with the text. A text longer than 2^31 - 1 characters
// is read as if it ended there.

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <vector>

class TXmlDocument;

// True when text, with the Latin letters a to z changed to capitals, equals upper.
bool EqualsInCapitals(QStringView text, QLatin1String upper);

// A handle on an element of a TXmlDocument; valid while the document lives.
class TXmlElement {
public:
    TXmlElement() = default;

    bool IsNull() const { return m_doc == nullptr; }
    QStringView Name() const;
    // The name compared after changing a to z into capitals.
    bool NameIs(QLatin1String upperName) const { return EqualsInCapitals(Name(), upperName); }
    // Calls use(value) with the value of the first attribute of exactly this name, entities
    // replaced (empty when the element has no such attribute), as a view, and returns its
    // result; saves the copy when the value holds no entity.
    template <typename F>
    decltype(auto) UseAttribute(QLatin1String name, F &&use) const
    {
        const QStringView raw = RawAttribute(name);
        if (!raw.contains(u'&'))
            return use(raw);
        const QString value = ReplaceEntities(raw);
        return use(QStringView(value));
    }
    // Where the first attribute of exactly this name has its value (the character after the
    // quote), as a position in the text; -1 when the element has no such attribute.
    qsizetype AttributeOffset(QLatin1String name) const;
    // Position of the "<" of the element's start tag in the text.
    qsizetype Offset() const;
    QString Text() const;
    qsizetype ChildCount() const;
    // Null when there is none.
    TXmlElement FirstChild() const;
    TXmlElement NextSibling() const;

private:
    friend class TXmlDocument;
    TXmlElement(const TXmlDocument *doc, qsizetype index) : m_doc(doc), m_index(index) {}
    QStringView RawAttribute(QLatin1String name) const;
    static QString ReplaceEntities(QStringView raw);

    const TXmlDocument *m_doc = nullptr;
    qsizetype m_index = -1;
};

class TXmlDocument {
public:
    explicit TXmlDocument(QString text);
    Q_DISABLE_COPY_MOVE(TXmlDocument)

    // The root element; null when the text holds none.
    TXmlElement Root() const;

private:
    friend class TXmlElement;
    class TParser;

    // Positions in m_text and in the two lists. 32 bits are enough: the parse reads at most
    // 2^31 - 1 characters, and every element and attribute takes several of them.
    struct TNode {
        qint32 nameStart = 0;
        qint32 nameLength = 0;
        qint32 textStart = 0;
        qint32 textLength = 0;
        qint32 firstAttribute = 0;
        qint32 attributeCount = 0;
        qint32 firstChild = -1;
        qint32 lastChild = -1;
        qint32 nextSibling = -1;
        qint32 childCount = 0;
    };
    struct TAttribute {
        qint32 nameStart = 0;
        qint32 nameLength = 0;
        qint32 valueStart = 0;
        qint32 valueLength = 0;
    };

    QStringView Slice(qsizetype start, qsizetype length) const
    {
        return QStringView(m_text).sliced(start, length);
    }

    QString m_text;
    std::vector<TNode> m_nodes; // document order; the root, when present, is the first
    std::vector<TAttribute> m_attributes;
};
