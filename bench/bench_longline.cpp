// The editor on one very long line: the real main window, offscreen, with a record whose NAME
// and script are each N bytes. Selecting the line writes every field into its edit and rebuilds
// the line after each; a key typed into a field rebuilds it once and puts it into the raw edit.
// Both must stay quick for lines far past Qt's default text limit of 32,767 characters.

#include "app/form1.h"
#include "app/startup.h"
#include "tests/support/scripteddialog.h"
#include "toolkit/errorreport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace Tallyforge;

namespace {

struct LongLineForm {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    explicit LongLineForm(std::size_t size) {
        const std::string record = "7," + std::string(size, 'N') +
                                   ",Jn,4,100,50,60,25,0,1,2,16514,0,2,34,1,10,1,3,{ " +
                                   std::string(size, 's') + " }";
        const QString path = dir.filePath("long.txt");
        std::ofstream(path.toStdString(), std::ios::binary)
            << "1,Short,Short,3,9,9,9,9,9,9,9,,0,2,,9,9,9,9,{}\r\n"
            << record << "\r\n";
        auto open = std::make_unique<ScriptedFileDialog>();
        open->Next(path);
        form = CreateForm1(std::move(open), std::make_unique<ScriptedFileDialog>());
        form->show();
    }

    void select(int row) {
        form->ListBoxI->SetItemIndex(row);
        form->ListBoxIClick(form->ListBoxI);
    }
};

// One round: the short line, then the long one (both selections are timed).
void SelectLongLine(benchmark::State& state) {
    LongLineForm f(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        f.select(0);
        f.select(1);
    }
    state.SetLabel("short line, then the long line");
}

void KeyInFieldOfLongLine(benchmark::State& state) {
    LongLineForm f(static_cast<std::size_t>(state.range(0)));
    f.select(1);
    QLineEdit* price = f.form->LEI_PRICE;
    price->setFocus();
    price->end(false);
    bool grow = true;
    for (auto _ : state) {
        QTest::keyClick(price, grow ? Qt::Key_7 : Qt::Key_Backspace);
        grow = !grow;
    }
    if (f.form->ListBoxI->Line(1).size() < 2 * static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the long line was cut");
    }
}

BENCHMARK(SelectLongLine)
    ->Arg(1000)
    ->Arg(32767)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(KeyInFieldOfLongLine)
    ->Arg(1000)
    ->Arg(32767)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetErrorReportDisplay([](const std::string&, const std::string& text) {
        std::fprintf(stderr, "error report: %s\n", text.c_str());
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
