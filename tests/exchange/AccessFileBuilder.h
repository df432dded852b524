#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QIODevice;

// Writes small Access database files (the 2 KB page layout of the oldest files and the 4 KB
// layout of the later ones) page by page, independently of any reader, so that tests and the
// fuzz corpus have real files to read: a catalog, table definitions and rows of the common
// column types. No indexes; texts of the 4 KB layout are stored as UTF-16, memos inline or on
// a page of their own.
class AccessFileBuilder
{
public:
    enum class Layout { Jet3, Jet4 };

    // Column type codes as stored in a table definition.
    enum Type : quint8 {
        Bool = 0x01,
        Byte = 0x02,
        Int = 0x03,
        Long = 0x04,
        Money = 0x05,
        Double = 0x07,
        DateTime = 0x08,
        Text = 0x0A,
        Ole = 0x0B,
        Memo = 0x0C,
    };

    struct Column
    {
        QString name;
        Type type;
    };

    // Values: a null QVariant for Null, else a number, bool, QDateTime or QString. A memo whose
    // text is longer than 40 characters is stored on a page of its own, once for all the rows
    // that hold the same text.
    struct Table
    {
        QString name;
        QList<Column> columns;
        QList<QVariantList> rows;
        // Rows too many to hold as values: generate(i) for i below generatedRows, after rows.
        int generatedRows = 0;
        std::function<QVariantList(int)> generate;
    };

    explicit AccessFileBuilder(Layout layout) : m_layout(layout) {}

    void addTable(const Table &table) { m_tables.append(table); }
    // The database password kept in the file's header (none by default).
    void setPassword(const QString &password) { m_password = password; }
    QByteArray bytes() const;
    // The same, page by page, for files too large to hold twice.
    void write(QIODevice &device) const;

    // A file of each layout holding two tables as the previous version names them.
    static QByteArray sample(Layout layout);

private:
    Layout m_layout;
    QList<Table> m_tables;
    QString m_password;
};
