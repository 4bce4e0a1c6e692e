// Times what the program does with its form definitions at start-up:
// reading each one, and reading, checking and building it into a window of
// its class. Windows are built on the offscreen platform, so no desktop is
// needed.

#include "FormBuilder.h"
#include "FormDefinitions.h"
#include "Parser.h"
#include "ProgramForms.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One of the program's definitions, taken from the compiled-in resources
// where the program itself finds it.
struct Definition
{
    const ProgramForm *form;
    QString file;
    QByteArray source;
};

const std::vector<Definition> &definitions()
{
    static const std::vector<Definition> loaded = [] {
        std::vector<Definition> found;
        for (const ProgramForm &form : ProgramForms) {
            const QString path = platform::FormDefinitions::resources().pathOf(
                QLatin1StringView(form.formClass->className()));
            QFile file(path);
            if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "no definition of %s\n", form.formClass->className());
                std::exit(1);
            }
            found.push_back({&form, QFileInfo(path).fileName(), file.readAll()});
        }
        return found;
    }();
    return loaded;
}

void readOne(benchmark::State &state, const Definition &definition)
{
    for (auto _ : state) {
        auto result = formdef::readForm(definition.source, definition.file);
        if (result.index() != 0)
            state.SkipWithError("the definition did not read");
        benchmark::DoNotOptimize(result);
    }
}

void readAll(benchmark::State &state)
{
    for (auto _ : state)
        for (const Definition &definition : definitions()) {
            auto result = formdef::readForm(definition.source, definition.file);
            benchmark::DoNotOptimize(result);
        }
}

// Only the load itself is timed: the window object is made before and
// destroyed after each timed call, as the program makes it before loading.
double timedLoad(const Definition &definition, bool &failed)
{
    auto form = definition.form->make();
    const auto start = std::chrono::steady_clock::now();
    const auto error = platform::FormBuilder::load(*form, definition.source, definition.file);
    const auto stop = std::chrono::steady_clock::now();
    failed = failed || error.has_value();
    return std::chrono::duration<double>(stop - start).count();
}

void buildOne(benchmark::State &state, const Definition &definition)
{
    bool failed = false;
    for (auto _ : state)
        state.SetIterationTime(timedLoad(definition, failed));
    if (failed)
        state.SkipWithError("the definition did not load");
}

void buildAll(benchmark::State &state)
{
    bool failed = false;
    for (auto _ : state) {
        double seconds = 0;
        for (const Definition &definition : definitions())
            seconds += timedLoad(definition, failed);
        state.SetIterationTime(seconds);
    }
    if (failed)
        state.SkipWithError("a definition did not load");
}

// The window objects' own construction is included here, as the program's
// CreateForm makes each one and then loads it.
void createAndBuildAll(benchmark::State &state)
{
    bool failed = false;
    for (auto _ : state)
        for (const Definition &definition : definitions()) {
            auto form = definition.form->make();
            failed =
                failed ||
                platform::FormBuilder::load(*form, definition.source, definition.file).has_value();
            benchmark::DoNotOptimize(form.get());
        }
    if (failed)
        state.SkipWithError("a definition did not load");
}

// Each window's benchmarks are named after its definition, BM_Read_Unit1 and so on.
void registerBenchmarks()
{
    const auto nameOf = [](const char *what, const Definition &definition) {
        return std::string(what) + QFileInfo(definition.file).completeBaseName().toStdString();
    };
    for (const Definition &definition : definitions())
        benchmark::RegisterBenchmark(nameOf("BM_Read_", definition).c_str(), readOne, definition);
    benchmark::RegisterBenchmark("BM_Read_All", readAll);
    for (const Definition &definition : definitions())
        benchmark::RegisterBenchmark(nameOf("BM_Build_", definition).c_str(), buildOne, definition)
            ->UseManualTime();
    benchmark::RegisterBenchmark("BM_Build_All", buildAll)->UseManualTime();
    benchmark::RegisterBenchmark("BM_CreateAndBuild_All", createAndBuildAll);
}

} // namespace

int main(int argc, char *argv[])
{
    // Windows are built without a desktop, after the same set-up of Qt, its
    // style and its font fallbacks as the program's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
