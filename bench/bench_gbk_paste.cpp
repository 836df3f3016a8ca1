// Pasting a long text into an edit box with a GBK byte limit (the customer fields hold 15 or 50
// bytes, the input box 20): the paste is cut to what fits once, so a 30,000-character paste
// must not freeze the window. Each run pastes into an empty box, as Ctrl+V does.
#include "app/widgets/gbk_length_limit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

namespace {

QString paste_text(int characters, bool chinese)
{
    const QString unit = chinese ? QStringLiteral("京A维修保养12345") : QStringLiteral("ABCDEFGHIJ");
    QString text;
    text.reserve(characters + unit.size());
    while (text.size() < characters) text += unit;
    text.truncate(characters);
    return text;
}

void paste(benchmark::State& state, bool chinese)
{
    const int characters = int(state.range(0));
    const QString text = paste_text(characters, chinese);
    QLineEdit edit;
    wf::limit_gbk_length(&edit, 50);
    for (auto _ : state) {
        state.PauseTiming();
        edit.setText(QString());
        state.ResumeTiming();
        edit.insert(text);  // what QLineEdit::paste does with the clipboard's text
        benchmark::DoNotOptimize(edit.text());
    }
    if (edit.text().size() > 50) state.SkipWithError("the paste was not cut");
    state.counters["kept_chars"] = double(edit.text().size());
}

void BM_PasteChinese(benchmark::State& state) { paste(state, true); }
void BM_PasteLatin(benchmark::State& state) { paste(state, false); }

BENCHMARK(BM_PasteChinese)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteLatin)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
