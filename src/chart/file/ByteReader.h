#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

// Reads the little-endian fields of a drawing file from memory. Every read is checked against
// the bytes left; a short or impossible field throws ChartFileError naming the field and offset.
class ByteReader
{
public:
    explicit ByteReader(QByteArrayView data);

    qint64 position() const { return m_pos; }
    qint64 remaining() const { return m_size - m_pos; }

    quint8 readUInt8(const char *what);
    qint32 readInt32(const char *what);
    quint32 readUInt32(const char *what);
    qint64 readInt64(const char *what);
    float readFloat32(const char *what);
    double readFloat64(const char *what);
    float readExt80(const char *what);
    void skip(qint64 count, const char *what);
    QByteArrayView readBytes(qint64 count, const char *what);

    // n bytes in Latin-1, leading and trailing codes 0 to 32 removed.
    QString readFixedText(int n, const char *what);
    // int32 L, then (L mod 256) Latin-1 bytes.
    QString readCountedText(const char *what);
    // int32 count, then count int32 values.
    QList<qint32> readNumberList(const char *what);
    // A count of items of at least bytesPerItem bytes each: refused when negative or when the
    // bytes left cannot hold that many.
    qint32 readCount(const char *what, qint64 bytesPerItem);
    // int64 N, then N bytes of a BMP file image when N > 0. present tells whether N > 0;
    // a picture that does not decode comes back null.
    QImage readBitmapBlob(const char *what, bool *present = nullptr);

    // Items that take no bytes of the file (point lists of the oldest versions store only their
    // count) are charged to a budget, so a hostile count cannot make us allocate without bound.
    void chargeUnbacked(qint64 items, const char *what);

    [[noreturn]] void fail(const QString &reason) const;

private:
    void need(qint64 count, const char *what) const;

    const unsigned char *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    qint64 m_unbackedBudget;
};
