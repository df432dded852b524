/*
 * Converts between BMP bytes and QImage through an in-memory QBuffer; decode reads only the
 * header's size before deciding whether to decode.
 */
#include "BitmapBlob.h"

#include <QBuffer>
#include <QImageReader>

QImage BitmapBlob::decode(QByteArrayView bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return QImage();
    // Run-length coding packs at most 255 pixels into two bytes; anything bigger is a lie.
    const qint64 pixels = qint64(size.width()) * size.height();
    // Allows 128 pixels per byte plus 4096: 1000 bytes allow at most 132,096 pixels.
    if (pixels > 128 * qint64(bytes.size()) + 4096)
        return QImage();
    QImage picture;
    if (!reader.read(&picture))
        return QImage();
    return picture;
}

QByteArray BitmapBlob::encode(const QImage &picture)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP"))
        return QByteArray();
    return data;
}
