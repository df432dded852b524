/*
 * Encodes drawing-file fields into an in-memory byte array that grows with each call, so the order
 * of calls is the order of the fields in the file. Integers are written little-endian, and both
 * floats are stored as their raw bit patterns. Text goes through latin1, which either throws
 * ChartFileError or returns one byte per character.
 */
#include "ByteWriter.h"

#include "BitmapBlob.h"
#include "ChartFileError.h"

#include <bit>

void ByteWriter::writeUInt8(quint8 value)
{
    m_bytes.append(char(value));
}

void ByteWriter::writeUInt32(quint32 value)
{
    // Low byte first: 0x12345678 becomes the bytes 78 56 34 12.
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    m_bytes.append(bytes, 4);
}

void ByteWriter::writeInt32(qint32 value)
{
    writeUInt32(quint32(value));
}

void ByteWriter::writeInt64(qint64 value)
{
    // The low 32 bits go first, so the eight bytes stay little-endian as a whole.
    writeUInt32(quint32(quint64(value)));
    writeUInt32(quint32(quint64(value) >> 32));
}

void ByteWriter::writeFloat32(float value)
{
    writeUInt32(std::bit_cast<quint32>(value));
}

void ByteWriter::writeFloat64(double value)
{
    // The double's bit pattern is written unchanged, as the low word and then the high word.
    writeInt64(std::bit_cast<qint64>(value));
}

void ByteWriter::writeBytes(QByteArrayView bytes)
{
    m_bytes.append(bytes.data(), bytes.size());
}

QByteArray ByteWriter::latin1(const QString &text, const char *what)
{
    for (const QChar c : text) {
        // The check covers every character before any conversion, so toLatin1 never silently
        // replaces a character. U+20AC is reported as "20ac", four lowercase hex digits.
        if (c.unicode() > 0xFF)
            throw ChartFileError(
                QStringLiteral("%1 \"%2\" holds the character U+%3, which the file cannot store.")
                    .arg(QLatin1String(what), text)
                    .arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return text.toLatin1();
}

void ByteWriter::writeFixedText(const QString &text, int n, const char *what)
{
    QByteArray bytes = latin1(text, what);
    if (bytes.size() > n)
        throw ChartFileError(QStringLiteral("%1 \"%2\" is longer than %3 characters.")
                                 .arg(QLatin1String(what), text).arg(n));
    // Pads on the right: "abc" with n 5 becomes "abc" followed by two spaces.
    bytes.append(n - bytes.size(), ' ');
    writeBytes(bytes);
}

void ByteWriter::writeCountedText(const QString &text, const char *what)
{
    const QByteArray bytes = latin1(text, what);
    if (bytes.size() > 255)
        throw ChartFileError(QStringLiteral("%1 is %2 characters long; the file stores at most "
                                            "255.")
                                 .arg(QLatin1String(what)).arg(bytes.size()));
    // The length is stored in four bytes even though it never exceeds 255.
    writeInt32(qint32(bytes.size()));
    writeBytes(bytes);
}

void ByteWriter::writeNumberList(const QList<qint32> &values)
{
    writeInt32(qint32(values.size()));
    for (const qint32 v : values)
        writeInt32(v);
}

void ByteWriter::writeBitmapBlob(const QImage &picture)
{
    const QByteArray image = BitmapBlob::encode(picture);
    // The size is the length of the encoded image as BitmapBlob returns it.
    writeInt64(image.size());
    writeBytes(image);
}
