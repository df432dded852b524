#pragma once

#include "TMyRectangle.h"

#include <QImage>

// A picture shape (the chart's teeth). Brightness 0 shows the picture normally, 200 faded.
class TMyImage : public TMyRectangle
{
public:
    using TMyRectangle::TMyRectangle;
    QString ClassName() const override { return QStringLiteral("TMyImage"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    QImage Bitmap;
    qint32 Brightness = 0;
    qint32 Contrast = 0;
    quint8 Transparent = 0;
    quint8 Border = 0;
    quint8 GrayScale = 0;
    qint32 TransparentColor = 0x00FFFFFF;
    quint8 TransparentMode = 0; // tmAuto
};
