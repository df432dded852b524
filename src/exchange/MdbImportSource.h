#pragma once

#include "ImportSource.h"

#include <QSet>

// The previous version's Microsoft Access file, read with libmdb. The file is only read; a
// missing, unreadable or foreign file, or one protected by another password, fails connect()
// with the file's name and the reason, and a damaged or cut-short table fails checkTables() and
// readRows() the same way, naming the table, before any of its rows is handed over.
class MdbImportSource : public ImportSource
{
public:
    explicit MdbImportSource(const QString &fileName);
    ~MdbImportSource() override;
    MdbImportSource(const MdbImportSource &) = delete;
    MdbImportSource &operator=(const MdbImportSource &) = delete;

    // False when the program was built without libmdb; connect() then says so.
    static bool isAvailable();

    // The database password of the previous version's files, which the import opens them with.
    static QString password();
    // The password kept in the header of an Access file; empty when it has none or the header
    // is not an Access file's.
    static QString passwordOf(const QByteArray &header);

    void connect() override;
    bool isConnected() const override { return m_handle != nullptr; }
    bool hasTable(const QString &name) override;
    void checkTables(const QStringList &names) override;
    void readRows(const QString &name, SourceRowSink &sink) override;
    QString fileName() const override { return m_fileName; }

private:
    void disconnect();
    // The catalog entry of the table (an MdbCatalogEntry *), or null.
    void *catalogEntry(const QString &name) const;
    // Walks the table's pages as the reader would, without decoding rows; throws ImportError
    // when one lies past the end of the file or is not what the table's map says it is.
    void checkPages(void *entry, const QString &name);

    QSet<QString> m_checked; // tables whose pages were found whole

    QString m_fileName;
    qint64 m_fileSize = 0;
    void *m_handle = nullptr; // MdbHandle *
};
