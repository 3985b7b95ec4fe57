/*
 * Performs single timed runs and returns each as a Run. The window runs drive a real MainFrame
 * through OpenWindow, PressCalculate, an event loop and CloseWindow, all on the calling thread, so
 * each starts from a fresh window. The other runs time a peer tool, the medium or the hash by
 * itself, as measures to compare with. Preparation such as dropping the file from the cache stays
 * ahead of the clock.
 */
#include "bench/Runs.h"

#include "panel/CloseDeadline.h"
#include "panel/Ids.h"
#include "panel/SingleFilePanel.h"
#include "app/MainFrame.h"
#include "tests/EventLoop.h"
#include "worker/BlockReader.h"
#include "worker/Digest.h"
#include "worker/SequentialFile.h"
#include "worker/SingleFileThread.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/file.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cctype>
#include <chrono>

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

namespace
{
using Clock = std::chrono::steady_clock;

CpuTime Since(const CpuTime& start)
{
    const CpuTime now = ProcessCpuTime();
    return {now.user - start.user, now.system - start.system};
}

// The longest gap between ticks of a 5 ms timer on the main thread, beyond its period.
class StallMeter : public wxTimer
{
public:
    // The time is set before the timer starts, so that the first tick has a start to measure from.
    void Start() { m_last = Clock::now(), m_worst = {}, wxTimer::Start(kPeriodMs); }
    double WorstMs()
    {
        wxTimer::Stop();
        return std::chrono::duration<double, std::milli>(m_worst).count();
    }
    void Notify() override
    {
        const auto now = Clock::now();
        // Ticks 30 ms apart count as a stall of 25 ms. A tick that comes early gives a negative
        // value, which the maximum ignores.
        m_worst = std::max(m_worst, now - m_last - std::chrono::milliseconds(kPeriodMs));
        m_last = now;
    }

private:
    static constexpr int kPeriodMs = 5;
    Clock::time_point m_last;
    Clock::duration m_worst{};
};

// Finds a control by its place among the panel's children. The callers cast the result unchecked,
// so a change in the order of the panel's controls must be followed here: 1 is the algorithm's
// box, 6 the result.
wxWindow* Child(wxWindow* panel, std::size_t index)
{
    return panel->GetChildren()[index];
}

// A fresh main window on the screen with the file and the algorithm chosen; returns its panel.
wxWindow* OpenWindow(const std::string& path, const std::string& algorithm)
{
    auto* frame = new MainFrame("Korvelin");
    frame->Show();
    WaitFor([frame] { return frame->IsShownOnScreen(); }, 5s);
    auto* panel = static_cast<SingleFilePanel*>(frame->GetChildren()[0]);
    panel->ChooseFile(path);
    static_cast<wxComboBox*>(Child(panel, 1))->SetStringSelection(algorithm);
    Settle();
    return panel;
}

void PressCalculate(wxWindow* panel)
{
    // The search is limited to this panel, and the event is handled before ProcessWindowEvent
    // returns, so the calculation's start falls within the timed span.
    wxWindow* calculate = wxWindow::FindWindowById(ID_CALCULATE, panel);
    wxCommandEvent click(wxEVT_BUTTON, ID_CALCULATE);
    click.SetEventObject(calculate);
    calculate->ProcessWindowEvent(click);
}

// Closes the panel's window and waits until the toolkit has deleted it.
void CloseWindow(wxWindow* panel)
{
    // The toolkit deletes a closed frame later, from its event loop; the weak reference turns null
    // at that moment. The panel goes with its frame, so callers must not use the pointer
    // afterwards.
    wxWeakRef<wxWindow> alive(panel->GetParent());
    panel->GetParent()->Close();
    WaitFor([&alive] { return !alive; }, 10s);
    // The benchmark goes on after the window: the close's clock would end it.
    CloseDeadline::Stop();
}

// Runs the toolkit's own event loop, as the program does, until the result box shows text: the
// main thread sleeps between events instead of polling for the predicate.
void RunUntilResult(wxTextCtrl* result)
{
    wxGUIEventLoop loop;
    const auto exitWhenShown = [&loop, result](wxCommandEvent& e) {
        e.Skip();
        // Text events that leave the box empty do not end the wait.
        if (!result->IsEmpty())
            loop.ScheduleExit();
    };
    result->Bind(wxEVT_TEXT, exitWhenShown);
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
    // Ten minutes at most, so that a calculation without a result cannot hold up the benchmark for
    // ever.
    giveUp.StartOnce(600'000);
    loop.Run();
    // The handler refers to the local loop, so it must go before the loop does. Unbind recognises
    // a functor by its address, hence the named lambda.
    result->Unbind(wxEVT_TEXT, exitWhenShown);
}
} // namespace

void Settle()
{
    // A condition that stays false makes the wait last its full 300 ms.
    WaitFor([] { return false; }, 300ms);
}

Run RunInWindow(const std::string& path, const std::string& algorithm, bool cold, bool meterStalls)
{
    wxWindow* panel = OpenWindow(path, algorithm);
    auto* result = static_cast<wxTextCtrl*>(Child(panel, 6));

    Run run;
    StallMeter stalls;
    // The peak is reset and the cache dropped once the window is open, so that opening it counts
    // towards neither.
    ResetPeakRss();
    if (cold)
        DropFromCache(path);
    if (meterStalls)
        stalls.Start();
    const CpuTime cpu = ProcessCpuTime();
    const auto start = Clock::now();
    PressCalculate(panel);
    RunUntilResult(result);
    run.seconds = Seconds(Clock::now() - start);
    run.cpu = Since(cpu);
    if (meterStalls)
        run.stallMs = stalls.WorstMs();
    run.peakMiB = PeakRssMiB();
    // Read before the window closes, which destroys the result box.
    run.digest = result->GetValue().ToStdString();
    CloseWindow(panel);
    Settle();
    return run;
}

Run RunPeer(const std::string& path, const std::string& algorithm, bool cold)
{
    if (cold)
        DropFromCache(path);
    const ToolRun tool = RunTool(algorithm == "MD5" ? "md5sum" : "sha1sum", path);
    Run run;
    run.seconds = tool.seconds;
    run.cpu = tool.cpu;
    run.digest = tool.firstWord;
    // The tools print lower case, while a Run's digest is in upper case. The unsigned parameter
    // matters because toupper is undefined for negative values.
    std::transform(run.digest.begin(), run.digest.end(), run.digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return run;
}

Run RunDirect(const std::string& path)
{
    DropFromCache(path);
    const CpuTime cpu = ProcessCpuTime();
    Run run;
    // The time is the one ReadDirect returns; the digest stays empty, as nothing is hashed.
    run.seconds = ReadDirect(path);
    run.cpu = Since(cpu);
    return run;
}

Run RunReadAlone(const std::string& path)
{
    const CpuTime cpu = ProcessCpuTime();
    // The clock covers opening the file and taking its state as well as the reading.
    const auto start = Clock::now();
    Run run;
    wxFile file;
    unsigned long error = 0;
    FileState state;
    // Each early return hands back a run whose seconds are still -1, which Figures::Add leaves
    // out.
    if (!OpenSequential(file, path, error) || !TakeFileState(file, state, error))
        return run;
    // Declared before the reader that uses them, so that they are destroyed after it, also on an
    // early return.
    ReadBuffers buffers;
    BlockReader reader(file, state.length, buffers);
    reader.Start();
    for (long long read = 0; read < state.length;)
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        // Waits up to 5 ms; a result that is neither a failure nor a piece just goes round the
        // loop again.
        const BlockReader::Next next = reader.Take(data, size, std::chrono::milliseconds(5));
        if (next == BlockReader::Next::Failed || next == BlockReader::Next::Short)
            return run;
        if (next == BlockReader::Next::Piece)
        {
            read += static_cast<long long>(size);
            // The buffer is returned only after a piece was taken.
            reader.GiveBack();
        }
    }
    // The reader works on the open file, so it stops before the file is closed.
    reader.Stop();
    file.Close();
    run.seconds = Seconds(Clock::now() - start);
    run.cpu = Since(cpu);
    return run;
}

Run RunInMemory(const unsigned char* bytes, std::size_t size, const std::string& algorithm)
{
    const CpuTime cpu = ProcessCpuTime();
    const auto start = Clock::now();
    Digest digest(algorithm);
    for (std::size_t offset = 0; offset < size; offset += READ_CHUNK_SIZE)
        digest.Update(bytes + offset, std::min(READ_CHUNK_SIZE, size - offset));
    Run run;
    run.digest = digest.Finish();
    run.seconds = Seconds(Clock::now() - start);
    run.cpu = Since(cpu);
    return run;
}

double MeasureClose(const std::string& path)
{
    wxWindow* panel = OpenWindow(path, "MD5");
    bool progressed = false;
    // A thread event shows that the worker is under way, so the close meets a running calculation.
    // Skipping the event lets the panel's own handler have it too.
    panel->Bind(wxEVT_THREAD, [&progressed](wxThreadEvent& e) {
        progressed = true;
        e.Skip();
    });
    PressCalculate(panel);
    WaitFor([&progressed] { return progressed; }, 10s);

    const auto start = Clock::now();
    // Returns once the window is gone or its wait of 10 s has run out, so the figure cannot go far
    // beyond 10000 ms.
    CloseWindow(panel);
    return Seconds(Clock::now() - start) * 1000.0;
}
