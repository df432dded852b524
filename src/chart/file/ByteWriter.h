#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Writes the little-endian fields of a drawing file into memory. A text the file cannot hold
// as it is (a character above 255, more than 255 characters in a counted text) throws
// ChartFileError instead of being stored cut or garbled.
class ByteWriter
{
public:
    const QByteArray &bytes() const { return m_bytes; }

    void writeUInt8(quint8 value);
    void writeBool(quint8 value) { writeUInt8(value ? 1 : 0); }
    void writeInt32(qint32 value);
    void writeUInt32(quint32 value);
    void writeInt64(qint64 value);
    void writeFloat32(float value);
    void writeFloat64(double value);
    void writeBytes(QByteArrayView bytes);

    // The text in Latin-1, then spaces up to n bytes.
    void writeFixedText(const QString &text, int n, const char *what);
    // int32 length, then the Latin-1 bytes.
    void writeCountedText(const QString &text, const char *what);
    void writeNumberList(const QList<qint32> &values);
    // int64 size and the BMP file image, or int64 0 for no picture.
    void writeBitmapBlob(const QImage &picture);

    // The Latin-1 bytes of a text, refused when a character does not fit in a byte.
    static QByteArray latin1(const QString &text, const char *what);

private:
    QByteArray m_bytes;
};
