#pragma once

#include "core/PatientRef.h"
#include "core/PermissionGate.h"

#include <QString>
#include <functional>

class QWidget;
class TabHost;
template <typename T>
class QPointer;

// A window asked for by what it is, from any area, without including the window's class.
struct WindowRequest
{
    // The windows that may be asked for. The payment and work-order editors share one rights
    // identifier, so windows are told apart here rather than by their identifiers.
    enum class Window {
        TfrmPatAcc, TfrmAddPayment, TfrmAddLab, TfrmMainEdt, TfrmDent, TfrmAddNote, TfrmHelth,
        TfrmAppointment, TfrmMed, TfrmMatAcc, TfrmLabAcc, TfrmClinicAcc, TfrmImport, TfrmUserPer,
        TfrmLabEdit, Tfrminfo, TfrmCamera, TfrmPatientCard, TfrmAddToothInfo
    };
    // As a tab of the asker's tab host (a window of its own when it has none), run modally, or
    // as a window of its own.
    enum class Display { Tab, Modal, Window };
    // Whether the user's rights for the window decide; some openers open without asking.
    enum class Gate { Apply, None };
    // Whether the window keeps to the patient asked for, or follows the patient card's patient
    // as the card moves (the card's own openers).
    enum class Binding { Fixed, FollowsCard };

    Window window = Window::TfrmPatAcc;
    PatientRef patient;   // the patient the window is for; none for a window of no patient
    qlonglong rowId = 0;  // the record a window of one record shows
    Display display = Display::Tab;
    Gate gate = Gate::Apply;
    Binding binding = Binding::Fixed;
    // A window whose making fails: left without a word, or the error said to the user.
    PermissionGate::Failure failure = PermissionGate::Failure::Quiet;
    // The chart's marker a tooth's records are for ("i36").
    QString marker;
};

// The one way an area opens a window of another: the program shell provides each window once
// (how it is made, its rights identifier and which buttons each right enables), and open() does
// the rest the same way for every asker.
//
//     WindowRequests::provide(WindowRequest::Window::TfrmPatAcc, WindowIds::TfrmPatAcc,
//         [](const WindowRequest &r, QWidget *) { return new TfrmPatAcc(r.patient, ...); },
//         {{PermissionGate::Right::Print, "cmdPrint"}});           // src/app, once
//     WindowRequests::open({WindowRequest::Window::TfrmPatAcc, patient}, this);   // any area
class WindowRequests
{
public:
    using Factory = std::function<QWidget *(const WindowRequest &request, QWidget *asker)>;

    // A second provision of the same window replaces the first; an empty factory withdraws it.
    static void provide(WindowRequest::Window window, int formId, Factory create,
                        PermissionGate::ButtonMapping mapping);
    static bool isProvided(WindowRequest::Window window);
    // The provided window's rights identifier and the buttons each right enables (0 and none
    // for a window not provided).
    static int formIdOf(WindowRequest::Window window);
    static PermissionGate::ButtonMapping buttonMappingOf(WindowRequest::Window window);

    // Passes the gate unless the request waives it (a refusal is said to the user and nothing
    // is made), makes the window, enables its mapped buttons from the rights (a waived gate
    // leaves them as the window made them) and shows it; a modal window is deleted once closed.
    // Returns whether the window was shown: false for a window not provided, refused, or whose
    // making failed (which leaves everything as it was, without a word unless the request asks
    // for the error to be said). host takes the tab when the asker is not inside a tab host
    // (the patient card is a window of its own); shown, when given, is set to the window made.
    static bool open(const WindowRequest &request, QWidget *asker, TabHost *host = nullptr,
                     QPointer<QWidget> *shown = nullptr);
};
