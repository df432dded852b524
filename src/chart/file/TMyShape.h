#pragma once

#include "FormatVersion.h"
#include "ShapeBrush.h"
#include "ShapeFont.h"
#include "ShapePen.h"
#include "ShapeSettings.h"
#include "TMyPoint.h"
#include "TUserData.h"

#include <QList>
#include <QString>
#include <QStringList>

class ByteReader;
class ByteWriter;

// A shape of a drawing with every field its file record carries. The seventeen classes
// derive from it; the canvas tells them apart by ClassName() or dynamic_cast (the rectangle
// family derives from TMyRectangle, the lines from TMyLine).
//
// One-byte flags (IsFlipHorz, Visible, Locked, ...) keep the byte as read: any value other
// than 0 means true, and the writer writes 0 or 1.
class TMyShape
{
public:
    explicit TMyShape(const ShapeSettings &settings = ShapeSettings());
    virtual ~TMyShape();

    virtual QString ClassName() const = 0;

    // Reads the shape's record (the common part and the class's tail) in the layout of version.
    virtual void LoadFromStream(ByteReader &in, const FormatVersion &version);
    // Writes the record in the newest layout.
    virtual void SaveToStream(ByteWriter &out) const;

    // The centre of the bounding box of ThePoints; a load sets CenterPoint from it.
    TMyPoint computeCenterPoint() const;

    bool isVisible() const { return Visible != 0; }
    bool isLocked() const { return Locked != 0; }

    QString Name;
    quint32 ShapeId = 0;
    quint32 ShapeNo = 0;
    qint32 LayerID = 0;
    qint32 ParentShapeNo = -1;
    QList<qint32> ChildShapesNo;
    QList<qint32> LinkShapesNo;
    QList<TMyPoint> ThePoints;
    QList<TMyPoint> LinkPoints;
    TMyPoint TextOutPoint;
    TMyPoint CenterPoint;
    qint32 Tag = 0;
    float Angle = 0;
    ShapeBrush Brush;
    QString Caption;
    bool CaptionShow = true; // not stored: a shape read from a file shows its caption
    qint32 ColorBegin = 0x00FFFFFF;
    qint32 ColorEnd = 0;
    ShapeFont Font;
    quint8 GradientStyle = 23; // gsNone
    QString Info;
    ShapePen Pen;
    TUserData UserData;
    quint8 IsFlipHorz = 0;
    quint8 IsFlipVert = 0;
    quint8 Visible = 1;
    QStringList MultiInfo;
    quint8 MultiInfoAlignment = 0; // taLeftJustify
    qint32 LogHeight = 10;
    quint8 LogUse = 0;
    qint32 LogWidth = 10;
    quint8 Locked = 0;
    quint8 PenStyleEndCapType = 0;
    quint8 PenStyleJoinType = 0;
    quint8 HotShow = 0;
    quint8 ResizeEnable = 1;
    quint8 RotateEnable = 1;

protected:
    TMyShape(const TMyShape &) = default;
    TMyShape &operator=(const TMyShape &) = default;
};
