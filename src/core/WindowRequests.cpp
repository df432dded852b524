/*
 * Keeps one process-wide table of provided windows, keyed by the request's Window value, each
 * entry holding its factory, rights identifier and button mapping. open() looks the request's
 * window up and makes it through PermissionGate: admit() when the gate applies, make() when it is
 * waived. It then shows the window by the request's display: run modally, shown on its own, or
 * added as a tab. A tab goes to the nearest TabHost among the asker and its parents, else to the
 * given host, else the window is shown on its own.
 */
#include "WindowRequests.h"

#include "widgets/Prompts.h"
#include "widgets/TabHost.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace {

struct Provision
{
    int formId = 0;
    WindowRequests::Factory create;
    PermissionGate::ButtonMapping mapping;
};

// A function-local static, so the table exists at first use whatever order other statics are set
// up in.
QHash<int, Provision> &provisions()
{
    static QHash<int, Provision> provided;
    return provided;
}

// Starts at asker itself, so an asker that is a TabHost takes the tab; a null asker gives null.
TabHost *tabHostOf(QWidget *asker)
{
    for (QWidget *w = asker; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<TabHost *>(w))
            return host;
    }
    return nullptr;
}

} // namespace

void WindowRequests::provide(WindowRequest::Window window, int formId, Factory create,
                             PermissionGate::ButtonMapping mapping)
{
    if (!create) {
        provisions().remove(int(window));
        return;
    }
    provisions().insert(int(window), {formId, std::move(create), std::move(mapping)});
}

bool WindowRequests::isProvided(WindowRequest::Window window)
{
    return provisions().contains(int(window));
}

int WindowRequests::formIdOf(WindowRequest::Window window)
{
    // value() of a window not provided is a default Provision, hence 0 here and an empty mapping
    // below.
    return provisions().value(int(window)).formId;
}

PermissionGate::ButtonMapping WindowRequests::buttonMappingOf(WindowRequest::Window window)
{
    return provisions().value(int(window)).mapping;
}

bool WindowRequests::open(const WindowRequest &request, QWidget *asker, TabHost *host,
                          QPointer<QWidget> *shown)
{
    const auto found = provisions().constFind(int(request.window));
    if (found == provisions().constEnd())
        return false;
    // A copy: the factory may provide windows itself.
    const Provision provision = *found;
    const auto make = [&]() -> QWidget * { return provision.create(request, asker); };

    // With the gate waived, the buttons stay as the window made them.
    const QPointer<QWidget> window =
        request.gate == WindowRequest::Gate::Apply
            ? PermissionGate::admit(provision.formId, make, provision.mapping, asker,
                                    request.failure)
            : PermissionGate::make(make, asker, request.failure);
    if (!window)
        return false;
    if (shown)
        *shown = window;

    switch (request.display) {
    case WindowRequest::Display::Modal:
        // Only a QDialog can block here; any other widget is shown application-modal and left
        // alive.
        if (auto *dialog = qobject_cast<QDialog *>(window.data())) {
            dialog->exec();
        } else {
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
            return true;
        }
        // If the dialog was destroyed during exec(), the QPointer is null and this deletes
        // nothing.
        delete window.data();
        return true;
    case WindowRequest::Display::Window:
        window->show();
        return true;
    case WindowRequest::Display::Tab:
        break;
    }
    // A Tab request reaches here.
    if (TabHost *inside = tabHostOf(asker))
        inside->addWindow(window);
    else if (host)
        host->addWindow(window);
    else
        window->show();
    return true;
}
