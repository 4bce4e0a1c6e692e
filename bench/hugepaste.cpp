// A paste of tens of millions of characters into a single-line field of the
// program's window (or its memo), then Home, End, Select All, Copy, Delete
// and Undo, in process on the offscreen platform. For each step: how long
// until the program is idle again (the key handled, what it posted processed
// and the window drawn), and the resident memory, now and at its peak, over
// what it was just before the paste, in bytes per character pasted.
//
//     bench_hugepaste [--length N] [--varied] [--latin] [--qt | --memo]
//
// With --qt the same is done to Qt's own QLineEdit (its length limit
// lifted) in a window of its own, for comparison; with --memo to the group
// lists' memo. The text repeats the same few words; with --varied it has
// them in a random order (from a fixed seed), which does not repeat; with
// --latin the words are Latin alone, one run of one script.

#include "ProgramForms.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <functional>
#include <limits>
#include <random>

namespace {

// Kibibytes of the line of /proc/self/status with the given name.
long statusKib(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Lets the kernel count the peak from the present resident size on.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString hugeText(qsizetype length, bool varied, bool latin)
{
    const QString words = latin
                              ? QStringLiteral("alpha beta gamma delta epsilon zeta eta ")
                              : QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
    const QStringList each = words.split(u' ', Qt::SkipEmptyParts);
    std::mt19937 random(1);
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        if (varied)
            text += each[qsizetype(random() % std::uint32_t(each.size()))] + u' ';
        else
            text += words;
    }
    text.truncate(length);
    return text;
}

struct Meter
{
    QWidget *window;
    qsizetype length;
    // How long the field's text is now.
    std::function<qsizetype()> textLength;
    long baseRss = 0;
    long basePeak = 0;

    void start()
    {
        QCoreApplication::processEvents();
        resetPeak();
        baseRss = statusKib("VmRSS");
        basePeak = statusKib("VmHWM");
        std::printf("%-12s %10s %12s %12s %10s\n", "step", "ms", "rss B/char", "peak B/char",
                    "length");
    }

    // Sends the key and waits until nothing it caused is left to do.
    void step(const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
        window->repaint();
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double rss = double(statusKib("VmRSS") - baseRss) * 1024 / double(length);
        const double peak = double(statusKib("VmHWM") - baseRss) * 1024 / double(length);
        std::printf("%-12s %10.1f %12.2f %12.2f %10lld\n", name, ms, rss, peak,
                    static_cast<long long>(textLength()));
        std::fflush(stdout);
    }

    void run()
    {
        start();
        step("paste", Qt::Key_V, Qt::ControlModifier);
        step("home", Qt::Key_Home, Qt::NoModifier);
        step("end", Qt::Key_End, Qt::NoModifier);
        step("select-all", Qt::Key_A, Qt::ControlModifier);
        step("copy", Qt::Key_C, Qt::ControlModifier);
        step("delete", Qt::Key_Delete, Qt::NoModifier);
        step("undo", Qt::Key_Z, Qt::ControlModifier);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qsizetype length = 50'000'000;
    bool qtField = false;
    bool memo = false;
    bool varied = false;
    bool latin = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--length" && i + 1 < argc)
            length = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--qt")
            qtField = true;
        else if (arg == "--memo")
            memo = true;
        else if (arg == "--varied")
            varied = true;
        else if (arg == "--latin")
            latin = true;
    }
    TApplication application(argc, argv);
    for (const ProgramForm &form : ProgramForms)
        form.create();
    Form1->Show();
    Application->buildPendingForms();

    QGuiApplication::clipboard()->setText(hugeText(length, varied, latin));
    if (qtField) {
        QWidget window;
        window.resize(300, 60);
        QLineEdit field(&window);
        field.setMaxLength(std::numeric_limits<int>::max());
        field.setGeometry(8, 8, 257, 21);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return 1;
        field.setFocus(Qt::MouseFocusReason);
        Meter{&window, length, [&field] { return field.text().size(); }}.run();
        return 0;
    }
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCoreApplication::processEvents();
    Form2->activateWindow();
    if (!QTest::qWaitForWindowActive(Form2))
        return 1;
    if (memo) {
        TMemo *field = Form2->Memo1;
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        Meter{Form2, length, [field] { return qsizetype(field->document()->characterCount() - 1); }}
            .run();
        return 0;
    }
    TEdit *field = Form2->Edit1;
    QTest::mouseClick(field, Qt::LeftButton);
    Meter{Form2, length, [field] { return field->text().size(); }}.run();
    return 0;
}
