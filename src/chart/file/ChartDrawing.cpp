/*
 * Reads and writes the drawing file: a fixed-width text header, the canvas fields, the drawing's
 * user data, the layer table, and then one record per shape, each led by its class name. Loading
 * runs LoadFromFile, then LoadFromStream, then LoadFromBytes, which parses into a fresh
 * ChartDrawing through readFrom and moves it into this one only after the parse succeeds. Any
 * ChartFileError thrown inside becomes lastError(). Saving builds the bytes in writeBytes, which
 * checks names, layers and zoom and then always writes the XPj layout. SaveToBytes catches its
 * errors, and SaveToStream and saveFile pass its result on.
 */
#include "ChartDrawing.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ChartFileError.h"
#include "TMyBLine.h"
#include "TMyCombine.h"
#include "TMyElliArc.h"
#include "TMyEllipse.h"
#include "TMyFreeLine.h"
#include "TMyGroup.h"
#include "TMyImage.h"
#include "TMyLine.h"
#include "TMyLineLinkLine.h"
#include "TMyLinkLine.h"
#include "TMyLinkPoint.h"
#include "TMyPolyBezier.h"
#include "TMyPolyLine.h"
#include "TMyPolygon.h"
#include "TMyRectangle.h"
#include "TMyRuleLine.h"
#include "TMyText.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

const QString signature = QStringLiteral("Crystal Component");
const QString productText = QStringLiteral("Dental clinic chart drawing");
const QString dateText = QStringLiteral("20091209");
constexpr int headerSize = 64 + 64 + 16 + 10 + 64;

// Gives every entry of the class table a plain function pointer with the same signature.
template <typename T>
std::unique_ptr<TMyShape> make(const ShapeSettings &settings)
{
    return std::make_unique<T>(settings);
}

using Factory = std::unique_ptr<TMyShape> (*)(const ShapeSettings &);

struct ShapeClass
{
    const char *name;
    Factory create;
};

// Lookup is a linear, exact and case-sensitive match on these names. A stored name that is not
// listed makes readFrom fail with "Unknown shape class".
const ShapeClass shapeClasses[] = {
    {"TMyRectangle", make<TMyRectangle>},
    {"TMyEllipse", make<TMyEllipse>},
    {"TMyGroup", make<TMyGroup>},
    {"TMyCombine", make<TMyCombine>},
    {"TMyText", make<TMyText>},
    {"TMyImage", make<TMyImage>},
    {"TMyLinkPoint", make<TMyLinkPoint>},
    {"TMyLineLinkLine", make<TMyLineLinkLine>},
    {"TMyPolyBezier", make<TMyPolyBezier>},
    {"TMyBLine", make<TMyBLine>},
    {"TMyElliArc", make<TMyElliArc>},
    {"TMyLine", make<TMyLine>},
    {"TMyPolyLine", make<TMyPolyLine>},
    {"TMyFreeLine", make<TMyFreeLine>},
    {"TMyPolygon", make<TMyPolygon>},
    {"TMyRuleLine", make<TMyRuleLine>},
    {"TMyLinkLine", make<TMyLinkLine>},
};

// The underscore counts as a letter here, so a shape name may start with "_".
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
}

// The rounding of the canvas size back to drawing units: nearest, halves to even.
qint32 unzoomed(qint32 size, double zoom, const char *what)
{
    // Width 301 at zoom 2 gives 150.5, which becomes 150; 303 gives 151.5, which becomes 152.
    // nearbyint uses the current rounding mode, which is to-nearest-even by default.
    const double value = std::nearbyint(double(size) / zoom);
    // Catches results that do not fit an int32, such as a large size at a very small zoom.
    if (!std::isfinite(value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        throw ChartFileError(QStringLiteral("%1 %2 at zoom %3 cannot be stored.")
                                 .arg(QLatin1String(what)).arg(size).arg(zoom));
    return qint32(value);
}

// Clears IsLoading whatever way the load ends.
class LoadingFlag
{
public:
    explicit LoadingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~LoadingFlag() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

ChartDrawing::ChartDrawing() = default;
ChartDrawing::~ChartDrawing() = default;
ChartDrawing::ChartDrawing(ChartDrawing &&) noexcept = default;
ChartDrawing &ChartDrawing::operator=(ChartDrawing &&) noexcept = default;

std::unique_ptr<TMyShape> ChartDrawing::CreateShapeByClassName(const QString &className,
                                                               const ShapeSettings &settings)
{
    for (const ShapeClass &c : shapeClasses) {
        if (className == QLatin1String(c.name))
            return c.create(settings);
    }
    return nullptr;
}

std::unique_ptr<TMyShape> ChartDrawing::CreateShapeByClassName(const QString &className) const
{
    return CreateShapeByClassName(className, CurrentSettings);
}

// Unnamed shapes are allowed. "_tooth2" passes, while "2tooth" and "a-b" fail.
bool ChartDrawing::isValidShapeName(const QString &name)
{
    if (name.isEmpty())
        return true;
    if (!isAsciiLetter(name.front()))
        return false;
    for (const QChar c : name) {
        if (!isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

// When layer ids repeat, the first match in MyLayers is returned.
const LayerRec *ChartDrawing::layerById(qint32 layerId) const
{
    for (const LayerRec &layer : MyLayers) {
        if (layer.LayerId == layerId)
            return &layer;
    }
    return nullptr;
}

bool ChartDrawing::IsTCADFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ChartFileError(QStringLiteral("Cannot open %1: %2")
                                 .arg(fileName, file.errorString()));
    // Only the first 64 bytes are read, which is the signature field.
    const QByteArray head = file.read(64);
    if (head.size() < 64)
        throw ChartFileError(QStringLiteral("%1 is shorter than a drawing header.").arg(fileName));
    ByteReader in(head);
    return in.readFixedText(64, "the signature") == signature;
}

bool ChartDrawing::LoadFromFile(const QString &fileName)
{
    // An exception from IsTCADFile is not caught here, so it reaches the caller.
    if (!IsTCADFile(fileName)) {
        m_lastError = QStringLiteral("%1 is not a drawing file.").arg(fileName);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (!LoadFromStream(file)) {
        // m_lastError still holds the reason readFrom gave; here it is wrapped with the file name.
        m_lastError =
            QStringLiteral("The drawing file %1 is damaged: %2").arg(fileName, m_lastError);
        return false;
    }
    return true;
}

bool ChartDrawing::LoadFromStream(QIODevice &stream)
{
    LoadingFlag loading(IsLoading);
    // Reading always starts at the signature, wherever the device stood. A device that cannot seek
    // fails here.
    if (!stream.seek(0)) {
        m_lastError = QStringLiteral("Cannot go to the start of the drawing.");
        return false;
    }
    const QByteArray bytes = stream.readAll();
    return LoadFromBytes(bytes);
}

bool ChartDrawing::LoadFromBytes(QByteArrayView bytes)
{
    LoadingFlag loading(IsLoading);
    // The fresh drawing keeps the defaults for every field the file lacks, such as Tag and
    // UserData in files older than XPh. It also copies CurrentSettings, so the shapes it creates
    // take this drawing's settings.
    ChartDrawing fresh;
    fresh.CurrentSettings = CurrentSettings;
    try {
        fresh.readFrom(bytes);
    } catch (const ChartFileError &e) {
        m_lastError = e.reason();
        return false;
    }
    // Cleared so that lastError() is empty after the move.
    fresh.m_lastError.clear();
    *this = std::move(fresh);
    // The move copied fresh's false flag, so the flag is raised again until the guard's destructor
    // clears it.
    IsLoading = true; // the guard clears it
    return true;
}

void ChartDrawing::readFrom(QByteArrayView bytes)
{
    ByteReader in(bytes);
    // The signature, product text and date text are read only to step past them.
    in.readFixedText(64, "the signature");
    in.readFixedText(64, "the product text");
    FDiskFileVersion = in.readFixedText(16, "the version text");
    in.readFixedText(10, "the date text");
    in.skip(64, "the reserved header field");
    // An unrecognised version text gives Unknown. For Unknown, from() is always false, so none of
    // the versioned fields are read.
    const FormatVersion version = FormatVersion::fromText(FDiskFileVersion);

    ColorOfBackGround = in.readInt32("ColorOfBackGround");
    Width = in.readInt32("Width");
    Height = in.readInt32("Height");
    TheUNIT = in.readUInt8("TheUNIT");
    const QImage background = in.readBitmapBlob("the background picture");
    // Converting here gives every loaded background the same pixel format, whatever depth was
    // stored.
    BkBitmap = background.isNull() ? QImage() : background.convertToFormat(QImage::Format_RGB888);
    // Stored as an int32 and narrowed to its low byte.
    BkBitmapMode = quint8(in.readInt32("BkBitmapMode"));
    Ratio = in.readFloat64("Ratio");
    if (version.from(FormatVersion::XPh)) {
        Tag = in.readInt32("the drawing Tag");
        const qint32 count = in.readCount("the drawing's user data", 8);
        for (qint32 i = 0; i < count; ++i) {
            const QString key = in.readCountedText("the drawing's user data");
            UserData.Add(key, in.readCountedText("the drawing's user data"));
        }
    }

    const qint64 layerCountAt = in.position();
    const qint32 layerCount = in.readCount("the layers", 12);
    // The same limit that writeBytes enforces on save.
    if (layerCount > 255)
        in.fail(QStringLiteral("The drawing has %1 layers (offset %2); at most 255 are possible.")
                    .arg(layerCount).arg(layerCountAt));
    // Starting at 0 means negative layer ids never push NextLayerId below 1.
    qint32 highestLayerId = 0;
    for (qint32 i = 0; i < layerCount; ++i) {
        LayerRec layer;
        layer.LayerName = in.readCountedText("a layer name");
        layer.LayerId = in.readInt32("a LayerId");
        // Only the value 1 counts as visible; every other value loads as hidden.
        layer.Visible = in.readInt32("a layer's visibility") == 1;
        highestLayerId = std::max(highestLayerId, layer.LayerId);
        MyLayers.append(layer);
    }
    CurrentLayerId = in.readInt32("CurrentLayerId");

    const qint32 shapeCount = in.readCount("the shapes", 16);
    if (shapeCount > 0 && MyLayers.isEmpty())
        in.fail(QStringLiteral("Error!There is no Layer!"));
    MyShapes.reserve(size_t(shapeCount));
    quint32 highestShapeId = 0;
    QSet<QString> names;
    for (qint32 i = 0; i < shapeCount; ++i) {
        const qint64 at = in.position();
        const QString className = in.readFixedText(16, "a shape class name");
        // The shape is built with this drawing's CurrentSettings, which were copied from the
        // loading drawing.
        std::unique_ptr<TMyShape> shape = CreateShapeByClassName(className);
        if (!shape)
            in.fail(QStringLiteral("Unknown shape class \"%1\" at offset %2.")
                        .arg(className).arg(at));
        shape->LoadFromStream(in, version);
        if (!isValidShapeName(shape->Name))
            in.fail(QStringLiteral("Shape %1 at offset %2 has the invalid name \"%3\".")
                        .arg(i).arg(at).arg(shape->Name));
        // Names are compared in lower case, so "Tooth" and "tooth" count as a repeat.
        if (!shape->Name.isEmpty()) {
            const QString folded = shape->Name.toLower();
            if (names.contains(folded))
                in.fail(QStringLiteral("Shape %1 at offset %2 repeats the name \"%3\".")
                            .arg(i).arg(at).arg(shape->Name));
            names.insert(folded);
        }
        // CenterPoint is recomputed from the loaded record rather than read from it.
        shape->CenterPoint = shape->computeCenterPoint();
        highestShapeId = std::max(highestShapeId, shape->ShapeId);
        MyShapes.push_back(std::move(shape));
    }
    NextShapeId = qint32(highestShapeId + 1);
    // The unsigned arithmetic avoids signed overflow when the highest id is the largest qint32.
    NextLayerId = qint32(quint32(highestLayerId) + 1);
    // With Zoom at 1, the Width and Height just read are drawing units.
    Zoom = 1.0;
    Global_Changed = false;
}

QByteArray ChartDrawing::writeBytes() const
{
    // These checks repeat the reader's refusals, so a file that is written always reads back; they
    // all run before any byte is produced.
    if (MyLayers.size() > 255)
        throw ChartFileError(
            QStringLiteral("The drawing has %1 layers; the file holds at most 255.")
                .arg(MyLayers.size()));
    // Writing the test as !(Zoom > 0) also rejects NaN, so unzoomed never divides by zero, a
    // negative number or NaN.
    if (!(Zoom > 0) || !std::isfinite(Zoom))
        throw ChartFileError(QStringLiteral("The zoom %1 is not a positive number.").arg(Zoom));
    QSet<QString> names;
    for (const auto &shape : MyShapes) {
        if (!isValidShapeName(shape->Name))
            throw ChartFileError(QStringLiteral("The shape name \"%1\" is not an identifier.")
                                     .arg(shape->Name));
        if (shape->Name.isEmpty())
            continue;
        const QString folded = shape->Name.toLower();
        if (names.contains(folded))
            throw ChartFileError(QStringLiteral("The shape name \"%1\" is used twice.")
                                     .arg(shape->Name));
        names.insert(folded);
    }

    ByteWriter out;
    out.writeFixedText(signature, 64, "The signature");
    out.writeFixedText(productText, 64, "The product text");
    // The newest layout is written whatever FDiskFileVersion says, so Tag and the user data always
    // follow.
    out.writeFixedText(FormatVersion::text(FormatVersion::XPj), 16, "The version text");
    out.writeFixedText(dateText, 10, "The date text");
    // The reserved field is 63 spaces followed by a NUL byte, 64 bytes in all.
    out.writeBytes(QByteArray(63, ' ') + QByteArray(1, '\0'));
    out.writeInt32(ColorOfBackGround);
    // The canvas size is divided back by Zoom: 600 at zoom 2 is stored as 300.
    out.writeInt32(unzoomed(Width, Zoom, "Width"));
    out.writeInt32(unzoomed(Height, Zoom, "Height"));
    out.writeUInt8(TheUNIT);
    out.writeBitmapBlob(BkBitmap);
    out.writeInt32(BkBitmapMode);
    out.writeFloat64(Ratio);
    out.writeInt32(Tag);
    out.writeInt32(UserData.count());
    for (const TUserData::Record &r : UserData.records()) {
        out.writeCountedText(r.Key, "A user-data key of the drawing");
        out.writeCountedText(r.Value, "A user-data value of the drawing");
    }
    out.writeInt32(qint32(MyLayers.size()));
    for (const LayerRec &layer : MyLayers) {
        out.writeCountedText(layer.LayerName, "A layer name");
        out.writeInt32(layer.LayerId);
        out.writeInt32(layer.Visible ? 1 : 0);
    }
    out.writeInt32(CurrentLayerId);
    out.writeInt32(qint32(MyShapes.size()));
    for (const auto &shape : MyShapes) {
        // The name must fit in 16 bytes, or writeFixedText throws; "TMyLineLinkLine" takes 15.
        out.writeFixedText(shape->ClassName(), 16, "The class name");
        shape->SaveToStream(out);
    }
    return out.bytes();
}

// On failure, bytes is left as the caller passed it.
bool ChartDrawing::SaveToBytes(QByteArray &bytes)
{
    try {
        bytes = writeBytes();
    } catch (const ChartFileError &e) {
        m_lastError = e.reason();
        return false;
    }
    m_lastError.clear();
    return true;
}

bool ChartDrawing::SaveToStream(QIODevice &stream)
{
    QByteArray bytes;
    if (!SaveToBytes(bytes))
        return false;
    // A short write is reported, though the device may already hold part of the drawing.
    if (stream.write(bytes) != bytes.size()) {
        m_lastError = QStringLiteral("Cannot write the drawing: %1").arg(stream.errorString());
        return false;
    }
    return true;
}

bool ChartDrawing::saveFile(const QString &fileName)
{
    QByteArray bytes;
    if (!SaveToBytes(bytes))
        return false;
    // QSaveFile writes to a temporary file, and commit() replaces the target. A failed write
    // therefore leaves the old file, but a file that cannot be created throws instead of returning
    // false.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ChartFileError(QStringLiteral("Cannot create %1: %2")
                                 .arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_lastError = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

bool ChartDrawing::SaveToFile(const QString &fileName)
{
    // The destructor runs on return and on an exception alike, so Global_Changed is cleared even
    // when saveFile throws.
    struct ClearChanged
    {
        bool &flag;
        ~ClearChanged() { flag = false; }
    } clear{Global_Changed};
    return saveFile(fileName);
}

bool ChartDrawing::SaveToFileold(const QString &fileName)
{
    return saveFile(fileName);
}
