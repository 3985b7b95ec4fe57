#pragma once

// Every text of the panel that a user reads: labels, messages and their captions, in English
// and, through the toolkit's translations (text domain "korvelin"), in the user's language.
// Not translated: the algorithm names, which also select the hash, and the web addresses.

#include "worker/UserText.h"
#include "worker/WorkerFailure.h"

#include <wx/intl.h>
#include <wx/string.h>

namespace Texts
{
// The labels of the controls that the user can reach carry access keys: "&" marks the letter
// that Alt and the letter reach the control with, shown underlined.
// TRANSLATORS: every text with an "&" marks its access key, the letter before which it stands:
// give each of the six (Type, File Path, Result, Browse, Copy Result, Calculate) a different
// letter that a keyboard of your language types. Where your desktop marks a Latin letter after
// the text instead (Chinese, Japanese, Korean, Hindi, Bengali), add it as " (&T)" or "(&T)".
// This one is the label of the list of algorithms to choose from (MD5, SHA1).
inline wxString TypeLabel() { return _("&Type:"); }
inline wxString PathLabel() { return _("&File Path:"); }
inline wxString ResultLabel() { return _("&Result:"); }
// TRANSLATORS: the label of the gauge; it has no colon, unlike the other labels.
inline wxString ProgressLabel() { return _("Progress"); }
inline wxString Browse() { return _("&Browse..."); }
inline wxString CopyResult() { return _("Co&py Result"); }
inline wxString Calculate() { return _("&Calculate"); }
// TRANSLATORS: the one-line notice beside the links to the maker's web site; "Free" means
// free of charge.
inline wxString Notice() { return _("Free file digests."); }
inline const wxString kSiteUrl = "https://korvelin.example/";
inline wxString Donate() { return _("Donate"); }
inline const wxString kDonateUrl = kSiteUrl + "donate.html";

// TRANSLATORS: the title of the file dialog of Browse...
inline wxString SelectFile() { return _("Select a file"); }
inline wxString NoFile() { return _("Please select a file!"); }
inline wxString NoFileCaption() { return _("No file selected"); }
// TRANSLATORS: the caption of both message boxes of Copy Result, the one that says that the
// digest was copied and the one that says that it could not be.
inline wxString CopyCaption() { return _("Copy to clipboard"); }
inline wxString Copied() { return _("Copy Success!"); }
inline wxString CopyFailed() { return _("Copy result failed!"); }

inline wxString FailureCaption() { return _("Cannot calculate"); }
inline wxString NoThread() { return _("The calculation could not be started: the system refused to create a new thread."); }

// The message for a worker's failure with the file at the path, or an empty text when the
// toolkit has told the user.
inline wxString FailureMessage(WorkerFailure failure, const wxString& path)
{
    switch (failure)
    {
    case WorkerFailure::NotARegularFile:
        // TRANSLATORS: %s is the path of a folder, a pipe or a device.
        return WithName(_("\"%s\" is not a regular file, so it has no digest."), path);
    case WorkerFailure::Empty:
        // TRANSLATORS: %s is the path of the file.
        return WithName(_("\"%s\" is empty, so there is nothing to calculate."), path);
    case WorkerFailure::Changed:
        // TRANSLATORS: %s is the path of the file; "Calculate" is the button.
        return WithName(_("\"%s\" changed while it was being read. Calculate again once it has been written."), path);
    case WorkerFailure::OpenForWriting:
        // TRANSLATORS: %s is the path of the file, which another program could write to (or did)
        // while Korvelin read it; "Calculate" is the button.
        return WithName(_("\"%s\" was open for writing in another program while it was being read. Calculate again once "
                          "that program has closed it."),
                        path);
    case WorkerFailure::ReportedByToolkit:
        break;
    }
    return wxEmptyString;
}
} // namespace Texts
