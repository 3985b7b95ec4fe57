#pragma once

// A user at the keyboard of GTK's own dialogs, which the toolkit shows through native code.

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

// Answers a real dialog of the class the way a user does: once it is on the screen, points at
// it and takes one step every 50 ms. A step that returns false is not done yet and is taken
// again at the next tick, as a user waits to see what they need. Every dialog of the class
// that is shown while the typist lives is answered so, each from the first step.
template <class Dialog>
class DialogTypist : public wxTimer, private wxModalDialogHook
{
public:
    using Step = std::function<bool(wxUIActionSimulator&)>;

    // A step that is done once taken.
    static Step Do(std::function<void(wxUIActionSimulator&)> action)
    {
        return [action](wxUIActionSimulator& u) {
            action(u);
            return true;
        };
    }

    explicit DialogTypist(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        wxModalDialogHook::Register();
        Start(50);
    }
    ~DialogTypist() override { wxModalDialogHook::Unregister(); }

protected:
    // When the dialog is first seen on the screen, and when it has ended.
    virtual void OnShown(Dialog*) {}
    virtual void OnEnded(Dialog*) {}

private:
    // Called for every modal dialog; lets it be shown, and remembers one of the class.
    int Enter(wxDialog* dialog) override
    {
        if (auto* ours = dynamic_cast<Dialog*>(dialog))
        {
            m_dialog = ours;
            m_next = 0;
            m_pointed = false;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (m_dialog != nullptr && dialog == m_dialog)
            OnEnded(m_dialog);
        m_dialog = nullptr;
    }

    void Notify() override
    {
        GtkWidget* widget = m_dialog != nullptr ? m_dialog->GetHandle() : nullptr;
        if (widget == nullptr || !gtk_widget_get_mapped(widget))
            return;
        wxUIActionSimulator user;
        if (!m_pointed)
        {
            OnShown(m_dialog);
            // With no window manager the keyboard goes to the window under the pointer.
            int x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
            user.MouseMove(x + 40, y + 40);
            m_pointed = true;
            return;
        }
        if (m_next < m_steps.size() && m_steps[m_next](user))
            ++m_next;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_pointed = false;
    Dialog* m_dialog = nullptr;
};

// The real file dialog. By default the steps are Ctrl+L for the location, the path, and Enter
// once the location box's completion has settled.
class FileDialogTypist : public DialogTypist<wxFileDialog>
{
public:
    using DialogTypist::DialogTypist;
    explicit FileDialogTypist(const std::string& path)
        : DialogTypist(std::vector<Step>{Do([](wxUIActionSimulator& u) { u.Char('l', wxMOD_CONTROL); }),
                                         Do([path](wxUIActionSimulator& u) { u.Text(path.c_str()); }),
                                         Do([](wxUIActionSimulator&) {}),
                                         Do([](wxUIActionSimulator& u) { u.Char(WXK_RETURN); })})
    {
    }

    // The screen position of the only row of the dialog's file list, once the dialog has gone
    // to the folder and lists that folder's one file.
    static bool OnlyFileRowIn(const std::string& folder, int* x, int* y)
    {
        GtkWidget* chooser = nullptr;
        for (GList* w = gtk_window_list_toplevels(); w != nullptr && chooser == nullptr; w = w->next)
            if (GTK_IS_FILE_CHOOSER(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                chooser = GTK_WIDGET(w->data);
        if (chooser == nullptr)
            return false;
        gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        const bool there = current != nullptr && folder == current;
        g_free(current);
        GtkTreeView* list = there ? FindList(chooser) : nullptr;
        GtkTreeModel* model = list != nullptr ? gtk_tree_view_get_model(list) : nullptr;
        if (model == nullptr || gtk_tree_model_iter_n_children(model, nullptr) != 1)
            return false;
        GtkTreePath* first = gtk_tree_path_new_first();
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(list, first, nullptr, &cell);
        gtk_tree_path_free(first);
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_tree_view_get_bin_window(list), &originX, &originY);
        *x = originX + cell.x + 20;
        *y = originY + cell.y + cell.height / 2;
        return true;
    }

private:
    static GtkTreeView* FindList(GtkWidget* widget)
    {
        if (GTK_IS_TREE_VIEW(widget) && gtk_widget_get_mapped(widget))
            return GTK_TREE_VIEW(widget);
        GtkTreeView* found = nullptr;
        if (GTK_IS_CONTAINER(widget))
        {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* c = children; c != nullptr && found == nullptr; c = c->next)
                found = FindList(GTK_WIDGET(c->data));
            g_list_free(children);
        }
        return found;
    }
};
