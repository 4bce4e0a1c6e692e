// How long the hand-over between the windows takes once a text field holds
// a million characters, measured in-process on the offscreen platform: the
// click on the button that hands over, and the events it leaves behind.

#include "ProgramForms.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

QString hugeText()
{
    const QString words = QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
    QString text;
    while (text.size() < 1'000'000)
        text += words;
    text.truncate(1'000'000);
    return text;
}

void handOver(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Fills one field, then times round trips through the main menu.
void roundTrips(benchmark::State &state, TForm *window, QPushButton *open, QPushButton *back,
                QWidget *field)
{
    handOver(open);
    window->activateWindow();
    QGuiApplication::clipboard()->setText(hugeText());
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // The first hand-over, while the field still has the focus.
    {
        QElapsedTimer timer;
        timer.start();
        handOver(back);
        Form1->activateWindow();
        state.counters["first_to_menu_ms"] = double(timer.nsecsElapsed()) / 1e6;
        handOver(open);
        window->activateWindow();
        field->setFocus(Qt::MouseFocusReason);
        timer.restart();
        QTest::keyClick(window->windowHandle(), Qt::Key_A);
        QCoreApplication::processEvents();
        state.counters["one_key_ms"] = double(timer.nsecsElapsed()) / 1e6;
        QTest::keyClick(window->windowHandle(), Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        handOver(back);
        Form1->activateWindow();
        const double toMenu = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        handOver(open);
        window->activateWindow();
        const double toWindow = double(timer.nsecsElapsed()) / 1e6;
        state.counters["to_menu_ms"] = toMenu;
        state.counters["back_ms"] = toWindow;
    }
    // Leave the field empty and the main menu up for the next case.
    field->setProperty("plainText", QString());
    field->setProperty("text", QString());
    handOver(back);
}

void GroupsEdit1(benchmark::State &state)
{
    roundTrips(state, Form2, Form1->Button1, Form2->Button1, Form2->Edit1);
}
void GroupsMemo1(benchmark::State &state)
{
    roundTrips(state, Form2, Form1->Button1, Form2->Button1, Form2->Memo1);
}
void HeadsEdit1(benchmark::State &state)
{
    roundTrips(state, Form3, Form1->Button2, Form3->Button1, Form3->Edit1);
}
void HeadsEdit2(benchmark::State &state)
{
    roundTrips(state, Form3, Form1->Button2, Form3->Button1, Form3->Edit2);
}

BENCHMARK(GroupsEdit1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GroupsMemo1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HeadsEdit1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HeadsEdit2)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    for (const ProgramForm &form : ProgramForms)
        form.create();
    Form1->Show();
    // The other windows are built after the main one is on screen; the
    // cases take their buttons and fields before that would happen.
    Application->buildPendingForms();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
