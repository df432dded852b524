#pragma once

#include <QString>
#include <QXmlStreamAttributes>
#include <memory>
#include <vector>

// An XML reply of the messaging service, read whole: elements by tag name in document order,
// an element's text (its first child node's, when that is text), its child elements by
// position and its attributes by name. Blank text between elements is not a node.
// Every failure (not XML, a missing child, an attribute that is not an integer) is thrown as
// SmsClientError.
class SmsClientXml
{
public:
    struct Element {
        QString name;
        QXmlStreamAttributes attributes;
        QString text;
        std::vector<const Element *> children;

        // The child element at position index; throws when there is none.
        const Element &child(int index) const;
        // Null when the element has no such attribute.
        QString attribute(const QString &attributeName) const;
        // The attribute as an integer; throws when it is missing or not an integer.
        int intAttribute(const QString &attributeName) const;
    };

    static SmsClientXml parse(const QString &text);

    const Element &root() const { return *m_elements.front(); }
    std::vector<const Element *> elementsByTagName(const QString &name) const;

    // Whole text as a decimal integer, nothing else around it; throws otherwise.
    static int toInt(const QString &text);

private:
    std::vector<std::unique_ptr<Element>> m_elements; // in document order; the root first
};
