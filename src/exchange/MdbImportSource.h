#pragma once

#include "ImportSource.h"

// The previous version's Microsoft Access file, read with libmdb. The file is only read; a
// missing, unreadable or foreign file fails connect() with the file's name and the reason, and
// a damaged table fails readTable() the same way, before it can describe more columns or data
// than the file holds.
class MdbImportSource : public ImportSource
{
public:
    explicit MdbImportSource(const QString &fileName);
    ~MdbImportSource() override;
    MdbImportSource(const MdbImportSource &) = delete;
    MdbImportSource &operator=(const MdbImportSource &) = delete;

    // False when the program was built without libmdb; connect() then says so.
    static bool isAvailable();

    // libmdb writes every value out as text; this is the value the import then reads.
    enum class TextKind { Flag, Integer, Number, DateTime, Text };
    static QVariant valueOfText(TextKind kind, const QString &text);

    void connect() override;
    bool isConnected() const override { return m_handle != nullptr; }
    bool hasTable(const QString &name) override;
    void readRows(const QString &name, SourceRowSink &sink) override;
    QString fileName() const override { return m_fileName; }

private:
    void disconnect();
    // The catalog entry of the table (an MdbCatalogEntry *), or null.
    void *catalogEntry(const QString &name) const;

    QString m_fileName;
    qint64 m_fileSize = 0;
    void *m_handle = nullptr; // MdbHandle *
};
