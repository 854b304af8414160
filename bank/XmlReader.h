#pragma once
// The small XML reader behind the question bank. It reads a text once, from the start, and
// hands out its elements one by one in document order, each with its depth, name, attributes
// and text, the way the bank file is read:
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
// Errors are not reported: the reading stops at the first one, and the elements handed out are
// what was read up to it. An element is handed out once its start tag has been found up to its
// ">" (a start tag without ">" hands out nothing); an error among its attributes hands it out
// with the attributes before the error, an error in its text (no "<" after it, or a CDATA
// section that is not closed) with what was read of its text, and an error further inside
// after what was read of its children.
//
// The reading works with an explicit stack and no recursion, so nesting depth is limited only
// by memory; time and memory grow linearly with the text. It keeps copies of the names of the
// open elements and never looks back before the start tag of the element it handed out last,
// so the text before that may be given up. A text longer than 2^31 - 1 characters is read as if
// it ended there.
//
// Two forms use the one reading:
//  - TXmlReader reads the bank file's bytes as they are. The file is Windows-1251, one byte a
//    character; every character that the rules above name is ASCII, which that code page keeps
//    as it is, and every byte from 128 up is a character from 128 up (0x98 included). So the
//    bytes read exactly as their decoded text would, a position in the bytes is the position
//    of that character, and names, values and texts are handed out as bytes, for the caller to
//    decode only what it keeps. The bank loader uses this form: no tree, no decoded copy of the
//    whole file.
//  - TXmlDocument keeps the whole reading of a decoded text as a tree of elements, for tools
//    that walk the file more than once.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <string>
#include <vector>

// True when text, with the Latin letters a to z changed to capitals, equals upper.
bool EqualsInCapitals(QStringView text, QLatin1String upper);
bool EqualsInCapitals(QByteArrayView text, QLatin1String upper);

// The five entities of an attribute value replaced, in the order above.
QString ReplaceEntities(QStringView raw);
QByteArray ReplaceEntities(QByteArrayView raw);

// The reading itself, over characters of type Char (char for the bank file's bytes, char16_t
// for a decoded text); it hands out positions in the text.
template <typename Char>
class TXmlScanner {
public:
    // Positions in the text: 32 bits are enough, at most 2^31 - 1 characters are read.
    struct TAttribute {
        qint32 nameStart = 0;
        qint32 nameLength = 0;
        qint32 valueStart = 0;
        qint32 valueLength = 0;
    };

    // Reads text[0, size), or its first 2^31 - 1 characters.
    TXmlScanner(const Char *text, qsizetype size);

    // Moves to the next element in document order (the root first); false when there is none
    // left: the root is closed, the text ended or an error stopped the reading.
    bool Next();

    // The element that Next moved to: its depth (0 for the root, 1 for the root's children and
    // so on), the position of the "<" of its start tag, where its name and its text are, and
    // its attributes in the order written.
    qsizetype Depth() const { return m_depth; }
    qsizetype Offset() const { return m_offset; }
    qsizetype NameStart() const { return m_offset + 1; }
    qsizetype NameLength() const { return m_nameLength; }
    qsizetype TextStart() const { return m_textStart; }
    qsizetype TextLength() const { return m_textLength; }
    const std::vector<TAttribute> &Attributes() const { return m_attributes; }
    // The first attribute of exactly this name; null when there is none.
    const TAttribute *FindAttribute(QLatin1String name) const;

    qsizetype Size() const { return m_size; }

private:
    qsizetype Find(Char c, qsizetype from) const;
    qsizetype Search(const char *what, qsizetype length, qsizetype from) const;
    template <size_t N>
    bool At(qsizetype pos, const char (&what)[N]) const;
    bool Prolog();
    template <size_t N>
    bool SkipPast(qsizetype from, const char (&end)[N]);
    bool SkipDoctype();
    bool StartTag();
    bool ReadAttributes(qsizetype p, qsizetype end);
    bool ReadText();
    bool EndTag();

    const Char *m_text;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_stopped = false;

    qsizetype m_depth = 0;
    qsizetype m_offset = 0;
    qsizetype m_nameLength = 0;
    qsizetype m_textStart = 0;
    qsizetype m_textLength = 0;
    std::vector<TAttribute> m_attributes;

    // The names of the elements whose end tag is still to come, one after the other, and where
    // each ends in that string; innermost last.
    std::basic_string<Char> m_openNames;
    std::vector<qsizetype> m_openEnds;
};

extern template class TXmlScanner<char>;
extern template class TXmlScanner<char16_t>;

// The bank file's bytes read element by element.
class TXmlReader {
public:
    explicit TXmlReader(QByteArrayView text) : m_text(text.data()), m_scanner(text.data(), text.size()) {}
    Q_DISABLE_COPY_MOVE(TXmlReader)

    // Moves to the next element in document order (the root first); false when there is none
    // left: the root is closed, the text ended or an error stopped the reading.
    bool Next() { return m_scanner.Next(); }

    // The element that Next moved to.
    // Its depth: 0 for the root, 1 for the root's children and so on.
    qsizetype Depth() const { return m_scanner.Depth(); }
    // Position of the "<" of its start tag.
    qsizetype Offset() const { return m_scanner.Offset(); }
    QByteArrayView Name() const { return View(m_scanner.NameStart(), m_scanner.NameLength()); }
    // The name compared after changing a to z into capitals.
    bool NameIs(QLatin1String upperName) const { return EqualsInCapitals(Name(), upperName); }
    QByteArrayView Text() const { return View(m_scanner.TextStart(), m_scanner.TextLength()); }
    // Position of the value of the first attribute of exactly this name (the character after
    // the quote); -1 when the element has no such attribute.
    qsizetype AttributeOffset(QLatin1String name) const
    {
        const auto *attribute = m_scanner.FindAttribute(name);
        return attribute ? attribute->valueStart : -1;
    }
    // Calls use(value) with the value of the first attribute of exactly this name, entities
    // replaced (empty when the element has no such attribute), as a view, and returns its
    // result; saves the copy when the value holds no entity.
    template <typename F>
    decltype(auto) UseAttribute(QLatin1String name, F &&use) const
    {
        const auto *attribute = m_scanner.FindAttribute(name);
        const QByteArrayView raw = attribute ? View(attribute->valueStart, attribute->valueLength) : QByteArrayView();
        if (!raw.contains('&'))
            return use(raw);
        const QByteArray value = ReplaceEntities(raw);
        return use(QByteArrayView(value));
    }

private:
    QByteArrayView View(qsizetype start, qsizetype length) const { return QByteArrayView(m_text + start, length); }

    const char *m_text;
    TXmlScanner<char> m_scanner;
};

class TXmlDocument;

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

    const TXmlDocument *m_doc = nullptr;
    qsizetype m_index = -1;
};

// The whole reading of a decoded text, kept as a tree.
class TXmlDocument {
public:
    explicit TXmlDocument(QString text);
    Q_DISABLE_COPY_MOVE(TXmlDocument)

    // The root element; null when the text holds none.
    TXmlElement Root() const;

private:
    friend class TXmlElement;

    // Positions in m_text and in the two lists.
    struct TNode {
        qint32 offset = 0;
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
    using TAttribute = TXmlScanner<char16_t>::TAttribute;

    QStringView Slice(qsizetype start, qsizetype length) const
    {
        return QStringView(m_text).sliced(start, length);
    }

    QString m_text;
    std::vector<TNode> m_nodes; // document order; the root, when present, is the first
    std::vector<TAttribute> m_attributes;
};
