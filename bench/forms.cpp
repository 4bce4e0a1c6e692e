// Times what the program does with its form definitions at start-up:
// reading each one, and reading, checking and building it into a window of
// its class. Windows are built on the offscreen platform, so no desktop is
// needed.

#include "FormBuilder.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "formdef/Parser.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QByteArray definition(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing resource %s\n", path);
        std::exit(1);
    }
    return file.readAll();
}

struct Definitions
{
    QByteArray unit1 = definition(":/forms/Unit1.form");
    QByteArray unit2 = definition(":/forms/Unit2.form");
    QByteArray unit3 = definition(":/forms/Unit3.form");
};

const Definitions &definitions()
{
    static const Definitions loaded;
    return loaded;
}

void readOne(benchmark::State &state, const QByteArray &source, const QString &file)
{
    for (auto _ : state) {
        auto result = formdef::readForm(source, file);
        if (result.index() != 0)
            state.SkipWithError("the definition did not read");
        benchmark::DoNotOptimize(result);
    }
}

// Only the load itself is timed: the window object is made before and
// destroyed after each timed call, as the program makes it before loading.
template <class Form> double timedLoad(const QByteArray &source, const QString &file, bool &failed)
{
    auto form = std::make_unique<Form>();
    const auto start = std::chrono::steady_clock::now();
    const auto error = platform::FormBuilder::load(*form, source, file);
    const auto stop = std::chrono::steady_clock::now();
    failed = failed || error.has_value();
    return std::chrono::duration<double>(stop - start).count();
}

template <class Form>
void buildOne(benchmark::State &state, const QByteArray &source, const QString &file)
{
    bool failed = false;
    for (auto _ : state)
        state.SetIterationTime(timedLoad<Form>(source, file, failed));
    if (failed)
        state.SkipWithError("the definition did not load");
}

// The window objects' own construction is included here, as the program's
// CreateForm makes each one and then loads it.
template <class Form>
void createAndBuild(const QByteArray &source, const QString &file, bool &failed)
{
    auto form = std::make_unique<Form>();
    failed = failed || platform::FormBuilder::load(*form, source, file).has_value();
    benchmark::DoNotOptimize(form.get());
}

void BM_Read_Unit1(benchmark::State &s)
{
    readOne(s, definitions().unit1, QStringLiteral("Unit1.form"));
}
void BM_Read_Unit2(benchmark::State &s)
{
    readOne(s, definitions().unit2, QStringLiteral("Unit2.form"));
}
void BM_Read_Unit3(benchmark::State &s)
{
    readOne(s, definitions().unit3, QStringLiteral("Unit3.form"));
}
void BM_Read_All(benchmark::State &state)
{
    const Definitions &d = definitions();
    for (auto _ : state) {
        auto a = formdef::readForm(d.unit1, QStringLiteral("Unit1.form"));
        auto b = formdef::readForm(d.unit2, QStringLiteral("Unit2.form"));
        auto c = formdef::readForm(d.unit3, QStringLiteral("Unit3.form"));
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
    }
}

void BM_Build_Unit1(benchmark::State &s)
{
    buildOne<TForm1>(s, definitions().unit1, QStringLiteral("Unit1.form"));
}
void BM_Build_Unit2(benchmark::State &s)
{
    buildOne<TForm2>(s, definitions().unit2, QStringLiteral("Unit2.form"));
}
void BM_Build_Unit3(benchmark::State &s)
{
    buildOne<TForm3>(s, definitions().unit3, QStringLiteral("Unit3.form"));
}
void BM_Build_All(benchmark::State &state)
{
    const Definitions &d = definitions();
    bool failed = false;
    for (auto _ : state) {
        state.SetIterationTime(timedLoad<TForm1>(d.unit1, QStringLiteral("Unit1.form"), failed) +
                               timedLoad<TForm2>(d.unit2, QStringLiteral("Unit2.form"), failed) +
                               timedLoad<TForm3>(d.unit3, QStringLiteral("Unit3.form"), failed));
    }
    if (failed)
        state.SkipWithError("a definition did not load");
}

void BM_CreateAndBuild_All(benchmark::State &state)
{
    const Definitions &d = definitions();
    bool failed = false;
    for (auto _ : state) {
        createAndBuild<TForm1>(d.unit1, QStringLiteral("Unit1.form"), failed);
        createAndBuild<TForm2>(d.unit2, QStringLiteral("Unit2.form"), failed);
        createAndBuild<TForm3>(d.unit3, QStringLiteral("Unit3.form"), failed);
    }
    if (failed)
        state.SkipWithError("a definition did not load");
}

} // namespace

BENCHMARK(BM_Read_Unit1);
BENCHMARK(BM_Read_Unit2);
BENCHMARK(BM_Read_Unit3);
BENCHMARK(BM_Read_All);
BENCHMARK(BM_Build_Unit1)->UseManualTime();
BENCHMARK(BM_Build_Unit2)->UseManualTime();
BENCHMARK(BM_Build_Unit3)->UseManualTime();
BENCHMARK(BM_Build_All)->UseManualTime();
BENCHMARK(BM_CreateAndBuild_All);

int main(int argc, char *argv[])
{
    // Windows are built without a desktop, after the same set-up of Qt, its
    // style and its font fallbacks as the program's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
