#pragma once

#include "FormHost.h"

#include <QString>

#include <memory>
#include <vector>

class QApplication;
class TForm;

// The one application object of the process: it creates the windows from
// their form definitions, owns them until exit, runs the event loop and
// shows message boxes.
class TApplication final : private platform::FormHost
{
public:
    // Takes the launcher's show request (-iconic or -maximized) off the
    // command line; Qt's own options are left to Qt and the rest is ignored.
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize();

    // Creates a window of class T, stores it in the reference and loads its
    // form definition. The first window created becomes the main window.
    // A later window created before the main window is on screen is read
    // and checked at once but built only once the main window has been
    // drawn, or earlier if anything needs it before then.
    template <class T> void CreateForm(T *&reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        adoptForm(std::move(form));
    }

    // Shows the main window as the launcher asked and runs the event loop
    // until the program is terminated.
    void Run();
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // The platform's message box. Flags combine one button set (0 OK,
    // 1 OK and Cancel, 2 Abort, Retry and Ignore, 3 Yes, No and Cancel,
    // 4 Yes and No, 5 Retry and Cancel) with one icon (0x10 stop,
    // 0x20 question, 0x30 exclamation, 0x40 information). Returns the
    // number of the button pressed: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
    // 5 Ignore, 6 Yes, 7 No.
    int MessageBox(const QString &text, const QString &caption, int flags);
    int MessageBox(const char *text, const char *caption, int flags);

    // Reports an error that reached the event loop: a stop box captioned
    // with the application title.
    void ShowException(const QString &message);

    // The executable's name without its folder, cut at its first full stop,
    // every character after the first in lower case.
    QString Title() const { return m_title; }
    TForm *MainForm() const { return m_mainForm; }

    static QString titleFromFileName(const QString &path);

    // Builds every window whose building still waits, in the order of
    // creation; handlers run only after this, so they always find every
    // window whole.
    void buildPendingForms();
    bool allFormsBuilt() const;

private:
    // What the windows ask of the program that owns them. The window the
    // user last worked in is the one whose activation was reported last.
    TForm *mainForm() const override { return m_mainForm; }
    void endProgram() override { Terminate(); }
    TForm *lastActiveForm() const override { return m_lastActive; }
    void noteActiveForm(TForm *form) override { m_lastActive = form; }
    void beforeHandler() override { buildPendingForms(); }
    void reportError(const QString &message) override { ShowException(message); }

    enum class ShowRequest
    {
        Normal,
        Minimized,
        Maximized
    };

    void takeShowRequest(int argc, char **argv);
    void startQt();
    void choosePlatform();
    void setUpAppearance();
    void adoptForm(std::unique_ptr<TForm> form);
    void buildPendingFormsLater();
    TForm *noticeOwner() const;
    void watchTerminationSignals();

    int m_argc = 0;
    std::vector<char *> m_argv;
    ShowRequest m_showRequest = ShowRequest::Normal;
    std::unique_ptr<QApplication> m_qt;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm *m_mainForm = nullptr;
    TForm *m_lastActive = nullptr;
    QString m_title;
    bool m_terminated = false;
    bool m_mainFormDrawn = false;
};

extern TApplication *Application;
