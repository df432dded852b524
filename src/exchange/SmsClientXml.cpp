/*
 * Reads a whole XML reply into a flat list of elements that the document owns, each linked to its
 * child elements by raw pointers, and answers lookups by tag name, child position and attribute.
 * parse walks a QXmlStreamReader once and keeps a stack of open elements, so each new element is
 * attached to its parent. Every failure is raised as a Reply SmsClientError through one helper.
 */
#include "SmsClientXml.h"

#include "SmsClientError.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

SmsClientError replyError(const QString &message)
{
    return SmsClientError(SmsClientError::Kind::Reply, message);
}

} // namespace

const SmsClientXml::Element &SmsClientXml::Element::child(int index) const
{
    // Negative and too-large positions both throw. The message counts from 1, so index 0 on an
    // element without children reports child element 1.
    if (index < 0 || index >= int(children.size())) {
        throw replyError(QStringLiteral("The element <%1> of the reply has no child element %2.")
                             .arg(name)
                             .arg(index + 1));
    }
    return *children[std::size_t(index)];
}

QString SmsClientXml::Element::attribute(const QString &attributeName) const
{
    if (!attributes.hasAttribute(attributeName))
        return {};
    return attributes.value(attributeName).toString();
}

int SmsClientXml::Element::intAttribute(const QString &attributeName) const
{
    // A missing attribute throws here, while a present but empty one reaches toInt and throws
    // there.
    if (!attributes.hasAttribute(attributeName)) {
        throw replyError(QStringLiteral("The element <%1> of the reply has no attribute \"%2\".")
                             .arg(name, attributeName));
    }
    return toInt(attribute(attributeName));
}

int SmsClientXml::toInt(const QString &text)
{
    // The pattern admits only an optional sign and digits, so blanks, decimals and empty text
    // never reach toInt and ok stays false for them. Text that matches but overflows, such as
    // "99999999999", also leaves ok false from QString::toInt and throws.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int value = integer.match(text).hasMatch() ? text.toInt(&ok) : 0;
    if (!ok)
        throw replyError(QStringLiteral("'%1' is not a valid integer value.").arg(text));
    return value;
}

SmsClientXml SmsClientXml::parse(const QString &text)
{
    SmsClientXml document;
    QXmlStreamReader reader(text);
    // Stack of the elements still open. The pointers stay valid because the elements live on the
    // heap and only their unique_ptrs move.
    std::vector<Element *> open;
    // Text before an element's first child element is its first child node.
    std::vector<bool> textClosed;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (open.empty() && !document.m_elements.empty())
                throw replyError(QStringLiteral("The reply has more than one root element."));
            auto element = std::make_unique<Element>();
            element->name = reader.name().toString();
            element->attributes = reader.attributes();
            if (!open.empty()) {
                open.back()->children.push_back(element.get());
                // Starting a child closes the parent's leading text, so in <a>x<b/>y</a> the text
                // of a is "x".
                textClosed.back() = true;
            }
            open.push_back(element.get());
            textClosed.push_back(false);
            document.m_elements.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            textClosed.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Consecutive character chunks before the first child are appended, so text the reader
            // splits still comes out whole. Whitespace-only chunks are dropped.
            if (!open.empty() && !reader.isWhitespace() && !textClosed.back())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // The read stops at the first error. Checking it before the empty test makes malformed input
    // report the reader's message and position rather than a missing element.
    if (reader.hasError()) {
        throw replyError(
            QStringLiteral("The reply is not a valid XML document: %1 (line %2, column %3).")
                .arg(reader.errorString())
                .arg(reader.lineNumber())
                .arg(reader.columnNumber()));
    }
    if (document.m_elements.empty())
        throw replyError(QStringLiteral("The reply is not an XML document: it has no element."));
    return document;
}

std::vector<const SmsClientXml::Element *>
SmsClientXml::elementsByTagName(const QString &name) const
{
    std::vector<const Element *> found;
    for (const auto &element : m_elements) {
        if (element->name == name)
            found.push_back(element.get());
    }
    return found;
}
