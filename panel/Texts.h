#pragma once

// Every text of the panel that a user reads: labels, messages and their captions.

#include "worker/WorkerFailure.h"

#include <wx/string.h>

namespace Texts
{
inline const wxString kTypeLabel = "Type:";
inline const wxString kPathLabel = "File Path:";
inline const wxString kResultLabel = "Result:";
inline const wxString kProgressLabel = "Progress";
inline const wxString kBrowse = "Browse...";
inline const wxString kCopyResult = "Copy Result";
inline const wxString kCalculate = "Calculate";
inline const wxString kNotice = "Free file digests.";
inline const wxString kSiteUrl = "https://korvelin.example/";
inline const wxString kDonate = "Donate";
inline const wxString kDonateUrl = kSiteUrl + "donate.html";

inline const wxString kSelectFile = "Select a file";
inline const wxString kNoFile = "Please select a file!";
inline const wxString kNoFileCaption = "No file selected";
inline const wxString kCopyCaption = "Copy to clipboard";
inline const wxString kCopied = "Copy Success!";
inline const wxString kCopyFailed = "Copy result failed!";

inline const wxString kFailureCaption = "Cannot calculate";
inline const wxString kNoThread = "The calculation could not be started: the system refused to create a new thread.";

// The message for a worker's failure, or an empty text when the toolkit has told the user.
inline wxString FailureMessage(WorkerFailure failure, const wxString& shownPath)
{
    switch (failure)
    {
    case WorkerFailure::NotARegularFile:
        return wxString::Format("\"%s\" is not a regular file, so it has no digest.", shownPath);
    case WorkerFailure::Empty:
        return wxString::Format("\"%s\" is empty, so there is nothing to calculate.", shownPath);
    case WorkerFailure::Changed:
        return wxString::Format(
            "\"%s\" changed while it was being read. Calculate again once it has been written.", shownPath);
    case WorkerFailure::ReportedByToolkit:
        break;
    }
    return wxEmptyString;
}
} // namespace Texts
