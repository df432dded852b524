#pragma once

#include "PatientCardEditor.h"

#include "core/WindowRequests.h"
#include "widgets/TabHost.h"

#include <QPointer>

// The patient card: the register of patients and the place where the current patient of the
// whole program is chosen. It shows the current row of the shared patient list, and choosing
// another row (navigator, search, any window that moves the list) reads that patient and
// stamps it as the most recently selected.
//
// One card lives for the whole run, on top of the other windows; closing it only hides it.
// The main window makes it after the login and shows it again by "Patient Card":
//
//     auto *card = new TfrmPatientCard(globals, &mainForm);
//     card->setTabHost(mainForm.tabHost());
//
// The card asks for the windows it opens by WindowRequests, which the program shell provides
// with their rights identifiers and button mappings; the chart, statement and payment editor
// buttons stay disabled while their windows are not provided.
class TfrmPatientCard : public PatientCardEditor
{
    Q_OBJECT
public:
    enum class Opener { Chart, Statement, Payment };

    explicit TfrmPatientCard(TfrmGlobals &globals, QWidget *parent = nullptr);

    // --- what the main window plugs in ---
    // Whether the window an opener asks for is provided. The chart and the statement are added
    // as tabs of host, the payment editor is shown modally (a QDialog is run with exec()).
    bool hasOpener(Opener which) const;
    static WindowRequest::Window windowOf(Opener which);
    void setTabHost(TabHost *host) { m_tabHost = host; }

    // --- the card's commands beside its record ---
    void CmdTreatmentClick();
    void CmdAccountsClick();
    void CmdAddPaymentsClick();
    void CmdAddNoteClick();
    void CmdHelthClick();
    void CmdAddPhotoClick();
    void CmdAddPhotosClick();
    // "Search": narrows the shared list by the three search boxes.
    void runSearch();

    // The last window an opener made (tests).
    QWidget *lastOpened() const { return m_lastOpened; }

private:
    void updateOpeners();
    // False (after saying so) when the card shows a patient that is not saved yet.
    bool requireSavedPatient();
    // Asks for the window, through the gate; true when it was shown.
    bool open(WindowRequest::Window window, WindowRequest::Display display);

    QPointer<TabHost> m_tabHost;
    QPointer<QWidget> m_lastOpened;
};
