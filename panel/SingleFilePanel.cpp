#include "panel/SingleFilePanel.h"

#include "panel/DragAndDropFile.h"
#include "panel/Ids.h"
#include "worker/SingleFileThread.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
const wxString kSiteUrl = "https://korvelin.example/";
const wxString kDonateUrl = kSiteUrl + "donate.html";
const wxString kNotice = "Free file digests.";
const wxString kFailureCaption = "Cannot calculate";
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(SingleFilePanel, wxPanel)
    EVT_BUTTON(ID_BROWSE, SingleFilePanel::OnBrowse)
    EVT_BUTTON(ID_CALCULATE, SingleFilePanel::OnCalculate)
    EVT_BUTTON(ID_COPY_RESULT, SingleFilePanel::OnCopyResult)
    EVT_THREAD(ID_WORKER_EVENT, SingleFilePanel::OnThreadUpdate)
    EVT_THREAD(ID_WORKER_FAILED, SingleFilePanel::OnWorkerFailed)
wxEND_EVENT_TABLE()
// clang-format on

SingleFilePanel::SingleFilePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    m_hashTypes.Add("MD5");
    m_hashTypes.Add("SHA1");

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 9, 6);
    grid->AddGrowableCol(1);
    outer->Add(grid, 1, wxEXPAND | wxALL, 3);

    const auto addLabel = [this, grid](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL, 0);
    };
    const auto addButton = [this, grid](int id, const wxString& label) {
        auto* button = new wxButton(this, id, label);
        grid->Add(button, 0, 0, 0);
        return button;
    };

    addLabel("Type:");
    m_hashTypeChoice = new wxComboBox(this, ID_HASH_TYPE, m_hashTypes[0], wxDefaultPosition, wxDefaultSize,
                                      m_hashTypes, wxCB_READONLY);
    grid->Add(m_hashTypeChoice, 1, wxEXPAND, 0);
    grid->Add(1, 1, 0, 0, 0);

    addLabel("File Path:");
    m_filePathText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_READONLY);
    grid->Add(m_filePathText, 1, wxEXPAND, 0);
    addButton(ID_BROWSE, "Browse...");

    addLabel("Result:");
    m_resultText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY);
    grid->Add(m_resultText, 1, wxEXPAND, 0);
    m_copyButton = addButton(ID_COPY_RESULT, "Copy Result");
    m_copyButton->Disable();

    addLabel("Progress");
    m_progressGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    grid->Add(m_progressGauge, 1, wxEXPAND, 0);
    m_calculateButton = addButton(ID_CALCULATE, "Calculate");

    auto* links = new wxBoxSizer(wxHORIZONTAL);
    links->Add(new wxStaticText(this, wxID_ANY, kNotice), 0, wxALL, 3);
    links->Add(new wxHyperlinkCtrl(this, wxID_ANY, kSiteUrl, kSiteUrl), 0, wxALL, 3);
    links->Add(new wxHyperlinkCtrl(this, wxID_ANY, "Donate", kDonateUrl), 0, wxALL, 3);
    outer->Add(links, 0, wxALL, 3);

    SetDropTarget(new DragAndDropFile(m_filePathText));

    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);

    // The toolkit sends a close request only to the window being closed, never to its children.
    parent->Bind(wxEVT_CLOSE_WINDOW, &SingleFilePanel::OnClose, this);
}

SingleFilePanel::~SingleFilePanel() = default;

wxString SingleFilePanel::GetFilePath() const
{
    return m_filePathText->GetLineText(0);
}

wxString SingleFilePanel::GetHashType() const
{
    return m_hashTypeChoice->GetStringSelection();
}

void SingleFilePanel::OnBrowse(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Select a file", wxEmptyString, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    m_filePathText->Clear();
    m_filePathText->AppendText(dialog.GetPath());
}

void SingleFilePanel::OnCalculate(wxCommandEvent&)
{
    const int previousGauge = m_progressGauge->GetValue();
    m_progressGauge->SetValue(0);
    if (GetFilePath().empty())
    {
        wxMessageBox("Please select a file!", "No file selected", wxOK | wxICON_EXCLAMATION, this);
        return;
    }

    const wxString previousResult = m_resultText->GetValue();
    const bool previousCopy = m_copyButton->IsEnabled();
    m_resultText->Clear();
    m_copyButton->Disable();
    m_calculateButton->Disable();

    // The worker takes its copies of the path and the algorithm here, on the main thread.
    auto* worker = new SingleFileThread(this, ID_WORKER_EVENT);
    {
        wxCriticalSectionLocker lock(m_workerLock);
        m_worker = worker;
    }
    if (worker->Create() != wxTHREAD_NO_ERROR || worker->Run() != wxTHREAD_NO_ERROR)
    {
        // A detached thread that never ran is not deleted by the toolkit; its destructor
        // empties the slot.
        delete worker;
        ShowIdle(previousResult, previousCopy, previousGauge);
        wxMessageBox("The calculation could not be started: the system refused to create a new thread.",
                     kFailureCaption, wxOK | wxICON_EXCLAMATION, this);
    }
}

void SingleFilePanel::OnCopyResult(wxCommandEvent&)
{
    if (wxTheClipboard->Open())
    {
        wxTheClipboard->SetData(new wxTextDataObject(m_resultText->GetLineText(0)));
        wxTheClipboard->Close();
        wxMessageBox("Copy Success!", "Copy to clipboard", wxOK | wxCENTRE, nullptr);
    }
    else
    {
        wxMessageBox("Copy result failed!", "Copy to clipboard", wxOK | wxICON_ERROR, nullptr);
    }
}

void SingleFilePanel::OnClose(wxCloseEvent&)
{
    // While a stop request waits it may dispatch window messages, and with them a second close.
    if (m_closing)
        return;
    m_closing = true;

    {
        wxCriticalSectionLocker lock(m_workerLock);
        // A worker whose body has finished is already on its way to deletion: asking it to stop
        // now could touch, or wait for, a thread object that is being destroyed.
        if (m_worker != nullptr && !m_worker->HasFinished())
            m_worker->Delete(nullptr, wxTHREAD_WAIT_YIELD);
    }
    for (;;)
    {
        {
            wxCriticalSectionLocker lock(m_workerLock);
            if (m_worker == nullptr)
                break;
        }
        wxMilliSleep(1);
    }
    GetParent()->Destroy();
}

void SingleFilePanel::OnThreadUpdate(wxThreadEvent& event)
{
    // A frame being closed is only hidden until the toolkit deletes it; events still queued for
    // it, such as the completion of a stopped worker, are of no interest any more.
    if (m_closing)
        return;
    m_progressGauge->SetValue(event.GetInt());
    if (event.GetInt() >= 100)
    {
        m_copyButton->Enable();
        m_calculateButton->Enable();
        m_resultText->Clear();
        m_resultText->AppendText(event.GetString());
    }
}

void SingleFilePanel::OnWorkerFailed(wxThreadEvent& event)
{
    if (m_closing)
        return;
    ShowIdle(wxEmptyString, false, 0);
    if (!event.GetString().empty())
        wxMessageBox(event.GetString(), kFailureCaption, wxOK | wxICON_EXCLAMATION, this);
}

void SingleFilePanel::ShowIdle(const wxString& result, bool copyEnabled, int gauge)
{
    m_progressGauge->SetValue(gauge);
    m_resultText->ChangeValue(result);
    m_copyButton->Enable(copyEnabled);
    m_calculateButton->Enable();
}
