// Stored layouts: a damaged file is refused with its name and leaves the window as defined;
// a layout that was restored is saved, keeping what else the file holds, and restored again to
// the same arrangement.
#include "FuzzTarget.h"

#include "db/Dataset.h"
#include "widgets/DbGrid.h"
#include "widgets/LayoutStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSplitter>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <memory>

namespace {

const int windowId = 1007;

[[noreturn]] void broken(const char *what, const QString &detail = {})
{
    fuzzBroken("layoutfile", what, detail);
}

void ignoreQtMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// A window as the notes window builds it: a grid, and three groups, two of them in a splitter.
struct Window
{
    Window()
    {
        rows = db::Dataset::makeMemoryTable({QStringLiteral("Date"), QStringLiteral("Notes"),
                                             QStringLiteral("Dep")});
        grid = new DbGrid(&widget);
        grid->setColumns({GridColumn::of(QStringLiteral("Date"), {}, 90),
                          GridColumn::of(QStringLiteral("Notes"), {}, 200),
                          GridColumn::of(QStringLiteral("Dep"), {}, 70).hidden()});
        grid->setDataset(rows.get());
        auto *layout = new QVBoxLayout(&widget);
        for (const char *name : {"grpTop", "grpGrid", "grpEdit"}) {
            auto *group = new QGroupBox(QString::fromLatin1(name), &widget);
            group->setObjectName(QString::fromLatin1(name));
            groups.append(group);
        }
        splitter = new QSplitter(Qt::Vertical, &widget);
        splitter->setObjectName(QStringLiteral("split"));
        splitter->addWidget(groups[1]);
        splitter->addWidget(groups[2]);
        layout->addWidget(groups[0]);
        layout->addWidget(splitter, 1);
        widget.resize(400, 600);
    }

    LayoutStore *store(const QString &folder)
    {
        auto *s = new LayoutStore(folder, windowId, &widget);
        s->setGrid(grid);
        s->setContainer(splitter);
        for (QWidget *group : std::as_const(groups))
            s->addGroup(group);
        return s;
    }

    void reset()
    {
        grid->resetLayout();
        for (QWidget *group : std::as_const(groups))
            group->setVisible(true);
        splitter->insertWidget(0, groups[1]);
        splitter->setSizes({300, 300});
    }

    // What a saved layout must bring back.
    QStringList arrangement() const
    {
        QStringList out;
        for (const DbGrid::ColumnState &c : grid->columnStates())
            out.append(QStringLiteral("%1,%2,%3").arg(c.field).arg(c.width).arg(c.visible));
        out.append(grid->sortField() + u'/' + QString::number(int(grid->sortOrder())));
        for (int i = 0; i < splitter->count(); ++i)
            out.append(splitter->widget(i)->objectName());
        for (QWidget *group : groups)
            out.append(group->objectName() + (group->isHidden() ? u'-' : u'+'));
        return out;
    }

    QWidget widget;
    std::unique_ptr<db::Dataset> rows;
    DbGrid *grid;
    QList<QWidget *> groups;
    QSplitter *splitter;
};

} // namespace

void fuzzSetUp(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    qInstallMessageHandler(ignoreQtMessage);
}

void fuzzOne(const uint8_t *data, size_t size)
{
    // Two windows live across inputs, as building them is most of the cost; each input starts
    // them from the defined layout.
    static Window window;
    static Window again;
    static const QString defined = window.arrangement().join(u'|');
    const QDir folder(fuzzScratchFolder());
    static LayoutStore *store = window.store(folder.path());
    static LayoutStore *second = again.store(folder.path());
    window.reset();
    again.reset();
    if (window.arrangement().join(u'|') != defined || again.arrangement().join(u'|') != defined)
        broken("the harness cannot reset its windows", window.arrangement().join(u'|'));

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzzWriteFile("layoutfile", store->gridFilePath(), bytes);
    fuzzWriteFile("layoutfile", store->formFilePath(), bytes);
    QString error;
    const bool gridRead = store->restoreGrid(&error);
    if (!gridRead && !error.contains(store->gridFilePath()))
        broken("a refused grid layout does not name its file", error);
    error.clear();
    const bool formRead = store->restoreForm(&error);
    if (!formRead && !error.contains(store->formFilePath()))
        broken("a refused window layout does not name its file", error);
    if (!gridRead && !formRead && window.arrangement().join(u'|') != defined)
        broken("a refused layout changed the window", window.arrangement().join(u'|'));

    const QStringList restored = window.arrangement();
    // A save keeps the other sections of the file: one that is not text is left as it is and
    // the save says so; once it is gone the layout saves.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        error.clear();
        if (store->saveGrid(&error) || !error.contains(store->gridFilePath()))
            broken("a layout was saved over a file that is not text", error);
        QFile kept(store->gridFilePath());
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != bytes)
            broken("a file that is not text was changed by a save");
        QFile::remove(store->gridFilePath());
        QFile::remove(store->formFilePath());
    }
    error.clear();
    if (!store->saveGrid(&error) || !store->saveForm(&error))
        broken("cannot save a restored layout", error);
    error.clear();
    if (!second->restoreGrid(&error) || !second->restoreForm(&error))
        broken("cannot restore a saved layout", error);
    if (again.arrangement() != restored)
        broken("a saved layout comes back otherwise",
               restored.join(u'|') + QStringLiteral(" / ") + again.arrangement().join(u'|'));
}
