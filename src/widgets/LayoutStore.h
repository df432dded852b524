#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class DbGrid;
class QSplitter;
class QToolButton;
class QWidget;

// A window's stored layout: the arrangement of its grid's columns, sort and grouping (file
// "<identifier>.lt1", or the bare identifier for windows that name it so) and of its groups (file
// "<identifier>.lt2", section named by the identifier), both in the program folder.
//
//     auto *layouts = new LayoutStore(LoginContext::instance().AppFolder, 1007, this);
//     layouts->setGrid(grid);
//     layouts->setContainer(ui.body);          // its box layout or splitter orders the groups
//     layouts->addGroup(ui.grpGrid);           // groups are known by their object names
//     layouts->addGroup(ui.grpEdit);
//     toolbar->addWidget(layouts->makeButtons(toolbar));
//     layouts->restore();                      // a missing file keeps the defined layout
class LayoutStore : public QObject
{
    Q_OBJECT
public:
    enum class GridFileName { WithExtension, Bare };

    LayoutStore(const QString &appFolder, int identifier, QWidget *window);

    int identifier() const { return m_identifier; }
    void setGrid(DbGrid *grid, GridFileName name = GridFileName::WithExtension);
    // The widget whose box layout or splitter holds the groups; their order is kept.
    void setContainer(QWidget *container);
    // The set-up dialog lists a group by caption: the one given, or its title, or else the
    // first texts it shows.
    void addGroup(QWidget *group, const QString &caption = {});
    void addSplitter(QSplitter *splitter);

    QString gridFilePath() const;
    QString formFilePath() const;

    // At window creation: applies the files that exist. A damaged file is reported through
    // Prompts and its part of the window keeps the defined layout.
    void restore();
    // "حفظ اعداد الجدول": writes both files; an error is reported through Prompts.
    bool save();
    // "اعداد شكل الجدول": the grid's column chooser, or the groups' when there is no grid.
    void customize();
    bool customizeForm();

    // The steps themselves, for callers that report errors their own way. Restoring from a
    // missing file succeeds and changes nothing.
    bool restoreGrid(QString *error);
    bool restoreForm(QString *error);
    bool saveGrid(QString *error) const;
    bool saveForm(QString *error) const;

    QToolButton *makeSetupButton(QWidget *parent);
    QToolButton *makeSaveButton(QWidget *parent);
    // Both buttons side by side.
    QWidget *makeButtons(QWidget *parent);

private:
    QString section() const { return QString::number(m_identifier); }
    QList<QWidget *> containerItems() const;
    void placeGroups(const QList<QWidget *> &order);
    void report(const QString &error);

    QString m_appFolder;
    int m_identifier;
    QPointer<QWidget> m_window;
    QPointer<DbGrid> m_grid;
    GridFileName m_gridFileName = GridFileName::WithExtension;
    QPointer<QWidget> m_container;
    std::vector<QPointer<QWidget>> m_groups;
    QHash<const QWidget *, QString> m_captions;
    std::vector<QPointer<QSplitter>> m_splitters;
};
