#pragma once

#include "worker/WorkerSlot.h"

#include <wx/arrstr.h>
#include <wx/panel.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <functional>

class wxBoxSizer;
class wxButton;
class wxCloseEvent;
class wxComboBox;
class wxCommandEvent;
class wxDPIChangedEvent;
class wxFlexGridSizer;
class wxGauge;
class wxHyperlinkEvent;
class wxSizerItem;
class wxTextCtrl;
class wxThreadEvent;
class wxWindow;

// The whole content of the main window: the algorithm list, the path and result boxes, the
// three buttons, the gauge and the notice row. It runs one worker at a time and shows what
// that worker reports, as long as it is the digest of the file and algorithm chosen.
class SingleFilePanel : public wxPanel
{
public:
    explicit SingleFilePanel(wxWindow* parent);
    ~SingleFilePanel() override;

    SingleFilePanel(const SingleFilePanel&) = delete;
    SingleFilePanel& operator=(const SingleFilePanel&) = delete;

    // Main thread only. The chosen file's path, exactly as the file system names it (the path
    // box shows it as a person reads it), and the chosen algorithm's name.
    wxString GetFilePath() const;
    wxString GetHashType() const;

    // Makes the path the chosen file, as Browse does. False once the window is closing.
    bool ChooseFile(const wxString& path);

protected:
    virtual void OnBrowse(wxCommandEvent& event);
    virtual void OnCalculate(wxCommandEvent& event);
    virtual void OnCopyResult(wxCommandEvent& event);
    virtual void OnClose(wxCloseEvent& event);
    virtual void OnThreadUpdate(wxThreadEvent& event);
    virtual void OnWorkerFailed(wxThreadEvent& event);
    virtual void OnHashTypeChosen(wxCommandEvent& event);
    virtual void OnLink(wxHyperlinkEvent& event);

private:
    // What a digest is of.
    struct Choice
    {
        wxString path;
        wxString hashType;
        bool operator==(const Choice& other) const { return path == other.path && hashType == other.hashType; }
        bool operator!=(const Choice& other) const { return !(*this == other); }
    };
    Choice CurrentChoice() const { return {GetFilePath(), GetHashType()}; }

    void OnChoiceChanged();
    // Puts the digest on show on the clipboard; OnHandedOver follows once it is safe there.
    void CopyResult();
    void OnHandedOver();
    // Stops the workers, waits for them and destroys the window: the rest of a close.
    void FinishClose();
    void OnGaugeTimer(wxTimerEvent& event);
    void ShowProgress(int percent);
    void ShowIdle(const wxString& result, bool copyEnabled, int gauge);
    // Gives the keyboard focus to the control when no enabled control of the window holds it.
    void KeepFocusIn(wxWindow* control, bool focusLost);
    bool FocusLost();
    // Sets the layout's gaps and borders, with `pixels` the screen's pixels of so many
    // device-independent ones, and the result box's width in its font.
    void SizeForDpi(const std::function<int(int)>& pixels);
    void OnDpiChanged(wxDPIChangedEvent& event);

    wxFlexGridSizer* m_grid = nullptr;
    wxBoxSizer* m_links = nullptr; // the row of the notice and the links
    wxTextCtrl* m_filePathText = nullptr;
    wxTextCtrl* m_resultText = nullptr;
    wxComboBox* m_hashTypeChoice = nullptr;
    wxButton* m_copyButton = nullptr;
    wxSizerItem* m_listRowSpacer = nullptr; // beside the list, in the column of the buttons
    wxButton* m_calculateButton = nullptr;
    wxGauge* m_progressGauge = nullptr;
    wxArrayString m_hashTypes;
    WorkerSlot m_workerSlot; // the newest worker, until it is deleted, and how many are alive

    // Main thread only.
    wxString m_filePath;
    Choice m_calculating; // what the running worker calculates
    Choice m_shown;       // what the digest in the result box is of
    bool m_running = false;
    int m_progressBehind = -1; // the newest progress not yet on the gauge, or -1
    wxTimer m_gaugeTimer; // shows m_progressBehind
    bool m_closing = false;
    bool m_copying = false;   // Copy Result is handing the text over to the platform
    bool m_copyAgain = false; // Copy Result was clicked during that hand-over
    bool m_focusParked = false; // Calculate gave the focus to the result box while it runs
    wxString m_copied;        // the text of the latest copy

    wxDECLARE_EVENT_TABLE();
};
