#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace reports {

enum class BandType {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    DetailData,
    GroupFooter,
    Summary,
    PageFooter
};

enum class ObjectKind { Text, Picture, Line, Rectangle, Barcode };

// Which sides of an object's box carry a frame line.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

enum class HAlign { Auto, Left, Right, Center, Justify };
enum class VAlign { Top, Center, Bottom };
// Auto: each paragraph reads in the direction of its first letter (Arabic or Latin).
enum class TextDirection { Auto, LeftToRight, RightToLeft };

struct TextStyle
{
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Auto; // Auto: left, or right when the direction is right to left
    VAlign vAlign = VAlign::Top;
    TextDirection direction = TextDirection::Auto;
    bool wordWrap = true;
};

// Characters [start, start + length) of a text.
struct TextRange
{
    int start = 0;
    int length = 0;
};

// One object on a band, or (in a prepared page) one drawn object with its final text and place.
// Geometry is in millimetres: relative to the band's top left corner in a template, to the
// page's top left corner in a prepared page.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;
    // Text objects: the text with [expressions]; barcodes: the encoded data, also expandable.
    QString text;
    TextStyle style;
    bool autoHeight = false; // text objects grow downwards to fit their text
    QColor fill;             // invalid: transparent
    int frames = 0;          // FrameSide flags; rectangles always draw all four
    double frameWidth = 0.2; // mm; also the width of lines
    QColor frameColor = Qt::black;
    // Pictures: an image stored in the template, or a file read when the report is prepared.
    QString file;
    QImage image;
    bool keepAspect = true;
    bool showText = true; // barcodes: the data printed under the bars
    // Prepared texts: the values that follow words of their own text; each reads in its own
    // direction, so a phone number after an Arabic address keeps its order.
    std::vector<TextRange> ownDirection;

    bool isTextual() const { return kind == ObjectKind::Text || kind == ObjectKind::Barcode; }
};

struct ReportBand
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 10; // mm
    QString dataset;     // master and detail data
    // Detail data: only the rows whose detailField equals the master row's masterField.
    QString masterField;
    QString detailField;
    QString condition; // group header: rows with the same value form a group
    std::vector<ReportObject> objects;
};

struct PageSetup
{
    double width = 210;  // mm, as in portrait
    double height = 297; // mm, as in portrait
    bool landscape = false;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;

    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    double contentWidth() const { return pageWidth() - leftMargin - rightMargin; }
};

// A report template: page set-up and bands, read from and written to the template XML format
// (docs/report-templates.md).
class ReportTemplate
{
public:
    PageSetup page;
    std::vector<ReportBand> bands;

    bool isEmpty() const { return bands.empty(); }
    void clear();

    // False with *error, naming the file and what is wrong, on a file that cannot be read, is
    // not a template or holds what cannot be printed (a size out of range, a picture that does
    // not decode); the template is left empty then.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    bool loadFromXml(const QByteArray &xml, QString *error = nullptr);
    QByteArray toXml() const;
    // Written whole or not at all.
    bool saveToFile(const QString &path, QString *error = nullptr) const;

    ReportObject *findObject(const QString &name);
    const ReportObject *findObject(const QString &name) const;

    static QString bandTypeName(BandType type);
    static bool bandTypeFromName(const QString &name, BandType *type);
    static QString objectKindName(ObjectKind kind);

private:
    // path names the file in the messages; empty for a template read from memory.
    bool read(const QByteArray &data, const QString &path, QString *error);
};

} // namespace reports
