/*
 * Reads and writes report templates as XML: a report root holding page settings and band elements,
 * whose children are the objects drawn on them. read walks the document with one QXmlStreamReader.
 * The attribute helpers turn missing or unparsable values into defaults, while inRange and
 * readPicture raise errors on the reader itself. Such an error ends every read loop and makes read
 * clear the template and report the line. toXml writes the same names back and leaves out most
 * values equal to the defaults readObject fills in, so a saved template reads back to the same
 * objects. The name tables serve both directions.
 */
#include "ReportTemplate.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

struct BandName {
    BandType type;
    const char *name;
};

// Each band type's name in the XML; names are matched case-insensitively on reading and written as
// spelled here.
const BandName kBandNames[] = {
    {BandType::ReportTitle, "ReportTitle"}, {BandType::PageHeader, "PageHeader"},
    {BandType::GroupHeader, "GroupHeader"}, {BandType::MasterData, "MasterData"},
    {BandType::DetailData, "DetailData"},   {BandType::GroupFooter, "GroupFooter"},
    {BandType::Summary, "Summary"},         {BandType::PageFooter, "PageFooter"},
};

struct KindName {
    ObjectKind kind;
    const char *name;
};

// Element names of the objects inside a band; reading skips band children with any other name.
const KindName kKindNames[] = {
    {ObjectKind::Text, "text"},      {ObjectKind::Picture, "picture"},
    {ObjectKind::Line, "line"},      {ObjectKind::Rectangle, "rect"},
    {ObjectKind::Barcode, "barcode"},
};

struct PaperName {
    const char *name;
    double width;
    double height;
};

// Paper sizes in millimetres, width and height as in portrait, chosen by the page's paper
// attribute.
const PaperName kPapers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
    {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Missing, empty or unparsable attributes all give the fallback, so a bad number never fails the
// read by itself; inRange checks the ranges later. For example left="12.5" gives 12.5 and
// left="abc" gives the fallback.
double number(const QXmlStreamAttributes &a, const char *name, double fallback)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

// Case and surrounding spaces are ignored, and only a missing or blank value gives the fallback.
// Any other present value than true, 1 or yes counts as false, so wordWrap="on" turns wrapping
// off.
bool flag(const QXmlStreamAttributes &a, const char *name, bool fallback)
{
    const QString v = a.value(QLatin1String(name)).toString().trimmed().toLower();
    if (v.isEmpty())
        return fallback;
    return v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes");
}

// rtl="true" or "false" fixes the direction; without it the text decides.
TextDirection directionFrom(const QXmlStreamAttributes &a)
{
    const QString v = a.value(QLatin1String("rtl")).toString().trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
        return TextDirection::RightToLeft;
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
        return TextDirection::LeftToRight;
    // An unrecognised value such as "maybe" is treated like a missing one.
    return TextDirection::Auto;
}

// "none" in any case gives an invalid colour, which objects read as transparent. A value QColor
// cannot parse keeps the fallback instead.
QColor colour(const QXmlStreamAttributes &a, const char *name, const QColor &fallback)
{
    const QString v = a.value(QLatin1String(name)).toString().trimmed();
    if (v.isEmpty())
        return fallback;
    if (v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return QColor();
    const QColor c = QColor::fromString(v);
    return c.isValid() ? c : fallback;
}

// Inverse of colour: invalid becomes "none", an opaque colour #rrggbb and a translucent one
// #aarrggbb, so the alpha survives a save and read.
QString colourText(const QColor &c)
{
    if (!c.isValid())
        return QStringLiteral("none");
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// The 'g' format with ten significant digits drops trailing zeros: 210 is written 210 and 0.2 as
// 0.2.
QString numberText(double v)
{
    return QString::number(v, 'g', 10);
}

// Words may be separated by spaces or commas and be in any case: "Left, TOP" gives FrameLeft |
// FrameTop = 3. Unknown words are ignored, and empty text gives 0, no frame.
int framesFrom(const QString &text)
{
    int frames = 0;
    const QStringList parts = text.toLower().split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                   Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (p == QLatin1String("all"))
            frames |= FrameAll;
        else if (p == QLatin1String("left"))
            frames |= FrameLeft;
        else if (p == QLatin1String("top"))
            frames |= FrameTop;
        else if (p == QLatin1String("right"))
            frames |= FrameRight;
        else if (p == QLatin1String("bottom"))
            frames |= FrameBottom;
    }
    return frames;
}

// Fifteen, all four bits, is written as "all"; otherwise the set sides come in a fixed order, so 5
// gives "left right" and 0 gives an empty string.
QString framesText(int frames)
{
    if ((frames & FrameAll) == FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    if (frames & FrameLeft)
        parts << QStringLiteral("left");
    if (frames & FrameTop)
        parts << QStringLiteral("top");
    if (frames & FrameRight)
        parts << QStringLiteral("right");
    if (frames & FrameBottom)
        parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(' '));
}

// Both spellings of centre are accepted; anything unrecognised, including no attribute, is Auto.
HAlign hAlignFrom(const QString &v)
{
    const QString s = v.trimmed().toLower();
    if (s == QLatin1String("left"))
        return HAlign::Left;
    if (s == QLatin1String("right"))
        return HAlign::Right;
    if (s == QLatin1String("center") || s == QLatin1String("centre"))
        return HAlign::Center;
    if (s == QLatin1String("justify"))
        return HAlign::Justify;
    return HAlign::Auto;
}

// Auto maps to an empty string; writeObject omits the align attribute for Auto, so it never writes
// that string.
QString hAlignText(HAlign a)
{
    switch (a) {
    case HAlign::Left: return QStringLiteral("left");
    case HAlign::Right: return QStringLiteral("right");
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Justify: return QStringLiteral("justify");
    case HAlign::Auto: break;
    }
    return {};
}

// Anything other than centre or bottom, including no value, is Top, the default.
VAlign vAlignFrom(const QString &v)
{
    const QString s = v.trimmed().toLower();
    if (s == QLatin1String("center") || s == QLatin1String("centre"))
        return VAlign::Center;
    if (s == QLatin1String("bottom"))
        return VAlign::Bottom;
    return VAlign::Top;
}

QString vAlignText(VAlign a)
{
    switch (a) {
    case VAlign::Center: return QStringLiteral("center");
    case VAlign::Bottom: return QStringLiteral("bottom");
    case VAlign::Top: break;
    }
    return QStringLiteral("top");
}

// Sizes and places in millimetres; nothing printable is ten metres long.
constexpr double kLongest = 10000;

// False, with the reason raised on the reader, when a value is not a finite number in range.
bool inRange(QXmlStreamReader &xml, double value, double lowest, double highest,
             const QString &what)
{
    if (std::isfinite(value) && value >= lowest && value <= highest)
        return true;
    // raiseError puts the reader into its error state, so the enclosing readNextStartElement loops
    // stop and read reports this message with the reader's current line.
    xml.raiseError(QStringLiteral("%1 %2 is out of range (%3 to %4).")
                       .arg(what).arg(value).arg(lowest).arg(highest));
    return false;
}

// A picture kept in the template. Compressed pictures hold at most a few thousand pixels per
// byte, so a header claiming more is refused before anything is allocated for it.
bool readPicture(QXmlStreamReader &xml, const QByteArray &data, QImage *image)
{
    // QImageReader learns the size from the image header before decoding any pixels, so the check
    // below runs before the image is allocated.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    // Worked example: 1,000 bytes allow at most 8,300 × 1,000 + 65,536 = 8,365,536 pixels, so a
    // header claiming 3000 × 3000 (9,000,000) is refused. When the reader cannot tell the size,
    // the test is skipped and the decoding below decides.
    if (size.isValid() && pixels > 8300 * qint64(data.size()) + 65536) {
        xml.raiseError(QStringLiteral("A picture claims %1 x %2 pixels in %3 bytes.")
                           .arg(size.width()).arg(size.height()).arg(data.size()));
        return false;
    }
    // A failed decode also raises an error on the reader, so the whole template is refused and not
    // just this picture.
    if (!reader.read(image)) {
        xml.raiseError(QStringLiteral("A picture cannot be read: %1").arg(reader.errorString()));
        return false;
    }
    return true;
}

// Every attribute is read for every kind, and those that do not apply to the kind keep their
// defaults unless the element sets them. Geometry, font size and frame width are range-checked
// before the element body is read.
ReportObject readObject(QXmlStreamReader &xml, ObjectKind kind)
{
    const QXmlStreamAttributes a = xml.attributes();
    ReportObject o;
    o.kind = kind;
    o.name = a.value(QLatin1String("name")).toString();
    o.rect = QRectF(number(a, "left", 0), number(a, "top", 0), number(a, "width", 0),
                    number(a, "height", 0));
    TextStyle &s = o.style;
    // Without a font attribute the family stays the TextStyle default.
    if (a.hasAttribute(QLatin1String("font")))
        s.fontFamily = a.value(QLatin1String("font")).toString();
    s.fontSize = number(a, "size", s.fontSize);
    // Style words are found as substrings of the lower-cased attribute, so "Bold Italic" and
    // "bold,italic" both set two flags; a missing attribute clears all three.
    const QString style = a.value(QLatin1String("style")).toString().toLower();
    s.bold = style.contains(QLatin1String("bold"));
    s.italic = style.contains(QLatin1String("italic"));
    s.underline = style.contains(QLatin1String("underline"));
    s.color = colour(a, "color", s.color);
    s.direction = directionFrom(a);
    s.hAlign = hAlignFrom(a.value(QLatin1String("align")).toString());
    s.vAlign = vAlignFrom(a.value(QLatin1String("valign")).toString());
    s.wordWrap = flag(a, "wordWrap", true);
    o.autoHeight = flag(a, "autoHeight", false);
    o.fill = colour(a, "fill", QColor());
    o.frames = framesFrom(a.value(QLatin1String("frame")).toString());
    o.frameWidth = number(a, "frameWidth", o.frameWidth);
    o.frameColor = colour(a, "frameColor", o.frameColor);
    o.file = a.value(QLatin1String("file")).toString();
    o.keepAspect = flag(a, "keepAspect", true);
    o.showText = flag(a, "showText", true);
    // Prefix of each range message, for example: The text object "Total" width.
    const QString what = QStringLiteral("The %1 object \"%2\"").arg(xml.name(), o.name);
    // Width and height may be negative, within the same ±10 m bound. On failure the reader carries
    // the error and this half-filled object is returned; read then drops it when it clears the
    // template.
    if (!inRange(xml, o.rect.left(), -kLongest, kLongest, what + QStringLiteral(" left"))
        || !inRange(xml, o.rect.top(), -kLongest, kLongest, what + QStringLiteral(" top"))
        || !inRange(xml, o.rect.width(), -kLongest, kLongest, what + QStringLiteral(" width"))
        || !inRange(xml, o.rect.height(), -kLongest, kLongest, what + QStringLiteral(" height"))
        || !inRange(xml, s.fontSize, 0.5, 1000, what + QStringLiteral(" font size"))
        || !inRange(xml, o.frameWidth, 0, 100, what + QStringLiteral(" frame width")))
        return o;
    // Reading the element text moves the reader past this object's end tag, which the band loop in
    // read needs in order to reach the next sibling. Child elements inside an object are skipped.
    const QString body = xml.readElementText(QXmlStreamReader::SkipChildElements);
    if (kind == ObjectKind::Picture) {
        // Picture bodies are Base64 with surrounding whitespace trimmed. An empty body leaves the
        // image null, so a picture can rely on its file attribute alone.
        const QByteArray data = QByteArray::fromBase64(body.trimmed().toLatin1());
        if (!data.isEmpty() && !readPicture(xml, data, &o.image))
            return o;
    } else {
        o.text = body;
    }
    return o;
}

// A QXmlStreamWriter takes attributes only before any character data, so the picture's Base64 and
// the text body are written last. Values equal to readObject's defaults are mostly left out, and
// reading the result gives the same object.
void writeObject(QXmlStreamWriter &xml, const ReportObject &o)
{
    xml.writeStartElement(ReportTemplate::objectKindName(o.kind));
    if (!o.name.isEmpty())
        xml.writeAttribute(QStringLiteral("name"), o.name);
    xml.writeAttribute(QStringLiteral("left"), numberText(o.rect.left()));
    xml.writeAttribute(QStringLiteral("top"), numberText(o.rect.top()));
    xml.writeAttribute(QStringLiteral("width"), numberText(o.rect.width()));
    xml.writeAttribute(QStringLiteral("height"), numberText(o.rect.height()));
    if (o.isTextual()) {
        const TextStyle &s = o.style;
        // Font and size are always written for texts and barcodes; the colour only when it is not
        // the default black.
        xml.writeAttribute(QStringLiteral("font"), s.fontFamily);
        xml.writeAttribute(QStringLiteral("size"), numberText(s.fontSize));
        QStringList style;
        if (s.bold)
            style << QStringLiteral("bold");
        if (s.italic)
            style << QStringLiteral("italic");
        if (s.underline)
            style << QStringLiteral("underline");
        if (!style.isEmpty())
            xml.writeAttribute(QStringLiteral("style"), style.join(QLatin1Char(' ')));
        if (s.color != QColor(Qt::black))
            xml.writeAttribute(QStringLiteral("color"), colourText(s.color));
    }
    // Alignment, direction, wrapping and autoHeight are written only for text objects, and only
    // when they differ from the defaults readObject uses.
    if (o.kind == ObjectKind::Text) {
        const TextStyle &s = o.style;
        if (s.hAlign != HAlign::Auto)
            xml.writeAttribute(QStringLiteral("align"), hAlignText(s.hAlign));
        if (s.vAlign != VAlign::Top)
            xml.writeAttribute(QStringLiteral("valign"), vAlignText(s.vAlign));
        if (s.direction != TextDirection::Auto) {
            xml.writeAttribute(QStringLiteral("rtl"), s.direction == TextDirection::RightToLeft
                                                          ? QStringLiteral("true")
                                                          : QStringLiteral("false"));
        }
        if (!s.wordWrap)
            xml.writeAttribute(QStringLiteral("wordWrap"), QStringLiteral("false"));
        if (o.autoHeight)
            xml.writeAttribute(QStringLiteral("autoHeight"), QStringLiteral("true"));
    }
    if (o.fill.isValid())
        xml.writeAttribute(QStringLiteral("fill"), colourText(o.fill));
    if (o.frames)
        xml.writeAttribute(QStringLiteral("frame"), framesText(o.frames));
    // Lines and rectangles draw with the frame width and colour even without frame flags, so those
    // two values are also kept for these kinds.
    if (o.frames || o.kind == ObjectKind::Line || o.kind == ObjectKind::Rectangle) {
        xml.writeAttribute(QStringLiteral("frameWidth"), numberText(o.frameWidth));
        xml.writeAttribute(QStringLiteral("frameColor"), colourText(o.frameColor));
    }
    if (o.kind == ObjectKind::Picture) {
        if (!o.file.isEmpty())
            xml.writeAttribute(QStringLiteral("file"), o.file);
        if (!o.keepAspect)
            xml.writeAttribute(QStringLiteral("keepAspect"), QStringLiteral("false"));
        // The image is stored as PNG whatever format it was read from, Base64-encoded in the
        // element body.
        if (!o.image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            o.image.save(&buffer, "PNG");
            xml.writeCharacters(QString::fromLatin1(png.toBase64()));
        }
    }
    if (o.kind == ObjectKind::Barcode && !o.showText)
        xml.writeAttribute(QStringLiteral("showText"), QStringLiteral("false"));
    // Barcodes keep their data in the body, as texts do.
    if (o.isTextual())
        xml.writeCharacters(o.text);
    xml.writeEndElement();
}

} // namespace

// Back to a 210 × 297 mm portrait page with 10 mm margins and no bands.
void ReportTemplate::clear()
{
    page = PageSetup();
    bands.clear();
}

bool ReportTemplate::loadFromFile(const QString &path, QString *error)
{
    // Clearing first leaves the template empty when the file cannot be opened.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The report template %1 cannot be read.").arg(path);
        return false;
    }
    // The path goes along so that error messages name the file.
    return read(file.readAll(), path, error);
}

bool ReportTemplate::loadFromXml(const QByteArray &data, QString *error)
{
    return read(data, QString(), error);
}

// Clears first and again on any error, so after a false return the template is empty.
bool ReportTemplate::read(const QByteArray &data, const QString &path, QString *error)
{
    clear();
    // The leading space lets a message read "The file x.xml is …" with a path and "The file is …"
    // without one.
    const QString named = path.isEmpty() ? QString() : u' ' + path;
    QXmlStreamReader xml(data);
    // Only the root element's name is checked; its version attribute is not read.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("report")) {
        if (error)
            *error = QStringLiteral("The file%1 is not a report template.").arg(named);
        return false;
    }
    // Each page element starts from the values already set, so a later page only changes what it
    // names. Unknown top-level elements are skipped with their contents.
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            const QString paper = a.value(QLatin1String("paper")).toString();
            // A paper name sets both sizes before any explicit width and height, which then
            // override it. paper="a4" matches A4, and an unknown name leaves the previous size.
            for (const PaperName &p : kPapers) {
                if (paper.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                    page.width = p.width;
                    page.height = p.height;
                }
            }
            page.width = number(a, "width", page.width);
            page.height = number(a, "height", page.height);
            page.landscape = a.value(QLatin1String("orientation")).toString().toLower()
                             == QLatin1String("landscape");
            page.leftMargin = number(a, "leftMargin", page.leftMargin);
            page.topMargin = number(a, "topMargin", page.topMargin);
            page.rightMargin = number(a, "rightMargin", page.rightMargin);
            page.bottomMargin = number(a, "bottomMargin", page.bottomMargin);
            // Width and height must lie from 1 mm to 10 m. Each pair of opposite margins must
            // leave at least 1 mm of the stored width or height, and no margin may be negative.
            // With a 210 mm width, left and right together may reach 209.
            if (!inRange(xml, page.width, 1, kLongest, QStringLiteral("The page width"))
                || !inRange(xml, page.height, 1, kLongest, QStringLiteral("The page height"))
                || !inRange(xml, page.leftMargin + page.rightMargin, 0, page.width - 1,
                            QStringLiteral("The page's left and right margins"))
                || !inRange(xml, page.topMargin + page.bottomMargin, 0, page.height - 1,
                            QStringLiteral("The page's top and bottom margins"))
                || !inRange(xml, std::min({page.leftMargin, page.rightMargin, page.topMargin,
                                           page.bottomMargin}),
                            0, kLongest, QStringLiteral("A page margin")))
                break;
            // Consumes the page element's children and end tag so the outer loop continues with
            // the next sibling.
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("band")) {
            ReportBand band;
            // A band with an unknown or missing type fails the whole read rather than being
            // skipped.
            if (!bandTypeFromName(a.value(QLatin1String("type")).toString(), &band.type)) {
                xml.raiseError(QStringLiteral("Unknown band type \"%1\".")
                                   .arg(a.value(QLatin1String("type"))));
                break;
            }
            band.name = a.value(QLatin1String("name")).toString();
            band.height = number(a, "height", band.height);
            if (!inRange(xml, band.height, 0, kLongest,
                         QStringLiteral("The height of the band \"%1\"").arg(band.name)))
                break;
            band.dataset = a.value(QLatin1String("dataset")).toString();
            band.masterField = a.value(QLatin1String("masterField")).toString();
            band.detailField = a.value(QLatin1String("detailField")).toString();
            band.condition = a.value(QLatin1String("condition")).toString();
            while (xml.readNextStartElement()) {
                bool known = false;
                for (const KindName &k : kKindNames) {
                    if (xml.name() == QLatin1String(k.name)) {
                        band.objects.push_back(readObject(xml, k.kind));
                        known = true;
                        break;
                    }
                }
                if (!known)
                    xml.skipCurrentElement();
            }
            // Bands keep document order, which toXml writes back unchanged. A band whose object
            // raised an error is still added here, but the clear after the loop discards it.
            bands.push_back(std::move(band));
        } else {
            xml.skipCurrentElement();
        }
    }
    // Errors raised by the helpers and malformed XML found by the reader both end up here;
    // lineNumber is where the reader stopped.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("The report template%1 is damaged (line %2): %3")
                         .arg(named)
                         .arg(xml.lineNumber())
                         .arg(xml.errorString());
        clear();
        return false;
    }
    return true;
}

// The page is written with its width and height rather than a paper name, and orientation as
// landscape or portrait. Band attributes holding empty strings are omitted, except the type and
// height.
QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("width"), numberText(page.width));
    xml.writeAttribute(QStringLiteral("height"), numberText(page.height));
    xml.writeAttribute(QStringLiteral("orientation"),
                       page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("leftMargin"), numberText(page.leftMargin));
    xml.writeAttribute(QStringLiteral("topMargin"), numberText(page.topMargin));
    xml.writeAttribute(QStringLiteral("rightMargin"), numberText(page.rightMargin));
    xml.writeAttribute(QStringLiteral("bottomMargin"), numberText(page.bottomMargin));
    xml.writeEndElement();
    for (const ReportBand &band : bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("type"), bandTypeName(band.type));
        if (!band.name.isEmpty())
            xml.writeAttribute(QStringLiteral("name"), band.name);
        xml.writeAttribute(QStringLiteral("height"), numberText(band.height));
        if (!band.dataset.isEmpty())
            xml.writeAttribute(QStringLiteral("dataset"), band.dataset);
        if (!band.masterField.isEmpty())
            xml.writeAttribute(QStringLiteral("masterField"), band.masterField);
        if (!band.detailField.isEmpty())
            xml.writeAttribute(QStringLiteral("detailField"), band.detailField);
        if (!band.condition.isEmpty())
            xml.writeAttribute(QStringLiteral("condition"), band.condition);
        for (const ReportObject &o : band.objects)
            writeObject(xml, o);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool ReportTemplate::saveToFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and commit replaces the target only if every step
    // succeeded, so a failed save leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("The report template %1 cannot be written: %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

// Names match without regard to case, and the first match in band order, then object order, wins.
// An empty name returns null at once, since every unnamed object has an empty name and would
// otherwise match. The pointer points into the vectors and lasts only until bands or their objects
// change size.
ReportObject *ReportTemplate::findObject(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (ReportBand &band : bands) {
        for (ReportObject &o : band.objects) {
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        }
    }
    return nullptr;
}

const ReportObject *ReportTemplate::findObject(const QString &name) const
{
    // Shares the search with the non-const overload and hands the result back as const.
    return const_cast<ReportTemplate *>(this)->findObject(name);
}

// A value missing from kBandNames gives an empty string.
QString ReportTemplate::bandTypeName(BandType type)
{
    for (const BandName &b : kBandNames) {
        if (b.type == type)
            return QLatin1String(b.name);
    }
    return {};
}

// Case-insensitive. *type is written only on a match and must not be null.
bool ReportTemplate::bandTypeFromName(const QString &name, BandType *type)
{
    for (const BandName &b : kBandNames) {
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            *type = b.type;
            return true;
        }
    }
    return false;
}

QString ReportTemplate::objectKindName(ObjectKind kind)
{
    for (const KindName &k : kKindNames) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return {};
}

} // namespace reports
