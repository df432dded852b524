/*
 * Wires the patient card's command buttons to the windows and helpers they start, on top of the
 * record editing that PatientCardEditor provides. The chart, statement, payment, note and picture
 * commands first pass through requireSavedPatient. The opener commands also need hasOpener, which
 * asks WindowRequests whether their window is provided. Record-making windows are opened with
 * LoginContext's NewRecordMode set, and each window goes through open(), which binds it to the
 * card. Pictures and searches go through PatientPictures and PatientSearch, and their failures are
 * reported in message boxes.
 */
#include "TfrmPatientCard.h"

#include "PatientPictures.h"
#include "PatientSearch.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "widgets/Prompts.h"
#include "widgets/TabHost.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString unsavedText()
{
    return QStringLiteral("Save the new patient first.");
}

} // namespace

TfrmPatientCard::TfrmPatientCard(TfrmGlobals &globals, QWidget *parent)
    : PatientCardEditor(globals, parent)
{
    // Each pair names a button looked up by name and the slot its click runs; cxButton1 is the
    // search button.
    const std::pair<const char *, void (TfrmPatientCard::*)()> commands[] = {
        {"CmdNew", &TfrmPatientCard::CmdNewClick},
        {"CmdSave", &TfrmPatientCard::CmdSaveClick},
        {"cmdDelete", &TfrmPatientCard::CmdDeleteClick},
        {"CmdTreatment", &TfrmPatientCard::CmdTreatmentClick},
        {"CmdAccounts", &TfrmPatientCard::CmdAccountsClick},
        {"CmdAddPayments", &TfrmPatientCard::CmdAddPaymentsClick},
        {"CmdAddNote", &TfrmPatientCard::CmdAddNoteClick},
        {"CmdHelth", &TfrmPatientCard::CmdHelthClick},
        {"CmdDental", &TfrmPatientCard::CmdDentalClick},
        {"CmdAddPhoto", &TfrmPatientCard::CmdAddPhotoClick},
        {"CmdAddPhotos", &TfrmPatientCard::CmdAddPhotosClick},
        {"cxButton1", &TfrmPatientCard::runSearch}};
    for (const auto &[name, slot] : commands)
        connect(button(QLatin1String(name)), &QPushButton::clicked, this, slot);
    // Each opener button is enabled by whether its window is provided when the card is built.
    updateOpeners();
}

// ---------------------------------------------------------------- openers

bool TfrmPatientCard::hasOpener(Opener which) const
{
    return WindowRequests::isProvided(windowOf(which));
}

WindowRequest::Window TfrmPatientCard::windowOf(Opener which)
{
    // Payment, and any value outside the enum, falls through to the payment editor after the
    // switch, so every path returns a window.
    switch (which) {
    case Opener::Chart:
        return WindowRequest::Window::TfrmDent;
    case Opener::Statement:
        return WindowRequest::Window::TfrmPatAcc;
    case Opener::Payment:
        break;
    }
    return WindowRequest::Window::TfrmAddPayment;
}

void TfrmPatientCard::updateOpeners()
{
    const std::pair<Opener, const char *> buttons[] = {{Opener::Chart, "CmdTreatment"},
                                                       {Opener::Statement, "CmdAccounts"},
                                                       {Opener::Payment, "CmdAddPayments"}};
    for (const auto &[which, name] : buttons) {
        if (QPushButton *made = button(QLatin1String(name)))
            made->setEnabled(hasOpener(which));
    }
}

bool TfrmPatientCard::requireSavedPatient()
{
    // The check goes by the text in the ID box.
    if (!PatientRecord::isNew(txtPatID->text()))
        return true;
    Prompts::instance().message(this, unsavedText(), kCaption, Prompts::Icon::Warning);
    return false;
}

bool TfrmPatientCard::open(WindowRequest::Window window, WindowRequest::Display display)
{
    // The windows the card opens go with the card: they follow the shared list's patient.
    WindowRequest request;
    request.window = window;
    request.display = display;
    // FollowsCard ties the window to the shared list's patient, and m_lastOpened is passed so that
    // the helper can record the window it made.
    request.binding = WindowRequest::Binding::FollowsCard;
    return WindowRequests::open(request, this, m_tabHost, &m_lastOpened);
}

void TfrmPatientCard::CmdTreatmentClick()
{
    if (!hasOpener(Opener::Chart) || !requireSavedPatient())
        return;
    open(WindowRequest::Window::TfrmDent, WindowRequest::Display::Tab);
}

void TfrmPatientCard::CmdAccountsClick()
{
    if (!hasOpener(Opener::Statement) || !requireSavedPatient())
        return;
    open(WindowRequest::Window::TfrmPatAcc, WindowRequest::Display::Tab);
}

void TfrmPatientCard::CmdAddPaymentsClick()
{
    if (!hasOpener(Opener::Payment) || !requireSavedPatient())
        return;
    LoginContext &context = LoginContext::instance();
    // The flag is set while the window is opened; the display is modal, so open returns only after
    // the dialog has finished, and only then is the flag cleared.
    context.NewRecordMode = true;
    if (!open(WindowRequest::Window::TfrmAddPayment, WindowRequest::Display::Modal))
        return;
    context.NewRecordMode = false;
    try {
        // The balance query is refreshed after the payment dialog, and any std::exception from it
        // is swallowed so the card carries on.
        FDQueryBal.refresh();
    } catch (const std::exception &) {
    }
}

void TfrmPatientCard::CmdAddNoteClick()
{
    if (!requireSavedPatient())
        return;
    LoginContext &context = LoginContext::instance();
    context.NewRecordMode = true;
    if (open(WindowRequest::Window::TfrmAddNote, WindowRequest::Display::Window))
        context.NewRecordMode = false;
}

void TfrmPatientCard::CmdHelthClick()
{
    // Unlike the other record commands, this one does not require a saved patient.
    LoginContext &context = LoginContext::instance();
    context.NewRecordMode = true;
    if (open(WindowRequest::Window::TfrmHelth, WindowRequest::Display::Window))
        context.NewRecordMode = false;
}

// ---------------------------------------------------------------- pictures, search

void TfrmPatientCard::CmdAddPhotoClick()
{
    if (!requireSavedPatient())
        return;
    // Storing the photograph reads the patient again, over whatever was typed.
    if (hasUnsavedEdits()) {
        // Declining leaves the typed edits untouched and adds no photograph, and a failed save
        // also stops here.
        if (!Prompts::instance().confirm(this,
                                         QStringLiteral("The changes typed on the card are not "
                                                        "saved yet.\nSave them and add the "
                                                        "photograph?"),
                                         kCaption))
            return;
        if (!saveShowingWhy())
            return;
    }
    QString error;
    // An empty result with no error adds nothing and leaves the card as it is; only an empty
    // result that carries an error clears the picture file name and warns.
    if (PatientPictures::addPhotograph(this, m_globals.FDQueryPatients, &error).isEmpty()
        && !error.isEmpty()) {
        txtPicFileName->clear();
        Prompts::instance().message(this, error, kCaption, Prompts::Icon::Warning);
    }
}

void TfrmPatientCard::CmdAddPhotosClick()
{
    if (!requireSavedPatient())
        return;
    QString error;
    PatientPictures::addPictures(this, PatientRecord::idOf(txtPatID->text()), &error);
    if (!error.isEmpty())
        Prompts::instance().message(this, error, kCaption, Prompts::Icon::Warning);
}

void TfrmPatientCard::runSearch()
{
    // Pending edits are settled first because the search moves the shared list away from the
    // patient being edited, and declining stops the search.
    if (!settleUnsavedEdits(QStringLiteral("The search is about to show other patients.")))
        return;
    std::vector<PatientSearch::Pair> pairs;
    // The card has three search pairs, where the search window has four, and all three are sent,
    // empty texts included.
    for (int k = 0; k < 3; ++k)
        pairs.push_back({m_searchFields[k]->currentIndex(), m_searchTexts[k]->text()});
    QString why;
    // Unlike the search window, this search runs on the shared list in m_globals.
    if (!PatientSearch::apply(m_globals, pairs, &why))
        Prompts::instance().message(this, QStringLiteral("The search failed; the list is as it "
                                                         "was.\n") + why,
                                    kCaption, Prompts::Icon::Critical);
}
