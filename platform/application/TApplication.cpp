#include "TApplication.h"

#include "ClassicLook.h"
#include "DisplayCheck.h"
#include "FormBuilder.h"
#include "FormChecker.h"
#include "FormDefinitions.h"
#include "NoticeBox.h"
#include "Parser.h"
#include "QtTranslation.h"
#include "TForm.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

TApplication *Application = nullptr;

namespace {

struct ButtonSet
{
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
};

// The button sets of the platform's message box, each with the numbers
// that pressing its buttons returns.
const ButtonSet ButtonSets[] = {
    {{{QMessageBox::Ok, 1}}},
    {{{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}}},
    {{{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}}},
    {{{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}}},
    {{{QMessageBox::Yes, 6}, {QMessageBox::No, 7}}},
    {{{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}}},
};

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
{
    platform::catchTerminationSignals();
    takeShowRequest(argc, argv);
    startQt();
    setUpAppearance();
    watchTerminationSignals();
}

// Qt is given the command line without the launcher's show request.
void TApplication::takeShowRequest(int argc, char **argv)
{
    m_argv.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (argument == "-iconic")
            m_showRequest = ShowRequest::Minimized;
        else if (argument == "-maximized")
            m_showRequest = ShowRequest::Maximized;
        else
            m_argv.push_back(argv[i]);
    }
    m_argc = int(m_argv.size());
    m_argv.push_back(nullptr);
}

void TApplication::startQt()
{
    // The layer scales fonts and controls by the screen's resolution itself
    // and keeps windows at their stored size in device pixels; Qt's own
    // scaling would scale the windows as well.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    choosePlatform();
    m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
    Application = this;

    m_title = titleFromFileName(QCoreApplication::applicationFilePath());
    // The application name becomes every window's class, so that a task
    // bar shows the windows as one program.
    QCoreApplication::setApplicationName(m_title);
    // Wayland compositors match windows to the desktop entry by this name.
    QGuiApplication::setDesktopFileName(m_title);
    QApplication::setQuitOnLastWindowClosed(false);
}

// A platform the user chose wins; else the program picks the one whose
// display answers. Qt's -display option wins over DISPLAY. Without a
// display that answers the program ends here, saying which it tried.
void TApplication::choosePlatform()
{
    const QByteArray xDisplay = platform::qtOption(m_argc, m_argv.data(), "-display");
    QByteArray chosen = platform::qtOption(m_argc, m_argv.data(), "-platform");
    if (chosen.isEmpty())
        chosen = qgetenv("QT_QPA_PLATFORM");
    QString unreachable;
    if (!chosen.isEmpty()) {
        unreachable = platform::unreachableDisplays(chosen, xDisplay);
    } else {
        const platform::PlatformChoice choice = platform::choosePlatform(xDisplay);
        if (!choice.platform.isEmpty())
            qputenv("QT_QPA_PLATFORM", choice.platform);
        unreachable = choice.unreachable;
    }
    if (!unreachable.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n",
                     qPrintable(QFileInfo(QString::fromLocal8Bit(m_argv[0])).fileName()),
                     qPrintable(unreachable));
        std::exit(EXIT_FAILURE);
    }
}

// What every window looks like, whatever the desktop's settings.
void TApplication::setUpAppearance()
{
    platform::installQtTranslation(*m_qt);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    platform::useClassicLook();
    // The icon is an XPM image; naming its format spares Qt from probing
    // every image plugin and the MIME database for it at each start.
    QImageReader icon(QStringLiteral(":/MAINICON"), "xpm");
    icon.setAutoDetectImageFormat(false);
    if (const QImage image = icon.read(); !image.isNull())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

TApplication::~TApplication()
{
    m_lastActive = nullptr;
    for (const auto &form : m_forms)
        form->hide();
    while (!m_forms.empty())
        m_forms.pop_back();
    m_qt.reset();
    Application = nullptr;
}

void TApplication::Initialize() {}

namespace {

[[noreturn]] void failToStart(const formdef::FormError &error)
{
    // A window that cannot be built leaves the program nothing to show.
    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    if (Application)
        Application->ShowException(error.toString());
    std::exit(EXIT_FAILURE);
}

// Reads and checks a window's definition; a faulty one ends the program
// before anything is shown.
formdef::ObjectNode readDefinition(const TForm &form, QString &file)
{
    const char *className = form.metaObject()->className();
    const QString path =
        platform::FormDefinitions::resources().pathOf(QLatin1StringView(className));
    QFile source(path);
    if (path.isEmpty() || !source.open(QIODevice::ReadOnly))
        failToStart(formdef::FormError{
            QLatin1StringView(className), {}, QStringLiteral("no form definition for this class")});
    file = QFileInfo(path).fileName();
    auto read = formdef::readForm(source.readAll(), file);
    if (const auto *error = std::get_if<formdef::FormError>(&read))
        failToStart(*error);
    auto root = std::get<formdef::ObjectNode>(std::move(read));
    if (const auto error = platform::checkForm(root, *form.metaObject(), file))
        failToStart(*error);
    return root;
}

bool setsVisible(const formdef::ObjectNode &root)
{
    return std::any_of(root.properties.begin(), root.properties.end(), [](const auto &property) {
        return property.name.compare(QLatin1StringView("Visible"), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void TApplication::adoptForm(std::unique_ptr<TForm> form)
{
    TForm *created = form.get();
    created->setHost(this);
    m_forms.push_back(std::move(form));
    const bool first = !m_mainForm;
    if (first) {
        m_mainForm = created;
        // The main window's first frame is what the user waits for; the
        // windows that nobody sees yet are built after it.
        QObject::connect(created, &TForm::firstFrameShown, m_qt.get(), [this] {
            m_mainFormDrawn = true;
            buildPendingForms();
        });
    }

    QString file;
    formdef::ObjectNode root = readDefinition(*created, file);
    if (!first && !m_mainFormDrawn && !setsVisible(root)) {
        created->setPendingBuild([created, root = std::move(root), file] {
            // The definition has passed the check, so building cannot fail.
            platform::FormBuilder::load(*created, root, file);
        });
        return;
    }
    if (const auto error = platform::FormBuilder::load(*created, root, file))
        failToStart(*error);
    if (created->design().visible)
        created->Show();
}

void TApplication::buildPendingForms()
{
    for (const auto &form : m_forms)
        form->ensureBuilt();
}

bool TApplication::allFormsBuilt() const
{
    return std::all_of(m_forms.begin(), m_forms.end(),
                       [](const auto &form) { return form->isBuilt(); });
}

// A main window started as an icon draws nothing, so nothing is waited for.
void TApplication::buildPendingFormsLater()
{
    QMetaObject::invokeMethod(
        m_qt.get(), [this] { buildPendingForms(); }, Qt::QueuedConnection);
}

void TApplication::Run()
{
    // A signal that came during start-up ends the program before any
    // window appears.
    if (platform::terminationRequested())
        Terminate();
    if (m_mainForm && !m_terminated) {
        switch (m_showRequest) {
        case ShowRequest::Minimized:
            m_mainForm->showForStart(Qt::WindowMinimized);
            buildPendingFormsLater();
            break;
        case ShowRequest::Maximized:
            m_mainForm->showForStart(Qt::WindowMaximized);
            break;
        case ShowRequest::Normal:
            m_mainForm->showForStart(Qt::WindowNoState);
            break;
        }
    }
    if (m_mainForm)
        m_qt->exec();
}

// Posted rather than immediate, so that the handler that asks for it runs to
// its end; it also ends any message box's loop. It leaves the loop directly:
// Qt's own quit would first ask every window to close, and a window's close
// request is what brought us here.
void TApplication::Terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    QMetaObject::invokeMethod(
        m_qt.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

int TApplication::MessageBox(const char *text, const char *caption, int flags)
{
    return MessageBox(QString::fromUtf8(text), QString::fromUtf8(caption), flags);
}

// The window a message box belongs to: the active one, or else the one the
// user last worked in, if it is still shown. The window system may still
// call a window active that was just hidden.
TForm *TApplication::noticeOwner() const
{
    TForm *owner = qobject_cast<TForm *>(QApplication::activeWindow());
    if (owner && !owner->isVisible())
        owner = nullptr;
    if (!owner && m_lastActive && m_lastActive->isVisible())
        owner = m_lastActive;
    return owner;
}

int TApplication::MessageBox(const QString &text, const QString &caption, int flags)
{
    TForm *owner = noticeOwner();
    // Owned by the active window, it appears over it, on its monitor.
    NoticeBox box(owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(caption);
    // What a window list shows for it, as for the program's own windows.
    box.setWindowIconText(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(iconOf(flags));
    const int set = flags & 0x0F;
    const ButtonSet &buttons = ButtonSets[set < int(std::size(ButtonSets)) ? set : 0];
    // Like the system's message box: buttons that carry their text alone.
    for (const auto &[button, result] : buttons.buttons)
        box.addButton(button)->setIcon(QIcon());
    box.setDefaultButton(buttons.buttons.front().first);
    box.exec();

    // The user goes back to the window they were in, with its focus where it was.
    if (owner && owner->isVisible())
        owner->activateWindow();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto &[button, result] : buttons.buttons)
        if (button == pressed)
            return result;
    return buttons.buttons.front().second;
}

void TApplication::ShowException(const QString &message)
{
    MessageBox(message, m_title, 0x10);
}

QString TApplication::titleFromFileName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

void TApplication::watchTerminationSignals()
{
    platform::deliverTerminationSignals(m_qt.get(), [this] { Terminate(); });
}
