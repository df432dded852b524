#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Pictures of a drawing file are Windows BMP file images.
class BitmapBlob
{
public:
    // The picture, or a null image when the bytes do not decode or declare a picture far larger
    // than the bytes could describe (a hostile header must not make us allocate gigabytes).
    static QImage decode(QByteArrayView bytes);
    // The BMP file image of a picture; empty for a null or empty picture.
    static QByteArray encode(const QImage &picture);
};
