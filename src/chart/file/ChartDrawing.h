#pragma once

#include "LayerRec.h"
#include "ShapeSettings.h"
#include "TMyShape.h"
#include "TUserData.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// A chart drawing: its layers and shapes with every field its file carries, and the reading
// and writing of that file. No widgets: the canvas paints and edits this model.
//
// A load reads into a fresh drawing and takes it over only when the whole file was read, so a
// failed load leaves the drawing as it was; lastError() then says why.
class ChartDrawing
{
public:
    ChartDrawing();
    ~ChartDrawing();
    ChartDrawing(ChartDrawing &&) noexcept;
    ChartDrawing &operator=(ChartDrawing &&) noexcept;

    // Whether the file starts with the drawing signature. Throws ChartFileError when the file
    // cannot be opened or holds fewer than 64 bytes.
    static bool IsTCADFile(const QString &fileName);
    // IsTCADFile (its error reaches the caller), then LoadFromStream. False when the signature
    // does not match (the drawing is not touched) or the file cannot be read; lastError() then
    // names the file.
    bool LoadFromFile(const QString &fileName);
    // Reads a whole drawing from the start of the device, replacing this one on success.
    bool LoadFromStream(QIODevice &stream);
    bool LoadFromBytes(QByteArrayView bytes);

    // Writes the drawing in the newest layout at the device's position. Nothing is written when
    // the drawing cannot be stored as it is (a name the reader would refuse, a text the file
    // cannot hold, more than 255 layers).
    bool SaveToStream(QIODevice &stream);
    bool SaveToBytes(QByteArray &bytes);
    // Writes the file and clears Global_Changed whatever the result. The old file is replaced
    // only once the whole drawing was written. Throws ChartFileError when the file cannot be
    // created.
    bool SaveToFile(const QString &fileName);
    // SaveToFile without touching Global_Changed.
    bool SaveToFileold(const QString &fileName);

    QString lastError() const { return m_lastError; }

    // A new shape of one of the seventeen classes (exact name), with this drawing's current
    // settings; null for any other name.
    std::unique_ptr<TMyShape> CreateShapeByClassName(const QString &className) const;
    // The same with the default settings, for callers without a drawing.
    static std::unique_ptr<TMyShape> CreateShapeByClassName(const QString &className,
                                                            const ShapeSettings &settings);
    // A shape name is empty or an identifier: a letter or underscore, then letters, digits or
    // underscores (ASCII). Within a drawing names must not repeat, compared without case.
    static bool isValidShapeName(const QString &name);

    int shapeCount() const { return int(MyShapes.size()); }
    TMyShape *shape(int index) const { return MyShapes.at(size_t(index)).get(); }
    const LayerRec *layerById(qint32 layerId) const;

    // Fields carried by the file.
    QString FDiskFileVersion; // trimmed version text of the file last read
    qint32 ColorOfBackGround = 0x00FFFFFF;
    // The canvas size at the current Zoom; a load sets Zoom to 1, so these are drawing units.
    qint32 Width = 0;
    qint32 Height = 0;
    quint8 TheUNIT = 0; // TUnits: 0 pixel, 1 mm, 2 cm, 3 dm, 4 m, 5 inch
    QImage BkBitmap; // 24 bits per pixel when read from a file
    quint8 BkBitmapMode = 0; // 0 Tiled, 1 Stretch, 2 Center, 3 LeftTop
    double Ratio = 1.0;
    qint32 Tag = 0;
    TUserData UserData;
    QList<LayerRec> MyLayers;
    qint32 CurrentLayerId = 0;
    std::vector<std::unique_ptr<TMyShape>> MyShapes; // drawing order
    qint32 NextShapeId = 1;
    qint32 NextLayerId = 1;

    // State of the drawing, not stored.
    bool IsLoading = false;
    bool Global_Changed = false;
    double Zoom = 1.0;
    ShapeSettings CurrentSettings;

private:
    void readFrom(QByteArrayView bytes);
    QByteArray writeBytes() const;
    bool saveFile(const QString &fileName);

    QString m_lastError;
};
