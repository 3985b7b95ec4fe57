#include "panel/SingleFilePanel.h"

#include "panel/Clipboard.h"
#include "panel/CloseDeadline.h"
#include "panel/DragAndDropFile.h"
#include "panel/Ids.h"
#include "panel/Platform.h"
#include "panel/ReadOnlyBox.h"
#include "panel/Texts.h"
#include "worker/SingleFileThread.h"
#include "worker/UserText.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace
{
// The layout's gaps between the rows and the columns of the grid, and the border around each
// part, in device-independent pixels: on a screen of any DPI they scale as the controls do.
constexpr int ROW_GAP_DIP = 9;
constexpr int COLUMN_GAP_DIP = 6;
constexpr int BORDER_DIP = 3;

// The longest digest, SHA-1's 20 bytes, in hexadecimal.
constexpr int LONGEST_DIGEST_DIGITS = 40;

// The width that the box needs to show the longest digest whole, in its own font and with its
// own margins: longer labels in other languages must not take it away. Windows' edit control
// scrolls text that leaves no room for the caret after it, by a whole digit.
constexpr int CARET_ROOM_DIP = 2;
int WholeDigestWidth(const wxTextCtrl* box)
{
    wxChar widest = '0';
    int widestWidth = 0;
    for (const wxChar digit : wxString("0123456789ABCDEF"))
    {
        const int width = box->GetTextExtent(wxString(digit)).x;
        if (width > widestWidth)
        {
            widest = digit;
            widestWidth = width;
        }
    }
    const int text = box->GetTextExtent(wxString(widest, LONGEST_DIGEST_DIGITS)).x + box->FromDIP(CARET_ROOM_DIP);
    return box->GetSizeFromTextSize(text).x;
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(SingleFilePanel, wxPanel)
    EVT_BUTTON(ID_BROWSE, SingleFilePanel::OnBrowse)
    EVT_BUTTON(ID_CALCULATE, SingleFilePanel::OnCalculate)
    EVT_BUTTON(ID_COPY_RESULT, SingleFilePanel::OnCopyResult)
    EVT_THREAD(ID_WORKER_EVENT, SingleFilePanel::OnThreadUpdate)
    EVT_THREAD(ID_WORKER_FAILED, SingleFilePanel::OnWorkerFailed)
    EVT_COMBOBOX(ID_HASH_TYPE, SingleFilePanel::OnHashTypeChosen)
    EVT_TIMER(ID_GAUGE_TIMER, SingleFilePanel::OnGaugeTimer)
    EVT_HYPERLINK(wxID_ANY, SingleFilePanel::OnLink)
wxEND_EVENT_TABLE()
// clang-format on

SingleFilePanel::SingleFilePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    m_gaugeTimer.SetOwner(this, ID_GAUGE_TIMER);
    m_hashTypes.Add("MD5");
    m_hashTypes.Add("SHA1");

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    m_grid = grid;
    grid->AddGrowableCol(1);
    outer->Add(grid, 1, wxEXPAND | wxALL, 0);

    const auto addLabel = [this, grid](const wxString& text) {
        auto* label = new wxStaticText(this, wxID_ANY, text);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL, 0);
        return label;
    };
    const auto addButton = [this, grid](int id, const wxString& label) {
        auto* button = new wxButton(this, id, label);
        grid->Add(button, 0, 0, 0);
        return button;
    };

    wxStaticText* typeLabel = addLabel(Texts::TypeLabel());
    m_hashTypeChoice = new wxComboBox(this, ID_HASH_TYPE, m_hashTypes[0], wxDefaultPosition, wxDefaultSize,
                                      m_hashTypes, wxCB_READONLY);
    Platform::MakeOneTabStop(m_hashTypeChoice);
    grid->Add(m_hashTypeChoice, 1, wxEXPAND, 0);
    m_listRowSpacer = grid->Add(1, 1, 0, 0, 0);

    wxStaticText* pathLabel = addLabel(Texts::PathLabel());
    m_filePathText = new ReadOnlyBox(this);
    grid->Add(m_filePathText, 1, wxEXPAND, 0);
    addButton(ID_BROWSE, Texts::Browse());

    wxStaticText* resultLabel = addLabel(Texts::ResultLabel());
    m_resultText = new ReadOnlyBox(this);
    grid->Add(m_resultText, 1, wxEXPAND, 0);
    m_copyButton = addButton(ID_COPY_RESULT, Texts::CopyResult());
    m_copyButton->Disable();

    wxStaticText* progressLabel = addLabel(Texts::ProgressLabel());
    m_progressGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    grid->Add(m_progressGauge, 1, wxEXPAND, 0);
    m_calculateButton = addButton(ID_CALCULATE, Texts::Calculate());

    // A path and a digest read left to right in every language, also where the window mirrors.
    m_filePathText->SetLayoutDirection(wxLayout_LeftToRight);
    m_resultText->SetLayoutDirection(wxLayout_LeftToRight);

    Platform::SetLabelFor(typeLabel, m_hashTypeChoice);
    Platform::SetLabelFor(pathLabel, m_filePathText);
    Platform::SetLabelFor(resultLabel, m_resultText);
    Platform::SetLabelFor(progressLabel, m_progressGauge);

    auto* links = new wxBoxSizer(wxHORIZONTAL);
    m_links = links;
    links->Add(new wxStaticText(this, wxID_ANY, Texts::Notice()), 0, wxALL, 0);
    links->Add(new wxHyperlinkCtrl(this, wxID_ANY, Texts::kSiteUrl, Texts::kSiteUrl), 0, wxALL, 0);
    links->Add(new wxHyperlinkCtrl(this, wxID_ANY, Texts::Donate(), Texts::kDonateUrl), 0, wxALL, 0);
    outer->Add(links, 0, wxALL, 0);

    // On GTK the text boxes and the list are drop sites of their own that turn files down:
    // each gets the panel's drop behaviour, so a file is taken wherever it is dropped.
    SetDropTarget(new DragAndDropFile(this));
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_filePathText, m_resultText, m_hashTypeChoice})
        control->SetDropTarget(new DragAndDropFile(this));

    SetSizer(outer);
    SizeForDpi([this](int dip) { return FromDIP(dip); });
    Bind(wxEVT_DPI_CHANGED, &SingleFilePanel::OnDpiChanged, this);
    outer->Fit(this);
    outer->SetSizeHints(this);

    // Enter follows a link, as Space does, on every platform (Windows' toolkit gives Enter to
    // the window's default button, of which there is none). Where no handler takes the link's
    // event, the browser is opened as the control itself does it.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        auto* link = dynamic_cast<wxHyperlinkCtrl*>(FindFocus());
        const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
        if (link == nullptr || !enter || event.HasAnyModifiers() || link->GetParent() != this)
        {
            event.Skip();
            return;
        }
        link->SetVisited();
        wxHyperlinkEvent follow(link, link->GetId(), link->GetURL());
        if (!link->GetEventHandler()->ProcessEvent(follow))
            wxLaunchDefaultBrowser(link->GetURL());
    });

    // The toolkit sends a close request only to the window being closed, never to its children.
    parent->Bind(wxEVT_CLOSE_WINDOW, &SingleFilePanel::OnClose, this);
}

SingleFilePanel::~SingleFilePanel() = default;

void SingleFilePanel::SizeForDpi(const std::function<int(int)>& pixels)
{
    m_grid->SetVGap(pixels(ROW_GAP_DIP));
    m_grid->SetHGap(pixels(COLUMN_GAP_DIP));
    for (wxSizer* sizer : std::initializer_list<wxSizer*>{GetSizer(), m_links})
        for (wxSizerItem* item : sizer->GetChildren())
            item->SetBorder(pixels(BORDER_DIP));
    m_resultText->SetMinSize(wxSize(WholeDigestWidth(m_resultText), -1));
    // A box is as tall as the button beside it; the list's row has none.
    const int boxHeight = std::max(m_resultText->GetBestSize().y, m_copyButton->GetBestSize().y);
    m_listRowSpacer->SetMinSize(1, std::max(1, Platform::ListRowHeight(boxHeight)));
}

void SingleFilePanel::OnDpiChanged(wxDPIChangedEvent& event)
{
    // The toolkit scales the controls and, from their pixels, the borders; the grid's gaps and
    // the digest's width are worked out anew for the new DPI instead.
    const int dpi = event.GetNewDPI().y;
    SizeForDpi([dpi](int dip) { return (dip * dpi + 48) / 96; });
    GetSizer()->SetSizeHints(this);
    event.Skip();
}

wxString SingleFilePanel::GetFilePath() const
{
    return m_filePath;
}

wxString SingleFilePanel::GetHashType() const
{
    return m_hashTypeChoice->GetStringSelection();
}

bool SingleFilePanel::ChooseFile(const wxString& path)
{
    if (m_closing)
        return false;
    if (path == m_filePath)
        return true;
    m_filePath = path;
    m_filePathText->Clear();
    m_filePathText->AppendText(ShownName(path));
    OnChoiceChanged();
    return true;
}

void SingleFilePanel::OnHashTypeChosen(wxCommandEvent&)
{
    OnChoiceChanged();
}

void SingleFilePanel::OnChoiceChanged()
{
    // A digest on show belongs to the file and algorithm it was calculated for; a running
    // worker's result is checked against the choice when it arrives.
    if (!m_running && CurrentChoice() != m_shown)
        ShowIdle(wxEmptyString, false, 0);
}

void SingleFilePanel::OnLink(wxHyperlinkEvent& event)
{
    if (!Platform::OpenInBrowser(event.GetURL()))
        event.Skip();
}

void SingleFilePanel::OnBrowse(wxCommandEvent&)
{
    if (m_closing)
        return;
    wxFileDialog dialog(this, Texts::SelectFile(), wxEmptyString, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    ChooseFile(Platform::ChosenPath(dialog));
}

void SingleFilePanel::OnCalculate(wxCommandEvent&)
{
    // Where a stop request dispatches messages while the close waits, a click can arrive here.
    if (m_closing)
        return;
    const int previousGauge = m_progressGauge->GetValue();
    ShowProgress(0);
    if (GetFilePath().empty())
    {
        wxMessageBox(Texts::NoFile(), Texts::NoFileCaption(), wxOK | wxICON_EXCLAMATION, this);
        return;
    }

    // The worker starts before the controls change, which under Wine takes a millisecond or
    // more that it spends opening the file; its events wait until this handler has returned. It
    // takes its copies of the path and the algorithm here, on the main thread.
    const Choice choice = CurrentChoice();
    auto* worker = new SingleFileThread(this, m_workerSlot, ID_WORKER_EVENT, choice.path, choice.hashType);
    {
        wxCriticalSectionLocker lock(m_workerSlot.lock);
        m_workerSlot.newest = worker;
    }
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR)
    {
        // A detached thread that never ran is not deleted by the toolkit; its destructor
        // empties the slot.
        delete worker;
        ShowProgress(previousGauge);
        wxMessageBox(Texts::NoThread(), Texts::FailureCaption(), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    m_calculating = choice;
    m_running = true;

    m_resultText->Clear();
    m_copyButton->Disable();
    // A disabled button keeps no focus: GTK leaves it nowhere, and Windows' toolkit moves it on
    // as Tab would, to a link, where the next Space would open the web site. The result box,
    // where the digest will be, holds it until the digest comes.
    m_focusParked = FindFocus() == m_calculateButton;
    if (m_focusParked)
        m_resultText->SetFocus();
    m_calculateButton->Disable();
}

void SingleFilePanel::OnCopyResult(wxCommandEvent&)
{
    if (m_closing)
        return;
    // A click that comes while the text is being handed over is part of that copy, unless the
    // result has changed meanwhile: then the new one is copied once the hand-over is over.
    if (m_copying)
    {
        m_copyAgain = true;
        return;
    }
    CopyResult();
}

void SingleFilePanel::CopyResult()
{
    m_copied = m_resultText->GetLineText(0);
    m_copying = true;
    const wxWeakRef<SingleFilePanel> panel(this);
    if (!Clipboard::Put(m_copied, [panel] {
            if (panel)
                panel->OnHandedOver();
        }))
    {
        m_copying = false;
        wxMessageBox(Texts::CopyFailed(), Texts::CopyCaption(), wxOK | wxICON_ERROR, nullptr);
    }
}

void SingleFilePanel::OnHandedOver()
{
    m_copying = false;
    // A close that came meanwhile has waited for the text to be safe.
    if (m_closing)
    {
        FinishClose();
        return;
    }
    if (std::exchange(m_copyAgain, false) && m_copyButton->IsEnabled() && m_resultText->GetLineText(0) != m_copied)
    {
        CopyResult();
        return;
    }
    wxMessageBox(Texts::Copied(), Texts::CopyCaption(), wxOK | wxCENTRE, nullptr);
}

void SingleFilePanel::OnClose(wxCloseEvent&)
{
    // While a stop request waits it may dispatch window messages, and with them a second close.
    if (m_closing)
        return;
    m_closing = true;
    // The program ends with its window: a worker blocked in a read that never returns, or a
    // clipboard manager that never answers, would keep the process alive for good.
    CloseDeadline::Start();

    // The wait below lasts as long as the worker's current read, and a copy's hand-over as long
    // as the clipboard manager takes: the user need not watch either.
    GetParent()->Hide();
    Platform::FlushWindowSystem();
    // Destroying the window now would pull it from under Copy Result, which ends the close.
    if (!m_copying)
        FinishClose();
}

void SingleFilePanel::FinishClose()
{
    {
        wxCriticalSectionLocker lock(m_workerSlot.lock);
        // A worker whose body has finished is already on its way to deletion: asking it to
        // stop now could touch, or wait for, a thread object that is being destroyed.
        SingleFileThread* worker = m_workerSlot.newest;
        if (worker != nullptr && !worker->HasFinished())
        {
            worker->CancelRead();
            worker->Delete(nullptr, wxTHREAD_WAIT_YIELD);
        }
    }
    // Every worker, not only the newest: a finished one can still be in its destructor.
    for (;;)
    {
        {
            wxCriticalSectionLocker lock(m_workerSlot.lock);
            if (m_workerSlot.live == 0)
                break;
        }
        wxMilliSleep(1);
    }
    Clipboard::Release();
    GetParent()->Destroy();
}

void SingleFilePanel::OnThreadUpdate(wxThreadEvent& event)
{
    // A frame being closed is only hidden until the toolkit deletes it; events still queued for
    // it, such as the completion of a stopped worker, are of no interest any more.
    if (m_closing)
        return;
    if (event.GetInt() < 100)
    {
        // Some toolkits paint a gauge at once on every new value (Wine's takes over a
        // millisecond), which slows the worker on a busy machine and, where the worker is ahead,
        // holds the digest behind a queue of progress events. The newest value is shown a
        // little later instead, at most once per interval.
        m_progressBehind = event.GetInt();
        if (!m_gaugeTimer.IsRunning())
            m_gaugeTimer.StartOnce(GAUGE_INTERVAL_MS);
        return;
    }
    ShowProgress(100);

    m_running = false;
    const bool focusLost = FocusLost();
    if (CurrentChoice() != m_calculating)
    {
        // The user chose another file or algorithm meanwhile: this digest is not of it.
        ShowIdle(wxEmptyString, false, 0);
        KeepFocusIn(m_calculateButton, focusLost);
        return;
    }
    m_copyButton->Enable();
    m_calculateButton->Enable();
    m_resultText->Clear();
    m_resultText->AppendText(event.GetString());
    m_shown = m_calculating;
    KeepFocusIn(m_copyButton, focusLost);
}

void SingleFilePanel::OnWorkerFailed(wxThreadEvent& event)
{
    if (m_closing)
        return;
    m_running = false;
    const bool focusLost = FocusLost();
    ShowIdle(wxEmptyString, false, 0);
    KeepFocusIn(m_calculateButton, focusLost);
    const wxString message = Texts::FailureMessage(static_cast<WorkerFailure>(event.GetInt()), event.GetString());
    if (!message.empty())
        wxMessageBox(message, Texts::FailureCaption(), wxOK | wxICON_EXCLAMATION, this);
}

void SingleFilePanel::OnGaugeTimer(wxTimerEvent&)
{
    if (m_progressBehind >= 0 && !m_closing)
        ShowProgress(m_progressBehind);
}

void SingleFilePanel::ShowProgress(int percent)
{
    m_progressBehind = -1;
    m_gaugeTimer.Stop();
    m_progressGauge->SetValue(percent);
}

void SingleFilePanel::ShowIdle(const wxString& result, bool copyEnabled, int gauge)
{
    ShowProgress(gauge);
    m_resultText->ChangeValue(result);
    m_copyButton->Enable(copyEnabled);
    m_calculateButton->Enable();
}

bool SingleFilePanel::FocusLost()
{
    // Where the calculation put the focus, and the user has left it.
    const bool parked = std::exchange(m_focusParked, false) && FindFocus() == m_resultText;
    // While another program has the focus the toolkit names no focused control either; the
    // window keeps its own focus where the user left it.
    auto* frame = wxDynamicCast(GetParent(), wxTopLevelWindow);
    if (frame == nullptr || !frame->IsActive())
        return false;
    // A button that was pressed from the keyboard and then disabled leaves the focus nowhere.
    const wxWindow* focus = FindFocus();
    return parked || focus == nullptr || !focus->IsEnabled();
}

void SingleFilePanel::KeepFocusIn(wxWindow* control, bool focusLost)
{
    if (focusLost && control->IsEnabled())
        control->SetFocus();
}
