/*
 * Walks a borrowed byte range with one cursor, m_pos, which each read advances only after need has
 * checked that the bytes are there; every failure throws ChartFileError through fail. Counts are
 * checked against the bytes left before lists are sized, and counts that consume no bytes draw on
 * one budget that lasts for the reader's life.
 */
#include "ByteReader.h"

#include "BitmapBlob.h"
#include "ChartFileError.h"
#include "Ext80.h"

#include <bit>
#include <cstring>

namespace {
// Enough for a million points of the oldest format, which stores point counts only.
constexpr qint64 unbackedItemLimit = 1 << 20;
}

ByteReader::ByteReader(QByteArrayView data)
    : m_data(reinterpret_cast<const unsigned char *>(data.data())),
      m_size(data.size()),
      m_unbackedBudget(unbackedItemLimit)
{
}

void ByteReader::fail(const QString &reason) const
{
    throw ChartFileError(reason);
}

void ByteReader::need(qint64 count, const char *what) const
{
    // Negative counts fail too, so a bad size never moves the cursor backwards.
    if (count < 0 || count > remaining()) {
        fail(QStringLiteral("The file ends inside %1: %2 bytes needed at offset %3, %4 left.")
                 .arg(QLatin1String(what)).arg(count).arg(m_pos).arg(remaining()));
    }
}

quint8 ByteReader::readUInt8(const char *what)
{
    need(1, what);
    return m_data[m_pos++];
}

quint32 ByteReader::readUInt32(const char *what)
{
    need(4, what);
    const unsigned char *p = m_data + m_pos;
    m_pos += 4;
    // Little-endian: bytes 01 02 03 04 read as 0x04030201.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

qint32 ByteReader::readInt32(const char *what)
{
    return qint32(readUInt32(what));
}

qint64 ByteReader::readInt64(const char *what)
{
    need(8, what);
    quint64 value = 0;
    // Walks from the last byte down, shifting each one in, so the first byte ends up lowest.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | m_data[m_pos + i];
    m_pos += 8;
    return qint64(value);
}

float ByteReader::readFloat32(const char *what)
{
    return std::bit_cast<float>(readUInt32(what));
}

double ByteReader::readFloat64(const char *what)
{
    return std::bit_cast<double>(readInt64(what));
}

float ByteReader::readExt80(const char *what)
{
    need(10, what);
    const float value = Ext80::toFloat(m_data + m_pos);
    m_pos += 10;
    return value;
}

void ByteReader::skip(qint64 count, const char *what)
{
    need(count, what);
    m_pos += count;
}

QByteArrayView ByteReader::readBytes(qint64 count, const char *what)
{
    need(count, what);
    QByteArrayView bytes(reinterpret_cast<const char *>(m_data + m_pos), count);
    m_pos += count;
    return bytes;
}

QString ByteReader::readFixedText(int n, const char *what)
{
    const QByteArrayView bytes = readBytes(n, what);
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    // Codes up to 32 cover NUL padding and spaces; an all-blank field gives an empty string.
    while (begin < end && quint8(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 32)
        --end;
    return QString::fromLatin1(bytes.sliced(begin, end - begin));
}

QString ByteReader::readCountedText(const char *what)
{
    // Only the low byte of the length counts: 0x105 reads 5 bytes.
    const quint32 length = readUInt32(what) & 0xFF;
    return QString::fromLatin1(readBytes(length, what));
}

qint32 ByteReader::readCount(const char *what, qint64 bytesPerItem)
{
    const qint64 at = m_pos;
    const qint32 count = readInt32(what);
    if (count < 0)
        fail(QStringLiteral("Negative count %1 of %2 at offset %3.")
                 .arg(count).arg(QLatin1String(what)).arg(at));
    // The product is formed in 64 bits so it cannot overflow before the comparison; 100 items of 4
    // bytes need 400 bytes left.
    if (qint64(count) * bytesPerItem > remaining())
        fail(QStringLiteral("Count %1 of %2 at offset %3 exceeds the %4 bytes left.")
                 .arg(count).arg(QLatin1String(what)).arg(at).arg(remaining()));
    return count;
}

QList<qint32> ByteReader::readNumberList(const char *what)
{
    const qint32 count = readCount(what, 4);
    QList<qint32> values;
    values.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        values.append(readInt32(what));
    return values;
}

QImage ByteReader::readBitmapBlob(const char *what, bool *present)
{
    const qint64 at = m_pos;
    const qint64 size = readInt64(what);
    if (present)
        *present = size > 0;
    // Zero or a negative size means no picture and consumes only the eight size bytes.
    if (size <= 0)
        return QImage();
    if (size > remaining())
        fail(QStringLiteral("Picture %1 at offset %2 claims %3 bytes, %4 left.")
                 .arg(QLatin1String(what)).arg(at).arg(size).arg(remaining()));
    // A picture that fails to decode still uses up its bytes, so reading continues after it.
    return BitmapBlob::decode(readBytes(size, what));
}

void ByteReader::chargeUnbacked(qint64 items, const char *what)
{
    // The budget only shrinks; once spent, every further charge fails.
    if (items > m_unbackedBudget)
        fail(QStringLiteral("Too many %1 without stored values at offset %2.")
                 .arg(QLatin1String(what)).arg(m_pos));
    m_unbackedBudget -= items;
}
