#pragma once

#include <wx/arrstr.h>
#include <wx/panel.h>
#include <wx/thread.h>

class wxButton;
class wxCloseEvent;
class wxComboBox;
class wxCommandEvent;
class wxGauge;
class wxTextCtrl;
class wxThreadEvent;
class SingleFileThread;

// The whole content of the main window: the algorithm list, the path and result boxes, the
// three buttons, the gauge and the notice row. It runs one worker at a time and shows what
// that worker reports.
class SingleFilePanel : public wxPanel
{
public:
    explicit SingleFilePanel(wxWindow* parent);
    ~SingleFilePanel() override;

    SingleFilePanel(const SingleFilePanel&) = delete;
    SingleFilePanel& operator=(const SingleFilePanel&) = delete;

    // Main thread only: both read controls.
    wxString GetFilePath() const;
    wxString GetHashType() const;

protected:
    virtual void OnBrowse(wxCommandEvent& event);
    virtual void OnCalculate(wxCommandEvent& event);
    virtual void OnCopyResult(wxCommandEvent& event);
    virtual void OnClose(wxCloseEvent& event);
    virtual void OnThreadUpdate(wxThreadEvent& event);
    virtual void OnWorkerFailed(wxThreadEvent& event);

private:
    friend class SingleFileThread; // clears m_worker under m_workerLock on its way out

    void ShowIdle(const wxString& result, bool copyEnabled, int gauge);

    wxTextCtrl* m_filePathText = nullptr;
    wxTextCtrl* m_resultText = nullptr;
    wxComboBox* m_hashTypeChoice = nullptr;
    wxButton* m_copyButton = nullptr;
    wxButton* m_calculateButton = nullptr;
    wxGauge* m_progressGauge = nullptr;
    wxArrayString m_hashTypes;
    SingleFileThread* m_worker = nullptr;
    wxCriticalSection m_workerLock;
    bool m_closing = false; // main thread only

    wxDECLARE_EVENT_TABLE();
};
