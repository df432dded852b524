#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <utility>

// Writes drawing files byte by byte, in any of the thirteen versions (or an unknown version
// text), independently of the library's writer, so that tests can build fixtures of old
// versions and place damage at known offsets.
class DrawingFileBuilder
{
public:
    static const QStringList &versions();
    // Version is one of the thirteen at or after first.
    static bool from(const QString &version, const QString &first);
    static bool within(const QString &version, const QString &first, const QString &last);

    // Everything a shape record can carry, with values unlike the defaults.
    struct Shape
    {
        QString className = QStringLiteral("TMyRectangle");
        QString name = QStringLiteral("Shape1");
        quint32 shapeId = 7;
        quint32 shapeNo = 8;
        qint32 layerId = 1;
        qint32 parentShapeNo = 3;
        QList<qint32> children{4, 5};
        QList<qint32> links{6};
        QList<QPointF> points{{1.5, 2.25}, {100.75, -3.5}};
        QList<QPointF> linkPoints{{0.1, 0.2}};
        QPointF textOut{12.5, 13.5};
        qint32 tag = 42;
        float angle = 33.25f;
        QByteArray brushBmp; // empty: no brush picture
        qint32 brushColor = 0x00112233;
        quint8 brushStyle = 6;
        QString caption = QStringLiteral("Caption \xe9");
        qint32 colorBegin = 0x00010203;
        qint32 colorEnd = 0x00040506;
        QString fontName = QStringLiteral("Arial");
        quint8 fontCharset = 178;
        qint32 fontColor = 0x00AA0000;
        qint32 fontHeight = -16;
        qint32 fontSize = 12;
        quint8 fontPitch = 2;
        qint32 fontPixelsPerInch = 120;
        quint8 fontStyle = 5;
        quint8 gradientStyle = 9;
        QString info = QStringLiteral("info");
        qint32 penColor = 0x000000FF;
        quint8 penMode = 14;
        quint8 penStyle = 2;
        qint32 penWidth = 3;
        QList<std::pair<QString, QString>> userData{{"k1", "v1"}, {"k2", "v2"}};
        quint8 flipHorz = 1;
        quint8 flipVert = 2;
        quint8 visible = 0;
        QStringList multiInfo{"m1", "m2"};
        quint8 multiInfoAlignment = 2;
        qint32 logHeight = 21;
        quint8 logUse = 1;
        qint32 logWidth = 22;
        quint8 locked = 1;
        quint8 endCap = 2;
        quint8 joinType = 1;
        quint8 hotShow = 1;
        quint8 resizeEnable = 0;
        quint8 rotateEnable = 0;
        // Tails.
        qint32 arrowAngle = 45;
        quint8 arrowLength = 12;
        quint8 arrowOffset = 3;
        quint8 arrowStyle = 3;
        qint32 startSpNo = 11, startSpPtId = 1, endSpNo = 12, endSpPtId = 2;
        quint8 linkLineDrawStyle = 1;
        quint8 showUserInfo = 1;
        quint8 tickStyle = 1;
        QString userInfo = QStringLiteral("ruler");
        quint8 arcMode = 1;
        quint8 arcStyle = 2;
        quint8 linkPointSize = 9;
        QByteArray imageBmp;
        qint32 brightness = 200, contrast = -5;
        quint8 transparent = 1, border = 1, grayScale = 1;
        qint32 transparentColor = 0x00ABCDEF;
        qint32 transparentMode = 1;
        quint8 isBorder = 1, isSolid = 1;
        QStringList lines{"line one", "line two"};
        quint8 vAlignment = 2, hAlignment = 1, wordWrap = 1;
    };

    struct Layer
    {
        QString name;
        qint32 id;
        qint32 visibility;
    };

    explicit DrawingFileBuilder(const QString &version = QStringLiteral("XP.j"));

    // Primitive fields.
    DrawingFileBuilder &u8(quint8 v);
    DrawingFileBuilder &i32(qint32 v);
    DrawingFileBuilder &i64(qint64 v);
    DrawingFileBuilder &f32(float v);
    DrawingFileBuilder &f64(double v);
    DrawingFileBuilder &ext80(float v);
    DrawingFileBuilder &fixed(const QByteArray &text, int n, char pad = ' ');
    DrawingFileBuilder &counted(const QString &text);
    DrawingFileBuilder &blob(const QByteArray &bmp);
    // A coordinate in the version's encoding.
    DrawingFileBuilder &coordinate(float v);

    // The header and drawing fields up to the layers; signaturePad fills the signature field.
    DrawingFileBuilder &header(char signaturePad = ' ');
    DrawingFileBuilder &layers(const QList<Layer> &layers, qint32 currentLayerId);
    DrawingFileBuilder &shapeCount(qint32 count);
    DrawingFileBuilder &shape(const Shape &s);
    // A whole drawing: header, layers "Dent" (1) and "Treat" (2, current), and the shapes.
    static QByteArray drawing(const QString &version, const QList<Shape> &shapes);

    // Offsets of fields remembered while writing (e.g. "shapeCount", "points.0").
    qint64 offset(const QString &mark) const { return m_marks.value(mark, -1); }
    const QByteArray &bytes() const { return m_bytes; }

    // Drawing fields written by header().
    qint32 backgroundColor = 0x00C0C0C0;
    qint32 width = 800;
    qint32 height = 600;
    quint8 unit = 1;
    QByteArray backgroundBmp;
    qint32 bkBitmapMode = 2;
    double ratio = 2.5;
    qint32 tag = 77;
    QList<std::pair<QString, QString>> userData{{"owner", "clinic"}};

    // A small BMP file image of a w x h picture filled with the colour.
    static QByteArray bmp(int w, int h, quint32 rgb);

private:
    void mark(const QString &name) { m_marks.insert(name, m_bytes.size()); }
    void points(const QList<QPointF> &pts, const QString &name);

    QString m_version;
    QByteArray m_bytes;
    QMap<QString, qint64> m_marks;
    int m_shapeIndex = 0;
};
