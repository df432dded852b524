#pragma once

#include "ImportSource.h"

#include <QList>

// A source held in memory: the tables a test or a conversion puts into it.
class MemoryImportSource : public ImportSource
{
public:
    explicit MemoryImportSource(const QString &fileName = QStringLiteral("memory"));

    void addTable(const SourceTable &table);
    // connect() then fails with this text.
    void setConnectError(const QString &error) { m_connectError = error; }

    void connect() override;
    bool isConnected() const override { return m_connected; }
    bool hasTable(const QString &name) override;
    void readRows(const QString &name, SourceRowSink &sink) override;
    QString fileName() const override { return m_fileName; }

private:
    QString m_fileName;
    QString m_connectError;
    bool m_connected = false;
    QList<SourceTable> m_tables;
};
